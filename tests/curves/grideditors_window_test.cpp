// The plot-grid and track-bar editors through the real window against the
// simulated road controller: opened from their item, edited with the mouse,
// confirmed, and written to the device byte-exact.

#include "../window/sectionsfixture.h"

#include "curves/frmadjust.h"
#include "curves/curvetext.h"
#include "curves/frmgraph.h"
#include "curves/plotgridwidget.h"
#include "params/definition.h"
#include "params/itemkinds.h"
#include "shell/logger.h"
#include "sim/simcontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Item indexes in the road controller's definition. The kinds noted beside them come from the
// shipped language files loaded in SetUp.
constexpr int kThrottleCurve = 12;   // kind 8 without advanced curves
constexpr int kBrakeCurve = 15;      // kind 4
constexpr int kBoostCurve = 21;      // kind 9

// Uppercase hex matches the table boxes' text and keeps failure output readable.
QByteArray Hex(const QByteArray& bytes) { return bytes.toHex().toUpper(); }

// Connects to the road controller with the shipped files. state mirrors the device's settings and
// tables, and before is the device image right after connecting. Each test updates state alongside
// its UI actions, so ExpectedImage(state, before) predicts the bytes a write must leave on the
// device.
class GridEditors : public SectionsFixture {
protected:
    void SetUp() override
    {
        UseShippedFilesIn(0);
        ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
        state = Current(QStringLiteral("card-road-a"));
        before = sim::DeviceImage();
    }

    QLineEdit* Box(int k) { return Control<QLineEdit>(QStringLiteral("eItem%1").arg(k)); }

    // The user picks the last ("Custom") entry of the item's list.
    void PickCustom(int k)
    {
        QComboBox* combo = Combo(k);
        ASSERT_NE(combo, nullptr);
        const int last = combo->count() - 1;
        combo->setCurrentIndex(last);
        // setCurrentIndex never emits activated, since Qt raises that signal only for user
        // interaction. Emitting it here runs the window's handler that opens the editor.
        emit combo->activated(last);
        // The stored value is the list index plus the item's base, e.g. last index 5 with base 1
        // stores 6.
        state.spec.items[static_cast<size_t>(k)].value =
            static_cast<uint8_t>(last + state.spec.items[static_cast<size_t>(k)].base);
    }

    int Opened(const QString& name) const
    {
        // Counts the modal dialogs the recording UI was asked to show with this caption.
        return static_cast<int>(std::count_if(ui.shown.begin(), ui.shown.end(), [&](const RecordingUi::Shown& s) {
            return s.kind == QLatin1String("modal") && s.caption == name;
        }));
    }

    void WriteAndExpectDevice()
    {
        // Cleared first so only the write's own confirmation is compared.
        ui.shown.clear();
        Window().btnUpdateClick();
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Settings written to the ESC.")});
        // The whole image is compared, so a stray byte anywhere in the device fails the test.
        EXPECT_EQ(Hex(sim::DeviceImage()), Hex(ExpectedImage(state, before)));
    }

    DeviceState state;
    QByteArray before;
};

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

} // namespace

