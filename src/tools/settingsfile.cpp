#include "settingsfile.h"

#include "params/itemkinds.h"
#include "shell/inifile.h"
#include "shell/utils.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString kOpen = QStringLiteral("[");
const QString kClose = QStringLiteral("]");

QString Number(double value) { return FormatFixed(value, 1); }

// Calls `visit(i)` for every group-list entry of every page that names a
// defined item, in page order: the order of the report and of the section.
void ForEachItem(const VERSION& def, const std::function<void(int)>& visit)
{
    const int pages = std::min(def.tabCount, TabRecords);
    for (int n = 0; n < pages; ++n)
        for (const GroupEntry& e : ParseGroupList(def.tabs[static_cast<size_t>(n)].group))
            if (const std::optional<int> i = DefinedItem(e, def)) visit(*i);
}

// The item's own control, without which it has nothing to export or import
// (items hidden in the current settings mode have none).
bool HasItemControl(const PageSurface& s, int i, ItemControl kind)
{
    switch (kind) {
    case ItemControl::TrackBar:
        return s.Has(EditName(i), ControlKind::TrackBar);
    case ItemControl::Combo:
    case ItemControl::ComboSpin:
    case ItemControl::ComboCurve:
        return s.Has(ComboName(i), ControlKind::Combo);
    case ItemControl::None:
    case ItemControl::Statistic:
        return true;
    }
    return false;
}

bool IsHexTable(const QString& text, int bytes)
{
    if (bytes <= 0 || text.size() != 2 * bytes) return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && HexDigitValue(static_cast<char>(c.unicode())) >= 0;
    });
}

} // namespace

QStringList ChoiceLines(const QStringList& entries, int chosen, const ChoiceLayout& layout)
{
    const int width = layout.columnWidth;
    // A column count below 1 would leave every entry on one line.
    const int columns = std::max(layout.columns, 1);
    const qsizetype lineLimit = static_cast<qsizetype>(columns - 1) * width;
    QStringList lines;
    QString line;
    qsizetype lineBytes = 0;
    for (qsizetype s = 0; s < entries.size(); ++s) {
        QString t = entries[s];
        if (s == chosen) t += QStringLiteral("(+)");
        const qsizetype bytes = t.toUtf8().size();
        line += t;
        lineBytes += bytes;
        if (s != entries.size() - 1 && width - bytes > 0) {
            line += QString(width - bytes, u' ');
            lineBytes += width - bytes;
        }
        if (s % columns == columns - 1 || lineBytes > lineLimit) {
            lines << IniFile::Strip(line);
            line.clear();
            lineBytes = 0;
        }
    }
    const QString rest = IniFile::Strip(line);
    if (!rest.isEmpty()) lines << rest;
    return lines;
}

QString SettingsSectionName(const SettingsFileDevice& device)
{
    return IniFile::Strip(device.model + u' ' + device.hardware + u' ' + device.firmware);
}

QByteArray SettingsExportText(const PageSurface& s, const VERSION& def, const SettingsFileDevice& device,
                              const ChoiceLayout& layout)
{
    QStringList report;
    QStringList entries;
    report << s.LangText(QStringLiteral("export_top"), QStringLiteral("------------ESC Info------------"))
           << s.LangText(QStringLiteral("export_controller"), QStringLiteral("Controller: ")) + device.model
           << s.LangText(QStringLiteral("export_hardware"), QStringLiteral("Hardware version: ")) + device.hardware
           << s.LangText(QStringLiteral("export_firmware"), QStringLiteral("Firmware version: ")) + device.firmware
           << QString()
           << s.LangText(QStringLiteral("export_bottom"), QStringLiteral("------------Setting------------"));

    if (def.tabCount >= 1 && def.site.enabled) {
        QString mode;
        if (s.Has(ModeComboName, ControlKind::Combo)) {
            const QStringList items = s.ComboItems(ModeComboName);
            const int index = s.ComboIndex(ModeComboName);
            if (index >= 0 && index < items.size()) mode = items[index];
        }
        const QString name = s.Has(ModeNameBox, ControlKind::TextBox) ? s.Text(ModeNameBox) : QString();
        report << kOpen + s.LangText(QStringLiteral("lMode"), QStringLiteral("Mode: ")) + kClose << mode << QString()
               << kOpen + s.LangText(QStringLiteral("lName"), QStringLiteral("Name: ")) + kClose << name;
        entries << QStringLiteral("name=") + name;
    }
    report << QString();

    ForEachItem(def, [&](int i) {
        const ITEM& item = def.items[static_cast<size_t>(i)];
        const ItemControl kind = ControlOf(item.mode);
        if (!HasItemControl(s, i, kind)) return;
        const QString k = QString::number(i + 1);
        const QString title = k + QStringLiteral(".[") +
                              (s.Has(LabelName(i), ControlKind::Label) ? s.Text(LabelName(i)) : QString()) + kClose;
        auto range = [&](double minimum, double maximum, double value) {
            report << QStringLiteral("Min:") + Number(minimum) << QStringLiteral("Max:") + Number(maximum)
                   << QStringLiteral("Val:") + Number(value);
        };
        switch (kind) {
        case ItemControl::TrackBar: {
            const QString bar = EditName(i);
            report << title;
            range(s.TrackMinimum(bar), s.TrackMaximum(bar), s.TrackValue(bar));
            entries << k + u'=' + Number(s.TrackValue(bar));
            break;
        }
        case ItemControl::None:
        case ItemControl::Statistic:
            break;
        case ItemControl::Combo:
        case ItemControl::ComboSpin:
        case ItemControl::ComboCurve: {
            const QString combo = ComboName(i);
            const int chosen = s.ComboIndex(combo);
            report << title;
            entries << k + u'=' + QString::number(std::max(chosen, -1) + 1);
            report << ChoiceLines(s.ComboItems(combo), chosen, layout);
            const QString edit = EditName(i);
            if (kind == ItemControl::ComboCurve && s.Has(edit, ControlKind::TextBox))
                entries << k + QStringLiteral("t=") + s.Text(edit);
            if (kind == ItemControl::ComboSpin && s.Has(edit, ControlKind::SpinBox)) {
                range(s.SpinMinimum(edit), s.SpinMaximum(edit), s.SpinValue(edit));
                entries << k + QStringLiteral("t=") + Number(s.SpinValue(edit));
            }
            break;
        }
        }
        report << QString();
    });

    report << kOpen + device.model + u' ' + device.hardware + u' ' + device.firmware + kClose;
    report << entries;
    QByteArray out;
    for (const QString& line : report) out += line.toUtf8() + "\r\n";
    return out;
}

