// The key-point chart editors through the real window against the simulated
// protocol-B controller with advanced curves: a user picks a curve item's
// custom entry, edits the curve with the mouse and the editor's buttons, and
// Write ESC puts the table at the item's place in the device and the key
// points into its curve point block.

#include "sectionsfixture.h"

#include "curves/frmcurve256.h"
#include "curves/frmcurve64.h"
#include "curves/keypoints.h"
#include "params/definition.h"
#include "sim/simcontrol.h"
#include "sim/simimage.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <array>
#include <optional>

namespace {

// Items of the Corvelle V5 section: both throttle and both brake curves.
constexpr int ThrottleCurve = 17;
// Combo indices of the section's items. The definition file numbers them one higher, as the
// replaced item25 line for BrakeFrequency shows.
constexpr int DriveFrequency = 18;
constexpr int BrakeCurve = 23;
constexpr int BrakeFrequency = 24;

// A 256-entry table in which byte i holds i: the straight-line curve that the throttle editor's
// Init produces.
QByteArray Identity256()
{
    QByteArray t(256, '\0');
    for (int i = 0; i < 256; ++i) t[i] = static_cast<char>(i);
    return t;
}

QByteArray Region(const QByteArray& block, int region)
{
    // The curve point block holds four 64-byte regions. As the tests use them, 0 is the throttle
    // curve, 1 the brake curve, 2 the drive frequency and 3 the brake frequency.
    return block.mid(64 * region, 64);
}

// Key point slots as the device keeps them, then empty slots.
QByteArray Slots(std::initializer_list<std::array<uint16_t, 2>> points)
{
    // Each point is X then Y, each a big-endian 16-bit number. For example {250, 250} becomes 00
    // FA 00 FA. Unused slots are filled with 0xFF up to 64 bytes, which is room for 16 points.
    QByteArray r;
    for (const auto& p : points) {
        r.append(static_cast<char>(p[0] >> 8));
        r.append(static_cast<char>(p[0] & 0xFF));
        r.append(static_cast<char>(p[1] >> 8));
        r.append(static_cast<char>(p[1] & 0xFF));
    }
    r.append(QByteArray(64 - r.size(), '\xFF'));
    return r;
}

void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

class CurveCharts : public SectionsFixture {
protected:
    // Connects the controller with advanced curves and shows every item
    // (settings mode Expert).
    void ConnectExpert(int lang = 0, const QByteArray& line = {}, const QByteArray& replacement = {})
    {
        // Copies the shipped definition files in the given language: 0 gives the English texts, 1
        // the Chinese ones.
        UseShippedFilesIn(lang);
        if (!line.isEmpty()) {
            // One line of the Corvelle V5 section changed.
            QFile f(SideFolder() + QStringLiteral("lang.ini"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray text = f.readAll();
            f.close();
            // The search starts at the section header, so a matching line in another section is
            // left unchanged.
            const qsizetype at = text.indexOf(line, text.indexOf("[Corvelle_V5]"));
            ASSERT_GE(at, 0);
            text.replace(at, line.size(), replacement);
            WriteSideFile(QStringLiteral("lang.ini"), text);
        }
        ASSERT_TRUE(Connect(QStringLiteral("esc-b")));
        TfrmInterface& w = Window();
        // Item 0 is set to its third entry (Expert mode), and the expected state records the same
        // value.
        w.clickDetection(Combo(0));
        w.SetComboIndex(Combo(0), 2);
        state = Current(QStringLiteral("esc-b"));
        state.spec.items[0].value = 2;
        // The device image and curve points as connected, against which each test's expected
        // result is built.
        before = sim::DeviceImage();
        pointsBefore = sim::DeviceCurvePoints();
    }

    // The user picks the item's last ("custom") entry with the keyboard.
    void PickCustom(int k)
    {
        QComboBox* combo = Combo(k);
        ASSERT_NE(combo, nullptr) << "item " << k;
        // Home then End changes the selection through the keyboard, as a user would. The expected
        // state then records the last entry's index.
        QTest::keyClick(combo, Qt::Key_Home);
        QTest::keyClick(combo, Qt::Key_End);
        ASSERT_EQ(combo->currentIndex(), combo->count() - 1);
        state.spec.items[static_cast<size_t>(k)].value = static_cast<uint8_t>(combo->count() - 1);
    }

    QString TableText(int k)
    {
        auto* box = Control<QLineEdit>(QStringLiteral("eItem%1").arg(k));
        // Returns an empty string when the item has no table box.
        return box ? box->text() : QString();
    }

    void WriteEsc()
    {
        ui.shown.clear();
        Click(Window().btnUpdate);
        // The write must show exactly one modal message, the success text.
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Settings written to the ESC.")});
    }

    // A picture of the editor, to look at.
    static void Picture(QDialog* d, const QString& name)
    {
        // The picture is saved as a PNG in the current folder.
        d->grab().save(QDir::current().filePath(name + QStringLiteral(".png")));
    }

    // The expected device state, updated by each test with the tables it changes.
    DeviceState state;
    QByteArray before;
    QByteArray pointsBefore;
};

} // namespace

TEST_F(CurveCharts, ThrottleCurveResetAndOkWriteTheIdentityTableAndTheDiagonalPoints)
{
    ConnectExpert();
    bool ran = false;
    ui.dialogHooks[QStringLiteral("frmCurve256")] = [&](QDialog* d) {
        ran = true;
        auto* e = qobject_cast<TfrmCurve256*>(d);
        ASSERT_NE(e, nullptr);
        // The device's stored key points.
        EXPECT_EQ(e->Points(), (KeyPoints{{0, 0}, {25, 18}, {60, 55}, {100, 100}}));
        EXPECT_EQ(e->Chart1->Title(), QStringLiteral("Throttle Curve"));
        EXPECT_EQ(e->Chart1->LeftAxis().title, QStringLiteral("Throttle Output"));
        // The button texts come from the English language file.
        EXPECT_EQ(e->BtnReset->text(), QStringLiteral("Init"));
        EXPECT_EQ(e->BtnOK->text(), QStringLiteral("Ok"));
        Picture(d, QStringLiteral("curve256_eng"));
        Click(e->BtnReset);
        // Init replaces the device's four points with five evenly spaced ones.
        EXPECT_EQ(e->Points().size(), 5u);
        Click(e->BtnOK);
    };
    PickCustom(ThrottleCurve);
    ASSERT_TRUE(ran);
    // The table box shows the identity table as upper-case hex, two characters per byte.
    EXPECT_EQ(TableText(ThrottleCurve), QString::fromLatin1(Identity256().toHex().toUpper()));

    WriteEsc();
    // The expected image differs from the one before only by the identity table at the throttle
    // curve's place.
    state.tables[ThrottleCurve] = Identity256();
    EXPECT_EQ(sim::DeviceImage(), ExpectedImage(state, before));
    const QByteArray points = sim::DeviceCurvePoints();
    // Points are stored in tenths, so the Init points 0, 25, 50, 75, 100 become 0, 250, 500, 750,
    // 1000 on both axes.
    EXPECT_EQ(Region(points, 0), Slots({{0, 0}, {250, 250}, {500, 500}, {750, 750}, {1000, 1000}}));
    // Only the throttle region changes; the other three regions keep their bytes.
    EXPECT_EQ(points.mid(64), pointsBefore.mid(64));
}

TEST_F(CurveCharts, BrakeCurveEditedWithMouseAndButtonsReachesTheDevice)
{
    ConnectExpert();
    KeyPoints edited;
    ui.dialogHooks[QStringLiteral("frmCurve256")] = [&](QDialog* d) {
        auto* e = qobject_cast<TfrmCurve256*>(d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Chart1->LeftAxis().title, QStringLiteral("Brake Input"));
        EXPECT_EQ(e->Chart1->BottomAxis().title, QStringLiteral("Brake Position"));
        ASSERT_EQ(e->Points(), (KeyPoints{{0, 0}, {50, 40}, {100, 100}}));

        // Drag the middle point far right: it stops 0.1 left of the last.
        const QPoint from = e->Chart1->PixelOf({50, 40}).toPoint();
        // Aims 30 pixels past the last point, so the drag must be clamped.
        const QPoint to = e->Chart1->PixelOf({100, 40}).toPoint() + QPoint(30, 0);
        QTest::mousePress(e->Chart1, Qt::LeftButton, {}, from);
        EXPECT_EQ(e->m_selected, 1);
        QTest::mouseMove(e->Chart1, to);
        QTest::mouseRelease(e->Chart1, Qt::LeftButton, {}, to);
        EXPECT_DOUBLE_EQ(e->Points()[1].x, 99.9);
        // The drag's Y comes back from pixels, so it is only checked to within 0.6.
        EXPECT_NEAR(e->Points()[1].y, 40, 0.6);

        // Steps: X up is blocked by the neighbour, X down and Y up go.
        const double y = e->Points()[1].y;
        Click(e->BtnXAdd);
        // X cannot pass 99.9, which is 0.1 below the next point at 100.
        EXPECT_DOUBLE_EQ(e->Points()[1].x, 99.9);
        Click(e->BtnXMinus);
        Click(e->BtnXMinus);
        EXPECT_DOUBLE_EQ(e->Points()[1].x, 99.7);
        Click(e->BtnYAdd);
        EXPECT_DOUBLE_EQ(e->Points()[1].y, Round1(y + 0.1));
        // The X bar shows X in tenths: 99.7 gives 997.
        EXPECT_EQ(e->XTrackBar->value(), 997);

        // A point halfway to the previous one, then the one before deleted.
        Click(e->BtnPrev);
        EXPECT_EQ(e->m_selected, 0);
        Click(e->BtnAddPoint);
        EXPECT_EQ(e->m_selected, 1);
        EXPECT_EQ(e->Points().size(), 4u);
        // The new point is inserted after the selected first point, halfway to the next one: 99.7
        // / 2 = 49.85, rounded to one decimal.
        EXPECT_DOUBLE_EQ(e->Points()[1].x, Round1(99.7 / 2));
        Click(e->BtnNext);
        // Next moves to index 2, the dragged point, which is the one deleted.
        Click(e->BtnDelPoint);   // the dragged point goes
        EXPECT_EQ(e->Points().size(), 3u);
        EXPECT_EQ(e->m_selected, 1);
        Click(e->BtnPrev);
        // The first point cannot be deleted, so the count stays at three.
        Click(e->BtnDelPoint);   // the first point stays
        EXPECT_EQ(e->Points().size(), 3u);
        edited = e->Points();
        Click(e->BtnOK);
    };
    PickCustom(BrakeCurve);
    ASSERT_EQ(edited.size(), 3u);
    WriteEsc();

    // The table of the three points, where the brake curve lies.
    const QByteArray table = TableBytes(BuildTable256(edited));
    state.tables[BrakeCurve] = table;
    EXPECT_EQ(sim::DeviceImage(), ExpectedImage(state, before));
    // A 0xFF block with the edited points written into the brake region. Its bytes 64 to 127 are
    // what the device's region 1 must hold.
    std::array<uint8_t, 256> block{};
    block.fill(0xFF);
    WriteKeyPoints(block, CurveRegion::Brake256, edited);
    const QByteArray points = sim::DeviceCurvePoints();
    EXPECT_EQ(Region(points, 1), QByteArray(reinterpret_cast<const char*>(block.data()) + 64, 64));
    // The throttle region is untouched by a brake edit.
    EXPECT_EQ(Region(points, 0), Region(pointsBefore, 0));
}

TEST_F(CurveCharts, CancelLeavesTextPointsAndDeviceAsTheyWere)
{
    ConnectExpert();
    const QString text = TableText(ThrottleCurve);
    // The window's copy of the key points must be unchanged after Cancel.
    const std::array<uint8_t, 256> keyPoints = Window().m_curvePoints;
    ui.dialogHooks[QStringLiteral("frmCurve256")] = [&](QDialog* d) {
        auto* e = qobject_cast<TfrmCurve256*>(d);
        Click(e->BtnReset);
        Click(e->BtnNext);
        Click(e->BtnYAdd);
        Click(e->BtnCancel);
    };
    PickCustom(ThrottleCurve);
    EXPECT_EQ(TableText(ThrottleCurve), text);
    EXPECT_EQ(Window().m_curvePoints, keyPoints);
    WriteEsc();
    // Nothing from the cancelled edit reaches the device; only item 0's setting is written.
    EXPECT_EQ(sim::DeviceImage(), ExpectedImage(state, before));
    EXPECT_EQ(sim::DeviceCurvePoints(), pointsBefore);
}

TEST_F(CurveCharts, FrequencyCurvePresetAndResetGiveFlatTables)
{
    ConnectExpert();
    ui.dialogHooks[QStringLiteral("frmCurve64")] = [&](QDialog* d) {
        auto* e = qobject_cast<TfrmCurve64*>(d);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Points(), (KeyPoints{{0, 2}, {50, 8}, {100, 16}}));
        // Y is in 0.5 kHz units, so 2 to 64 spans 1 kHz to 32 kHz. The Y bar counts tenths of a
        // unit, 20 to 640.
        EXPECT_EQ(e->m_yMin, 2);
        EXPECT_EQ(e->m_yMax, 64);
        EXPECT_EQ(e->Chart1->LeftAxis().max, 80);
        EXPECT_EQ(e->YTrackBar->minimum(), 20);
        EXPECT_EQ(e->YTrackBar->maximum(), 640);
        ASSERT_EQ(e->ComboBox1->count(), 32);
        // 32 frequency presets are offered, and none is selected on opening.
        EXPECT_EQ(e->ComboBox1->currentIndex(), -1);
        Picture(d, QStringLiteral("curve64_eng"));
        // Reset: the lowest frequency everywhere; Y down cannot go below it.
        Click(e->BtnReset);
        Click(e->BtnYMinus);
        // Init puts five flat points at the lowest Y, 2, and a Y step down is refused there.
        EXPECT_EQ(e->Points(), FivePoints({0, 100, 2, 64}, 2.0));
        // The preset "8k" (the eighth entry) replaces every point.
        e->ComboBox1->setFocus();
        QTest::keyClick(e->ComboBox1, Qt::Key_Home);
        // Home then seven steps down reaches the eighth preset.
        for (int i = 0; i < 7; ++i) QTest::keyClick(e->ComboBox1, Qt::Key_Down);
        EXPECT_EQ(e->ComboBox1->currentText(), QStringLiteral("8k"));
        // 8 kHz is 16 units of 0.5 kHz, so every point moves to Y 16.
        EXPECT_EQ(e->Points(), FivePoints({0, 100, 2, 64}, 16.0));
        Click(e->BtnOK);
    };
    PickCustom(DriveFrequency);
    // 64 pairs of "10": each table byte is 0x10, the flat value 16.
    EXPECT_EQ(TableText(DriveFrequency), QString(128, QLatin1Char('0')).replace(QStringLiteral("00"), QStringLiteral("10")));
    WriteEsc();
    state.tables[DriveFrequency] = QByteArray(64, '\x10');
    EXPECT_EQ(sim::DeviceImage(), ExpectedImage(state, before));
    // The drive frequency's key points go to region 2, X in tenths and Y in units.
    EXPECT_EQ(Region(sim::DeviceCurvePoints(), 2), Slots({{0, 16}, {250, 16}, {500, 16}, {750, 16}, {1000, 16}}));
}

TEST_F(CurveCharts, FrequencyCurveWithoutAnyPointIsInertAndOkChangesNothing)
{
    // The brake frequency region is empty and the item's default entry
    // ("Fixed") names no frequency: the editor opens with no point.
    ConnectExpert();
    const QString text = TableText(BrakeFrequency);
    const std::array<uint8_t, 256> keyPoints = Window().m_curvePoints;
    bool ran = false;
    ui.dialogHooks[QStringLiteral("frmCurve64")] = [&](QDialog* d) {
        ran = true;
        auto* e = qobject_cast<TfrmCurve64*>(d);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->Points().empty());
        // The brake frequency's range tops out at 32 units (16 kHz), half of the drive
        // frequency's.
        EXPECT_EQ(e->m_yMax, 32);
        EXPECT_EQ(e->ComboBox1->itemText(0), QStringLiteral("0.5k"));
        // Every button, a click on the chart and moving the X bar must leave the empty point list
        // empty.
        for (QPushButton* b : {e->BtnPrev, e->BtnNext, e->BtnAddPoint, e->BtnDelPoint, e->BtnXAdd, e->BtnYAdd,
                               e->BtnYMinus})
            Click(b);
        QTest::mouseClick(e->Chart1, Qt::LeftButton, {}, QPoint(200, 200));
        e->XTrackBar->setValue(e->XTrackBar->maximum());
        EXPECT_TRUE(e->Points().empty());
        Click(e->BtnOK);
    };
    PickCustom(BrakeFrequency);
    ASSERT_TRUE(ran);
    // OK with no points changes neither the table text nor the key points.
    EXPECT_EQ(TableText(BrakeFrequency), text);
    EXPECT_EQ(Window().m_curvePoints, keyPoints);
    WriteEsc();
    EXPECT_EQ(sim::DeviceImage(), ExpectedImage(state, before));
    EXPECT_EQ(sim::DeviceCurvePoints(), pointsBefore);
}