TEST_F(GridEditors, CurveResetAndOneClickWriteExactlyThatTable)
{
    bool played = false;
    // Runs in place of the user when the window shows this dialog modally.
    ui.dialogHooks[QStringLiteral("TfrmGraph")] = [&](QDialog* d) {
        auto* g = static_cast<TfrmGraph*>(d);
        played = true;
        EXPECT_EQ(g->yLabel[1]->text(), QStringLiteral("100%"));
        EXPECT_EQ(g->xLabel[9]->text(), QStringLiteral("100%"));
        EXPECT_EQ(g->btnInit->text(), QStringLiteral("Init"));
        Click(g->btnInit);
        // A click at the top of column 128 adds a key point there.
        QTest::mouseClick(g->PlotGrid1, Qt::LeftButton, {}, g->GridPoint(128, 255));
        // Init leaves two key points, the ends, so the click makes three.
        EXPECT_EQ(g->m_keyCount, 3);
        Click(g->btnOk);
    };
    ASSERT_NE(Box(kThrottleCurve), nullptr);
    const QString old = Box(kThrottleCurve)->text();
    const int builds = Window().m_pageBuilds;
    PickCustom(kThrottleCurve);
    ASSERT_TRUE(played);
    // Choosing the entry must not rebuild the pages, otherwise the box checked below would be a
    // new widget.
    ASSERT_EQ(Window().m_pageBuilds, builds);
    ASSERT_NE(Box(kThrottleCurve), nullptr);
    // The editor is shown with an empty caption, exactly once.
    EXPECT_EQ(Opened(QString()), 1);

    // 0 .. 255 over 128 indexes (1.9921875 each, halves to even), then 255.
    QByteArray table(256, static_cast<char>(255));
    // With key points (0,0), (128,255) and (255,255), index 64 gives 127.5, which nearbyint rounds
    // to even (128), and index 1 gives 1.9921875, which rounds to 2. Indexes from 128 up stay 255.
    for (int j = 0; j < 128; ++j) table[j] = static_cast<char>(static_cast<unsigned char>(std::nearbyint(j * 255.0 / 128.0)));
    EXPECT_NE(Box(kThrottleCurve)->text().toLatin1(), old.toLatin1());
    EXPECT_EQ(Box(kThrottleCurve)->text().toLatin1(), Hex(table));
    // After a modal editor the help panel stays shown, unlike in snapshot mode.
    EXPECT_FALSE(Window().Panel6->isHidden());
    EXPECT_TRUE(ui.Texts(QStringLiteral("message")).isEmpty());   // this controller holds its curves
    state.tables[kThrottleCurve] = table;
    WriteAndExpectDevice();
}

TEST_F(GridEditors, CancelLeavesTextPointsAndDeviceAsTheyWere)
{
    ui.dialogHooks[QStringLiteral("TfrmGraph")] = [&](QDialog* d) {
        auto* g = static_cast<TfrmGraph*>(d);
        Click(g->btnInit);
        QTest::mouseClick(g->PlotGrid1, Qt::LeftButton, {}, g->GridPoint(60, 20));
        Click(g->btnCancel);
    };
    const QString text = Box(kThrottleCurve)->text();
    // Cancel must restore the window's key points as well as the table text.
    const auto points = Window().m_curvePoints;
    PickCustom(kThrottleCurve);
    EXPECT_EQ(Box(kThrottleCurve)->text(), text);
    EXPECT_EQ(Window().m_curvePoints, points);
    WriteAndExpectDevice();   // only the list's entry changed
}

TEST_F(GridEditors, RpmTableResetRisesToTheLockAndEndsAtTheMaximum)
{
    ui.dialogHooks[QStringLiteral("TfrmGraph")] = [&](QDialog* d) {
        auto* g = static_cast<TfrmGraph*>(d);
        // An rpm table opens with a key point for each of its 64 entries.
        EXPECT_EQ(g->m_keyCount, 64);
        Click(g->btnInit);
        Click(g->btnOk);
    };
    const VERSION& def = Definition();
    // Guards the shipped definition: mode 9 is what routes this item to the graph editor.
    ASSERT_EQ(def.items[kBoostCurve].mode, 9);
    // Start and end speed from their lists (5000 and 25000 rpm by default).
    const int lo = Combo(kBoostCurve - 2)->currentText().remove(QStringLiteral("rpm")).remove(QStringLiteral("(*)")).toInt();
    const int hi = Combo(kBoostCurve - 1)->currentText().remove(QStringLiteral("rpm")).remove(QStringLiteral("(*)")).toInt();
    ASSERT_LT(lo, hi);
    // The lock index is the chosen entry of the list the item's lock link names.
    const int lock = Combo(def.items[kBoostCurve].locklink.toInt())->currentIndex();
    // A lock of at least 2 keeps the divisor lock - 1 above zero, and at most 64 keeps it inside
    // the table.
    ASSERT_GE(lock, 2);
    ASSERT_LE(lock, 64);
    PickCustom(kBoostCurve);

    // Each unit of the 0..255 scale is worth a 256th of the speed span; 5000..25000 rpm gives
    // 78.125 rpm per unit.
    const double step = (hi - lo) / 256.0;
    QByteArray table(128, '\0');
    for (int u = 0; u < 64; ++u) {
        // Values rise from 0 at index 0 to 255 at lock - 1 and stay there. With lock 33, index 16
        // gives 127.5, which rounds to 128.
        const double v = u >= lock - 1 ? 255 : std::nearbyint(u * 255.0 / (lock - 1));
        // The int cast truncates: 255 units over 5000..25000 give 24921.875, so 24921. The last
        // entry is forced to the end speed itself.
        const int rpm = u == 63 ? hi : static_cast<int>(v * step + lo);
        // Entries are stored high byte first, two bytes each, so 64 entries take 128 bytes.
        table[2 * u] = static_cast<char>(rpm >> 8);
        table[2 * u + 1] = static_cast<char>(rpm & 0xFF);
    }
    EXPECT_EQ(Box(kBoostCurve)->text().toLatin1(), Hex(table));
    state.tables[kBoostCurve] = table;
    WriteAndExpectDevice();
}