SettingsImport ReadSettingsImport(const QByteArray& file, const PageSurface& s, const VERSION& def,
                                  const SettingsFileDevice& device)
{
    SettingsImport r;
    if (file.size() > MaxSettingsFileSize) {
        r.status = SettingsImport::Status::TooLarge;
        return r;
    }
    const IniFile ini = IniFile::FromBytes(file);
    const QString section = SettingsSectionName(device);
    if (ini.ReadString(section, QStringLiteral("1"), QString()).isEmpty()) {
        r.status = SettingsImport::Status::OtherDevice;
        return r;
    }
    auto refuse = [&r](const QString& key) {
        if (r.status != SettingsImport::Status::Ok) return;
        r.status = SettingsImport::Status::Invalid;
        r.key = key;
        r.values.clear();
    };
    auto set = [&r](ImportedValue v) {
        if (r.status == SettingsImport::Status::Ok) r.values.push_back(std::move(v));
    };
    // A missing key gives the value 0; a key that is there must be readable.
    auto number = [&](const QString& key, double* value) {
        QString text;
        *value = 0;
        if (!ini.Lookup(section, key, &text)) return true;
        return ParseDecimal(text, value) && std::isfinite(*value);
    };

    QString name;
    if (s.Has(ModeNameBox, ControlKind::TextBox) && ini.Lookup(section, QStringLiteral("name"), &name))
        set({ImportedValue::Text, ModeNameBox, -1, 0, name});

    ForEachItem(def, [&](int i) {
        const ITEM& item = def.items[static_cast<size_t>(i)];
        const ItemControl kind = ControlOf(item.mode);
        if (kind == ItemControl::None || kind == ItemControl::Statistic || !HasItemControl(s, i, kind)) return;
        const QString k = QString::number(i + 1);
        const QString kt = k + u't';
        const QString edit = EditName(i);
        if (kind == ItemControl::TrackBar) {
            double v = 0;
            if (!number(k, &v)) return refuse(k);
            return set({ImportedValue::TrackValue, edit, -1, v, {}});
        }
        const QString combo = ComboName(i);
        int chosen = 0;
        QString text;
        if (ini.Lookup(section, k, &text) &&
            (!IniFile::ParseInteger(text, &chosen) || chosen < 0 || chosen > s.ComboItems(combo).size()))
            return refuse(k);
        set({ImportedValue::ComboIndex, combo, chosen - 1, 0, {}});
        if (kind == ItemControl::ComboCurve && s.Has(edit, ControlKind::TextBox)) {
            QString table;
            if (!ini.Lookup(section, kt, &table) || !IsHexTable(table, CurveTableBytes(item.mode))) return refuse(kt);
            set({ImportedValue::Text, edit, -1, 0, table});
        } else if (kind == ItemControl::ComboSpin && s.Has(edit, ControlKind::SpinBox)) {
            double v = 0;
            if (!number(kt, &v)) return refuse(kt);
            set({ImportedValue::SpinValue, edit, -1, v, {}});
        }
    });
    return r;
}

void ApplySettingsImport(PageSurface& s, const SettingsImport& import)
{
    if (import.status != SettingsImport::Status::Ok) return;
    for (const ImportedValue& v : import.values) {
        switch (v.kind) {
        case ImportedValue::Text:
            s.SetText(v.control, v.text);
            break;
        case ImportedValue::ComboIndex:
            s.SetComboIndex(v.control, v.index);
            break;
        case ImportedValue::TrackValue:
            s.SetTrackValue(v.control, v.number);
            break;
        case ImportedValue::SpinValue:
            s.SetSpinValue(v.control, v.number);
            break;
        }
    }
}
