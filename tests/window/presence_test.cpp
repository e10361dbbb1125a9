// Device presence in the main window against the simulated devices: removal
// with the device gone, still answering, or present but silent; arrival;
// device-change notices that come while a set-up or a transfer runs.

#include "windowfixture.h"

#include "devlink/frames.h"
#include "params/definition.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

const QByteArray kLang = "[common]\r\n"
                         "lang=0\r\n"
                         "[ROAD_ESC]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=Road\r\n"
                         "[MARINE_ESC]\r\ndemo=1\r\ntab=1\r\nmax=80\r\ntab1_ename=Marine\r\n";

const QByteArray kEscProbe = QByteArray::fromHex("A900FF9A");

std::vector<QByteArray> Sent()
{
    std::vector<QByteArray> out;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice) out.push_back(r.report.mid(1));
    return out;
}

// A notice left for later is handled from the window's message loop; this
// runs that loop (in real time) until the condition holds.
bool PumpUntil(const std::function<bool()>& condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

} // namespace

class Presence : public WindowFixture {
protected:
    Presence()
    {
        UseShippedFiles({QStringLiteral("double.ini")});
        WriteSideFile(QStringLiteral("lang.ini"), kLang);
    }

    // Connected to the road controller behind the program card, on its first parameter page.
    void ConnectOnPage()
    {
        Plug(QStringLiteral("card-road-a"));
        ASSERT_TRUE(ConnectDevice());
        TfrmInterface& w = *window;
        w.ListBox1->SetItemIndex(1);
        w.ListBoxItemClick(w.ListBoxItem[2]);
        ASSERT_FALSE(w.tabLayout[2]->isHidden());
    }

    // Everything of the connection is gone; a removal that leaves no device
    // also returns to the About page (an arrival keeps the page in view).
    void ExpectNoConnection(bool aboutPage)
    {
        TfrmInterface& w = *window;
        EXPECT_FALSE(w.m_connected);
        EXPECT_TRUE(w.m_escInfo.model.isEmpty());
        EXPECT_TRUE(w.m_cardInfo.model.isEmpty());
        EXPECT_FALSE(w.Circle1->IsLit());
        EXPECT_FALSE(w.btnUpdate->isEnabled());
        EXPECT_FALSE(w.btnDefault->isEnabled());
        if (aboutPage) {
            EXPECT_FALSE(w.tabLayout[1]->isHidden());
            EXPECT_TRUE(w.tabLayout[2]->isHidden());
        }
    }
};

TEST_F(Presence, RemovalOfThePulledAdapterResetsEverything)
{
    ConnectOnPage();
    TfrmInterface& w = Window();
    QAction* marine = w.Version1->actions().value(3);
    ASSERT_NE(marine, nullptr);
    EXPECT_FALSE(marine->isEnabled());   // no offline model while a device is connected
    w.m_userClicked = true;
    sim::Unplug();
    sim::ClearWireLog();

    w.HidCtlDeviceRemove();

    EXPECT_TRUE(Sent().empty());   // the probes cannot go out any more
    EXPECT_FALSE(w.IsDeviceOpen());
    EXPECT_EQ(w.DevListBox->count(), 0);
    EXPECT_TRUE(w.m_devicePath.isEmpty());
    EXPECT_FALSE(w.m_userClicked);
    ExpectNoConnection(true);
    // The offline model shown in the menu can be picked again (hidden items stay disabled).
    ASSERT_TRUE(marine->isVisible());
    EXPECT_TRUE(marine->isEnabled());
    // The definition of the device is gone with its pages.
    EXPECT_EQ(w.m_definition->tabCount, 0);
    EXPECT_EQ(w.ListBox1->IndexOf(w.ListBoxItem[2]), -1);
    // Ticks do nothing without a listed device.
    Tick(3);
    EXPECT_TRUE(sim::WireLog().empty());
}

TEST_F(Presence, RemovalNoticeKeepsADeviceThatAnswersTheFifthProbe)
{
    ConnectOnPage();
    TfrmInterface& w = Window();
    sim::ClearWireLog();

    w.HidCtlDeviceRemove();

    EXPECT_EQ(Sent(), std::vector<QByteArray>(5, kEscProbe));
    EXPECT_TRUE(w.IsDeviceOpen());
    EXPECT_EQ(w.DevListBox->count(), 1);
    EXPECT_TRUE(w.m_connected);
    EXPECT_TRUE(w.btnUpdate->isEnabled());
    EXPECT_FALSE(w.tabLayout[2]->isHidden());
    // And the connection goes on with keep-alive probes.
    sim::ClearWireLog();
    Tick();
    EXPECT_EQ(Sent(), std::vector<QByteArray>(1, kEscProbe));
    EXPECT_TRUE(w.m_connected);
}

TEST_F(Presence, OnlyTheFifthProbeDecides)
{
    ConnectOnPage();
    TfrmInterface& w = Window();
    // Four probes unanswered, the fifth answered: the device stays.
    sim::InjectFault({sim::FaultKind::Silence, 4});
    w.HidCtlDeviceRemove();
    EXPECT_TRUE(w.IsDeviceOpen());
    EXPECT_TRUE(w.m_connected);

    // The first four answered, the fifth not: the device is closed, although
    // still plugged, and stays closed until the next arrival.
    sim::ClearFaults();
    sim::InjectFault({sim::FaultKind::Silence, 1, 0, 4});
    sim::ClearWireLog();
    w.HidCtlDeviceRemove();
    EXPECT_EQ(Sent().size(), 5u);
    EXPECT_FALSE(w.IsDeviceOpen());
    EXPECT_EQ(w.DevListBox->count(), 1);
    sim::ClearWireLog();
    Tick(2);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(w.m_connected);
    EXPECT_FALSE(w.Circle1->IsLit());
    EXPECT_FALSE(w.btnUpdate->isEnabled());

    w.HidCtlDeviceArrival();
    EXPECT_TRUE(w.IsDeviceOpen());
    EXPECT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead; }, 4));
}