TEST_F(GridEditors, TrackBarsLoadNonDecreasingAndRaiseToTheRight)
{
    const QByteArray original = QByteArray::fromHex(Box(kBrakeCurve)->text().toLatin1());
    ASSERT_EQ(original.size(), 256);
    ui.dialogHooks[QStringLiteral("TfrmAdjust")] = [&](QDialog* d) {
        auto* a = static_cast<TfrmAdjust*>(d);
        EXPECT_EQ(a->m_barCount, 256);
        EXPECT_EQ(a->CheckBox1->text(), QStringLiteral("liner on two click"));
        // Every value label shows its bar's value from the start.
        EXPECT_EQ(a->findChild<QLabel*>(QStringLiteral("lbl0"))->text(), QString::number(a->BarValue(0)));
        a->Bar(200)->setValue(255);   // the user drags bar 201 to the top
        a->Bar(100)->setValue(0);     // and bar 101 below its neighbour: it snaps back
        Click(a->btnOk);
    };
    PickCustom(kBrakeCurve);
    QByteArray table = original;
    // Loading makes the table non-decreasing by raising each entry to its predecessor's value.
    for (int i = 1; i < 256; ++i) table[i] = std::max(static_cast<uint8_t>(table[i]), static_cast<uint8_t>(table[i - 1]));
    // Dragging bar index 200 to the top raises it and every bar to its right to 255.
    for (int i = 200; i < 256; ++i) table[i] = static_cast<char>(255);
    ASSERT_LT(static_cast<uint8_t>(table[99]), static_cast<uint8_t>(table[100]));   // the shipped table rises there
    // Bar index 100, dragged to 0, stops at its left neighbour's value.
    table[100] = table[99];
    EXPECT_EQ(Box(kBrakeCurve)->text().toLatin1(), Hex(table));
    state.tables[kBrakeCurve] = table;
    WriteAndExpectDevice();
}

TEST_F(GridEditors, ARebuildWhileTheEditorIsOpenDropsTheResult)
{
    ui.dialogHooks[QStringLiteral("TfrmGraph")] = [&](QDialog* d) {
        auto* g = static_cast<TfrmGraph*>(d);
        Click(g->btnInit);
        // The poll timer keeps running under the modal editor: the device is
        // set up anew and the pages are rebuilt.
        EXPECT_TRUE(Reconnect());
        Click(g->btnOk);
    };
    PickCustom(kThrottleCurve);
    // The new pages show the device's own table and list entry.
    EXPECT_EQ(Box(kThrottleCurve)->text().toLatin1(), Hex(Current(QStringLiteral("card-road-a")).tables.at(kThrottleCurve)));
    state = Current(QStringLiteral("card-road-a"));
    WriteAndExpectDevice();
    // The write sends back exactly what the device already held.
    EXPECT_EQ(Hex(sim::DeviceImage()), Hex(before));
}

