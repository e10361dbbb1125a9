// The head-speed calculator, the rotor speed page and the data recorder
// through the real window: navigation, keys, clicks and file loads.

#include "windowfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"
#include "tools/recorderfile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <sys/stat.h>

namespace {

class ToolPages : public WindowFixture {
protected:
    QString Box(TfrmInterface& w, size_t n)
    {
        if (auto* e = qobject_cast<QLineEdit*>(w.calcTextBox[n])) return e->text();
        if (auto* c = qobject_cast<QComboBox*>(w.calcTextBox[n])) return c->currentText();
        return static_cast<TCompoundBox*>(w.calcTextBox[n])->value()->text();
    }
    void TypeInto(QSpinBox* box, const char* digits)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(digits));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Connected to esc-b with the shipped files, the window shown on the
    // recorder page (listed for the motor checker); false when the
    // connection failed.
    bool ShowRecorderPage()
    {
        UseShippedFiles();
        Plug(QStringLiteral("esc-b"));
        if (!ConnectDevice()) return false;
        TfrmInterface& w = Window();
        w.show();
        w.ListBoxItemClick(w.ListBoxItem[9]);
        return true;
    }
};

TEST_F(ToolPages, CalculatorComputesWhenShownAndFollowsTheKeys)
{
    UseShippedFiles({QStringLiteral("lang.ini")});
    TfrmInterface& w = Window();
    w.show();
    Activate();
    static_cast<QLineEdit*>(w.calcTextBox[18])->setText(QStringLiteral("stale"));
    static_cast<TCompoundBox*>(w.calcTextBox[17])->value()->setText(QStringLiteral("stale"));
    // The entry is listed for the calculator's models only; the switch itself is the same.
    w.ListBoxItemClick(w.ListBoxItem[10]);
    ASSERT_TRUE(w.tabLayout[10]->isVisible());
    EXPECT_EQ(Box(w, 18), QStringLiteral("21993.8"));
    EXPECT_EQ(Box(w, 19), QStringLiteral("87975.0"));
    EXPECT_EQ(Box(w, 16), QStringLiteral("Governor_High"));
    EXPECT_EQ(Box(w, 17), QStringLiteral("77.5%"));
    EXPECT_EQ(Box(w, 10), QStringLiteral("39.6V"));
    EXPECT_EQ(Box(w, 13), QStringLiteral("3064"));

    // Typing goes through the key handler only: a letter changes nothing,
    // digits and Backspace edit, and each edit recomputes.
    auto* head = static_cast<QLineEdit*>(w.calcTextBox[1]);
    head->setFocus();
    head->setCursorPosition(4);
    QTest::keyClick(head, Qt::Key_A);
    EXPECT_EQ(head->text(), QStringLiteral("2300"));
    QTest::keyClick(head, Qt::Key_0);   // 23000: above what the packs reach
    EXPECT_EQ(head->text(), QStringLiteral("23000"));
    EXPECT_EQ(w.calcTextBox[13]->property("FontColor").toString(), QStringLiteral("#FFFF0000"));
    QTest::keyClick(head, Qt::Key_Backspace);
    EXPECT_EQ(head->text(), QStringLiteral("2300"));
    EXPECT_EQ(w.calcTextBox[13]->property("FontColor").toString(), QStringLiteral("#FF000000"));
    for (int i = 0; i < 4; ++i) QTest::keyClick(head, Qt::Key_Backspace);
    EXPECT_EQ(head->text(), QStringLiteral("0"));
    for (Qt::Key k : {Qt::Key_3, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_0, Qt::Key_7}) QTest::keyClick(head, k);
    EXPECT_EQ(head->text(), QStringLiteral("300000"));
    EXPECT_EQ(Box(w, 18), QStringLiteral("2868750.0"));   // 300000 x 153 / 16

    // "Other" in the first battery box: 0V, then a typed cell voltage.
    auto* battery = static_cast<QComboBox*>(w.calcTextBox[7]);
    battery->showPopup();
    QAbstractItemView* list = battery->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(4, 0)).center());
    EXPECT_EQ(battery->currentIndex(), 4);
    EXPECT_EQ(Box(w, 7), QStringLiteral("0V"));
    EXPECT_EQ(Box(w, 10), QStringLiteral("0.0V"));
    battery->setFocus();
    for (Qt::Key k : {Qt::Key_3, Qt::Key_Period, Qt::Key_8, Qt::Key_5})
        QTest::keyClick(battery, k);
    EXPECT_EQ(Box(w, 7), QStringLiteral("3.85V"));
    EXPECT_EQ(Box(w, 10), QStringLiteral("46.2V"));   // 12 x 3.85

    // Leaving the box writes one decimal (3.85 is a half: to even).
    head->setFocus();
    EXPECT_EQ(Box(w, 7), QStringLiteral("3.8V"));
}

