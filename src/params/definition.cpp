#include "definition.h"

namespace {

bool IsSection(const IniFile& ini, const QByteArray& name)
{
    return ini.SectionExists(QString::fromLocal8Bit(name));
}

// Longest "<head> <first L characters of tail>" that names a section, L >= 2.
QString LongestPrefixSection(const IniFile& ini, const QByteArray& head, const QByteArray& tail)
{
    for (qsizetype len = tail.size(); len >= 2; --len) {
        const QByteArray name = head + ' ' + tail.left(len);
        if (IsSection(ini, name)) return QString::fromLocal8Bit(name);
    }
    return {};
}

const QString* FirstCandidate(const DefinitionSections& sections)
{
    for (const QString& s : sections)
        if (!s.isEmpty()) return &s;
    return nullptr;
}

int DefaultMaxNode(int mode)
{
    if (mode == 8 || mode == 12) return 16;
    if (mode == 9) return 64;
    return 0;
}

} // namespace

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
        it.mode = num(p + QStringLiteral("mode"), 7);
        it.maxnode = num(p + QStringLiteral("maxnode"), DefaultMaxNode(it.mode));
        if (it.mode == 8 || it.mode == 12) it.advanced = advancedCurves;
        it.cdetail = str(p + QStringLiteral("cdetail"), {});
        it.edetail = str(p + QStringLiteral("edetail"), {});

        // No page lists items: the first page lists them all in index order.
        if (emptyGroups == def.tabCount) {
            TAB& first = def.tabs[0];
            if (!first.group.isEmpty()) first.group += QStringLiteral(", ");
            first.group += QString::number(k);
        }
    }
    return r;
}
