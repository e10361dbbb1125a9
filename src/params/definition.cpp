/*
 * Loads a device's page and item definition from an INI file. Up to four candidate section names
 * are built from the model, hardware and firmware texts, most specific first, and every key is
 * read from the first candidate that exists. The tab and item records are filled, then each item's
 * numbers are checked against what its control and the device's bytes can hold. A definition that
 * announces too many records, or has any item out of range, is refused as a whole: an error text
 * is set and the counts are zeroed.
 */
#include "definition.h"

#include "itemkinds.h"

#include "shell/utils.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

bool IsSection(const IniFile& ini, const QByteArray& name)
{
    return ini.SectionExists(QString::fromLocal8Bit(name));
}

// Longest "<head> <first L characters of tail>" that names a section, L >= 2.
QString LongestPrefixSection(const IniFile& ini, const QByteArray& head, const QByteArray& tail)
{
    // Tries the longest prefix first. For head "M" and tail "ABCD" it tries "M ABCD", "M ABC", "M
    // AB" and returns empty if none is a section.
    for (qsizetype len = tail.size(); len >= 2; --len) {
        const QByteArray name = head + ' ' + tail.left(len);
        if (IsSection(ini, name)) return QString::fromLocal8Bit(name);
    }
    return {};
}

// Candidates are ordered from most to least specific, so the most specific section that exists
// wins. With none, callers fall back to the default value.
const QString* FirstCandidate(const DefinitionSections& sections)
{
    for (const QString& s : sections)
        if (!s.isEmpty()) return &s;
    return nullptr;
}

// Used only as the default of the maxnode key: 16 for modes 8 and 12, 64 for mode 9, otherwise 0.
int DefaultMaxNode(int mode)
{
    if (mode == 8 || mode == 12) return 16;
    if (mode == 9) return 64;
    return 0;
}

// ---- numbers that must fit the controls ---------------------------------------------
// A damaged definition can hold numbers no control or table entry can take;
// converting them would be undefined. Such a definition is refused as a whole
// before any page is built from it.

constexpr double IntMaximum = std::numeric_limits<int>::max();

// The item as its keys name it ("item12"), with its English name.
QString ItemKey(const ITEM& it, int k)
{
    // k is zero-based and the key one-based: k = 11 gives "item12 (name)".
    return QStringLiteral("item%1 (%2)").arg(k + 1).arg(it.ename);
}

// The lists of both languages that can be expanded (the page builder skips
// the others); numeric lists are often the same text in both.
QList<QStringList> ItemLists(const ITEM& it)
{
    // A list that does not expand is left out. cvalue is expanded only when its text differs, so
    // an identical list is not checked twice.
    QList<QStringList> lists;
    if (std::optional<QStringList> v = ExpandItemValues(it.evalue)) lists << *v;
    if (it.cvalue != it.evalue)
        if (std::optional<QStringList> v = ExpandItemValues(it.cvalue)) lists << *v;
    return lists;
}

bool Within(double v, double lowest, double highest)
{
    // NaN and infinities fail as well as values outside the bounds.
    return std::isfinite(v) && v >= lowest && v <= highest;
}

QString RangeText(double lowest, double highest)
{
    return QStringLiteral("%1..%2").arg(FormatShortest(lowest), FormatShortest(highest));
}

// A track bar shows a device byte: its ends lie within 0..255 and its
// positions fit the control.
QString TrackBarProblem(const ITEM& it)
{
    // The step test applies only to a positive step. For 0..255 with step 0.0000001 there are
    // 2.55e9 positions, more than an int holds, so the item is refused.
    const auto check = [](double lowest, double highest, double step) -> QString {
        if (!Within(lowest, 0, 255) || !Within(highest, 0, 255))
            return QStringLiteral("a track-bar range %1 beyond a device value's 0..255").arg(RangeText(lowest, highest));
        if (!std::isfinite(step) || (step > 0 && std::fabs(highest - lowest) / step > IntMaximum))
            return QStringLiteral("a track-bar step of %1 that makes too many positions").arg(FormatShortest(step));
        return {};
    };
    // A max of "0" means the range comes from the value lists instead. Unreadable min or max texts
    // raise no problem.
    if (it.max != QStringLiteral("0")) {
        double lowest = 0;
        double highest = 0;
        if (!ParseDefinitionDecimal(it.min, &lowest) || !ParseDefinitionDecimal(it.max, &highest)) return {};
        return check(lowest, highest, 1);
    }
    for (const QStringList& v : ItemLists(it)) {
        double first = 0;
        double last = 0;
        double second = 0;
        // The step is the gap between the first two entries: "10, 20, 30" gives ends 10 and 30
        // with step 10. A one-entry list uses step 1, and unreadable lists are skipped.
        if (v.isEmpty() || !ParseDefinitionDecimal(PlainEntry(v.first()), &first) ||
            !ParseDefinitionDecimal(PlainEntry(v.last()), &last) ||
            (v.size() >= 2 && !ParseDefinitionDecimal(PlainEntry(v.at(1)), &second)))
            continue;
        const QString problem = check(first, last, v.size() < 2 ? 1 : second - first);
        if (!problem.isEmpty()) return problem;
    }
    return {};
}