TEST_F(ToolPages, BatteryTypesAreChosenWithTheKeyboard)
{
    UseShippedFiles({QStringLiteral("lang.ini")});
    TfrmInterface& w = Window();
    w.show();
    Activate();
    w.ListBoxItemClick(w.ListBoxItem[10]);
    auto* battery = static_cast<QComboBox*>(w.calcTextBox[8]);
    battery->setFocus();
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(battery, k, m); };
    using Chosen = std::tuple<int, std::string, std::string>;
    const auto chosen = [&] { return Chosen(battery->currentIndex(), Box(w, 8).toStdString(), Box(w, 11).toStdString()); };
    ASSERT_EQ(battery->currentIndex(), 0);

    // Arrows walk the list; each choice shows its cell voltage and recomputes
    // the pack (12 cells).
    key(Qt::Key_Down);
    EXPECT_EQ(chosen(), Chosen(1, "3.3V", "39.6V"));
    key(Qt::Key_Down);
    EXPECT_EQ(chosen(), Chosen(2, "1.2V", "14.4V"));
    // Digits type nothing into an entry other than "Other".
    key(Qt::Key_5);
    EXPECT_EQ(chosen(), Chosen(2, "1.2V", "14.4V"));
    key(Qt::Key_Up);
    EXPECT_EQ(chosen(), Chosen(1, "3.3V", "39.6V"));

    // F4 and Alt+Down open the list; the list's own keys choose in it.
    for (const auto& [open, modifiers] : {std::pair{Qt::Key_F4, Qt::KeyboardModifiers{}},
                                          std::pair{Qt::Key_Down, Qt::KeyboardModifiers{Qt::AltModifier}}}) {
        key(open, modifiers);
        QAbstractItemView* list = battery->view();
        ASSERT_TRUE(list->isVisible());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
        battery->setFocus();
    }
    EXPECT_EQ(chosen(), Chosen(3, "1.2V", "14.4V"));

    // "Other" by the keyboard as well; there digits and the point type a
    // voltage, and an arrow still leaves it.
    key(Qt::Key_Down);
    EXPECT_EQ(chosen(), Chosen(4, "0V", "0.0V"));
    for (Qt::Key k : {Qt::Key_4, Qt::Key_Period, Qt::Key_2}) key(k);
    EXPECT_EQ(chosen(), Chosen(4, "4.2V", "50.4V"));
    key(Qt::Key_Up);
    EXPECT_EQ(chosen(), Chosen(3, "1.2V", "14.4V"));
}

