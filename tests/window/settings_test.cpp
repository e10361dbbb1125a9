// Reading and writing the settings and restoring the factory settings when
// something goes wrong: the result text of each failure, the clicks the
// buttons ignore, and that a failure is never shown as a success.

#include "latesweep.h"
#include "windowfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <vector>

namespace {

const QByteArray kLang = "[common]\r\n"
                         "lang=0\r\n"
                         "[ROAD_ESC DROVANETH_456]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=Road\r\n";

const QByteArray kProbe = QByteArray::fromHex("A900");
const QByteArray kWritePacket = QByteArray::fromHex("A908");
const QByteArray kRestore = QByteArray::fromHex("A90A");

struct FailureCase {
    const char* name;
    std::function<void(TfrmInterface&)> arrange;
    const char* result;
};

} // namespace

class Settings : public WindowFixture {
protected:
    Settings()
    {
        UseShippedFiles({QStringLiteral("double.ini")});
        WriteSideFile(QStringLiteral("lang.ini"), kLang);
    }

    // Connected to the road controller with its image read; faults and the
    // wire log cleared.
    TfrmInterface& Connected()
    {
        TfrmInterface& w = Window();
        if (!sim::IsPlugged()) {
            Plug(QStringLiteral("card-road-a"));
            w.HidCtlDeviceArrival();
        }
        sim::ClearFaults();
        if (!(w.m_connected && w.m_paramsRead)) {
            EXPECT_TRUE(ConnectDevice());
        }
        sim::ClearWireLog();
        ui.shown.clear();
        return w;
    }

    QStringList Modal() const { return ui.Texts(QStringLiteral("modal")); }
};

TEST_F(Settings, ReadFailuresGiveTheirResultTexts)
{
    const FailureCase cases[] = {
        {"indicator dark", [](TfrmInterface& w) { w.Circle1->SetFill(QLatin1String(kDarkColour)); }, "USB Error"},
        {"no model text", [](TfrmInterface& w) { w.m_escInfo.model.clear(); }, "USB Error"},
        {"no hardware text", [](TfrmInterface& w) { w.m_escInfo.hardware.clear(); }, "USB Error"},
        {"probe not sent", [](TfrmInterface&) { sim::Unplug(); }, "Connect Fail."},
        {"no probe answered", [](TfrmInterface&) { sim::InjectFault({sim::FaultKind::Silence, 1000}); },
         "Return Fail."},
        {"only the wake-up probe answered",
         [](TfrmInterface&) { sim::InjectFault({sim::FaultKind::Silence, 1000, 0, 1}); }, "Return Fail."},
        {"image lost", [](TfrmInterface&) { sim::InjectFault({sim::FaultKind::DropPacket, 100000}); },
         "Get Settings Fail."},
        {"operation ended", [](TfrmInterface& w) { w.m_hSending = false; }, "Error."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        sim::Reset();
        TfrmInterface& w = Connected();
        w.m_hSending = true;   // as the set-up calls it
        c.arrange(w);
        EXPECT_EQ(w.GetSettings(), QString::fromLatin1(c.result));
        w.m_hSending = false;
    }
}

TEST_F(Settings, ReadProbesTwiceBeforeTheImageAndTenTimesMoreWhenOnlyTheFirstIsAnswered)
{
    TfrmInterface& w = Connected();
    w.m_hSending = true;
    EXPECT_EQ(w.GetSettings(), QString());
    EXPECT_EQ(CountHostPayloads(kProbe), 2);

    sim::ClearWireLog();
    sim::InjectFault({sim::FaultKind::Silence, 1000, 0, 1});
    EXPECT_EQ(w.GetSettings(), QStringLiteral("Return Fail."));
    EXPECT_EQ(CountHostPayloads(kProbe), 11);
    EXPECT_EQ(CountHostPayloads(QByteArray::fromHex("A909")), 0);
    w.m_hSending = false;
}

TEST_F(Settings, WriteFailuresGiveTheirResultTextsAndShowOnlyTheFailure)
{
    const FailureCase cases[] = {
        {"indicator dark", [](TfrmInterface& w) { w.Circle1->SetFill(QLatin1String(kDarkColour)); }, "USB Error"},
        {"no model text", [](TfrmInterface& w) { w.m_escInfo.model.clear(); }, "USB Error"},
        {"probe not sent", [](TfrmInterface&) { sim::Unplug(); }, "Connect Fail"},
        {"no probe answered", [](TfrmInterface&) { sim::InjectFault({sim::FaultKind::Silence, 1000}); },
         "Return Fail"},
        {"packets unacknowledged",
         [](TfrmInterface&) { sim::InjectFault({sim::FaultKind::Silence, 1000, 0, 1}); }, "Update Settings Fail."},
        {"connection dropped", [](TfrmInterface& w) { w.m_connected = false; }, "Error."},
    };
    for (const bool throughTheButton : {false, true}) {
        for (const FailureCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (throughTheButton ? ", button" : ""));
            window.reset();
            sim::Reset();
            TfrmInterface& w = Connected();
            const QByteArray before = sim::DeviceImage();
            if (!throughTheButton) {
                w.m_hSending = true;   // as the button calls it
                c.arrange(w);
                EXPECT_EQ(w.UpdateSettings(), QString::fromLatin1(c.result));
                w.m_hSending = false;
            } else {
                const bool connectedBefore = c.result != QByteArray("Error.");
                c.arrange(w);
                // The button as the user finds it: enabled while connected.
                w.btnUpdate->setEnabled(true);
                QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
                // A dropped connection ignores the click; any other failure says so.
                EXPECT_EQ(Modal(), connectedBefore ? QStringList{QStringLiteral("setting_fail")} : QStringList());
                EXPECT_FALSE(w.m_hSending);
                EXPECT_TRUE(w.centralWidget()->isEnabled());
            }
            if (sim::IsPlugged()) {
                EXPECT_EQ(sim::DeviceImage(), before);
            }
        }
    }
}

