// The receiver channel tool through the real window against the simulated
// link adapter in its parameter mode: receivers on channels 3 (red,
// clockwise) and 6 (green and blue, counter-clockwise), controllers on 2, 5
// and 7. Real clicks on the channel buttons, the colour and rotation
// controls and Read and Write.

#include "adapterfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

const QByteArray kSelect3 = Hex("A812000003E5EE8A");
const QByteArray kReadReport = Hex("0103000000044409") + QByteArray(39, '\0') + Hex("08");
const QByteArray kProbeAdapter = Hex("A800FF8A");

// What the tool shows of a channel: colours, rotation, and whether Write is possible.
struct Shown {
    bool red, green, blue, cw, ccw, writable;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os)
{
    *os << "red " << s.red << " green " << s.green << " blue " << s.blue << " cw " << s.cw << " ccw " << s.ccw
        << " writable " << s.writable;
}

class ReceiverTool : public AdapterWindow {
protected:
    // Parameter mode chosen, the adapter identified, the tool's page shown.
    void OnToolPage()
    {
        Start();
        TfrmInterface& w = *window;
        ASSERT_TRUE(ChooseAndConnect(w.TRAVOBUS5, "TRAVOBUS"));
        EXPECT_FALSE(w.Timer1->Enabled()) << "the set-up in parameter mode stops the timer";
        EXPECT_EQ(sim::LinkMode(), 3);
        Click(w.ListBoxItem[11]);
        ASSERT_FALSE(w.tabLayout[13]->isHidden());
        for (QWidget* c : {static_cast<QWidget*>(w.cbRed), static_cast<QWidget*>(w.cbGreen),
                           static_cast<QWidget*>(w.cbBlue), static_cast<QWidget*>(w.rbCW), static_cast<QWidget*>(w.rbCCW)})
            ASSERT_TRUE(c->isVisible()) << c->objectName().toStdString();
    }

    QString FirstLine() const { return window->sMessage->toPlainText().section(u'\n', 0, 0); }

    Shown Boxes() const
    {
        TfrmInterface& w = *window;
        return {w.cbRed->isChecked(), w.cbGreen->isChecked(), w.cbBlue->isChecked(),
                w.rbCW->isChecked(),  w.rbCCW->isChecked(),   w.btnWrite->isEnabled()};
    }
};

TEST_F(ReceiverTool, ReadsTheChannelAndWritesChangedColourAndRotation)
{
    OnToolPage();
    TfrmInterface& w = *window;
    EXPECT_FALSE(w.btnWrite->isEnabled());
    Click(w.rbChannel[3]);
    ASSERT_TRUE(w.rbChannel[3]->isChecked());
    sim::ClearWireLog();
    Click(w.btnRead);

    EXPECT_EQ(Boxes(), (Shown{true, false, false, true, false, true}));
    EXPECT_EQ(FirstLine(), QStringLiteral("Channel 3: Read the success."));
    EXPECT_EQ(w.m_receiverRegs, (std::array<uint8_t, 4>{0x12, 0x34, 0xAB, 0xCD}));
    EXPECT_EQ(Sent(), (std::vector<QByteArray>{kSelect3, kSelect3, kReadReport}));

    // Blue on, counter-clockwise: register 0 becomes 00 A4, register 3 00 01.
    Click(w.cbBlue);
    Click(w.rbCCW);
    sim::ClearWireLog();
    Click(w.btnWrite);
    EXPECT_EQ(Sent(), (std::vector<QByteArray>{
                          kSelect3, kSelect3, Hex("0110000000040800A41234ABCD0001911D") + QByteArray(30, '\0') + Hex("11")}));
    EXPECT_EQ(sim::ReceiverRegisters(3), (std::vector<uint16_t>{0x00A4, 0x1234, 0xABCD, 0x0001}));
    EXPECT_EQ(FirstLine(), QStringLiteral("Channel 3: Settings written to the ESC."));
    EXPECT_TRUE(w.btnRead->isEnabled());
    EXPECT_TRUE(w.btnWrite->isEnabled());
    EXPECT_FALSE(w.m_hSending);

    // What is read back is what was written; the newest line comes first.
    w.cbBlue->setChecked(false);
    Click(w.btnRead);
    EXPECT_EQ(Boxes(), (Shown{true, false, true, false, true, true}));
    EXPECT_EQ(w.sMessage->toPlainText().count(u'\n'), 2);
}

TEST_F(ReceiverTool, ChangingTheChannelClearsWhatWasReadAndNeedsANewRead)
{
    OnToolPage();
    TfrmInterface& w = *window;
    Click(w.rbChannel[3]);
    Click(w.btnRead);
    ASSERT_TRUE(w.btnWrite->isEnabled());
    Click(w.rbChannel[6]);
    EXPECT_EQ(Boxes(), (Shown{false, false, false, true, false, false}));
    Click(w.btnRead);
    EXPECT_EQ(Boxes(), (Shown{false, true, true, false, true, true}));
    EXPECT_EQ(FirstLine(), QStringLiteral("Channel 6: Read the success."));

    // A rotation register that is neither 0 nor 1 checks neither button; writing stays possible.
    sim::SetReceiverRegisters(6, {0x0024, 0x0102, 0x0304, 0x0002});
    Click(w.btnRead);
    EXPECT_EQ(Boxes(), (Shown{true, false, false, false, false, true}));
}