TEST_F(Presence, ArrivalReopensSlotZeroAndStartsOver)
{
    ConnectOnPage();
    TfrmInterface& w = Window();
    // A second adapter arrives: the list is rebuilt, the first one enumerated
    // is opened again and the connection set up anew.
    Plug(QStringLiteral("card-other-a"));
    w.HidCtlDeviceArrival();
    EXPECT_EQ(w.DevListBox->count(), 2);
    EXPECT_TRUE(w.IsDeviceOpen());
    EXPECT_TRUE(w.Timer1->Enabled());
    EXPECT_EQ(w.m_frameHeader, 0xAB);
    EXPECT_EQ(w.m_frameTrailer, 0xBA);
    EXPECT_EQ(w.m_readAttempts, 0);
    ExpectNoConnection(false);
    EXPECT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead; }, 4));
    EXPECT_EQ(w.m_escInfo.model, QByteArray("ROAD_ESC"));
}

TEST_F(Presence, ArrivalStartsWithTheMarkerPairOfTheAdapterKind)
{
    Plug(QStringLiteral("card-road-a"));
    TfrmInterface& w = Window();
    Activate();
    const struct {
        QAction* TfrmInterface::*checked;
        uint8_t header;
    } cases[] = {
        {&TfrmInterface::ESCSpeedController1, 0xAB}, {&TfrmInterface::LCDProgramCard1, 0xAB},
        {&TfrmInterface::MotorChecker1, 0xAB},       {&TfrmInterface::TRAVOBUS1, 0xA8},
        {&TfrmInterface::TRAVOBUS4, 0xA8},           {&TfrmInterface::Receiver1, 0xAB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((w.*c.checked)->objectName().toStdString());
        (w.*c.checked)->setChecked(true);
        w.m_frameHeader = 0xA9;
        w.HidCtlDeviceArrival();
        EXPECT_EQ(w.m_frameHeader, c.header);
        EXPECT_EQ(w.m_frameTrailer, SwapNibbles(c.header));
    }
}

TEST_F(Presence, PulledAndPluggedAgainConnectsAgain)
{
    ConnectOnPage();
    TfrmInterface& w = Window();
    sim::Unplug();
    w.HidCtlDeviceRemove();
    ASSERT_EQ(w.DevListBox->count(), 0);

    Plug(QStringLiteral("card-other-a"));
    w.HidCtlDeviceArrival();
    EXPECT_EQ(w.DevListBox->count(), 1);
    EXPECT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead; }, 4));
    EXPECT_EQ(w.m_escInfo.model, QByteArray("MARINE_ESC"));
    EXPECT_EQ(w.m_definition->tabs[0].ename, QStringLiteral("Marine"));
}

TEST_F(Presence, NoticesDuringASetUpAreHandledAfterIt)
{
    Plug(QStringLiteral("card-road-a"));
    TfrmInterface& w = Window();
    Activate();
    Tick();   // the program card answers for itself
    ASSERT_FALSE(w.m_connected);

    // The arrival notice comes at the set-up's first pump of messages.
    bool duringSetUp = false;
    QTimer::singleShot(0, &w, [&] {
        duringSetUp = w.m_connecting;
        w.OnDeviceNotice(true);
    });
    Tick();
    ASSERT_TRUE(duringSetUp);
    // The set-up ran to its end undisturbed.
    EXPECT_TRUE(w.m_connected);
    EXPECT_TRUE(w.m_paramsRead);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(w.m_paramImage.data()), 4832), sim::DeviceImage());

    // Then the arrival is handled: the list is rebuilt and the connection starts over.
    EXPECT_TRUE(PumpUntil([&] { return !w.m_connected; }));
    EXPECT_EQ(w.m_frameHeader, 0xAB);
    ExpectNoConnection(false);
    EXPECT_TRUE(w.IsDeviceOpen());
    EXPECT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead; }, 4));
}

TEST_F(Presence, RemovalNoticeDuringASettingsWriteIsHandledAfterIt)
{
    ConnectOnPage();
    TfrmInterface& w = Window();
    bool duringWrite = false;
    QTimer::singleShot(0, &w, [&] {
        duringWrite = w.m_hSending;
        w.OnDeviceNotice(false);
    });
    sim::ClearWireLog();

    w.btnUpdate->click();

    ASSERT_TRUE(duringWrite);
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")).size(), 1u);
    const size_t writeEnd = Sent().size();
    EXPECT_GT(writeEnd, 5u);
    // After the write the removal probes the device, which answers and stays.
    EXPECT_TRUE(PumpUntil([&] { return Sent().size() >= writeEnd + 5; }));
    const std::vector<QByteArray> sent = Sent();
    EXPECT_EQ(std::vector<QByteArray>(sent.begin() + static_cast<long>(writeEnd), sent.end()),
              std::vector<QByteArray>(5, kEscProbe));
    EXPECT_TRUE(w.IsDeviceOpen());
    EXPECT_TRUE(w.m_connected);
}