TEST_F(GridEditors, NoEditorOpensWhileTheDeviceFillsThePages)
{
    // The device holds "Custom" for all three curves.
    for (int k : {kThrottleCurve, kBrakeCurve, kBoostCurve}) {
        auto& item = state.spec.items[static_cast<size_t>(k)];
        item.value = static_cast<uint8_t>(Combo(k)->count() - 1 + item.base);
    }
    // The device now stores "Custom" for all three items, so the pages are filled with that entry
    // on reconnect.
    sim::SetDeviceImage(ExpectedImage(state, before));
    ASSERT_TRUE(Reconnect());
    EXPECT_EQ(Combo(kThrottleCurve)->currentIndex(), Combo(kThrottleCurve)->count() - 1);
    // Filling the pages with "Custom" must not open any editor.
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    // Once shown (the list says "Custom"), a press on the table box opens the editor.
    int opened = 0;
    ui.dialogHooks[QStringLiteral("TfrmGraph")] = [&](QDialog* d) {
        ++opened;
        Click(static_cast<TfrmGraph*>(d)->btnCancel);
    };
    QLineEdit* box = Box(kThrottleCurve);
    // The box opens the editor on a press only while it is visible; the second click on the hidden
    // box leaves the count at 1.
    box->show();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    box->hide();
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

TEST_F(GridEditors, ADamagedTableTextOpensOnTheInitialTable)
{
    std::vector<int> opened;
    ui.dialogHooks[QStringLiteral("TfrmGraph")] = [&](QDialog* d) {
        auto* g = static_cast<TfrmGraph*>(d);
        opened.assign(g->m_values.begin(), g->m_values.end());
        EXPECT_EQ(g->m_keyCount, 2);
        Click(g->btnCancel);
    };
    // One text is too short for 256 bytes; the other has the right length but a non-hex start.
    for (const QString& damaged : {QStringLiteral("00FF"), QStringLiteral("ZZ") + QString(510, QLatin1Char('0'))}) {
        Box(kThrottleCurve)->setText(damaged);
        opened.clear();
        PickCustom(kThrottleCurve);
        ASSERT_EQ(opened.size(), 256u);
        // The initial table is the diagonal, value i at index i.
        for (int i = 0; i < 256; ++i) EXPECT_EQ(opened[static_cast<size_t>(i)], i);
        EXPECT_EQ(Box(kThrottleCurve)->text(), damaged);   // Cancel keeps even a damaged text
    }
}

// The marine controller's settings write carries no curve tables.
TEST_F(SectionsFixture, AnEditTheDeviceCannotHoldIsSaidSo)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-other-a")));
    // Governor rpm table, shown as track bars.
    const int k = 13;   // governor rpm table, kind 3
    ASSERT_EQ(Definition().items[k].mode, 3);
    const QByteArray before = sim::DeviceImage();
    bool played = false;
    ui.dialogHooks[QStringLiteral("TfrmAdjust")] = [&](QDialog* d) {
        auto* a = static_cast<TfrmAdjust*>(d);
        played = true;
        EXPECT_EQ(a->m_barCount, 64);
        EXPECT_GT(a->BarValue(0), 0);   // an entry 0 opens at the lowest rpm
        EXPECT_EQ(a->BarValue(0), a->Bar(0)->minimum());
        a->Bar(10)->setValue(a->Bar(10)->maximum() - 20);   // snaps to a multiple of 50
        EXPECT_EQ(a->BarValue(10) % 50, 0);
        Click(a->btnOk);
    };
    QComboBox* combo = Combo(k);
    combo->setCurrentIndex(combo->count() - 1);
    ui.shown.clear();
    emit combo->activated(combo->count() - 1);
    ASSERT_TRUE(played);
    // The controller cannot hold the table, and the user is told so right after the editor closes.
    EXPECT_EQ(ui.Texts(QStringLiteral("message")),
              QStringList{QStringLiteral("This ESC's settings hold no curve tables: the edited table is not written to the ESC.")});
    // Only the list's entry goes out.
    ui.shown.clear();
    Window().btnUpdateClick();
    const QByteArray after = sim::DeviceImage();
    qsizetype differing = 0;
    // Counts the bytes the write changed.
    for (qsizetype i = 0; i < after.size(); ++i) differing += after[i] != before[i];
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Settings written to the ESC.")});
    // At most the list entry's byte may change, and none if it already held "Custom".
    EXPECT_LE(differing, 1);
}

