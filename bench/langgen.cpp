/*
 * Generates lang.ini text for benchmarks: device sections of any size with pages, group boxes,
 * items of several control kinds and links, appended after either the whole shipped lang.ini or
 * only its common part. DeviceSection writes one section from a DeviceSectionSpec, using
 * GroupLists for each page's item list and GenericMode, EnglishList and ChineseList for each item.
 * GenericSections produces specs with distinct names for filling the file with other sections.
 */
#include "langgen.h"

#include "benchsupport.h"


#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// Control kind of item k in a generic definition: mostly plain lists, with
// custom-value, track-bar, curve, statistic and hidden items spread over it.
int GenericMode(int k)
{
    // The order of tests matters: k % 10 == 9 covers both 9 and 19 modulo 20, which the first two
    // tests split. For example, k = 9 gives 4, k = 19 gives 10, k = 3 gives 1, k = 6 gives 5, k =
    // 37 gives 7 and k = 0 gives 0.
    if (k % 20 == 9) return 4;
    if (k % 20 == 19) return 10;
    if (k % 10 == 3) return 1;
    if (k % 10 == 6) return 5;
    // Reached only for k % 10 == 7, which none of the tests above claim.
    if (k % 40 == 37) return 7;
    return 0;
}

QString EnglishList(int k)
{
    // Five shapes in turn: a marked default in a named list, an integer range with step, a decimal
    // range with step, a list with slashes inside entries, and a long percent list.
    switch (k % 5) {
    case 0: return QStringLiteral("Off|Low|Medium(*)|High|Very high");
    case 1: return QStringLiteral("1-30/1");
    case 2: return QStringLiteral("0.0-5.0/0.5");
    case 3: return QStringLiteral("Normal(*)|Reverse|Forward/Brake|Forward/Brake/Reverse");
    default: return QStringLiteral("0%|5%|10%(*)|15%|20%|25%|30%|40%|50%|60%|70%|80%|90%|100%");
    }
}

QString ChineseList(int k)
{
    // Matches EnglishList case by case, so both languages of an item have the same number of
    // entries.
    switch (k % 5) {
    case 0: return QStringLiteral("关闭|低|中(*)|高|非常高");
    case 1: return QStringLiteral("1-30/1");
    case 2: return QStringLiteral("0.0-5.0/0.5");
    case 3: return QStringLiteral("正常(*)|反向|前进/刹车|前进/刹车/倒车");
    default: return QStringLiteral("0%|5%|10%(*)|15%|20%|25%|30%|40%|50%|60%|70%|80%|90%|100%");
    }
}

void Key(QString& out, const QString& key, const QString& value)
{
    out += key;
    out += u'=';
    out += value;
    // Every key line ends in CRLF.
    out += QStringLiteral("\r\n");
}

// Page lists: the items in order, spread over the pages, a group box at the
// start of every page but the first and after every sixth item.
QStringList GroupLists(int pages, int items)
{
    QStringList lists;
    // Rounds up: 80 items over 6 pages gives 14 per page, so pages 1 to 5 hold 14 items each and
    // page 6 holds the last 10. When rounding up uses the items before the last pages, those pages
    // are left with only the leading "-" (or nothing on the first page).
    const int perPage = (items + pages - 1) / pages;
    for (int p = 0; p < pages; ++p) {
        QStringList entries;
        if (p > 0) entries << QStringLiteral("-");
        for (int k = p * perPage; k < std::min(items, (p + 1) * perPage); ++k) {
            // Offsets 6 and 12 within a page get a separator, so a page of 14 reads 0..5, -,
            // 6..11, -, 12, 13 (shifted by the page's first item).
            if (k > p * perPage && (k - p * perPage) % 6 == 0) entries << QStringLiteral("-");
            entries << QString::number(k);
        }
        lists << entries.join(u',');
    }
    return lists;
}

} // namespace

