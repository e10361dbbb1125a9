/*
 * Provides the helpers the section tests share: writing the shipped side files with a chosen
 * language, connecting to a simulated controller, and building a DeviceState that holds what the
 * device should contain. ExpectPagesShow and ExpectNavigationShowsPages compare the window's
 * controls with such a state, and ExpectedImage turns a state edited by a test into the byte image
 * the device should hold after a write. Definition, Current and PageItems read the window's loaded
 * definition, so they work only after Connect or after a model is chosen offline. ChooseInList and
 * ShowPageOf drive the real widgets with mouse clicks.
 */
#include "sectionsfixture.h"

#include "devlink/family.h"
#include "params/definition.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

// The number before the unit of a unit-list entry ("120A(*)" -> 120).
int UnitNumber(const QString& entry, const QString& unit)
{
    // When the unit is absent, indexOf gives -1 and left returns the whole entry, which parses
    // only if it is a bare number; otherwise toInt yields 0.
    return entry.left(entry.indexOf(unit)).toInt();
}

// These are the modes to which Current gives a curve table: 4 and 8 take 256 bytes, 3 and 9 take
// 128, and 12 takes 64.
bool IsCurve(int mode) { return mode == 3 || mode == 4 || mode == 8 || mode == 9 || mode == 12; }

} // namespace

// Gives the text each statistic box (mode 10) should show for a personality, keyed by item. A
// statistic item missing from the map is expected to show an empty box.
std::map<int, QString> StatisticTexts(const QString& personality)
{
    if (personality == QLatin1String("card-road-a"))
        return {{24, QStringLiteral("4600 KV")},
                {26, QStringLiteral("92 °C / 197.60 °F")},
                {27, QStringLiteral("71 °C / 159.80 °F")},
                {28, QStringLiteral("6.80 V")},
                {29, QStringLiteral("18450 RPM")}};
    if (personality == QLatin1String("esc-b")) return {{37, QStringLiteral("520 KV")}, {39, QStringLiteral("160.00 A")}};
    if (personality == QLatin1String("box-switch-b")) return {{16, QStringLiteral("120.00 A")}};
    return {};
}

// The language digit is written into the side copy of lang.ini, so it must be called before the
// window reads its files.
void SectionsFixture::UseShippedFilesIn(int lang)
{
    UseShippedFiles();
    EditLangIni([lang](QByteArray& text) {
        const qsizetype at = text.indexOf("\nlang=");
        ASSERT_GE(at, 0);
        // The offset of 6 skips "\nlang=", so only the single character after it is replaced. This
        // works for lang 0 to 9, and only when the key is not on the file's first line.
        text[at + 6] = static_cast<char>('0' + lang);
    });
}

