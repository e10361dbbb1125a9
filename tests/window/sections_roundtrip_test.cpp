// Settings written through the pages reach every simulated controller
// byte-exact, come back on the next read, and the factory settings return
// after a restore; the linked items, the brake-force question and the help
// files of the shipped sections work on a connected device.

#include "sectionsfixture.h"

#include "params/definition.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QAction>

#include <algorithm>
#include <map>
#include <cmath>

namespace {

const char* const kPersonalities[] = {"card-road-a", "card-corvelle-a", "card-other-a",
                                      "card-aero-a", "esc-b",           "box-switch-b"};

// -1 when equal, else the first offset where the images differ.
qsizetype FirstDifference(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? -1 : n;
}

QByteArray Inverted(const QByteArray& table)
{
    QByteArray t = table;
    for (char& c : t) c = static_cast<char>(~c);
    return t;
}

class SectionsRoundTrip : public SectionsFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // Changes every control a user can reach (visible, enabled, and not one
    // that drives linked items), and notes the new values in `state`.
    // Returns the control kinds changed.
    std::vector<int> ChangeEveryControl(DeviceState& state);
};

std::vector<int> SectionsRoundTrip::ChangeEveryControl(DeviceState& state)
{
    TfrmInterface& w = Window();
    const VERSION& def = Definition();
    std::vector<int> kinds;
    if (def.site.enabled) {
        auto* mode = Control<QComboBox>(QStringLiteral("cbMode"));
        auto* name = Control<QLineEdit>(QStringLiteral("eName"));
        if (!mode || !name) {
            ADD_FAILURE() << "no mode row";
            return kinds;
        }
        const int next = (mode->currentIndex() + 1) % mode->count();
        w.SetComboIndex(mode, next);
        name->setText(QStringLiteral("PIT LANE"));
        state.spec.modeByte = static_cast<uint8_t>(next);
        state.spec.modeName = "PIT LANE";
    }
    for (const int k : PageItems()) {
        const ITEM& it = def.items[static_cast<size_t>(k)];
        if (Hidden(state, k) || it.mode == 7 || it.mode == 10) continue;
        if (!it.link.isEmpty() && it.link != QLatin1String("0")) continue;
        if (it.ename == QLatin1String("Settings Mode")) continue;
        sim::SimItem& v = state.spec.items[static_cast<size_t>(k)];
        const QString edit = QStringLiteral("eItem%1").arg(k);
        if (it.mode == 5 || it.mode == 6) {
            auto* bar = Control<TTrackBar>(edit);
            auto* label = Control<QLabel>(QStringLiteral("leItem%1").arg(k));
            if (!bar || !label) {
                ADD_FAILURE() << "no track bar for item " << k;
                continue;
            }
            // A whole step: the device holds whole numbers.
            const double delta = bar->Step() * std::ceil(1.0 / bar->Step() - 1e-9);
            const double next = v.value + delta <= bar->Maximum() ? v.value + delta : v.value - delta;
            bar->SetValue(next);
            EXPECT_EQ(label->text(), QString::number(next));
            v.value = static_cast<uint8_t>(next);
            kinds.push_back(it.mode);
            continue;
        }
        QComboBox* combo = Combo(k);
        if (!combo || !combo->isEnabled() || combo->isHidden()) continue;
        kinds.push_back(it.mode);
        if ((it.mode == 1 || it.mode == 2) && !LongFamily(state)) {
            // The custom entry and a value in its box.
            w.SetComboIndex(combo, combo->count() - 1);
            auto* spin = Control<QDoubleSpinBox>(edit);
            auto custom = std::find_if(state.spec.customs.begin(), state.spec.customs.end(),
                                       [k](const sim::SimCustom& c) { return c.item == k; });
            if (!spin || custom == state.spec.customs.end()) {
                ADD_FAILURE() << "no custom value for item " << k;
                continue;
            }
            EXPECT_TRUE(spin->isEnabled());
            const double scale = it.mode == 2 ? 10.0 : 1.0;
            custom->value = static_cast<uint16_t>((custom->min + custom->max) / 2 + 1);
            spin->setValue(custom->value / scale);
            v.value = static_cast<uint8_t>(combo->count() - 1);
            continue;
        }
        const int next = (combo->currentIndex() + 1) % combo->count();
        w.SetComboIndex(combo, next);
        if (it.mode == 13) {
            const QString entry = combo->itemText(next);
            v.value = static_cast<uint8_t>(entry.left(entry.indexOf(Chinese() ? it.cunit : it.eunit)).toInt());
        } else {
            v.value = static_cast<uint8_t>(next + v.base);
        }
        if (state.tables.count(k)) {
            state.tables[k] = Inverted(state.tables[k]);
            if (auto* table = Control<QLineEdit>(edit))
                table->setText(QString::fromLatin1(state.tables[k].toHex().toUpper()));
            else
                ADD_FAILURE() << "no curve table for item " << k;
        }
    }
    return kinds;
}

} // namespace

