/*
 * Writes a readable settings report plus an INI section for one device, and reads such a file back
 * into checked values for the page's controls. Export and import both walk the items in page order
 * through ForEachItem. Each item's key is its 1-based index, and combo-curve and combo-spin items
 * add a `<k>t` key. Import runs in steps: ReadSettingsSection parses the file and finds the
 * device's section, CheckSettingsImport validates every value without touching the page, and
 * ApplySettingsImport writes the values only when all of them passed.
 */
#include "settingsfile.h"

#include "params/itemkinds.h"
#include "shell/inifile.h"
#include "shell/utils.h"

#include <QByteArrayView>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString kOpen = QStringLiteral("[");
const QString kClose = QStringLiteral("]");

// Every number written has one decimal, which is why TrackPosition also accepts a position's
// one-decimal form.
QString Number(double value) { return FormatFixed(value, 1); }

// A line break inside a text would split its line of the file.
QString OneLine(QString text)
{
    // Each break becomes a space, so the export keeps one record per line.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString SectionHeaderText(const SettingsFileDevice& d)
{
    return OneLine(d.model) + u' ' + OneLine(d.hardware) + u' ' + OneLine(d.firmware);
}

// Calls `visit(i)` for every group-list entry of every page that names a
// defined item, in page order: the order of the report and of the section.
void ForEachItem(const VERSION& def, const std::function<void(int)>& visit)
{
    // Pages beyond the fixed table of TabRecords entries are ignored, even when tabCount is
    // larger.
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

// Every line of the device's section is UTF-8 text. The section is found as
// the INI reader finds it: a stripped line in brackets names the section of
// the lines after it, compared without regard to letter case.
bool SectionIsUtf8(const QByteArray& file, const QString& section)
{
    const QString wanted = section.toCaseFolded();
    bool inside = false;
    // A UTF-8 byte-order mark at the start is skipped so that the first line is compared as the
    // reader sees it.
    qsizetype pos = file.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // The loop runs while pos ≤ size, so a last line without a newline is still checked; pos equal
    // to the size gives an empty slice.
    while (pos <= file.size()) {
        qsizetype end = file.indexOf('\n', pos);
        if (end < 0) end = file.size();
        const QByteArrayView bytes = QByteArrayView(file).sliced(pos, end - pos);
        pos = end + 1;
        const QString line = IniFile::Strip(QString::fromUtf8(bytes));
        if (line.startsWith(u'[') && line.endsWith(u']'))
            inside = IniFile::Strip(QStringView(line).mid(1, line.size() - 2)).toCaseFolded() == wanted;
        // Because `inside` is set before this test, the wanted section's own header line is
        // tested, and the next header ends the section before it is tested.
        if (inside && !IsUtf8(bytes)) return false;
    }
    return true;
}

// The track-bar value a file entry stands for: a position of the bar that
// is the number itself or that the export writes as it (one decimal). None
// for a number outside the range or between positions.
std::optional<double> TrackPosition(double v, double minimum, double maximum, double step)
{
    if (!(step > 0)) step = 1;
    // This is the last reachable position index; the 1e-9 keeps a range such as 0..1 in steps of
    // 0.1 from losing its end to rounding.
    const double last = std::floor((maximum - minimum) / step + 1e-9);
    // Far outside the range there is no position to look for (and no
    // integer conversion of the quotient to overflow).
    if (!(v >= minimum - step && v <= maximum + step)) return std::nullopt;
    // Only the nearest position and its two neighbours are tried. With range 0..10, step 0.125 and
    // v = 0.4, n is 3 and gives 0.375, which is no exact match but is written as 0.4, so 0.375 is
    // returned.
    const double n = std::round((v - minimum) / step);
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(v));
    std::optional<double> written;
    for (const double c : {n, n - 1, n + 1}) {
        if (c < 0 || c > last) continue;
        const double p = minimum + c * step;
        // An exact match wins at once; a written-form match is kept only as a fallback, the first
        // one found in the order n, n − 1, n + 1.
        if (std::fabs(p - v) <= tolerance) return p;
        if (!written && std::fabs(RoundDecimal(p, 1) - v) <= tolerance) written = p;
    }
    return written;
}

bool IsHexTable(const QString& text, int bytes)
{
    // Two hex digits stand for each byte, so a 4-byte table needs exactly 8 characters; a byte
    // count of 0 or less matches nothing.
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
    // Entries are padded to columnWidth UTF-8 bytes. A line closes after every `columns` entries,
    // or once its bytes pass (columns − 1) × width. With 3 columns and width 10, the entries A, B,
    // C and D give one line for A, B and C, and D is left as the rest.
    const qsizetype lineLimit = static_cast<qsizetype>(columns - 1) * width;
    QStringList lines;
    QString line;
    qsizetype lineBytes = 0;
    for (qsizetype s = 0; s < entries.size(); ++s) {
        QString t = entries[s];
        // The chosen entry is marked with (+); a chosen index of −1 or one out of range marks
        // nothing.
        if (s == chosen) t += QStringLiteral("(+)");
        const qsizetype bytes = t.toUtf8().size();
        line += t;
        lineBytes += bytes;
        // The last entry gets no padding, and neither does an entry as wide as the column or
        // wider.
        if (s != entries.size() - 1 && width - bytes > 0) {
            line += QString(width - bytes, u' ');
            lineBytes += width - bytes;
        }
        // A long entry can close its line early: with width 10 and 3 columns the limit is 20
        // bytes, so a 25-byte first entry ends its line alone.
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
    return IniFile::Strip(SectionHeaderText(device));
}

QByteArray SettingsExportText(const PageSurface& s, const VERSION& def, const SettingsFileDevice& device,
                              const ChoiceLayout& layout)
{
    QStringList report;
    QStringList entries;
    // The output is built as a list of lines. The header and the readable listing come first,
    // while `entries` collects the key=value lines that follow the section header at the end.
    report << s.LangText(QStringLiteral("export_top"), QStringLiteral("------------ESC Info------------"))
           << s.LangText(QStringLiteral("export_controller"), QStringLiteral("Controller: ")) + device.model
           << s.LangText(QStringLiteral("export_hardware"), QStringLiteral("Hardware version: ")) + device.hardware
           << s.LangText(QStringLiteral("export_firmware"), QStringLiteral("Firmware version: ")) + device.firmware
           << QString()
           << s.LangText(QStringLiteral("export_bottom"), QStringLiteral("------------Setting------------"));

    // Mode and name are listed only when the definition has pages and its site is enabled, and
    // only the name gets a key.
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
        // Skipping here keeps the listing and the section in step: a skipped item has neither a
        // title nor a key.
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
            // The key is the 1-based item number, so item index 4 writes `5=` followed by the bar
            // value with one decimal.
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
            // The stored choice is 1-based, with 0 for no selection: index 2 writes 3, and −1 or
            // anything lower writes 0.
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

    report << kOpen + SectionHeaderText(device) + kClose;
    report << entries;
    QByteArray out;
    // Each line, headers included, is folded to one line and ended with CR LF; no byte-order mark
    // is added.
    for (const QString& line : report) out += OneLine(line).toUtf8() + "\r\n";
    return out;
}

SettingsSection ReadSettingsSection(const QByteArray& file, const SettingsFileDevice& device)
{
    SettingsSection r;
    // The size limit is checked before parsing, so an oversized file is not parsed at all.
    if (file.size() > MaxSettingsFileSize) {
        r.status = SettingsSection::Status::TooLarge;
        return r;
    }
    r.name = SettingsSectionName(device);
    r.ini = IniFile::FromBytes(file);
    // The section counts as this device's only when its key `1` is non-empty; a missing section or
    // an empty first value both count as another device.
    if (r.ini.ReadString(r.name, QStringLiteral("1"), QString()).isEmpty())
        r.status = SettingsSection::Status::OtherDevice;
    else if (!SectionIsUtf8(file, r.name))
        r.status = SettingsSection::Status::NotText;
    return r;
}

std::optional<SettingsModeChoice> FileSettingsMode(const SettingsSection& section, const PageSurface& s,
                                                   const VERSION& def)
{
    // The first settings-mode item with a combo whose entry names a valid choice different from
    // the current one decides; once a choice is found, later items are passed over.
    if (section.status != SettingsSection::Status::Ok) return std::nullopt;
    std::optional<SettingsModeChoice> choice;
    ForEachItem(def, [&](int i) {
        const QString combo = ComboName(i);
        if (choice || !IsSettingsModeItem(def.items[static_cast<size_t>(i)]) || !s.Has(combo, ControlKind::Combo))
            return;
        int n = 0;
        const qsizetype entries = s.ComboItems(combo).size();
        // An entry the list lacks is refused by the check that follows.
        if (!IniFile::ParseInteger(section.ini.ReadString(section.name, QString::number(i + 1), QString()), &n) ||
            n < 1 || n > entries || n - 1 == s.ComboIndex(combo))
            return;
        // The file's 1-based number becomes a 0-based index: 2 on a combo showing index 0 gives
        // index 1, while an entry equal to the current choice gives nothing, so no mode change is
        // reported.
        choice = SettingsModeChoice{combo, n - 1};
    });
    return choice;
}

SettingsImport CheckSettingsImport(const SettingsSection& section, const PageSurface& s, const VERSION& def)
{
    SettingsImport r;
    // Each section fault maps onto an import fault and returns before any key is read.
    switch (section.status) {
    case SettingsSection::Status::Ok:
        break;
    case SettingsSection::Status::TooLarge:
        r.status = SettingsImport::Status::TooLarge;
        return r;
    case SettingsSection::Status::OtherDevice:
        r.status = SettingsImport::Status::OtherDevice;
        return r;
    case SettingsSection::Status::NotText:
        r.status = SettingsImport::Status::NotText;
        return r;
    }
    const IniFile& ini = section.ini;
    const QString& name = section.name;
    // The first fault found is the one named; missing keys are all collected
    // and named before any other fault, since a file cut short misses many.
    std::optional<SettingsImport> fault;
    auto caption = [&s](int i) { return s.Has(LabelName(i), ControlKind::Label) ? s.Text(LabelName(i)) : QString(); };
    // Each missing key is recorded with its item and false is returned, so the caller skips that
    // value while checking goes on.
    auto lookup = [&](const QString& key, const QString& item, QString* text) {
        if (ini.Lookup(name, key, text)) return true;
        r.missing << key;
        r.missingItems << item;
        return false;
    };
    // Only the first refusal is kept, so later faults cannot replace the one named.
    auto refuse = [&](SettingsImport::Status status, const QString& key, const QString& item) {
        if (fault) return;
        fault.emplace();
        fault->status = status;
        fault->key = key;
        fault->item = item;
    };
    auto outOfRange = [&](const QString& key, const QString& item, const QString& text, double minimum,
                          double maximum, double step) {
        if (fault) return;
        refuse(SettingsImport::Status::OutOfRange, key, item);
        fault->text = text;
        fault->minimum = minimum;
        fault->maximum = maximum;
        fault->step = step;
    };
    auto number = [](const QString& text, double* v) { return ParseDecimal(text, v) && std::isfinite(*v); };

    QString text;
    if (s.Has(ModeNameBox, ControlKind::TextBox) && lookup(QStringLiteral("name"), QString(), &text)) {
        // What the device keeps, so that the box shows what a write sends.
        r.values.push_back({ImportedValue::Text, ModeNameBox, -1, 0, QString::fromUtf8(Utf8Prefix(text, ModeNameBytes))});
    }

    ForEachItem(def, [&](int i) {
        const ITEM& item = def.items[static_cast<size_t>(i)];
        const ItemControl kind = ControlOf(item.mode);
        if (kind == ItemControl::None || kind == ItemControl::Statistic || !HasItemControl(s, i, kind)) return;
        const QString k = QString::number(i + 1);
        const QString kt = k + u't';
        const QString edit = EditName(i);
        const QString title = caption(i);
        if (kind == ItemControl::TrackBar) {
            if (!lookup(k, title, &text)) return;
            double v = 0;
            if (!number(text, &v)) return refuse(SettingsImport::Status::Invalid, k, title);
            const double lo = s.TrackMinimum(edit);
            const double hi = s.TrackMaximum(edit);
            const double step = s.TrackStep(edit);
            const std::optional<double> position = TrackPosition(v, lo, hi, step);
            if (!position) return outOfRange(k, title, text, lo, hi, step);
            // The position found is stored rather than the file's number, so a one-decimal value
            // is applied as the exact bar value it stands for.
            r.values.push_back({ImportedValue::TrackValue, edit, -1, *position, {}});
            return;
        }
        const QString combo = ComboName(i);
        // A missing or invalid choice does not stop the check of the item's t key below.
        if (lookup(k, title, &text)) {
            int chosen = 0;
            // A file value of 0 means no choice and becomes index −1; the highest value accepted
            // is the entry count, which selects the last entry.
            if (!IniFile::ParseInteger(text, &chosen) || chosen < 0 || chosen > s.ComboItems(combo).size())
                refuse(SettingsImport::Status::Invalid, k, title);
            else
                r.values.push_back({ImportedValue::ComboIndex, combo, chosen - 1, 0, {}});
        }
        if (kind == ItemControl::ComboCurve && s.Has(edit, ControlKind::TextBox)) {
            if (!lookup(kt, title, &text)) return;
            // The curve text must have exactly the table size of the item's mode in hex digits.
            if (!IsHexTable(text, CurveTableBytes(item.mode))) return refuse(SettingsImport::Status::Invalid, kt, title);
            r.values.push_back({ImportedValue::Text, edit, -1, 0, text});
        } else if (kind == ItemControl::ComboSpin && s.Has(edit, ControlKind::SpinBox)) {
            if (!lookup(kt, title, &text)) return;
            double v = 0;
            if (!number(text, &v)) return refuse(SettingsImport::Status::Invalid, kt, title);
            const double lo = s.SpinMinimum(edit);
            const double hi = s.SpinMaximum(edit);
            const int decimals = std::clamp(s.SpinDecimals(edit), 0, 6);
            const double tolerance = 1e-9 * std::max(1.0, std::fabs(v));
            // A spin value must lie within the range and already be rounded to the box's decimals.
            // With 2 decimals and range 0..10, 3.14 passes, but 3.145 is reported as out of range
            // with step 0.01.
            if (v < lo - tolerance || v > hi + tolerance || std::fabs(RoundDecimal(v, decimals) - v) > tolerance)
                return outOfRange(kt, title, text, lo, hi, std::pow(10.0, -decimals));
            r.values.push_back({ImportedValue::SpinValue, edit, -1, RoundDecimal(v, decimals), {}});
        }
    });
    // Missing keys outrank every other fault, and any values already collected are dropped so that
    // nothing can be applied.
    if (!r.missing.isEmpty()) {
        r.status = SettingsImport::Status::Missing;
        r.values.clear();
        return r;
    }
    if (fault) return std::move(*fault);
    return r;
}

SettingsImport ReadSettingsImport(const QByteArray& file, const PageSurface& s, const VERSION& def,
                                  const SettingsFileDevice& device)
{
    return CheckSettingsImport(ReadSettingsSection(file, device), s, def);
}

void ApplySettingsImport(PageSurface& s, const SettingsImport& import)
{
    // Any status other than Ok applies nothing, so the page is never changed by a failed import.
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