TEST_F(CurveCharts, ChineseEditorsShowTheChineseTexts)
{
    ConnectExpert(1);
    QStringList seen;
    ui.dialogHooks[QStringLiteral("frmCurve256")] = [&](QDialog* d) {
        auto* e = qobject_cast<TfrmCurve256*>(d);
        seen << e->Chart1->Title() << e->Chart1->LeftAxis().title << e->BtnReset->text() << e->BtnOK->text()
             << e->BtnCancel->text();
        Picture(d, QStringLiteral("curve256_chs"));
        Click(e->BtnCancel);
    };
    ui.dialogHooks[QStringLiteral("frmCurve64")] = [&](QDialog* d) {
        auto* e = qobject_cast<TfrmCurve64*>(d);
        seen << e->Chart1->BottomAxis().title;
        Picture(d, QStringLiteral("curve64_chs"));
        Click(e->BtnCancel);
    };
    PickCustom(ThrottleCurve);
    PickCustom(DriveFrequency);
    EXPECT_EQ(seen, (QStringList{Definition().items[ThrottleCurve].cname, QStringLiteral("油门输出"),
                                 QStringLiteral("初始化"), QStringLiteral("确定"), QStringLiteral("取消"),
                                 QStringLiteral("油门位置")}));
}

TEST_F(CurveCharts, FrequencyCurveWithoutPointsStartsFlatAtTheDefaultEntrysFrequency)
{
    // Only the default entry of item 25 changes, from the name Fixed to a frequency.
    ConnectExpert(0, "item25_evalue=Fixed(*)|Custom", "item25_evalue=0.5k(*)|Custom");
    KeyPoints opened;
    ui.dialogHooks[QStringLiteral("frmCurve64")] = [&](QDialog* d) {
        opened = qobject_cast<TfrmCurve64*>(d)->Points();
        Click(qobject_cast<TfrmCurve64*>(d)->BtnOK);
    };
    PickCustom(BrakeFrequency);
    // 0.5 kHz is one unit of the brake curve: five points at Y 1.
    EXPECT_EQ(opened, FivePoints({0, 100, 1, 32}, 1.0));
    // 64 "0" characters, each replaced by "01": 64 bytes of value 1, the flat table at 0.5 kHz.
    EXPECT_EQ(TableText(BrakeFrequency), QString(64, QLatin1Char('0')).replace(QStringLiteral("0"), QStringLiteral("01")));
    const QByteArray block(reinterpret_cast<const char*>(Window().m_curvePoints.data()), 256);
    // The window's key point block already holds the flat points in region 3 before any write.
    EXPECT_EQ(Region(block, 3), Slots({{0, 1}, {250, 1}, {500, 1}, {750, 1}, {1000, 1}}));
}

