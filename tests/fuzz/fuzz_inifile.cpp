// The INI reader over any bytes (lang.ini, the side files), with what the
// program reads from lang.ini at start: sections, keys, integers, titles,
// the offline model menu and the definition section choice.

#include "fuzzsupport.h"

#include "params/definition.h"
#include "shell/inifile.h"
#include "shell/titles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const IniFile::Names names : {IniFile::Names::IgnoreCase, IniFile::Names::ExactCase}) {
        IniFile ini = IniFile::FromBytes(bytes, names);
        const QStringList sections = ini.Sections();
        for (const QString& section : sections) {
            ini.ReadInteger(section, QStringLiteral("item"), 0);
            ini.ReadBool(section, QStringLiteral("demo"), false);
            ini.ReadString(section, QStringLiteral("name"), section);
        }
        BuildOfflineModelList(ini, sections);
        WindowTitle(names == IniFile::Names::IgnoreCase, ini, QStringLiteral("1.0"), QStringLiteral("20240101"));
        CalculatorStartValues(ini);
        if (!sections.isEmpty()) {
            const QByteArray first = sections.first().toUtf8();
            ChooseDefinitionSections(ini, first, first + "_HW", first + "_V1");
        }
        // Written back and read again, as a saved side file is.
        ini.WriteString(QStringLiteral("common"), QStringLiteral("key"), QString::fromUtf8(bytes.left(32)));
        IniFile::FromBytes(ini.ToBytes(), names);
    }
    return 0;
}