// A track-bar rpm table whose end speed lies beyond what an entry holds:
// the bars reach 65535 at the most, show it, and the device receives it.
TEST_F(SectionsFixture, AnRpmTableBeyondSixteenBitsWritesWhatItShows)
{
    UseShippedFilesIn(0);
    EditLangIni([](QByteArray& text) {
        // The road controller's boost curve as a track-bar table, its end speed up to 80000 rpm.
        ASSERT_EQ(text.count("35000rpm|40000rpm"), 2);
        text.replace("35000rpm|40000rpm", "35000rpm|80000rpm");
        // Switches the item from the graph editor to track bars.
        text.replace("item22_mode=9", "item22_mode=3");
    });
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    const int k = kBoostCurve;
    ASSERT_EQ(Definition().items[k].mode, 3);
    DeviceState state = Current(QStringLiteral("card-road-a"));
    const QByteArray before = sim::DeviceImage();
    auto* box = Control<QLineEdit>(QStringLiteral("eItem%1").arg(k));
    ASSERT_NE(box, nullptr);
    const QByteArray original = QByteArray::fromHex(box->text().toLatin1());
    ASSERT_EQ(original.size(), 128);

    // The page is shown first, as it would be when a user chooses the entry.
    ShowPageOf(Combo(k - 1));
    const int last = Combo(k - 1)->count() - 1;
    ChooseInList(Combo(k - 1), last);
    ASSERT_EQ(Combo(k - 1)->currentText(), QStringLiteral("80000rpm"));
    state.spec.items[static_cast<size_t>(k - 1)].value =
        static_cast<uint8_t>(last + state.spec.items[static_cast<size_t>(k - 1)].base);
    // The start speed from the list before the table is the lowest value a bar may take.
    const int lowest = UnitEntryValue(PlainEntry(Combo(k - 2)->currentText()), QStringLiteral("rpm")).value_or(-1);
    ASSERT_GT(lowest, 0);

    bool played = false;
    ui.dialogHooks[QStringLiteral("TfrmAdjust")] = [&](QDialog* d) {
        auto* a = static_cast<TfrmAdjust*>(d);
        played = true;
        // The top label is capped at 65535 even though the list says 80000 rpm.
        EXPECT_EQ(a->Label1->text(), QStringLiteral("65535"));
        EXPECT_EQ(a->Bar(63)->maximum(), 65535);
        a->Bar(63)->setValue(a->Bar(63)->maximum());   // the user drags the last bar to the top
        EXPECT_EQ(a->BarValue(63), 65535);
        EXPECT_EQ(a->findChild<QLabel*>(QStringLiteral("lbl63"))->text(), QStringLiteral("65535"));
        Click(a->btnOk);
    };
    ShowPageOf(Combo(k));
    ChooseInList(Combo(k), Combo(k)->count() - 1);
    ASSERT_TRUE(played);
    state.spec.items[static_cast<size_t>(k)].value =
        static_cast<uint8_t>(Combo(k)->count() - 1 + state.spec.items[static_cast<size_t>(k)].base);

    // Loaded entries rise to the lowest speed and never fall; the last is the top.
    QByteArray table(128, '\0');
    int previous = 0;
    for (int i = 0; i < 64; ++i) {
        int v = Entry16(original, i);
        // An entry of 0 loads as the lowest speed. Every entry is clamped to lowest..65535 and
        // never falls below the one before it.
        v = std::max(std::clamp(v == 0 ? lowest : v, lowest, 65535), previous);
        // The drag in the hook puts the last bar at 65535.
        if (i == 63) v = 65535;
        SetEntry16(table, i, v);
        previous = v;
    }
    EXPECT_EQ(box->text().toLatin1(), Hex(table));
    state.tables[k] = table;
    ui.shown.clear();
    Window().btnUpdateClick();
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Settings written to the ESC.")});
    EXPECT_EQ(Hex(sim::DeviceImage()), Hex(ExpectedImage(state, before)));
}