// Pages of an offline model carry the definition's entries as written: a
// default entry that is a bare number is read whole, "0.5" as 0.5 kHz.
TEST_F(CurveCharts, OfflineDefaultEntryOfABareNumberOpensAtThatFrequency)
{
    const struct {
        const char* entry;
        std::optional<double> y;   // the flat curve's Y (0.5 kHz units); none: no point
    } cases[] = {{"0.5", 1.0}, {"12", 24.0}, {"0.5k", 1.0}, {"Fixed", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each case reconnects with its own definition text, so window and simulator start anew.
        window.reset();
        sim::Reset();
        ConnectExpert(0, "item25_evalue=Fixed(*)|Custom", QByteArray("item25_evalue=") + c.entry + "|Custom");
        TfrmInterface& w = Window();
        ASSERT_TRUE(w.m_advancedCurves);
        // The device is pulled and its removal handled, so the offline model in the Version menu
        // becomes the page's source.
        sim::Unplug();
        w.HidCtlDeviceRemove();
        QAction* offline = nullptr;
        // The offline model is found by its action's data, the section name.
        for (QAction* a : w.Version1->actions())
            if (a->data().toString() == QLatin1String("Corvelle_V5")) offline = a;
        ASSERT_NE(offline, nullptr);
        ASSERT_TRUE(offline->isEnabled());
        offline->trigger();
        // The offline page shows the default entry as written in the definition, without the "(*)"
        // mark.
        ASSERT_EQ(Combo(BrakeFrequency)->itemText(0), QString::fromLatin1(c.entry));

        std::optional<KeyPoints> opened;
        ui.dialogHooks[QStringLiteral("frmCurve64")] = [&](QDialog* d) {
            auto* e = qobject_cast<TfrmCurve64*>(d);
            opened = e->Points();
            Click(e->BtnOK);
        };
        ShowPageOf(Combo(BrakeFrequency));
        ChooseInList(Combo(BrakeFrequency), Combo(BrakeFrequency)->count() - 1);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(*opened, c.y ? FivePoints({0, 100, 1, 32}, *c.y) : KeyPoints());
        if (c.y) {
            // The flat table's bytes all equal the Y value. For 24 that is 0x18, so the text is
            // "18" repeated 64 times.
            const QByteArray flat(64, static_cast<char>(*c.y));
            EXPECT_EQ(TableText(BrakeFrequency), QString::fromLatin1(flat.toHex().toUpper()));
        }
    }
}

TEST_F(CurveCharts, HeldStepButtonRepeatsOnTheTimersAndItsReleaseAddsNoStep)
{
    ConnectExpert();
    ui.dialogHooks[QStringLiteral("frmCurve256")] = [&](QDialog* d) {
        auto* e = qobject_cast<TfrmCurve256*>(d);
        Click(e->BtnReset);
        // After Init the second point is (25, 25), the one stepped.
        Click(e->BtnNext);   // (25, 25)
        QTest::mousePress(e->BtnYAdd, Qt::LeftButton);
        // Pressing starts a 50 ms long-press timer. The repeat starts only after ten of its ticks,
        // which is half a second.
        EXPECT_TRUE(e->LongPressTimer->isActive());
        EXPECT_EQ(e->LongPressTimer->interval(), 50);
        // Nine ticks of the long-press timer are not yet half a second.
        for (int i = 0; i < 9; ++i) emit e->LongPressTimer->timeout({});
        EXPECT_FALSE(e->IncrementTimer->isActive());
        emit e->LongPressTimer->timeout({});
        EXPECT_FALSE(e->LongPressTimer->isActive());
        ASSERT_TRUE(e->IncrementTimer->isActive());
        // Repeats start at 310 ms between steps.
        EXPECT_EQ(e->IncrementTimer->interval(), 310);
        QList<int> periods;
        for (int i = 0; i < 8; ++i) {
            emit e->IncrementTimer->timeout({});
            periods << e->IncrementTimer->interval();
        }
        // Each repeat shortens the interval by 50 ms, down to a floor of 10 ms: 310, 260, ... 60,
        // 10, 10.
        EXPECT_EQ(periods, (QList<int>{260, 210, 160, 110, 60, 10, 10, 10}));
        QTest::mouseRelease(e->BtnYAdd, Qt::LeftButton);
        EXPECT_FALSE(e->IncrementTimer->isActive());
        // Eight repeats of +0.1 from 25 give 25.8; the press and the release add none.
        EXPECT_DOUBLE_EQ(e->Points()[1].y, 25.8);   // eight repeats, none on release
        // A short click: exactly one step.
        Click(e->BtnYMinus);
        EXPECT_DOUBLE_EQ(e->Points()[1].y, 25.7);
        Click(e->BtnCancel);
    };
    PickCustom(ThrottleCurve);
}

TEST_F(CurveCharts, PagesRebuiltWhileTheEditorIsOpenKeepTheDevicesCurve)
{
    ConnectExpert();
    const std::array<uint8_t, 256> keyPoints = Window().m_curvePoints;
    const QString text = TableText(ThrottleCurve);
    ui.dialogHooks[QStringLiteral("frmCurve256")] = [&](QDialog* d) {
        auto* e = qobject_cast<TfrmCurve256*>(d);
        Click(e->BtnReset);
        // The poll timer keeps running: a new connection set-up builds the pages anew.
        EXPECT_TRUE(Reconnect());
        Click(e->BtnOK);
    };
    PickCustom(ThrottleCurve);
    // After the rebuild, the window still holds the device's key points and table text, not the
    // editor's Init result.
    EXPECT_EQ(Window().m_curvePoints, keyPoints);
    EXPECT_EQ(TableText(ThrottleCurve), text);
}

TEST_F(CurveCharts, PointButtonPicturesComeFromFilesOrTheProgramsOwnDrawing)
{
    for (const char* name : {"left1.png", "left2.png", "right1.png", "right2.png", "delpoint1.png", "delpoint2.png",
                             "addpoint1.png", "addpoint2.png"})
        EXPECT_FALSE(ButtonPicture(QString::fromLatin1(name)).isNull()) << name;
    // An unknown name gives no picture, and so does a name with a path part.
    EXPECT_TRUE(ButtonPicture(QStringLiteral("unknown.png")).isNull());
    EXPECT_TRUE(ButtonPicture(QStringLiteral("../left1.png")).isNull());

    // A picture file of that name in the current folder takes the place of the drawing.
    QPixmap own(9, 7);
    own.fill(Qt::green);
    // The file is removed afterwards, so later lookups get the drawing again.
    ASSERT_TRUE(own.save(QDir::current().filePath(QStringLiteral("left2.png"))));
    EXPECT_EQ(ButtonPicture(QStringLiteral("left2.png")).size(), QSize(9, 7));
    QFile::remove(QDir::current().filePath(QStringLiteral("left2.png")));

    // A name with no drawing leaves the button its text.
    TfrmCurve256 editor(nullptr);
    EXPECT_TRUE(editor.BtnPrev->text().isEmpty());
    EXPECT_FALSE(editor.BtnPrev->icon().isNull());
}

TEST_F(CurveCharts, AdvancedCurvesFollowTheControllersCapability)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("esc-b-plain")));
    // A controller without advanced curves marks none of the four curve items advanced, and its
    // curve points stay at the defaults.
    for (int k : {ThrottleCurve, DriveFrequency, BrakeCurve, BrakeFrequency})
        EXPECT_FALSE(Definition().items[static_cast<size_t>(k)].advanced) << k;
    EXPECT_EQ(sim::DeviceCurvePoints(), sim::DefaultCurvePoints());
}

