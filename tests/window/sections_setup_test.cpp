// The shipped device sections over every simulated controller: the set-up
// fills every page with the device's values, a device image that does not
// fit its definition is refused, and the offline model list shows the pages
// without a device.

#include "sectionsfixture.h"

#include "devlink/family.h"
#include "params/definition.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

const char* const kPersonalities[] = {"card-road-a", "card-corvelle-a", "card-other-a",
                                      "card-aero-a", "esc-b",           "box-switch-b"};

// Items each personality shows on its pages after the set-up.
int ShownItems(const QString& personality)
{
    if (personality == QLatin1String("card-road-a")) return 31;
    if (personality == QLatin1String("card-corvelle-a")) return 20;
    if (personality == QLatin1String("card-other-a")) return 14;
    if (personality == QLatin1String("card-aero-a")) return 8;
    if (personality == QLatin1String("esc-b")) return 34;   // settings mode "Advanced" hides six
    return 17;
}

class SectionsSetUp : public SectionsFixture, public ::testing::WithParamInterface<const char*> {};

} // namespace

TEST_P(SectionsSetUp, EveryPageShowsTheDeviceValuesWithTheFactoryDefaultsMarked)
{
    const QString personality = QString::fromLatin1(GetParam());
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(personality));
    TfrmInterface& w = Window();
    EXPECT_FALSE(w.m_paramError);
    EXPECT_EQ(QString::fromLatin1(w.m_escInfo.model), QString::fromLatin1(sim::FindPersonality(personality)->units.back().model));
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList());
    EXPECT_TRUE(w.btnUpdate->isEnabled());
    EXPECT_EQ(ExpectPagesShow(Current(personality)), ShownItems(personality));
    ExpectNavigationShowsPages();
}

INSTANTIATE_TEST_SUITE_P(Controllers, SectionsSetUp, ::testing::ValuesIn(kPersonalities));

TEST_F(SectionsFixture, ChinesePagesShowTheChineseTextsAndUnits)
{
    UseShippedFilesIn(1);
    ASSERT_TRUE(Connect(QStringLiteral("card-corvelle-a")));
    ASSERT_TRUE(Chinese());
    EXPECT_FALSE(Window().m_paramError);
    EXPECT_EQ(ExpectPagesShow(Current(QStringLiteral("card-corvelle-a"))), 20);
    ExpectNavigationShowsPages();
    EXPECT_EQ(Window().ListBoxItem[2]->label()->text(), QStringLiteral("基本设置"));
    // A unit list in Chinese: the cells are counted in "节".
    EXPECT_EQ(Combo(1)->currentText(), QStringLiteral("12节"));
    EXPECT_EQ(Combo(1)->itemText(3), QStringLiteral("6节(*)"));
}

// The third page of the Corvelle controllers is the rotor speed page: their
// definitions leave it empty, and its entry opens the calculator.
TEST_F(SectionsFixture, CorvelleThirdPageEntryOpensTheRotorPage)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("esc-b")));
    TfrmInterface& w = Window();
    EXPECT_TRUE(Definition().tabs[2].group.isEmpty());
    w.ListBoxItemClick(w.ListBoxItem[4]);
    EXPECT_FALSE(w.tabLayout[11]->isHidden());
    EXPECT_TRUE(w.tabLayout[4]->isHidden());
}

namespace {

struct Misfit {
    const char* what;
    const char* personality;
    // Changes the device image before the program reads it.
    void (*spoil)(QByteArray& image, const ImageLayout& layout);
};

ImageLayout DeviceLayout(const char* personality)
{
    const sim::UnitSpec& u = sim::FindPersonality(QString::fromLatin1(personality))->units.back();
    const bool b = u.speaks == sim::Speaks::B;
    return LayoutFor(!b, b && (u.capabilities & sim::CapCountLayout), u.model, u.hardware);
}

} // namespace