TEST_F(ReceiverTool, FaultyAnswersGiveTheErrorLineAndChangeNothing)
{
    OnToolPage();
    TfrmInterface& w = *window;
    Click(w.rbChannel[3]);
    Click(w.btnRead);
    const Shown before = Boxes();
    // What a wrongly taken answer would show instead.
    sim::SetReceiverRegisters(3, {0x00E4, 0x5555, 0x6666, 0x0001});

    struct Case { const char* what; sim::Fault fault; };
    const Case cases[] = {
        {"Modbus exception", {sim::FaultKind::Exception}},
        {"short answer", {sim::FaultKind::Short}},
        {"bad CRC", {sim::FaultKind::BadCrc}},
        {"no answer", {sim::FaultKind::Silence}},
    };
    for (const Case& c : cases) {
        // The selection's two ACKs pass, the receiver's answer is hit (Short
        // counts only the receiver's answers).
        sim::Fault f = c.fault;
        f.skip = f.kind == sim::FaultKind::Short ? 0 : 2;
        sim::InjectFault(f);
        Click(w.btnRead);
        EXPECT_EQ(sim::PendingFaults(), 0) << c.what;
        EXPECT_EQ(FirstLine(), QStringLiteral("Channel 3: Error to Read Parameter.")) << c.what;
        EXPECT_EQ(Boxes(), before) << c.what;
        EXPECT_EQ(w.m_receiverRegs, (std::array<uint8_t, 4>{0x12, 0x34, 0xAB, 0xCD})) << c.what;
    }
    // The next write sends registers 1 and 2 as they were really read.
    sim::SetReceiverRegisters(3, {0x0024, 0x1234, 0xABCD, 0x0000});
    Click(w.btnWrite);
    EXPECT_EQ(sim::ReceiverRegisters(3), (std::vector<uint16_t>{0x0024, 0x1234, 0xABCD, 0x0000}));

    // A refused write is reported as such.
    sim::InjectFault({sim::FaultKind::Exception, 1, 0, 2});
    Click(w.btnWrite);
    EXPECT_EQ(FirstLine(), QStringLiteral("Channel 3: Writing the settings failed."));
}

TEST_F(ReceiverTool, ChannelsWithoutAReceiverOrWithoutAnAcknowledgementFail)
{
    OnToolPage();
    TfrmInterface& w = *window;
    Click(w.rbChannel[2]);   // a controller
    Click(w.btnRead);
    EXPECT_EQ(FirstLine(), QStringLiteral("Channel 2: Error to Read Parameter."));
    EXPECT_FALSE(w.btnWrite->isEnabled());

    Click(w.rbChannel[3]);
    sim::InjectFault({sim::FaultKind::Silence, 6});
    sim::ClearWireLog();
    Click(w.btnRead);
    EXPECT_EQ(Sent(), std::vector<QByteArray>(6, kSelect3));
    EXPECT_EQ(FirstLine(), QStringLiteral("Channel 3: Error to Read Parameter."));
    EXPECT_TRUE(w.btnRead->isEnabled());
}

TEST_F(ReceiverTool, ThePollTimerAndTheButtonsStandBackWhileTheToolTalks)
{
    OnToolPage();
    TfrmInterface& w = *window;
    Click(w.rbChannel[3]);
    // The timer runs and is due: its tick comes in the first message pump of the talk.
    w.Timer1->SetEnabled(true);
    QTest::qSleep(300);
    bool seen = false;
    bool readEnabled = true;
    bool writeEnabled = true;
    QTimer watch;
    watch.setInterval(0);
    // Started right before the click: its first run is inside the talk.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!seen) {
            seen = true;
            readEnabled = w.btnRead->isEnabled();
            writeEnabled = w.btnWrite->isEnabled();
        }
    });
    watch.start();
    sim::ClearWireLog();
    Click(w.btnRead);
    watch.stop();

    ASSERT_TRUE(seen);
    EXPECT_FALSE(readEnabled);
    EXPECT_FALSE(writeEnabled);
    EXPECT_EQ(FirstLine(), QStringLiteral("Channel 3: Read the success."));
    EXPECT_EQ(Sent(), (std::vector<QByteArray>{kSelect3, kSelect3, kReadReport}));
    EXPECT_EQ(SentCount(kProbeAdapter), 0);
    // Afterwards the timer goes on with its keep-alive probes.
    EXPECT_TRUE(PumpUntil([&] { return SentCount(kProbeAdapter) >= 1; }));
}

} // namespace