TEST_P(SectionsRoundTrip, WrittenValuesReachTheDeviceAndComeBackAndDefaultsRestoreTheFactoryImage)
{
    const QString personality = QString::fromLatin1(GetParam());
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(personality));
    TfrmInterface& w = Window();
    DeviceState state = Current(personality);
    const QByteArray before = sim::DeviceImage();

    if (Definition().items[0].ename == QLatin1String("Settings Mode")) {
        // A click on the settings mode rebuilds the pages for the expert mode.
        ASSERT_EQ(Control<QWidget>(QStringLiteral("eItem8")), nullptr);
        ShowPageOf(Combo(0));
        ChooseInList(Combo(0), 2);
        state.spec.items[0].value = 2;
        EXPECT_NE(Control<TTrackBar>(QStringLiteral("eItem8")), nullptr);
    }
    const std::vector<int> kinds = ChangeEveryControl(state);
    EXPECT_GE(kinds.size(), 8u);

    ui.shown.clear();
    w.btnUpdateClick();
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Settings written to the ESC.")});
    const QByteArray expected = ExpectedImage(state, before);
    EXPECT_EQ(FirstDifference(sim::DeviceImage(), expected), -1);
    EXPECT_NE(FirstDifference(before, expected), -1);
    EXPECT_EQ(sim::DeviceCurvePoints(), sim::DefaultCurvePoints());

    ASSERT_TRUE(Reconnect());
    EXPECT_FALSE(w.m_paramError);
    ExpectPagesShow(state);

    ui.shown.clear();
    w.btnDefaultClick();
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Factory settings restored.")});
    EXPECT_FALSE(w.m_connected);
    ASSERT_TRUE(Reconnect());
    EXPECT_EQ(FirstDifference(sim::DeviceImage(), sim::FactoryImage()), -1);
    EXPECT_FALSE(w.m_paramError);
    ExpectPagesShow(Factory(personality));
}

INSTANTIATE_TEST_SUITE_P(Controllers, SectionsRoundTrip, ::testing::ValuesIn(kPersonalities));

// Between them the controllers' pages offer every control kind.
TEST_F(SectionsFixture, TheSectionsUseEveryControlKind)
{
    UseShippedFilesIn(0);
    Activate();
    std::vector<bool> used(14, false);
    for (QAction* item : Window().Version1->actions()) {
        if (item->property("Tag").toInt() < 3) continue;
        Window().VersionClick(item);
        for (const int k : PageItems()) used[static_cast<size_t>(Definition().items[static_cast<size_t>(k)].mode)] = true;
    }
    for (size_t mode = 0; mode < used.size(); ++mode) EXPECT_TRUE(used[mode]) << "kind " << mode;
}