TEST_F(ToolPages, RotorPageOffline)
{
    UseShippedFiles({QStringLiteral("lang.ini")});
    TfrmInterface& w = Window();
    w.show();
    Activate();
    w.Demo1->setChecked(true);
    w.m_escInfo.model = "Corvelle_V5";
    w.ListBoxItemClick(w.ListBoxItem[4]);
    ASSERT_TRUE(w.tabLayout[11]->isVisible());
    EXPECT_EQ(w.m_maxKiloErpm, 512);
    EXPECT_EQ(w.lblHighRPM->text(), QStringLiteral("12800"));
    EXPECT_EQ(w.lblLowRPM->text(), QStringLiteral("5120"));
    EXPECT_EQ(w.lblRightRPM->text(), QStringLiteral("<-- 5120"));
    EXPECT_EQ(w.lblTips->text(), QStringLiteral("TH is too low"));

    // The bar moves its labels.
    w.tbPercent->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(w.tbPercent, Qt::Key_Up);
    EXPECT_EQ(w.lblPercent->text(), QStringLiteral("43%-->"));
    EXPECT_EQ(w.lblPercent->y(), 418);
    EXPECT_EQ(w.lblRightRPM->y(), 418);
    QTest::keyClick(w.tbPercent, Qt::Key_End);
    EXPECT_EQ(w.lblPercent->y(), 52);
    EXPECT_EQ(w.lblRightRPM->text(), QStringLiteral("<-- 12800"));
    EXPECT_EQ(w.lblTips->text(), QStringLiteral("TH is too high"));
    EXPECT_EQ(w.lblTips->y(), 72);

    // Teeth 10 and 110: ratio 11; the lowest speed truncated after a teeth
    // change, in its shortest form after a pole change.
    QTest::mouseClick(w.rbDJC, Qt::LeftButton, {}, QPoint(8, w.rbDJC->height() / 2));
    ASSERT_TRUE(w.rbDJC->isChecked());
    EXPECT_FALSE(w.nbCB->isEnabled());
    EXPECT_TRUE(w.nbZC->isEnabled());
    EXPECT_EQ(w.lblHighRPM->text(), QStringLiteral("11636"));
    EXPECT_EQ(w.lblLowRPM->text(), QStringLiteral("4654"));
    TypeInto(w.nbPoles, "6");
    EXPECT_EQ(w.lblHighRPM->text(), QStringLiteral("15454"));   // 170000 / 11
    TypeInto(w.nbPoles, "8");
    EXPECT_EQ(w.lblLowRPM->text(), QStringLiteral("4654.4"));

    // A required speed equal to the highest one.
    TypeInto(w.nbRPM[0], "11636");
    EXPECT_EQ(w.lblRP[0]->text(), QStringLiteral("-->100%"));
    EXPECT_EQ(w.lblRPTip[0]->text(), QStringLiteral("TH is too high"));
    TypeInto(w.nbRPM[1], "8000");
    EXPECT_EQ(w.lblRP[1]->text(), QStringLiteral("-->68.8%"));   // 8000 / 11636
    EXPECT_EQ(w.lblRPTip[1]->text(), QString());
    TypeInto(w.nbRPM[2], "999999");
    EXPECT_EQ(w.nbRPM[2]->value() <= 11636, true);
}

TEST_F(ToolPages, RotorPageConnected)
{
    // Every simulated helicopter controller gives 512 thousand electrical rpm
    // in bytes 3 and 4 of its identity: 512 div 4 = 128, x 1000 / 10 = 12800.
    for (const char* personality : {"esc-b", "card-corvelle-a", "box-switch-b"}) {
        SCOPED_TRACE(personality);
        window.reset();
        sim::Reset();
        UseShippedFiles();
        Plug(QString::fromLatin1(personality));
        ASSERT_TRUE(ConnectDevice());
        TfrmInterface& w = Window();
        w.show();
        QTest::mouseClick(w.ListBoxItem[4], Qt::LeftButton);
        ASSERT_TRUE(w.tabLayout[11]->isVisible());
        EXPECT_EQ(w.m_maxKiloErpm, 512);
        EXPECT_EQ(w.lblHighRPM->text(), QStringLiteral("12800"));
        EXPECT_EQ(w.lblLowRPM->text(), QStringLiteral("5120"));
        EXPECT_EQ(w.lblRightRPM->text(), QStringLiteral("<-- 5120"));
    }

    // A device whose identity holds no maximum: no percentage.
    TfrmInterface& w = Window();
    w.m_idbuf.fill(0);
    w.ListBoxItemClick(w.ListBoxItem[4]);
    EXPECT_EQ(w.m_maxHeadRpm, 0);
    TypeInto(w.nbPoles, "10");
    EXPECT_EQ(w.lblRP[0]->text(), QStringLiteral("-->"));
    EXPECT_EQ(w.lblRPTip[0]->text(), QString());
}

