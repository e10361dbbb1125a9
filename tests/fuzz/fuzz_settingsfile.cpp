// A settings text file imported into the pages of a definition: read and
// checked as a whole, then set through the controls. The input is laid out
// as fuzzpages.h says, the file's bytes last.

#include "fuzzpages.h"

#include "tools/settingsfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    FuzzPages p;
    if (!p.Load(in)) return 0;
    const QByteArray file = in.Rest();
    p.Build();

    const SettingsFileDevice device{QString::fromLatin1(p.family.model), QString::fromLatin1(p.family.hardware),
                                    QStringLiteral("V1.0")};
    const SettingsImport import = ReadSettingsImport(file, p.surface, p.def, device);
    // An import that is refused sets nothing.
    if (import.status != SettingsImport::Status::Ok && !import.values.empty()) std::abort();
    if (import.status == SettingsImport::Status::Ok) ApplySettingsImport(p.surface, import);
    SettingsExportText(p.surface, p.def, device, ChoiceLayout{});
    return 0;
}