TEST_F(CurveCharts, RoadBoostCurveLocksOnAnItemWithAUsableIndex)
{
    UseShippedFilesIn(0);
    ASSERT_TRUE(Connect(QStringLiteral("card-road-a")));
    // Item 21 is the road boost curve; its lock item is 30.
    const ITEM& boost = Definition().items[21];
    EXPECT_EQ(boost.mode, 9);
    ASSERT_EQ(boost.locklink, QStringLiteral("30"));
    QComboBox* lock = Combo(30);
    ASSERT_NE(lock, nullptr);
    // The lock combo has 65 entries; the one at index 48 is selected and carries the default mark.
    EXPECT_EQ(lock->count(), 65);
    EXPECT_EQ(lock->currentIndex(), 48);
    EXPECT_TRUE(lock->itemText(48).endsWith(QStringLiteral("(*)")));
}

TEST_F(CurveCharts, DraggingAFrequencyPointKeepsItWithinTheFrequencyRange)
{
    ConnectExpert();
    ui.dialogHooks[QStringLiteral("frmCurve64")] = [&](QDialog* d) {
        auto* e = qobject_cast<TfrmCurve64*>(d);
        const QPoint from = e->Chart1->PixelOf(e->Points()[1]).toPoint();
        // Aims 20 pixels below the chart's zero line, so the drag has to be clamped.
        const QPoint below = e->Chart1->PixelOf({50, 0}).toPoint() + QPoint(0, 20);
        const QPoint above = e->Chart1->PixelOf({50, 80}).toPoint();
        QTest::mousePress(e->Chart1, Qt::LeftButton, {}, from);
        QTest::mouseMove(e->Chart1, below);
        EXPECT_DOUBLE_EQ(e->Points()[1].y, 2);    // 1 kHz, the lowest
        QTest::mouseMove(e->Chart1, above);
        EXPECT_DOUBLE_EQ(e->Points()[1].y, 64);   // 32 kHz, the highest
        QTest::mouseRelease(e->Chart1, Qt::LeftButton, {}, above);
        // The Y bar runs opposite to Y: the highest Y, 64, sits at the bar's lowest value, 20.
        EXPECT_EQ(e->YTrackBar->value(), 20);     // the top of the bar
        // A press far from every point starts no drag.
        QTest::mousePress(e->Chart1, Qt::LeftButton, {}, e->Chart1->PixelOf({30, 40}).toPoint());
        QTest::mouseMove(e->Chart1, below);
        EXPECT_EQ(e->m_selected, 1);
        EXPECT_DOUBLE_EQ(e->Points()[1].y, 64);
        Click(e->BtnCancel);
    };
    PickCustom(DriveFrequency);
}

TEST_F(CurveCharts, SnapshotModeLeavesTheEditorOpenAndWritesNothing)
{
    ConnectExpert();
    const QString text = TableText(ThrottleCurve);
    TfrmInterface& w = Window();
    // In snapshot mode the editor is left open instead of run to a close, so no dialog hook
    // answers it.
    w.m_snapshotMode = true;
    PickCustom(ThrottleCurve);
    ASSERT_NE(w.m_curve256Form, nullptr);
    EXPECT_TRUE(w.m_curve256Form->isVisible());
    EXPECT_EQ(w.m_curve256Form->Points().size(), 4u);
    EXPECT_EQ(TableText(ThrottleCurve), text);
    // The test deletes the open editor itself and turns the mode off again, so nothing is left
    // open.
    delete w.m_curve256Form;
    w.m_curve256Form = nullptr;
    w.m_snapshotMode = false;
}