TEST_F(Settings, WriteSucceedsAndSaysSo)
{
    TfrmInterface& w = Connected();
    QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
    EXPECT_EQ(Modal(), QStringList{QStringLiteral("setting_succ")});
    EXPECT_GT(CountHostPayloads(kWritePacket), 0);
    EXPECT_TRUE(w.btnUpdate->isEnabled());
}

TEST_F(Settings, ButtonsIgnoreClicksOfflineDuringATransferAndWithoutAConnection)
{
    const struct {
        const char* name;
        std::function<void(TfrmInterface&)> arrange;
    } cases[] = {
        {"offline model mode", [](TfrmInterface& w) { w.Demo1->setChecked(true); }},
        {"a transfer runs", [](TfrmInterface& w) { w.m_hSending = true; }},
        {"no valid connection", [](TfrmInterface& w) { w.m_connected = false; }},
    };
    for (const auto& c : cases) {
        for (QPushButton* TfrmInterface::*button : {&TfrmInterface::btnUpdate, &TfrmInterface::btnDefault}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << (button == &TfrmInterface::btnUpdate ? "write" : "defaults"));
            window.reset();
            sim::Reset();
            TfrmInterface& w = Connected();
            c.arrange(w);
            (w.*button)->setEnabled(true);
            QTest::mouseClick(w.*button, Qt::LeftButton);
            EXPECT_TRUE(sim::WireLog().empty());
            EXPECT_TRUE(Modal().isEmpty());
        }
    }
}