TEST_F(SectionsFixture, LinkedItemsFollowTheirTriggerOnAConnectedDevice)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    TfrmInterface& w = Window();
    std::map<int, QComboBox*> c;
    for (const int k : {0, 2, 3, 8, 18, 19, 20, 21, 22, 23}) {
        c[k] = Combo(k);
        ASSERT_TRUE(c[k]) << k;
    }
    auto* boostCurve = Control<QLineEdit>(QStringLiteral("eItem21"));
    auto* cutoffModeLabel = Control<QLabel>(QStringLiteral("lItem3"));
    ASSERT_TRUE(boostCurve && cutoffModeLabel);

    // Running mode without reverse disables the reverse force.
    ASSERT_TRUE(c[8]->isEnabled());
    w.SetComboIndex(c[0], 0);
    EXPECT_FALSE(c[8]->isEnabled());
    w.SetComboIndex(c[0], 1);
    EXPECT_TRUE(c[8]->isEnabled());

    // No cut-off: its mode is hidden, the label stays.
    w.SetComboIndex(c[2], 0);
    EXPECT_TRUE(c[3]->isHidden());
    EXPECT_FALSE(cutoffModeLabel->isHidden());
    w.SetComboIndex(c[2], 2);
    EXPECT_FALSE(c[3]->isHidden());

    // No boost: its speeds and curve are disabled, the turbo timing is set to
    // 0° and locked, and the turbo delay is hidden.
    w.SetComboIndex(c[18], 0);
    EXPECT_FALSE(c[19]->isEnabled());
    EXPECT_FALSE(c[20]->isEnabled());
    EXPECT_FALSE(c[21]->isEnabled());
    EXPECT_FALSE(boostCurve->isEnabled());
    EXPECT_EQ(c[22]->currentIndex(), 0);
    EXPECT_FALSE(c[22]->isEnabled());
    EXPECT_TRUE(c[23]->isHidden());
    // Boost again: the turbo is free, and at 0° it still hides its delay.
    w.SetComboIndex(c[18], 3);
    EXPECT_TRUE(c[19]->isEnabled());
    EXPECT_TRUE(c[22]->isEnabled());
    EXPECT_TRUE(c[23]->isHidden());
    w.SetComboIndex(c[22], 2);
    EXPECT_FALSE(c[23]->isHidden());
}

TEST_F(SectionsFixture, BrakeForceSixAndSevenAreKeptOnlyWhenConfirmed)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    TfrmInterface& w = Window();
    QComboBox* brake = Combo(13);
    ASSERT_EQ(brake->currentIndex(), 5);

    // The user picks an entry: the box reports it through `activated`.
    const auto choose = [brake](int index) {
        brake->setCurrentIndex(index);
        emit brake->activated(index);
    };
    ui.answers = {UiService::Answer::No};
    choose(7);
    EXPECT_EQ(brake->currentIndex(), 5);
    EXPECT_EQ(ui.Texts(QStringLiteral("question")),
              QStringList{QStringLiteral("Are you sure you want to continue with this operation?")});

    ui.answers = {UiService::Answer::Yes};
    choose(6);
    EXPECT_EQ(brake->currentIndex(), 6);
    EXPECT_EQ(ui.Texts(QStringLiteral("question")).size(), 2);

    // A value the program sets (from the device, a linked item, an import) is not questioned.
    w.SetComboIndex(brake, 7);
    EXPECT_EQ(brake->currentIndex(), 7);
    EXPECT_EQ(ui.Texts(QStringLiteral("question")).size(), 2);
}

TEST_F(SectionsFixture, HelpFilesOfAnItemShowThePictureAndTheText)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    TfrmInterface& w = Window();
    ShowPageOf(Combo(18));
    Combo(18)->setFocus(Qt::TabFocusReason);
    bool picture = false;
    QString text;
    for (QLabel* l : w.Panel2->findChildren<QLabel*>()) {
        if (!l->pixmap().isNull()) picture = true;
        text += l->text();
    }
    EXPECT_TRUE(picture);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Boost timing adds timing advance"))) << text.toStdString();

    // A plain help text is shown as it stands.
    ShowPageOf(Combo(13));
    Combo(13)->setFocus(Qt::TabFocusReason);
    QStringList texts;
    for (QLabel* l : w.Panel2->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(Definition().items[13].ehelp));
}