TEST_F(ToolPages, RecorderLoadsFilesAndRefusesAbsurdOnes)
{
    ASSERT_TRUE(ShowRecorderPage());
    TfrmInterface& w = Window();
    ASSERT_TRUE(w.tabLayout[9]->isVisible());
    EXPECT_EQ(w.StringGrid1->rowCount(), 100);
    EXPECT_FALSE(w.btnStart->isEnabled());
    EXPECT_FALSE(w.btnSave->isEnabled());
    EXPECT_FALSE(w.btnPrint->isEnabled());
    const size_t sent = HostPayloads().size();

    const QString first = WriteSideFile(QStringLiteral("run1.txt"),
                                        "[setup]\r\ncount=4\r\nrpm1=1500\r\nvoltage1=12.346\r\ncurrent1=2.675\r\n"
                                        "rpm3=900\r\nrpmmin=900\r\nrpmmax=1500\r\nrpmavg=1234.5\r\n"
                                        "currentavg=2.1 A\r\n");
    ui.fileNames.push_back(first);
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    ASSERT_EQ(w.StringGrid1->rowCount(), 3);
    const auto cell = [](QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); };
    EXPECT_EQ(cell(w.StringGrid1, 0, 2), QStringLiteral("12.35"));
    EXPECT_EQ(cell(w.StringGrid1, 0, 3), QStringLiteral("2.67"));   // 2.675f lies below the half
    EXPECT_EQ(cell(w.StringGrid1, 1, 1), QStringLiteral("0"));
    EXPECT_EQ(cell(w.StringGrid1, 2, 0), QStringLiteral("3"));
    EXPECT_EQ(cell(w.StringGrid2, 0, 3), QStringLiteral("1234.5"));
    EXPECT_EQ(cell(w.StringGrid2, 2, 3), QStringLiteral("2.1 A"));

    const QString second = WriteSideFile(QStringLiteral("run2.txt"), "[setup]\r\ncount=2\r\nrpm1=42\r\n");
    ui.fileNames.push_back(second);
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    ASSERT_EQ(w.StringGrid1->rowCount(), 1);
    EXPECT_EQ(cell(w.StringGrid1, 0, 1), QStringLiteral("42"));
    EXPECT_EQ(cell(w.StringGrid2, 0, 3), QString());

    const QString absurd = WriteSideFile(QStringLiteral("run3.txt"), "[setup]\r\ncount=2000000000\r\n");
    ui.fileNames.push_back(absurd);
    const size_t messages = ui.Texts(QStringLiteral("modal")).size();
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")).size(), messages + 1);
    EXPECT_EQ(w.StringGrid1->rowCount(), 1);   // the earlier load stays

    // Cancel changes nothing, and the page sent nothing at all (no record reads).
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    EXPECT_EQ(w.StringGrid1->rowCount(), 1);
    EXPECT_EQ(HostPayloads().size(), sent);
}