// Connects to a controller without advanced curves and switches item 0 to entry 2, the expert
// mode. state records that same entry so that predicted images include it.
class PlainCurves : public SectionsFixture {
protected:
    void SetUp() override
    {
        UseShippedFilesIn(0);
        ASSERT_TRUE(Connect(QStringLiteral("esc-b-plain")));
        ASSERT_FALSE(Window().m_advancedCurves);
        // The expert settings mode shows every curve.
        Window().clickDetection(Combo(0));
        Window().SetComboIndex(Combo(0), 2);
        state = Current(QStringLiteral("esc-b-plain"));
        state.spec.items[0].value = 2;
    }
    void PickCustom(int k)
    {
        QComboBox* combo = Combo(k);
        ASSERT_NE(combo, nullptr) << k;
        const int last = combo->count() - 1;
        combo->setCurrentIndex(last);
        emit combo->activated(last);
        state.spec.items[static_cast<size_t>(k)].value = static_cast<uint8_t>(last + state.spec.items[static_cast<size_t>(k)].base);
    }
    DeviceState state;
};

TEST_F(PlainCurves, FrequencyPresetAndResetWriteFlatTables)
{
    const int throttle = 18;
    const int brake = 24;
    // Mode 12 without advanced curves opens the frequency editor TfrmGraph2.
    ASSERT_EQ(Definition().items[throttle].mode, 12);
    ASSERT_EQ(Definition().items[brake].ename, QStringLiteral("Brake Frequency Curve"));
    const QByteArray before = sim::DeviceImage();
    ui.dialogHooks[QStringLiteral("TfrmGraph2")] = [&](QDialog* d) {
        auto* g = static_cast<TfrmGraph2*>(d);
        EXPECT_EQ(g->yLabel[1]->text(), QStringLiteral("32k"));
        ASSERT_EQ(g->scbSelect->count(), 10);
        // The preset list opens with nothing selected.
        EXPECT_EQ(g->scbSelect->currentIndex(), -1);
        g->scbSelect->setCurrentIndex(9);   // "32k"
        emit g->scbSelect->activated(9);
        Click(g->btnOk);
    };
    PickCustom(throttle);
    // Choosing a preset fills all 64 entries with the same byte.
    EXPECT_EQ(Control<QLineEdit>(QStringLiteral("eItem%1").arg(throttle))->text().toLatin1(), Hex(QByteArray(64, 0x40)));
    ui.dialogHooks[QStringLiteral("TfrmGraph2")] = [&](QDialog* d) {
        auto* g = static_cast<TfrmGraph2*>(d);
        EXPECT_EQ(g->yLabel[1]->text(), QStringLiteral("16k"));
        EXPECT_EQ(g->scbSelect->itemText(0), QStringLiteral("0.5k"));
        // Init on the brake curve also gives a flat table, of 0x01.
        Click(g->btnInit);
        Click(g->btnOk);
    };
    PickCustom(brake);
    EXPECT_EQ(Control<QLineEdit>(QStringLiteral("eItem%1").arg(brake))->text().toLatin1(), Hex(QByteArray(64, 0x01)));

    state.tables[throttle] = QByteArray(64, 0x40);
    state.tables[brake] = QByteArray(64, 0x01);
    ui.shown.clear();
    Window().btnUpdateClick();
    EXPECT_EQ(Hex(sim::DeviceImage()), Hex(ExpectedImage(state, before)));
    EXPECT_EQ(sim::DeviceCurvePoints(), sim::DefaultCurvePoints());   // no key points travel
}

TEST_F(PlainCurves, NoEditorOpensDuringASettingsModeRebuild)
{
    const QByteArray before = sim::DeviceImage();
    // All four curve items are stored as "Custom" on the device before reconnecting.
    for (int k : {17, 18, 23, 24}) {
        auto& item = state.spec.items[static_cast<size_t>(k)];
        item.value = static_cast<uint8_t>(Combo(k)->count() - 1 + item.base);
    }
    sim::SetDeviceImage(ExpectedImage(state, before));
    ui.shown.clear();
    ASSERT_TRUE(Reconnect());
    const int builds = Window().m_pageBuilds;
    Window().clickDetection(Combo(0));
    Window().SetComboIndex(Combo(0), 1);
    // Going to mode 1 and back to 2 rebuilds the pages twice.
    EXPECT_GT(Window().m_pageBuilds, builds);
    Window().clickDetection(Combo(0));
    Window().SetComboIndex(Combo(0), 2);
    // The rebuilt page shows "Custom" again, and no editor opens.
    EXPECT_EQ(Combo(18)->currentIndex(), Combo(18)->count() - 1);
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
}

