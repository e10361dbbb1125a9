// A settings text file imported into the pages of a definition: read and
// checked as a whole, then set through the controls. The input is laid out
// as fuzzpages.h says, the file's bytes last.

#include "fuzzpages.h"

#include "shell/utils.h"
#include "tools/settingsfile.h"

#include <cmath>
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
    const SettingsSection section = ReadSettingsSection(file, device);
    // The mode to choose names a list of the pages and one of its entries.
    if (const std::optional<SettingsModeChoice> mode = FileSettingsMode(section, p.surface, p.def)) {
        if (!p.surface.Has(mode->combo, ControlKind::Combo) || mode->index < 0 ||
            mode->index >= p.surface.ComboItems(mode->combo).size())
            std::abort();
    }
    const SettingsImport import = CheckSettingsImport(section, p.surface, p.def);
    // An import that is refused sets nothing.
    if (import.status != SettingsImport::Status::Ok && !import.values.empty()) std::abort();
    if (import.status == SettingsImport::Status::Ok) {
        ApplySettingsImport(p.surface, import);
        // What was checked is what the controls took: nothing was clamped or
        // moved to another step, and the name fits the device's field.
        for (const ImportedValue& v : import.values) {
            if (v.kind == ImportedValue::TrackValue && std::fabs(p.surface.TrackValue(v.control) - v.number) > 1e-6)
                std::abort();
            if (v.kind == ImportedValue::SpinValue && std::fabs(p.surface.SpinValue(v.control) - v.number) > 1e-6)
                std::abort();
            if (v.kind == ImportedValue::Text && v.control == ModeNameBox && v.text.toUtf8().size() > ModeNameBytes)
                std::abort();
        }
    }
    const QByteArray exported = SettingsExportText(p.surface, p.def, device, ChoiceLayout{});
    // Every line of the export ends with CR LF, whatever the texts held.
    if (exported.count('\n') != exported.count("\r\n") || exported.count('\r') != exported.count("\r\n")) std::abort();
    return 0;
}