TEST_F(SectionsFixture, ADeviceImageThatDoesNotFitItsDefinitionIsRefused)
{
    const Misfit cases[] = {
        // 32 items where the definition allows 31.
        {"item count above max", "card-road-a",
         [](QByteArray& image, const ImageLayout& l) { image[l.m_headerOffset + 1] = 32; }},
        // Running Mode has three entries; the device allows a fifth.
        {"maximum past the list", "card-road-a",
         [](QByteArray& image, const ImageLayout& l) { image[l.m_maximaOffset + 0] = 4; }},
        // A current value the list cannot show.
        {"value past the list", "card-other-a",
         [](QByteArray& image, const ImageLayout& l) { image[l.m_valuesOffset + 9] = 4; }},
        // Governor gains on track bars (P 1-10 in halves, I 1-10): the bar would
        // show another value, and the next write would send that.
        {"track-bar value above its range", "card-corvelle-a",
         [](QByteArray& image, const ImageLayout& l) { image[l.m_valuesOffset + 8] = 12; }},
        {"track-bar value below its range", "card-corvelle-a",
         [](QByteArray& image, const ImageLayout& l) { image[l.m_valuesOffset + 7] = 0; }},
        // The count layout follows the count: 41 items where 40 are defined.
        {"count layout above max", "esc-b",
         [](QByteArray& image, const ImageLayout& l) { image[l.m_headerOffset + 1] = 41; }},
    };
    for (const Misfit& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        ui.shown.clear();
        sim::Reset();
        UseShippedFilesIn(0);
        Plug(QString::fromLatin1(c.personality));
        QByteArray image = sim::DeviceImage();
        c.spoil(image, DeviceLayout(c.personality));
        sim::SetDeviceImage(image);

        ASSERT_TRUE(ConnectDevice());
        TfrmInterface& w = Window();
        EXPECT_TRUE(w.m_paramError);
        EXPECT_FALSE(w.btnUpdate->isEnabled());
        EXPECT_EQ(w.ListBox1->ItemIndex(), 0);
        EXPECT_TRUE(ui.Texts(QStringLiteral("modal"))
                        .contains(QStringLiteral("The device's parameters do not match this program. Please upgrade the program.")))
            << ui.Texts(QStringLiteral("modal")).join(u'|').toStdString();
        // Even a write started some other way sends nothing.
        w.btnUpdateClick();
        EXPECT_EQ(sim::DeviceImage(), image);
    }
}

TEST_F(SectionsFixture, OfflineModelListShowsEachDemoSectionsPagesWithoutADevice)
{
    UseShippedFilesIn(0);
    Activate();
    TfrmInterface& w = Window();
    QStringList shown;
    QList<QAction*> items;
    for (QAction* a : w.Version1->actions()) {
        if (a->property("Tag").toInt() < 3) continue;
        if (a->isVisible()) {
            shown << a->text();
            items << a;
        }
    }
    EXPECT_EQ(shown, (QStringList{"ROAD_ESC (car)", "Corvelle V4 (helicopter)", "MARINE_ESC (boat)",
                                  "AERO_UNIT V2 (plane)", "Corvelle V5 (helicopter)"}));

    for (QAction* item : items) {
        SCOPED_TRACE(item->text().toStdString());
        item->setChecked(true);
        w.VersionClick(item);
        EXPECT_TRUE(w.Demo1->isChecked());
        EXPECT_FALSE(w.m_connected);
        EXPECT_EQ(QString::fromLatin1(w.m_escInfo.model), item->data().toString());
        ExpectNavigationShowsPages();
        w.ListBoxItemClick(w.ListBoxItem[2]);
        EXPECT_FALSE(w.tabLayout[2]->isHidden());
        // Without a device every list shows the definition's default.
        int combos = 0;
        for (const int k : PageItems()) {
            if (QComboBox* c = Combo(k)) {
                ++combos;
                const bool marked = c->itemText(c->currentIndex()).endsWith(QStringLiteral("(*)"));
                EXPECT_TRUE(marked) << "item " << k << ": " << c->currentText().toStdString();
            }
        }
        EXPECT_GT(combos, 0);
    }
    // The demonstration statistics are zero.
    items.first()->setChecked(true);
    w.VersionClick(items.first());
    EXPECT_EQ(Control<QLineEdit>(QStringLiteral("eItem24"))->text(), QStringLiteral("0 KV"));
    EXPECT_EQ(Control<QLineEdit>(QStringLiteral("eItem26"))->text(), QStringLiteral("0 °C / 32.00 °F"));
    EXPECT_EQ(Control<QLineEdit>(QStringLiteral("eItem28"))->text(), QStringLiteral("0.00 V"));
}