TEST_F(Settings, DefaultsAreShownRestoredOnlyWhenTheDeviceAcknowledged)
{
    const struct {
        const char* name;
        std::function<void(TfrmInterface&)> arrange;
        bool restored;
        bool dropsConnection = true;   // the next tick identifies and reads the device again
    } cases[] = {
        {"acknowledged", [](TfrmInterface&) {}, true},
        {"indicator dark (USB Error)", [](TfrmInterface& w) { w.Circle1->SetFill(QLatin1String(kDarkColour)); }, false,
         false},
        {"probe not sent (Connect Fail.)", [](TfrmInterface&) { sim::Unplug(); }, false, false},
        {"no probe answered (Return Fail.)",
         [](TfrmInterface&) { sim::InjectFault({sim::FaultKind::Silence, 1000}); }, false},
        {"restore never acknowledged (Return Fail.)",
         [](TfrmInterface&) { sim::InjectFault({sim::FaultKind::Silence, 1000, 0, 1}); }, false},
        {"restore not sent (SendCommand Fail.)",
         [](TfrmInterface& w) {
             // Pulled once the probe was answered: the restore cannot go out.
             auto* pull = new QTimer(&w);
             QObject::connect(pull, &QTimer::timeout, [pull] {
                 for (const sim::WireReport& r : sim::WireLog())
                     if (r.direction == sim::Direction::DeviceToHost) {
                         sim::Unplug();
                         pull->stop();
                         return;
                     }
             });
             pull->start(0);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        sim::Reset();
        TfrmInterface& w = Connected();
        c.arrange(w);
        QTest::mouseClick(w.btnDefault, Qt::LeftButton);
        EXPECT_EQ(Modal(), QStringList{c.restored ? QStringLiteral("default_succ") : QStringLiteral("default_fail")});
        EXPECT_EQ(w.m_connected, !c.dropsConnection);
        EXPECT_FALSE(w.m_hSending);
        EXPECT_TRUE(w.centralWidget()->isEnabled());
        if (c.restored) {
            EXPECT_EQ(CountHostPayloads(kRestore), 1);
            EXPECT_EQ(sim::DeviceImage(), sim::FactoryImage());
        }
    }
}

namespace {

// Windows and time-outs of the settings write, from which the delays of a
// late answer are taken: a probe's answer wait (three reads of 50 ms, each
// followed by 5 ms) and the pause after it, the ten probes, a packet's or
// chunk's answer wait (three reads of 150 ms), the pause before a packet is
// sent again, the pause after the last packet, and the twenty failures
// that give a protocol-A write up.
constexpr uint32_t kProbeRead = 50;
constexpr uint32_t kProbeWait = 3 * (kProbeRead + 5);
constexpr uint32_t kProbes = 10 * (kProbeWait + 50);
constexpr uint32_t kAckRead = 150;
constexpr uint32_t kAckWait = 3 * (kAckRead + 5);
constexpr uint32_t kResendPause = 150;
constexpr uint32_t kLastPause = 500;
constexpr uint32_t kGiveUp = 20 * (kAckWait + kResendPause);

const uint32_t kWriteDelays[] = {
    kProbeRead / 10, kProbeWait + 1, kAckRead + 1, kAckWait + 1, kLastPause + 1, kProbes + 1, kGiveUp + 1,
};

bool IsAck(const QByteArray& p) { return p == QByteArray::fromHex("A902FD9A"); }
bool IsProbeAnswerA(const QByteArray& p) { return p == QByteArray::fromHex("A901FE9A"); }
// Protocol B: the capability read that answers a probe, and the answers to
// chunk writes (function 0x17) of the settings or the curve key points.
bool IsProbeAnswerB(const QByteArray& p)
{
    return p.size() > 8 && uint8_t(p[0]) == 0x66 && uint8_t(p[3]) == 0x03 && uint8_t(p[4]) == 0x2C && uint8_t(p[5]) == 0x24;
}
bool IsChunkAnswer(const QByteArray& p, uint8_t registerHigh)
{
    return p.size() >= 8 && uint8_t(p[0]) == 0x66 && uint8_t(p[3]) == 0x17 && uint8_t(p[4]) == registerHigh;
}

class LateSettingsWrite : public WindowFixture {
protected:
    LateSettingsWrite() { UseShippedFiles(); }

    // Connected, shown, and the first parameter list of the first page set
    // to its next entry with the keyboard, so that what is written differs
    // from what the device holds.
    TfrmInterface& ConnectedWithAnEdit(const QString& personality)
    {
        window.reset();
        sim::Reset();
        Plug(personality);
        TfrmInterface& w = Window();
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(ConnectDevice());
        QTest::mouseClick(w.ListBoxItem[2], Qt::LeftButton);
        QComboBox* list = nullptr;
        for (QComboBox* c : w.tabLayout[2]->findChildren<QComboBox*>())
            if (!list && c->objectName().startsWith(QLatin1String("cbItem")) && c->isVisible() && c->isEnabled() &&
                c->currentIndex() + 1 < c->count())
                list = c;
        EXPECT_NE(list, nullptr);
        if (list) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
        }
        ui.shown.clear();
        return w;
    }

    QByteArray Image(const TfrmInterface& w, int size) const
    {
        return QByteArray(reinterpret_cast<const char*>(w.m_paramImage.data()), size);
    }

    void Sweep(const char* personality);
};

} // namespace

// One answer of a settings write arrives late, by a delay from inside a
// read's window to past the write's whole retry, or aimed at a later
// request that waits for the same frame; every other answer comes at once.
// The box says success exactly when the device holds the new settings, a
// protocol-A failure leaves the device's settings whole (old or new), and
// the program goes on: the next ticks connect and read what the device
// holds, and the next click writes it.
void LateSettingsWrite::Sweep(const char* personality)
{
    auto requests = [](std::initializer_list<const char*> heads) {
        const std::vector<const char*> h(heads);
        return [h](const QByteArray& f) {
            for (const char* head : h)
                if (StartsWithHex(f, {head})) return true;
            return false;
        };
    };
    const struct {
        const char* name;
        const char* personality;
        sim::AnswerFilter answer;
        int skip;
        std::function<bool(const QByteArray&)> waitsForIt;
        uint32_t retry;   // how far the miss of the late answer moves what follows
    } kinds[] = {
        {"probe answer", "card-road-a", IsProbeAnswerA, 0, requests({"A900"}), kProbeWait + 50},
        {"first packet's acknowledgement", "card-road-a", IsAck, 0, requests({"A908"}), kAckWait + kResendPause},
        {"a middle packet's acknowledgement", "card-road-a", IsAck, 7, requests({"A908"}), kAckWait + kResendPause},
        {"protocol-B probe answer", "esc-b", IsProbeAnswerB, 0, requests({"646604032C24"}), kProbeWait + 50},
        {"first curve chunk's answer", "esc-b", [](const QByteArray& p) { return IsChunkAnswer(p, 0x89); }, 0,
         nullptr, 0},
        {"first settings chunk's answer", "esc-b", [](const QByteArray& p) { return IsChunkAnswer(p, 0x35); }, 0,
         nullptr, 0},
        {"a middle settings chunk's answer", "esc-b", [](const QByteArray& p) { return IsChunkAnswer(p, 0x35); }, 2,
         nullptr, 0},
    };
    // The times of a write without a late answer.
    {
        TfrmInterface& w = ConnectedWithAnEdit(QString::fromLatin1(personality));
        sim::ClearWireLog();
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
    }
    const std::vector<sim::WireReport> reference = sim::WireLog();
    for (const auto& k : kinds) {
        if (QByteArray(k.personality) != personality) continue;
        std::vector<uint32_t> delays(std::begin(kWriteDelays), std::end(kWriteDelays));
        for (uint32_t d : AimedDelays(reference, k.answer, k.skip, k.waitsForIt, k.retry)) delays.push_back(d);
        for (const uint32_t delay : delays) {
            SCOPED_TRACE(testing::Message() << k.name << " late by " << delay << " ms");
            TfrmInterface& w = ConnectedWithAnEdit(QString::fromLatin1(k.personality));
            const QByteArray before = sim::DeviceImage();
            const int start = w.m_layout.m_settingsStart;
            const int length = w.m_layout.m_settingsLength;
            ASSERT_GT(length, 0);

            sim::InjectFault({sim::FaultKind::Late, 1, delay, k.skip}, k.answer);
            QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
            EXPECT_EQ(sim::PendingFaults(), 0) << "the chosen answer was sent late";
            // What the program meant to write: the pages copied into its image.
            QByteArray wanted = before;
            wanted.replace(start, length, Image(w, int(before.size())).mid(start, length));
            ASSERT_NE(wanted, before) << "the edit changes the settings";

            const QString success = w.LangText(QStringLiteral("setting_succ"), QString());
            const QString failure = w.LangText(QStringLiteral("setting_fail"), QString());
            const QStringList boxes = ui.Texts(QStringLiteral("modal"));
            ASSERT_EQ(boxes.size(), 1);
            const bool saidSuccess = boxes.front() == success;
            EXPECT_TRUE(saidSuccess || boxes.front() == failure) << boxes.front().toStdString();
            const QByteArray after = sim::DeviceImage();
            EXPECT_EQ(saidSuccess, after == wanted) << "the box tells what the device holds";
            if (w.m_protocolA) {
                EXPECT_TRUE(after == wanted || after == before) << "nothing half-written";
            }
            EXPECT_FALSE(w.m_hSending);
            EXPECT_TRUE(w.centralWidget()->isEnabled());

            // The next ticks take the device up as it is; the next click writes.
            ASSERT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead && !w.m_connecting; }, 40));
            EXPECT_EQ(Image(w, int(after.size())), after);
            ui.shown.clear();
            QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
            EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{success});
            EXPECT_EQ(sim::DeviceImage(), after);
        }
    }
}

TEST_F(LateSettingsWrite, ProtocolAThroughTheProgramCardEndsWithTheTruthAndTheNextWriteWorks) { Sweep("card-road-a"); }

TEST_F(LateSettingsWrite, ProtocolBEndsWithTheTruthAndTheNextWriteWorks) { Sweep("esc-b"); }