QByteArray DeviceSection(const DeviceSectionSpec& spec)
{
    QString s;
    // The section header and every key use spec.name, so names must differ between sections of one
    // file.
    s += u'[' + spec.name + QStringLiteral("]\r\n");
    Key(s, QStringLiteral("name"), spec.name);
    Key(s, QStringLiteral("demo"), QStringLiteral("1"));
    Key(s, QStringLiteral("tab"), QString::number(spec.pages));
    Key(s, QStringLiteral("item"), QString::number(spec.items));
    Key(s, QStringLiteral("max"), QString::number(spec.items));
    Key(s, QStringLiteral("maxvalue"), QStringLiteral("0"));
    Key(s, QStringLiteral("abouticon"), QStringLiteral("images/nav_about.png"));
    Key(s, QStringLiteral("firmwareicon"), QStringLiteral("images/nav_firmware.png"));
    Key(s, QStringLiteral("site_enabled"), spec.modeRow ? QStringLiteral("1") : QStringLiteral("0"));
    Key(s, QStringLiteral("site_cvalue"), QStringLiteral("比赛|运动(*)|练习"));
    Key(s, QStringLiteral("site_evalue"), QStringLiteral("Race|Sport(*)|Practice"));
    Key(s, QStringLiteral("site_chelp"), QStringLiteral("选择要编辑的设置模式。"));
    Key(s, QStringLiteral("site_ehelp"), QStringLiteral("Choose the settings mode to edit."));

    // Group lists refer to items by their 0-based index k, while the item keys below are numbered
    // from 1.
    const QStringList groups = GroupLists(spec.pages, spec.items);
    for (int p = 0; p < spec.pages; ++p) {
        const QString t = QStringLiteral("tab%1_").arg(p + 1);
        Key(s, t + QStringLiteral("cname"), QStringLiteral("参数页 %1").arg(p + 1));
        Key(s, t + QStringLiteral("ename"), QStringLiteral("Settings %1").arg(p + 1));
        Key(s, t + QStringLiteral("cdetail"), QStringLiteral("第 %1 页的参数").arg(p + 1));
        Key(s, t + QStringLiteral("edetail"), QStringLiteral("Parameters of page %1").arg(p + 1));
        Key(s, t + QStringLiteral("icon"), QStringLiteral("images/nav_about.png"));
        // groups has exactly spec.pages entries, so the index is always in range.
        Key(s, t + QStringLiteral("group"), groups[p]);
    }

    for (int k = 0; k < spec.items; ++k) {
        const QString i = QStringLiteral("item%1_").arg(k + 1);
        const int mode = GenericMode(k);
        Key(s, i + QStringLiteral("cname"), QStringLiteral("参数项目 %1").arg(k + 1));
        Key(s, i + QStringLiteral("ename"), QStringLiteral("Parameter item %1").arg(k + 1));
        Key(s, i + QStringLiteral("chelp"), QStringLiteral("设置项目 %1 的说明：选择适合您车辆和电机的数值。").arg(k + 1));
        Key(s, i + QStringLiteral("ehelp"),
            QStringLiteral("Help for item %1: choose the value that suits your model and motor; "
                           "the default is marked.")
                .arg(k + 1));
        QString english = EnglishList(k);
        QString chinese = ChineseList(k);
        // Mode 5 items replace both lists with the same 0 to 100 range in steps of 5.
        if (mode == 5) english = chinese = QStringLiteral("0-100/5");
        // Mode 1 appends a Custom entry to both lists and adds its custom range (10 to 900) and
        // unit keys.
        if (mode == 1) {
            english += QStringLiteral("|Custom");
            chinese += QStringLiteral("|自定义");
            Key(s, i + QStringLiteral("mincustom"), QStringLiteral("10"));
            Key(s, i + QStringLiteral("maxcustom"), QStringLiteral("900"));
            Key(s, i + QStringLiteral("cunit"), QStringLiteral("安"));
            Key(s, i + QStringLiteral("eunit"), QStringLiteral("A"));
        }
        // Mode 7 and mode 10 items get no value lists at all.
        if (mode != 7 && mode != 10) {
            Key(s, i + QStringLiteral("cvalue"), chinese);
            Key(s, i + QStringLiteral("evalue"), english);
        }
        Key(s, i + QStringLiteral("min"), QStringLiteral("0"));
        Key(s, i + QStringLiteral("max"), QStringLiteral("0"));
        Key(s, i + QStringLiteral("mode"), QString::number(mode));
        // Every eighth item starting from k = 4 gets a link naming its own 1-based number twice: k
        // = 4 writes "0,1,5,0|4,1,5,0".
        if (k % 8 == 4)
            Key(s, i + QStringLiteral("link"), QStringLiteral("0,1,%1,0|4,1,%1,0").arg(k + 1));
    }
    // A blank line closes the section, so the next header appended starts after a blank line.
    s += QStringLiteral("\r\n");
    // UTF-8 keeps the Chinese texts intact in the written file.
    return s.toUtf8();
}

namespace {

QByteArray ShippedLangIni()
{
    QFile f(QDir(ShippedResources()).filePath(QStringLiteral("lang.ini")));
    // An unreadable shipped lang.ini yields an empty array, so the generated sections stand alone.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Followed(QByteArray out, const QList<DeviceSectionSpec>& sections)
{
    // Makes sure the existing text ends its last line, then adds a blank line before the first
    // generated section.
    if (!out.endsWith('\n')) out += "\r\n";
    out += "\r\n";
    for (const DeviceSectionSpec& spec : sections) out += DeviceSection(spec);
    return out;
}

} // namespace

QByteArray ShippedCommonSection()
{
    const QByteArray all = ShippedLangIni();
    // Only the options and texts: the shipped device sections end it.
    const qsizetype next = all.indexOf("\n[", all.indexOf('['));
    // The cut keeps the newline before the second header. With no second header the whole file is
    // returned.
    return next < 0 ? all : all.left(next + 1);
}

QByteArray LangIniWith(const QList<DeviceSectionSpec>& sections)
{
    return Followed(ShippedCommonSection(), sections);
}

QByteArray ShippedLangIniWith(const QList<DeviceSectionSpec>& sections)
{
    return Followed(ShippedLangIni(), sections);
}

// These three parts make up each generic section name; n = 3 gives "BENCH_M3 HW3_V2 1.3.0".
QByteArray GenericModel(int n) { return QByteArray("BENCH_M") + QByteArray::number(n); }
QByteArray GenericHardware(int n) { return QByteArray("HW") + QByteArray::number(n) + "_V2"; }
QByteArray GenericFirmware(int n) { return QByteArray("1.") + QByteArray::number(n) + ".0"; }

QList<DeviceSectionSpec> GenericSections(int count)
{
    QList<DeviceSectionSpec> list;
    for (int n = 0; n < count; ++n) {
        DeviceSectionSpec spec;
        // Each spec keeps the default pages, items and mode row of DeviceSectionSpec, so only the
        // name differs between sections.
        spec.name = QString::fromLatin1(GenericModel(n) + ' ' + GenericHardware(n) + ' ' + GenericFirmware(n));
        list << spec;
    }
    return list;
}