// A custom value travels as 16 bits (kind 2 in tenths).
QString CustomValueProblem(const ITEM& it)
{
    double lowest = 0;
    double highest = 0;
    bool readable = false;
    // Mode 2 bounds must be whole numbers; other modes take decimals. Unreadable bounds pass.
    // -32768..65535 admits both signed and unsigned 16-bit values.
    if (it.mode == 2) {
        int lo = 0;
        int hi = 0;
        readable = ParseDecimalInt(it.mincustom, &lo) && ParseDecimalInt(it.maxcustom, &hi);
        lowest = lo;
        highest = hi;
    } else {
        readable = ParseDefinitionDecimal(it.mincustom, &lowest) && ParseDefinitionDecimal(it.maxcustom, &highest);
    }
    if (!readable || (Within(lowest, -32768, 65535) && Within(highest, -32768, 65535))) return {};
    return QStringLiteral("a custom range %1 beyond the 16 bits it is written in").arg(RangeText(lowest, highest));
}

// The offset between a list index and the device value.
QString OffsetProblem(const ITEM& it)
{
    int offset = 0;
    // min doubles as the offset here. An unreadable offset passes.
    if (!ParseDecimalInt(it.min, &offset) || Within(offset, -65535, 65535)) return {};
    return QStringLiteral("a value offset of %1 beyond -65535..65535").arg(offset);
}

// The speeds an rpm table reads from its linked lists: whole rpm, not below 0.
QString RpmListProblem(const VERSION& def, const ITEM& it, int k)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    // Without an explicit link, minlink falls back to item k-2 and maxlink to k-1. Unreadable or
    // out-of-range links, and linked items without a combo, are skipped.
    for (const auto& [link, fallback] : {std::pair{it.minlink, k - 2}, std::pair{it.maxlink, k - 1}}) {
        int m = fallback;
        if (!link.trimmed().isEmpty() && !ParseDecimalInt(link.trimmed(), &m)) continue;
        if (m < 0 || m >= std::min(def.itemCount, ItemRecords)) continue;
        const ITEM& linked = def.items[static_cast<size_t>(m)];
        if (!HasCombo(linked.mode)) continue;
        for (const QStringList& v : ItemLists(linked)) {
            for (const QString& entry : v) {
                const QString plain = PlainEntry(entry);
                // Only entries whose text before "rpm" is a whole number count. "3000rpm" is
                // checked, "1.5 rpm" is skipped, and "-5rpm" is refused.
                const qsizetype at = plain.indexOf(QStringLiteral("rpm"));
                if (at < 0 || !whole.match(QStringView(plain).left(at)).hasMatch()) continue;
                bool ok = false;
                const double rpm = QLocale::c().toDouble(plain.left(at).trimmed(), &ok);
                if (!ok || !Within(rpm, 0, IntMaximum))
                    return QStringLiteral("an rpm list entry \"%1\" (%2) beyond 0..%3 rpm")
                        .arg(entry, ItemKey(linked, m))
                        .arg(std::numeric_limits<int>::max());
            }
        }
    }
    return {};
}

// A frequency entry gives the flat curve a chart starts from: its 0.5 kHz
// steps must fit a table byte.
QString FrequencyProblem(const ITEM& it)
{
    for (const QStringList& v : ItemLists(it))
        for (const QString& entry : v)
            if (const std::optional<double> f = LeadingNumber(entry); f && !Within(2 * *f, 0, 255))
                return QStringLiteral("a frequency entry \"%1\" beyond 0..127.5 kHz").arg(entry);
    return {};
}

// Why item k cannot be shown as defined; empty when it can.
QString ItemProblem(const VERSION& def, int k)
{
    const ITEM& it = def.items[static_cast<size_t>(k)];
    switch (ControlOf(it.mode)) {
    case ItemControl::TrackBar:
        return TrackBarProblem(it);
    case ItemControl::ComboSpin:
        if (QString p = CustomValueProblem(it); !p.isEmpty()) return p;
        return OffsetProblem(it);
    case ItemControl::ComboCurve:
        // Only modes 3 and 9 carry rpm lists; mode 12 is checked for frequencies instead.
        if (it.mode == 3 || it.mode == 9)
            if (QString p = RpmListProblem(def, it, k); !p.isEmpty()) return p;
        if (it.mode == 12) return FrequencyProblem(it);
        return {};
    case ItemControl::Combo:
        return OffsetProblem(it);
    case ItemControl::None:
    case ItemControl::Statistic:
        break;
    }
    return {};
}

} // namespace

