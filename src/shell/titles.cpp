/*
 * Text rules read from the language file: the window caption, the offline model entries made from
 * the device sections, and the nineteen calculator start texts. The main window turns the model
 * entries into checkable menu actions whose Tag starts at 3.
 */
#include "titles.h"

#include "utils.h"

#include <cmath>

namespace {

const QString kCommon = QStringLiteral("common");
const QString kDatabasePiece = QStringLiteral("      Database: ");

// "2023-05-12" -> "05-12-2023": five characters after the first "-" (from the
// start when there is none), a "-", then the first four characters; pieces are
// cut at the end of the text.
QString MonthDayYear(const QString& date)
{
    // indexOf gives -1 when there is no dash, so dash becomes 0 and the cut starts at the front:
    // "20230512" gives "20230-2023".
    const qsizetype dash = date.indexOf(u'-') + 1;
    return date.mid(dash, 5) + u'-' + date.left(4);
}

} // namespace

QString WindowTitle(bool chinese, const IniFile& lang, const QString& softwareVersion,
                    const QString& databaseVersion)
{
    if (chinese) {
        const QString title = lang.ReadString(kCommon, QStringLiteral("chsTitle"),
                                              QStringLiteral("Drovaneth科技电调调制软件 V3.0"));
        // The Chinese caption shows the database version as given, with no date reordering.
        return title + u' ' + softwareVersion + kDatabasePiece + databaseVersion;
    }
    const QString title =
        lang.ReadString(kCommon, QStringLiteral("engTitle"), QStringLiteral("Drovaneth ESC System V3.0"));
    return title + u' ' + softwareVersion + kDatabasePiece + MonthDayYear(databaseVersion) +
           QStringLiteral("(MM-DD-YY)");
}

bool ConvertDemoBool(const QString& text, bool* value)
{
    // Numbers are tried first, so "0.0" is false and "2" is true; "inf" and "nan" parse but are
    // not finite, fall through, and fail as words.
    double number = 0;
    if (ParseDecimal(text, &number) && std::isfinite(number)) {
        *value = number != 0;
        return true;
    }
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    return false;
}

OfflineModelList BuildOfflineModelList(const IniFile& lang, const QStringList& sections)
{
    OfflineModelList list;
    for (const QString& section : sections) {
        if (section == kCommon) continue;
        bool visible = false;
        // A section that cannot say whether it is offered offline is not offered;
        // the sections after it and the rest of the language pass still count.
        if (!ConvertDemoBool(lang.ReadString(section, QStringLiteral("demo"), section), &visible)) {
            visible = false;
            list.unreadableDemo << section;
        }
        OfflineModelItem item;
        item.caption = lang.ReadString(section, QStringLiteral("name"), section);
        item.hint = section;
        // Unreadable sections still take a tag and "common" takes none, so with sections common,
        // A, B the tags are 3 for A and 4 for B.
        item.tag = 3 + static_cast<int>(list.items.size());
        item.visible = visible;
        list.items.push_back(item);
    }
    return list;
}

std::array<QString, CalculatorStartValueCount> CalculatorStartValues(const IniFile& lang)
{
    // Defaults are indexed n-1, so cacl1 falls back to "2300" and cacl19 to "87975".
    static const char* const defaults[CalculatorStartValueCount] = {
        "2300", "153",   "16",    "4",    "740",  "12",   "3.3V",          "3.6V",  "2.7V",     "39.6V",
        "42.2V", "32.4V", "3064", "3343", "2507", "Governor_High", "77.5%", "21993.75", "87975",
    };
    std::array<QString, CalculatorStartValueCount> values;
    for (int n = 1; n <= CalculatorStartValueCount; ++n)
        values[static_cast<size_t>(n - 1)] =
            lang.ReadString(kCommon, QStringLiteral("cacl%1").arg(n), QString::fromLatin1(defaults[n - 1]));
    return values;
}