TEST_F(GridEditors, DraggingAKeyPointMovesItBetweenItsNeighbours)
{
    ui.dialogHooks[QStringLiteral("TfrmGraph")] = [&](QDialog* d) {
        auto* g = static_cast<TfrmGraph*>(d);
        Click(g->btnInit);
        // After Init the curve is the diagonal, so (128,128) lies on it and the press grabs that
        // point.
        QTest::mousePress(g->PlotGrid1, Qt::LeftButton, {}, g->GridPoint(128, 128));
        QTest::mouseMove(g->PlotGrid1, g->GridPoint(100, 50));
        QTest::mouseRelease(g->PlotGrid1, Qt::LeftButton, {}, g->GridPoint(100, 50));
        // The dragged point stays between its neighbours, so the key order is still 0, 100, 255.
        EXPECT_EQ(std::vector<int>(g->m_keys.begin(), g->m_keys.begin() + g->m_keyCount), (std::vector<int>{0, 100, 255}));
        EXPECT_EQ(g->m_values[100], 50);
        // Between (0,0) and the moved point (100,50) the values are interpolated linearly: 50 × 50
        // / 100 = 25.
        EXPECT_EQ(g->m_values[50], 25);
        EXPECT_FALSE(g->m_dragging);
        // Moving on without the button moves nothing but the tip.
        QTest::mouseMove(g->PlotGrid1, g->GridPoint(200, 10));
        EXPECT_EQ(g->m_values[100], 50);
        // 200 of 255 is about 78.4%, shown as 78%.
        EXPECT_TRUE(g->Tip()->text().startsWith(QStringLiteral("X: 78%   Y: ")));
        Click(g->btnOk);
    };
    PickCustom(kThrottleCurve);
    const QByteArray table = QByteArray::fromHex(Box(kThrottleCurve)->text().toLatin1());
    // The values the editor held are what reaches the box.
    EXPECT_EQ(static_cast<uint8_t>(table[100]), 50);
    EXPECT_EQ(static_cast<uint8_t>(table[255]), 255);
}

TEST_F(GridEditors, SnapshotModeLeavesTheEditorOpenAndWritesNothing)
{
    TfrmInterface& w = Window();
    w.m_snapshotMode = true;
    const QString text = Box(kThrottleCurve)->text();
    // In snapshot mode the editor is opened without being shown as modal.
    w.itemClick(Box(kThrottleCurve));
    ASSERT_NE(w.m_graphForm, nullptr);
    EXPECT_TRUE(w.m_graphForm->isVisible());
    // While the non-modal editor is shown, the help panel is hidden.
    EXPECT_TRUE(w.Panel6->isHidden());
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    EXPECT_EQ(Box(kThrottleCurve)->text(), text);
    // The report frees it and puts the help panel back.
    delete w.m_graphForm;
    // The pointer is nulled after the delete so the window does not keep a freed form.
    w.m_graphForm = nullptr;
    w.m_snapshotMode = false;
}