// Only a regular file within the cap is read: a FIFO, a device, a link to a
// device or an oversized file is refused with the program's own message,
// nothing blocks, and the table keeps the earlier load.
TEST_F(ToolPages, RecorderReadsOnlyRegularFilesWithinTheCap)
{
    ASSERT_TRUE(ShowRecorderPage());
    TfrmInterface& w = Window();
    ui.fileNames.push_back(WriteSideFile(QStringLiteral("run.txt"), "[setup]\r\ncount=3\r\nrpm1=1500\r\nrpm2=1800\r\n"));
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    ASSERT_EQ(w.StringGrid1->rowCount(), 2);

    const QString fifo = SideFolder() + QStringLiteral("fifo.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = SideFolder() + QStringLiteral("zero.txt");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    const QString big = SideFolder() + QStringLiteral("big.txt");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("[setup]\r\ncount=2\r\n") > 0 &&
                    f.resize(MaxRecorderFileSize + 1));
    }
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {fifo, QStringLiteral("\"fifo.txt\" is not a regular file and was not loaded.")},
        {QStringLiteral("/dev/zero"), QStringLiteral("\"zero\" is not a regular file and was not loaded.")},
        {link, QStringLiteral("\"zero.txt\" is not a regular file and was not loaded.")},
        {SideFolder(), u'"' + QDir(SideFolder()).dirName() + QStringLiteral("\" is not a regular file and was not loaded.")},
        {big, QStringLiteral("The file is too large to be a recorder file and was not loaded.")},
        {SideFolder() + QStringLiteral("missing.txt"), QStringLiteral("The file could not be read: No such file or directory")},
    };
    for (const auto& c : cases) {
        ui.shown.clear();
        ui.fileNames.push_back(c.path);
        QTest::mouseClick(w.btnLoad, Qt::LeftButton);
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{c.says}) << c.path.toStdString();
        EXPECT_EQ(w.StringGrid1->rowCount(), 2) << c.path.toStdString();
        EXPECT_EQ(w.StringGrid1->item(1, 1)->text(), QStringLiteral("1800"));
    }
}

// The file the README shows loads as it says: two samples and the file's
// own statistics.
TEST_F(ToolPages, RecorderLoadsTheReadmesExample)
{
    QFile readme(ShippedResources() + QStringLiteral("/../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QByteArray text = readme.readAll();
    const qsizetype start = text.indexOf("```\n[setup]\n");
    ASSERT_GE(start, 0);
    const qsizetype end = text.indexOf("```", start + 3);
    const QByteArray example = text.mid(start + 4, end - start - 4);

    ASSERT_TRUE(ShowRecorderPage());
    TfrmInterface& w = Window();
    ui.fileNames.push_back(WriteSideFile(QStringLiteral("example.txt"), example));
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    const auto row = [](QTableWidget* g, int r) {
        QStringList cells;
        for (int c = 0; c < g->columnCount(); ++c) cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
        return cells;
    };
    ASSERT_EQ(w.StringGrid1->rowCount(), 2);
    EXPECT_EQ(row(w.StringGrid1, 0), (QStringList{"1", "1500", "12.35", "2.50"}));
    EXPECT_EQ(row(w.StringGrid1, 1), (QStringList{"2", "1800", "12.20", "3.10"}));
    EXPECT_EQ(row(w.StringGrid2, 0), (QStringList{"", "1500", "1800", "1650"}));
    EXPECT_EQ(row(w.StringGrid2, 1), (QStringList{"", "12.20", "12.35", "12.28"}));
    EXPECT_EQ(row(w.StringGrid2, 2), (QStringList{"", "2.50", "3.10", "2.80"}));
}

TEST_F(ToolPages, CalculatorEntryOfAConnectedHelicopterController)
{
    UseShippedFiles();
    Plug(QStringLiteral("card-heli-a"));
    ASSERT_TRUE(ConnectDevice());
    TfrmInterface& w = Window();
    w.show();
    ASSERT_GE(w.ListBox1->IndexOf(w.ListBoxItem[10]), 0);
    static_cast<QLineEdit*>(w.calcTextBox[19])->setText(QStringLiteral("stale"));
    QTest::mouseClick(w.ListBoxItem[10], Qt::LeftButton);
    ASSERT_TRUE(w.tabLayout[10]->isVisible());
    EXPECT_EQ(Box(w, 19), QStringLiteral("87975.0"));
    EXPECT_EQ(Box(w, 17), QStringLiteral("77.5%"));
}

} // namespace
