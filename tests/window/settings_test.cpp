// Reading and writing the settings and restoring the factory settings when
// something goes wrong: the result text of each failure, the clicks the
// buttons ignore, and that a failure is never shown as a success.

#include "windowfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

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