// An empty model leaves all four candidates empty, so every read returns its default. Each slot
// holds a name only when that section exists.
DefinitionSections ChooseDefinitionSections(const IniFile& ini, const QByteArray& model,
                                            const QByteArray& hardware, const QByteArray& firmware)
{
    DefinitionSections c;
    if (model.isEmpty()) return c;
    const QByteArray full = model + ' ' + hardware + ' ' + firmware;
    if (IsSection(ini, full)) c[0] = QString::fromLocal8Bit(full);
    c[1] = LongestPrefixSection(ini, model + ' ' + hardware, firmware);
    c[2] = LongestPrefixSection(ini, model, hardware);
    if (IsSection(ini, model)) c[3] = QString::fromLocal8Bit(model);
    return c;
}

// Reads only the first existing candidate. A key missing from that section gives the default; the
// less specific sections are not consulted.
QString ReadDefString(const IniFile& ini, const DefinitionSections& sections, const QString& key,
                      const QString& def)
{
    const QString* s = FirstCandidate(sections);
    return s ? ini.ReadString(*s, key, def) : def;
}

int ReadDefInteger(const IniFile& ini, const DefinitionSections& sections, const QString& key, int def)
{
    const QString* s = FirstCandidate(sections);
    return s ? ini.ReadInteger(*s, key, def) : def;
}

bool ReadDefBool(const IniFile& ini, const DefinitionSections& sections, const QString& key, bool def)
{
    const QString* s = FirstCandidate(sections);
    return s ? ini.ReadBool(*s, key, def) : def;
}