// The side lang.ini must already exist. It is read whole, edited in memory and then written back
// under the same name.
void SectionsFixture::EditLangIni(const std::function<void(QByteArray&)>& edit)
{
    QFile f(SideFolder() + QStringLiteral("lang.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    edit(text);
    WriteSideFile(QStringLiteral("lang.ini"), text);
}

bool SectionsFixture::Connect(const QString& personality)
{
    Plug(personality);
    return ConnectDevice();
}

// Both flags are cleared first. Otherwise TickUntil would return at once on the flags left by the
// previous connection, before the parameters are read again.
bool SectionsFixture::Reconnect()
{
    Window().m_connected = false;
    Window().m_paramsRead = false;
    return TickUntil([this] { return window->m_connected && window->m_paramsRead; });
}

const VERSION& SectionsFixture::Definition() { return *Window().m_definition; }

bool SectionsFixture::Chinese() { return Window().IsChinese(); }

// The state comes from the personality's last unit. Protocol B is any unit that does not speak A,
// and it selects imageB over imageA. Only the long families get curve tables.
DeviceState SectionsFixture::Current(const QString& personality)
{
    DeviceState s;
    s.personality = personality;
    s.unit = &sim::FindPersonality(personality)->units.back();
    s.protocolB = s.unit->speaks != sim::Speaks::A;
    s.spec = s.protocolB ? s.unit->imageB : s.unit->imageA;
    if (!LongFamily(s)) return s;
    // The simulator shapes its tables in this order: the 256-byte series,
    // then the 128-byte series, then the 64-byte series.
    const VERSION& def = Definition();
    // Each series keeps its own counter, because the simulator numbers tables across the series. A
    // 128-byte table starts after all the 256-byte ones: with curves256 = 2, the first 128-byte
    // table is CurveTable(128, 2).
    int n256 = 0;
    int n128 = 0;
    int n64 = 0;
    for (int k = 0; k < def.itemCount; ++k) {
        const int mode = def.items[static_cast<size_t>(k)].mode;
        if (mode == 4 || mode == 8) s.tables[k] = sim::CurveTable(256, n256++);
        if (mode == 3 || mode == 9) s.tables[k] = sim::CurveTable(128, s.spec.curves256 + n128++);
        if (mode == 12) s.tables[k] = sim::CurveTable(64, s.spec.curves256 + s.spec.curves128 + n64++);
    }
    return s;
}

// Sets every item to its default and the settings mode to 0. The curve tables stay as Current
// builds them.
DeviceState SectionsFixture::Factory(const QString& personality)
{
    DeviceState s = Current(personality);
    for (sim::SimItem& it : s.spec.items) it.value = it.deflt;
    s.spec.modeByte = 0;
    return s;
}

// The simulator rebuilds the image from the edited spec. Each table a test changed is then patched
// in at the offset where its old bytes appear in the image read before the write.
QByteArray SectionsFixture::ExpectedImage(const DeviceState& state, const QByteArray& before)
{
    const sim::UnitSpec& u = *state.unit;
    const bool countLayout = state.protocolB && (u.capabilities & sim::CapCountLayout);
    const bool modeTable = state.protocolB && (u.capabilities & sim::CapModeTable);
    const ImageLayout layout = LayoutFor(!state.protocolB, countLayout, u.model, u.hardware);
    QByteArray image = sim::BuildImage(state.spec, layout, countLayout, modeTable, false).image;
    const DeviceState original = Current(state.personality);
    for (const auto& [k, table] : state.tables) {
        const QByteArray& old = original.tables.at(k);
        if (old == table) continue;
        const qsizetype at = before.indexOf(old);
        EXPECT_GE(at, 0) << "table of item " << k;
        // The new table has the same size as the old one, so the replacement keeps the image
        // length and every later offset.
        if (at >= 0) image.replace(at, table.size(), table);
    }
    return image;
}

bool SectionsFixture::LongFamily(const DeviceState& state) const
{
    const ImageFamily f = FamilyOf(state.unit->model, state.unit->hardware);
    return f == ImageFamily::RoadEsc || f == ImageFamily::Corvelle;
}

// Items are hidden only on protocol B units with a mode table, and the settings mode is item 0's
// current value. For example, value 2 hides the items listed in hiddenInMode[2]. A mode outside
// the list hides nothing.
bool SectionsFixture::Hidden(const DeviceState& state, int k) const
{
    const bool modeTable = state.protocolB && (state.unit->capabilities & sim::CapModeTable);
    if (!modeTable || state.spec.items.empty()) return false;
    const size_t mode = state.spec.items[0].value;
    if (mode >= state.spec.hiddenInMode.size()) return false;
    const std::vector<int>& hidden = state.spec.hiddenInMode[mode];
    return std::find(hidden.begin(), hidden.end(), k) != hidden.end();
}

QComboBox* SectionsFixture::Combo(int k) { return Control<QComboBox>(QStringLiteral("cbItem%1").arg(k)); }

// Joins the comma lists of the first tabCount pages in page order. Empty parts and "-"
// placeholders are dropped, and any repeated item stays repeated.
std::vector<int> SectionsFixture::PageItems()
{
    std::vector<int> items;
    const VERSION& def = Definition();
    for (int j = 0; j < def.tabCount; ++j)
        for (const QString& e : def.tabs[static_cast<size_t>(j)].group.split(u',', Qt::SkipEmptyParts))
            if (e.trimmed() != QLatin1String("-")) items.push_back(e.trimmed().toInt());
    return items;
}

// Returns how many page items were checked. Hidden items are left out, but label-less mode 7 items
// and statistic boxes are counted.
int SectionsFixture::ExpectPagesShow(const DeviceState& state)
{
    const VERSION& def = Definition();
    const bool chinese = Chinese();
    const std::map<int, QString> statistics = StatisticTexts(state.personality);
    const sim::ImageSpec& spec = state.spec;
    int checked = 0;

    if (def.site.enabled) {
        auto* mode = Control<QComboBox>(QStringLiteral("cbMode"));
        auto* name = Control<QLineEdit>(QStringLiteral("eName"));
        EXPECT_TRUE(mode && name);
        if (mode && name) {
            EXPECT_EQ(mode->count(), spec.modeCount);
            EXPECT_EQ(mode->currentIndex(), spec.modeByte);
            // The window shows the mode name padded with spaces to 15 characters.
            EXPECT_EQ(name->text(), QString::fromLatin1(spec.modeName.leftJustified(15, ' ')));
        }
    }

    for (const int k : PageItems()) {
        SCOPED_TRACE(QStringLiteral("item %1").arg(k).toStdString());
        const ITEM& it = def.items[static_cast<size_t>(k)];
        const QString n = QString::number(k);
        if (Hidden(state, k)) {
            EXPECT_EQ(Control<QWidget>(QStringLiteral("lItem") + n), nullptr);
            EXPECT_EQ(Control<QWidget>(QStringLiteral("cbItem") + n), nullptr);
            EXPECT_EQ(Control<QWidget>(QStringLiteral("eItem") + n), nullptr);
            continue;
        }
        ++checked;
        auto* label = Control<QLabel>(QStringLiteral("lItem") + n);
        if (it.mode == 7) {
            EXPECT_EQ(label, nullptr);
            continue;
        }
        EXPECT_TRUE(label && label->text() == (chinese ? it.cname : it.ename));
        if (it.mode == 10) {
            auto* box = Control<QLineEdit>(QStringLiteral("eItem") + n);
            if (!(box)) {
                ADD_FAILURE() << "missing control";
                continue;
            }
            EXPECT_EQ(box->text(), statistics.count(k) ? statistics.at(k) : QString());
            continue;
        }
        if (static_cast<size_t>(k) >= spec.items.size()) {
            ADD_FAILURE() << "the device has no item " << k;
            continue;
        }
        const sim::SimItem& v = spec.items[static_cast<size_t>(k)];
        if (it.mode == 5 || it.mode == 6) {
            auto* bar = Control<TTrackBar>(QStringLiteral("eItem") + n);
            auto* value = Control<QLabel>(QStringLiteral("leItem") + n);
            if (!(bar && value)) {
                ADD_FAILURE() << "missing control";
                continue;
            }
            EXPECT_DOUBLE_EQ(bar->Value(), v.value);
            EXPECT_EQ(value->text(), QString::number(v.value));
            continue;
        }
        QComboBox* combo = Combo(k);
        if (!(combo)) {
                ADD_FAILURE() << "missing control";
                continue;
            }
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
        // This is the index of the single entry ending in "(*)", the definition's default, or -1
        // when no entry has the mark.
        const int marked = static_cast<int>(entries.indexOf(QRegularExpression(QStringLiteral(".*\\(\\*\\)$"))));
        EXPECT_EQ(entries.filter(QStringLiteral("(*)")).size(), 1) << entries.join(u'|').toStdString();
        if (it.mode == 13) {
            const QString unit = chinese ? it.cunit : it.eunit;
            EXPECT_EQ(UnitNumber(combo->currentText(), unit), v.value);
            EXPECT_EQ(UnitNumber(entries.value(marked), unit), v.deflt);
            continue;
        }
        // The device's maximum cuts the list; the current value and the
        // default are list positions counted from the item's lowest value.
        EXPECT_EQ(combo->count(), v.max + 1);
        // List positions count from the item's base. For example, base 1 and value 3 select entry
        // 2.
        EXPECT_EQ(combo->currentIndex(), v.value - v.base);
        EXPECT_EQ(marked, v.deflt - v.base);
        if (IsCurve(it.mode) && LongFamily(state)) {
            auto* table = Control<QLineEdit>(QStringLiteral("eItem") + n);
            if (!(table)) {
                ADD_FAILURE() << "missing control";
                continue;
            }
            EXPECT_EQ(table->text(), QString::fromLatin1(state.tables.at(k).toHex().toUpper()));
        }
        if (it.mode == 1 || it.mode == 2) {
            auto* spin = Control<QDoubleSpinBox>(QStringLiteral("eItem") + n);
            if (!(spin)) {
                ADD_FAILURE() << "missing control";
                continue;
            }
            const auto custom = std::find_if(spec.customs.begin(), spec.customs.end(),
                                             [k](const sim::SimCustom& c) { return c.item == k; });
            if (custom == spec.customs.end()) {
                ADD_FAILURE() << "the device has no custom value";
                continue;
            }
            const double scale = it.mode == 2 ? 10.0 : 1.0;
            EXPECT_DOUBLE_EQ(spin->value(), custom->value / scale);
            EXPECT_DOUBLE_EQ(spin->minimum(), custom->min / scale);
            EXPECT_DOUBLE_EQ(spin->maximum(), custom->max / scale);
            // The spin box may be edited only while the combo shows its last entry, the custom
            // one.
            EXPECT_EQ(spin->isEnabled(), combo->currentIndex() == combo->count() - 1);
        }
    }
    return checked;
}

// Navigation entries 2 to 7 stand for pages 1 to 6. An entry is in the list only if its page index
// is below the definition's tabCount, and it is labelled in the active language.
void SectionsFixture::ExpectNavigationShowsPages()
{
    TfrmInterface& w = Window();
    const VERSION& def = Definition();
    for (int j = 0; j < 6; ++j) {
        TNavEntry* entry = w.ListBoxItem[static_cast<size_t>(j + 2)];
        const bool shown = w.ListBox1->IndexOf(entry) >= 0;
        EXPECT_EQ(shown, j < def.tabCount) << "page " << j + 1;
        if (j < def.tabCount) {
            const TAB& tab = def.tabs[static_cast<size_t>(j)];
            EXPECT_EQ(entry->label()->text(), Chinese() ? tab.cname : tab.ename);
        }
    }
}

void SectionsFixture::ChooseInList(QComboBox* combo, int index)
{
    ASSERT_NE(combo, nullptr);
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // An open list takes no release within a double-click time of its opening;
    // on a busy machine its guard can outlast the wait, and the click only
    // leaves the list open: click the entry again, as a user would.
    const QRect entry = list->visualRect(list->model()->index(index, 0));
    // At most ten attempts are made, each after waiting slightly longer than the double-click
    // interval. The loop stops as soon as the list closes.
    for (int attempt = 0; attempt < 10 && list->isVisible(); ++attempt) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
        QApplication::processEvents();
    }
    EXPECT_FALSE(list->isVisible());
}

// The window is shown and activated first so that clicks and focus reach it. The page holding the
// control is then chosen through the navigation entry with the same index as its tab layout.
void SectionsFixture::ShowPageOf(QWidget* control)
{
    ASSERT_NE(control, nullptr);
    TfrmInterface& w = Window();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (size_t n = 1; n <= 14; ++n)
        if (w.tabLayout[n] && w.tabLayout[n]->isAncestorOf(control) && n <= 12)
            QTest::mouseClick(w.ListBoxItem[n], Qt::LeftButton);
    ASSERT_TRUE(control->isVisible());
}