// An rpm table whose linked lists give no range keeps its editor closed.
TEST_F(SectionsFixture, AnRpmTableWithoutARangeStaysClosed)
{
    const struct {
        const char* links;
        const char* why;
    } cases[] = {{"item22_minlink=77\n", "names no list"}, {"item22_maxlink=19\n", "is empty"},
                 {"item22_minlink=first\n", "names no list"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.links);
        // Each case starts from a fresh window, simulator and language file.
        window.reset();
        sim::Reset();
        UseShippedFilesIn(0);
        EditLangIni([&c](QByteArray& text) {
            const qsizetype at = text.indexOf("item22_locklink=30\n");
            ASSERT_GE(at, 0);
            // The link lines are inserted just before the lock link of item 22.
            text.insert(at, c.links);
        });
        ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
        // Tests running beside this one log into the same folder: count the
        // lines that say why, before and after.
        const auto why = [&c] {
            FlushLog();
            int n = 0;
            for (const QFileInfo& file : QDir(QStringLiteral("logs")).entryInfoList(QDir::Files)) {
                QFile lf(file.filePath());
                if (!lf.open(QIODevice::ReadOnly)) continue;
                for (const QByteArray& line : lf.readAll().split('\n'))
                    if (line.contains("the editor stays closed") && line.contains(c.why)) ++n;
            }
            return n;
        };
        const int logged = why();
        // Would press OK if an editor opened; the checks below expect none to open.
        ui.dialogHooks[QStringLiteral("TfrmGraph")] = [](QDialog* d) { static_cast<TfrmGraph*>(d)->btnOk->click(); };
        ui.shown.clear();
        auto* box = Control<QLineEdit>(QStringLiteral("eItem21"));
        ASSERT_NE(box, nullptr);
        const QString before = box->text();
        QComboBox* combo = Combo(21);
        combo->setCurrentIndex(combo->count() - 1);
        emit combo->activated(combo->count() - 1);
        EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
        EXPECT_EQ(box->text(), before);
        // At least one new log line gives the reason for this case.
        EXPECT_GT(why(), logged);
    }
}

// The track-bar editor on its own, over ends off the step grid, below zero
// and across the whole int range: after loading and the user's drags, each
// bar stands at the value the table holds and OK reads, and its label, hint
// and the range labels say the same.
TEST(TrackBarEditor, EveryBarStandsAtTheValueItHolds)
{
    const struct {
        int minimum;
        int maximum;
        int step;
    } ranges[] = {
        {1000, 9025, 50},
        {-46328, -34614, 52},
        {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.minimum) + ".." + std::to_string(r.maximum));
        TfrmAdjust form(nullptr);
        form.BuildTrackBars(64, r.minimum, r.maximum);
        EXPECT_EQ(form.Label1->text(), QString::number(r.maximum));
        EXPECT_EQ(form.Label2->text(), QString::number(r.minimum));
        // Computed in double because maximum minus minimum overflows int for the full range.
        const double span = static_cast<double>(r.maximum) - r.minimum;
        for (int i = 0; i < 64; ++i)
            form.SetBarValue(i, i < 48 ? r.minimum + span * i / 48 : static_cast<double>(r.maximum));
        form.SetBarStep(r.step);
        // The end values stay exact even when they are off the step grid.
        EXPECT_EQ(form.BarValue(0), r.minimum);
        EXPECT_EQ(form.BarValue(63), r.maximum);

        // Dragged to the top, to the bottom, and with linear filling between
        // two bars at the maximum and across it.
        form.Bar(20)->setValue(form.Bar(20)->maximum());
        form.Bar(30)->setValue(form.Bar(30)->minimum());
        form.CheckBox1->click();
        ASSERT_TRUE(form.CheckBox1->isChecked());
        form.Bar(50)->setValue(form.Bar(50)->minimum());
        form.Bar(60)->setValue(form.Bar(60)->minimum());
        // Bars 48 and up already stand at the maximum, so these drags to the bottom leave 50
        // through 60 there.
        for (int i = 50; i <= 60; ++i) EXPECT_EQ(form.BarValue(i), r.maximum) << i;
        form.Bar(5)->setValue(r.minimum + static_cast<int>(span / 3));
        form.Bar(40)->setValue(form.Bar(40)->maximum());

        // Each bar must not fall below its left neighbour. Its range, position, tooltip and label
        // must all give the value BarValue reports.
        for (int i = 0; i < 64; ++i) {
            const int v = form.BarValue(i);
            if (i > 0) {
                EXPECT_GE(v, form.BarValue(i - 1)) << i;
            }
            TAdjustBar* bar = form.Bar(i);
            EXPECT_EQ(bar->minimum(), r.minimum);
            EXPECT_EQ(bar->maximum(), r.maximum);
            EXPECT_EQ(bar->value(), v) << i;
            EXPECT_EQ(bar->toolTip(), QString::number(v)) << i;
            EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbl%1").arg(i))->text(), QString::number(v)) << i;
        }
    }
}