DefinitionLoadResult LoadDeviceDefinition(const IniFile& ini, VERSION& def, const EscInfo& device,
                                          const QString& section, bool advancedCurves)
{
    DefinitionLoadResult r;
    // A section given by name is used alone, and its name is returned as the model to set.
    if (section.isEmpty()) {
        r.sections = ChooseDefinitionSections(ini, device.model, device.hardware, device.firmware);
    } else {
        r.setModel = true;
        r.model = section.toLocal8Bit();
        r.sections[0] = section;
    }
    const DefinitionSections& c = r.sections;
    auto str = [&](const QString& key, const QString& d) { return ReadDefString(ini, c, key, d); };
    auto num = [&](const QString& key, int d) { return ReadDefInteger(ini, c, key, d); };

    r.icons = {str(QStringLiteral("abouticon"), {}), str(QStringLiteral("firmwareicon"), {}),
               str(QStringLiteral("dataicon"), {}), str(QStringLiteral("calcicon"), {})};

    def.tabCount = num(QStringLiteral("tab"), 0);
    def.itemCount = num(QStringLiteral("item"), 0);
    // max defaults to the item count just read.
    def.maxItems = num(QStringLiteral("max"), def.itemCount);
    def.addon = num(QStringLiteral("addon"), 0);
    def.maxValue = num(QStringLiteral("maxvalue"), 0);

    def.site.enabled = ReadDefBool(ini, c, QStringLiteral("site_enabled"), false);
    def.site.cvalue = str(QStringLiteral("site_cvalue"), {});
    def.site.evalue = str(QStringLiteral("site_evalue"), {});
    def.site.link = str(QStringLiteral("site_link"), {});
    def.site.chelp = str(QStringLiteral("site_chelp"), {});
    def.site.ehelp = str(QStringLiteral("site_ehelp"), {});

    // Only six page records and eighty item records exist; a definition that
    // announces more cannot be shown as written, so none of it is used.
    if (def.tabCount > TabRecords || def.itemCount > ItemRecords) {
        // The error names the section actually read. The records keep their earlier contents, but
        // all counts become 0.
        const QString* used = FirstCandidate(c);
        const QString name = used ? *used : QString();
        r.error = QStringLiteral("The device definition \"%1\" lists %2 pages and %3 items, but at most %4 "
                                 "pages and %5 items are supported. The definition was not loaded.")
                      .arg(name)
                      .arg(def.tabCount)
                      .arg(def.itemCount)
                      .arg(TabRecords)
                      .arg(ItemRecords);
        r.tooLarge = DefinitionLoadResult::TooLarge{name, def.tabCount, def.itemCount};
        def.tabCount = 0;
        def.itemCount = 0;
        def.maxItems = 0;
        return r;
    }

    // A refused definition leaves the records as an earlier load left them.
    const std::array<TAB, TabRecords> keptTabs = def.tabs;
    const std::array<ITEM, ItemRecords> keptItems = def.items;

    // emptyGroups counts the pages without a group list. With a tab count of 0 the test below also
    // holds, and record 0 still receives the list.
    int emptyGroups = 0;
    for (int j = 0; j < def.tabCount; ++j) {
        TAB& t = def.tabs[static_cast<size_t>(j)];
        const QString p = QStringLiteral("tab%1_").arg(j + 1);
        const QString n = QString::number(j + 1);
        t.cname = str(p + QStringLiteral("cname"), QStringLiteral("标签 ") + n);
        t.cdetail = str(p + QStringLiteral("cdetail"), QStringLiteral("说明 ") + n);
        t.ename = str(p + QStringLiteral("ename"), QStringLiteral("Tab ") + n);
        t.edetail = str(p + QStringLiteral("edetail"), QStringLiteral("Detail ") + n);
        t.icon = str(p + QStringLiteral("icon"), {});
        t.group = str(p + QStringLiteral("group"), {});
        if (t.group.isEmpty()) ++emptyGroups;
    }

    for (int k = 0; k < def.itemCount; ++k) {
        ITEM& it = def.items[static_cast<size_t>(k)];
        const QString p = QStringLiteral("item%1_").arg(k + 1);
        const QString n = QString::number(k + 1);
        it.chelp = str(p + QStringLiteral("chelp"), QStringLiteral("帮助 ") + n);
        it.cname = str(p + QStringLiteral("cname"), QStringLiteral("项目 ") + n);
        it.cvalue = str(p + QStringLiteral("cvalue"), {});
        it.ehelp = str(p + QStringLiteral("ehelp"), QStringLiteral("Help ") + n);
        it.ename = str(p + QStringLiteral("ename"), QStringLiteral("Item ") + n);
        it.evalue = str(p + QStringLiteral("evalue"), {});
        it.min = str(p + QStringLiteral("min"), QStringLiteral("0"));
        it.max = str(p + QStringLiteral("max"), QStringLiteral("0"));
        it.link = str(p + QStringLiteral("link"), {});
        it.locklink = str(p + QStringLiteral("locklink"), {});
        it.minlink = str(p + QStringLiteral("minlink"), {});
        it.maxlink = str(p + QStringLiteral("maxlink"), {});
        it.cunit = str(p + QStringLiteral("cunit"), {});
        it.eunit = str(p + QStringLiteral("eunit"), {});
        it.cunit1 = str(p + QStringLiteral("cunit1"), {});
        it.eunit1 = str(p + QStringLiteral("eunit1"), {});
        it.cunit2 = str(p + QStringLiteral("cunit2"), {});
        it.eunit2 = str(p + QStringLiteral("eunit2"), {});
        it.mincustom = str(p + QStringLiteral("mincustom"), QStringLiteral("0"));
        it.maxcustom = str(p + QStringLiteral("maxcustom"), QStringLiteral("0"));
        // mode is read before maxnode because maxnode's default depends on it.
        it.mode = num(p + QStringLiteral("mode"), 7);
        it.maxnode = num(p + QStringLiteral("maxnode"), DefaultMaxNode(it.mode));
        // Other modes keep whatever advanced value the record already held.
        if (it.mode == 8 || it.mode == 12) it.advanced = advancedCurves;
        it.cdetail = str(p + QStringLiteral("cdetail"), {});
        it.edetail = str(p + QStringLiteral("edetail"), {});

        // No page lists items: the first page lists them all in index order.
        if (emptyGroups == def.tabCount) {
            TAB& first = def.tabs[0];
            if (!first.group.isEmpty()) first.group += QStringLiteral(", ");
            // The indices are zero-based: three items give "0, 1, 2".
            first.group += QString::number(k);
        }
    }

    // The first item with a problem refuses the whole definition. Only that problem is reported,
    // and the tab and item records are restored from the copies taken before filling.
    for (int k = 0; k < def.itemCount; ++k) {
        const QString problem = ItemProblem(def, k);
        if (problem.isEmpty()) continue;
        const QString* used = FirstCandidate(c);
        r.error = QStringLiteral("The device definition \"%1\" was not loaded: %2 has %3.")
                      .arg(used ? *used : QString(), ItemKey(def.items[static_cast<size_t>(k)], k), problem);
        def.tabs = keptTabs;
        def.items = keptItems;
        def.tabCount = 0;
        def.itemCount = 0;
        def.maxItems = 0;
        break;
    }
    return r;
}
