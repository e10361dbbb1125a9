// The connection set-up of the main window against the simulated devices:
// every personality from "no device" to connected, the probes of a silent
// device and the protocol fall-back, the keep-alive probe, and an image read
// that keeps failing.

#include "windowfixture.h"

#include "params/definition.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

// Small definition sections for the simulated controllers; each names its
// page after the section so the choice can be seen. `max=80` admits the
// item counts of the simulated images; `demo=0` keeps the sections out of
// sight in the offline model list.
const QByteArray kLang = "[common]\r\n"
                         "lang=0\r\n"
                         "[ROAD_ESC]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=ROAD_ESC\r\n"
                         "[ROAD_ESC DROVANETH_456]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=ROAD_ESC DROVANETH_456\r\n"
                         "[Corvelle_V4]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=Corvelle_V4\r\n"
                         "[MARINE_ESC MX_120A 2.0]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=MARINE_ESC MX_120A 2.0\r\n"
                         "[AERO_UNIT_V2]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=AERO_UNIT_V2\r\n"
                         "[Corvelle_V5]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=Corvelle_V5\r\n"
                         "[Corvelle_HV_V4]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=Corvelle_HV_V4\r\n";

// Host-to-device payloads of the wire log (report ID dropped).
std::vector<QByteArray> Sent()
{
    std::vector<QByteArray> out;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice) out.push_back(r.report.mid(1));
    return out;
}

// Times of the host reports that start with `prefix`.
std::vector<uint64_t> SentTimes(const QByteArray& prefix)
{
    std::vector<uint64_t> out;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice && r.report.mid(1).startsWith(prefix)) out.push_back(r.timeMs);
    return out;
}

int CountSent(const QByteArray& prefix) { return static_cast<int>(SentTimes(prefix).size()); }

QByteArray Image(const TfrmInterface& w, int size)
{
    return QByteArray(reinterpret_cast<const char*>(w.m_paramImage.data()), size);
}

// Protocol-A connection probes on the program card's and the controller's pairs,
// and the protocol-B probe's first bytes (address 'd', marker 0x66).
const QByteArray kCardProbe = QByteArray::fromHex("AB00FFBA");
const QByteArray kEscProbe = QByteArray::fromHex("A900FF9A");
const QByteArray kProbeB = QByteArray::fromHex("6466");

// One probe's answer time-out: three reads of 15 ms, each followed by a 5 ms pause.
constexpr uint64_t kProbeTimeoutMs = 3 * (15 + 5);

} // namespace

class Setup : public WindowFixture {
protected:
    Setup()
    {
        UseShippedFiles({QStringLiteral("double.ini"), QStringLiteral("version_control.xml")});
        WriteSideFile(QStringLiteral("lang.ini"), kLang);
    }

    // Ticks until the set-up has connected; the number of ticks it took, or -1.
    int TicksToConnect(int maxTicks = 10)
    {
        for (int t = 1; t <= maxTicks; ++t) {
            Tick();
            if (window->m_connected) return t;
        }
        return -1;
    }
};

TEST_F(Setup, EveryPersonalityConnectsWithItsProtocolLayoutDefinitionAndImage)
{
    const struct {
        const char* personality;
        int ticks;          // the program card answers for itself first; a protocol-B unit needs the fall-back
        bool protocolA;
        uint8_t header;     // protocol-A pair of the family (the program card's until it answered)
        const char* model;
        const char* cardModel;
        ImageLayout layout;
        const char* section;
        int imageSize;      // 0: the family carries no image
        bool curvePoints;
    } cases[] = {
        {"card-road-a", 2, true, 0xA9, "ROAD_ESC", "TUNECARD", {48, 688, 64, 1376, 1424, 16},
         "ROAD_ESC DROVANETH_456", 4832, false},
        {"card-corvelle-a", 2, true, 0xA9, "Corvelle_V4", "TUNECARD", {48, 48, 64, 96, 144, 16}, "Corvelle_V4", 2100,
         false},
        {"card-other-a", 2, true, 0xA9, "MARINE_ESC", "TUNECARD", {176, 64, 192, 0, 96, 32},
         "MARINE_ESC MX_120A 2.0", 240, false},
        // Aero units carry their image too: without it a write would send zeros.
        {"card-aero-a", 2, true, 0xA9, "AERO_UNIT_V2", "TUNECARD", {0, 16, 7, 0, 0, 0}, "AERO_UNIT_V2", 64, false},
        // The count layout: length and maxima follow the image's 40 items (40 + 656, 32 + 2 x 40).
        {"esc-b", 2, false, 0xAB, "Corvelle_V5", "", {2048, 696, 2064, 0, 112, 32}, "Corvelle_V5", 4096, true},
        {"box-switch-b", 2, false, 0xA9, "Corvelle_HV_V4", "Velto Esc Box", {2048, 48, 2064, 48, 96, 16},
         "Corvelle_HV_V4", 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.personality);
        window.reset();
        sim::Reset();
        ui.shown.clear();
        TfrmInterface& w = Window();
        Activate();
        // No device yet: nothing listed, nothing sent.
        EXPECT_EQ(w.DevListBox->count(), 0);
        Tick();
        EXPECT_TRUE(sim::WireLog().empty());
        EXPECT_FALSE(w.m_connected);

        Plug(QString::fromLatin1(c.personality));
        w.HidCtlDeviceArrival();
        EXPECT_EQ(w.DevListBox->count(), 1);
        EXPECT_FALSE(w.Circle1->IsLit());

        EXPECT_EQ(TicksToConnect(), c.ticks);
        ASSERT_TRUE(w.m_connected);
        EXPECT_EQ(w.m_protocolA, c.protocolA);
        if (c.protocolA) {
            EXPECT_EQ(w.m_frameHeader, c.header);
        }
        EXPECT_EQ(w.m_escInfo.model, QByteArray(c.model));
        EXPECT_EQ(w.m_cardInfo.model, QByteArray(c.cardModel));
        EXPECT_EQ(w.m_layout, c.layout);
        EXPECT_EQ(w.m_definition->tabCount, 1);
        EXPECT_EQ(w.m_definition->tabs[0].ename, QString::fromLatin1(c.section));
        EXPECT_EQ(w.ListBoxItem[2]->label()->text(), QString::fromLatin1(c.section));
        EXPECT_GE(w.ListBox1->IndexOf(w.ListBoxItem[2]), 1);
        EXPECT_TRUE(w.Circle1->IsLit());
        EXPECT_EQ(w.m_paramsRead, c.imageSize > 0);
        EXPECT_EQ(CountSent(QByteArray::fromHex("A909")) > 0, c.imageSize > 0 && c.protocolA);
        if (c.imageSize > 0) {
            EXPECT_EQ(Image(w, c.imageSize), sim::DeviceImage());
            EXPECT_TRUE(w.btnUpdate->isEnabled());
        } else {
            EXPECT_EQ(Image(w, 64), QByteArray(64, '\0'));
        }
        if (c.curvePoints) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(w.m_curvePoints.data()), 256),
                      sim::DeviceCurvePoints());
        }
        // Set up without a word to the user, and left enabled with no progress window.
        EXPECT_TRUE(ui.shown.empty());
        EXPECT_TRUE(w.centralWidget()->isEnabled());
        EXPECT_TRUE(w.m_progressForm.isNull());
        EXPECT_FALSE(w.m_hSending || w.m_connecting);
        for (QAction* a : w.Version1->actions()) EXPECT_FALSE(a->isEnabled());
    }
}

TEST_F(Setup, SilentDeviceCostsTenProbesAndTheNextTickTriesTheOtherProtocol)
{
    Plug(QStringLiteral("card-road-a"));
    TfrmInterface& w = Window();
    Activate();
    sim::InjectFault({sim::FaultKind::Silence, 1000});
    sim::ClearWireLog();
    const uint64_t start = clock.clock.NowMs();

    Tick();

    // Ten probes of the program card's pair, each waiting out its answer,
    // then 150 ms to the next; nothing else is sent.
    const std::vector<uint64_t> probes = SentTimes(kCardProbe);
    ASSERT_EQ(probes.size(), 10u);
    EXPECT_EQ(Sent().size(), 10u);
    EXPECT_EQ(probes.front(), start);
    for (size_t k = 1; k < probes.size(); ++k) EXPECT_EQ(probes[k] - probes[k - 1], kProbeTimeoutMs + 150) << k;
    EXPECT_FALSE(w.m_connected);
    EXPECT_FALSE(w.Circle1->IsLit());
    // Unknown adapter: the next tick probes in protocol B ...
    EXPECT_FALSE(w.m_protocolA);
    sim::ClearWireLog();
    Tick();
    EXPECT_EQ(CountSent(kProbeB), 10);
    EXPECT_EQ(Sent().size(), 10u);
    // ... and the one after that in protocol A again.
    EXPECT_TRUE(w.m_protocolA);
    EXPECT_FALSE(w.m_hSending || w.m_connecting);
}

TEST_F(Setup, FallBackAfterFailedProbesFollowsTheProgramCard)
{
    const struct {
        const char* cardHardware;
        QAction* TfrmInterface::*checked;
        bool protocolABefore;
        bool protocolAAfter;
    } cases[] = {
        {"", &TfrmInterface::ESCSpeedController1, true, false},
        {"", &TfrmInterface::ESCSpeedController1, false, true},
        {"QXPCardV1.0", &TfrmInterface::ESCSpeedController1, false, true},
        {"QXPCardV1.0", &TfrmInterface::ESCSpeedController1, true, true},
        {"QRVTBOX_V2.5", &TfrmInterface::ESCSpeedController1, true, false},
        {"QRVTBOX_V3.0", &TfrmInterface::ESCSpeedController1, false, true},
        {"CARD_QX325", &TfrmInterface::ESCSpeedController1, true, false},
        {"", &TfrmInterface::Receiver1, true, true},
        {"", &TfrmInterface::Receiver1, false, false},
    };
    Plug(QStringLiteral("card-road-a"));
    TfrmInterface& w = Window();
    Activate();
    sim::InjectFault({sim::FaultKind::Silence, 100000});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "card '" << c.cardHardware << "', protocol A before " << c.protocolABefore);
        (w.*c.checked)->setChecked(true);
        w.m_cardInfo.hardware = c.cardHardware;
        w.m_protocolA = c.protocolABefore;
        Tick();
        EXPECT_EQ(w.m_protocolA, c.protocolAAfter);
        EXPECT_FALSE(w.m_connected);
    }
}

TEST_F(Setup, KeepAliveProbeWhileConnectedAndADroppedConnectionIsSetUpAgain)
{
    Plug(QStringLiteral("card-road-a"));
    ASSERT_TRUE(ConnectDevice());
    TfrmInterface& w = Window();

    // Each later tick is one probe on the controller's pair.
    sim::ClearWireLog();
    Tick(3);
    EXPECT_EQ(Sent(), std::vector<QByteArray>(3, kEscProbe));
    EXPECT_TRUE(w.m_connected);
    EXPECT_TRUE(w.btnUpdate->isEnabled());

    // Ten unanswered keep-alive probes drop the connection and its display.
    sim::InjectFault({sim::FaultKind::Silence, 10});
    sim::ClearWireLog();
    Tick();
    EXPECT_EQ(Sent(), std::vector<QByteArray>(10, kEscProbe));
    EXPECT_FALSE(w.m_connected);
    EXPECT_FALSE(w.Circle1->IsLit());
    EXPECT_FALSE(w.btnUpdate->isEnabled());
    EXPECT_FALSE(w.btnDefault->isEnabled());
    EXPECT_TRUE(w.m_protocolA);   // a known program card: protocol A

    // The device answers again: the next tick runs the whole set-up.
    sim::ClearWireLog();
    EXPECT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead; }, 3));
    EXPECT_GT(CountSent(QByteArray::fromHex("A909")), 0);
    EXPECT_EQ(Image(w, 4832), sim::DeviceImage());
}

TEST_F(Setup, ImageReadFailingIsReportedOnTheThirdAttemptOnceAndNothingLooksConnected)
{
    Plug(QStringLiteral("card-road-a"));
    TfrmInterface& w = Window();
    Activate();
    Tick();   // the program card answers for itself
    ASSERT_EQ(w.m_cardInfo.model, QByteArray("TUNECARD"));

    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        // The information block passes (five packets); every image packet is lost.
        sim::ClearFaults();
        sim::InjectFault({sim::FaultKind::DropPacket, 100000, 0, 5});
        sim::ClearWireLog();
        Tick();
        // Two reads fail quietly; the third attempt reports instead of reading.
        EXPECT_EQ(CountSent(QByteArray::fromHex("A909")) > 0, attempt < 3);
        EXPECT_EQ(w.m_readAttempts, attempt);
        EXPECT_FALSE(w.m_connected);
        EXPECT_FALSE(w.m_paramsRead);
        EXPECT_FALSE(w.btnUpdate->isEnabled());
        EXPECT_FALSE(w.btnDefault->isEnabled());
        EXPECT_FALSE(w.Circle1->IsLit());
        EXPECT_TRUE(w.m_progressForm.isNull());
        EXPECT_TRUE(w.centralWidget()->isEnabled());
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")).size(), attempt < 3 ? 0 : 1);
    }
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Error to Read Parameter.")});

    // Later set-ups no longer try the image, and say nothing more.
    sim::ClearFaults();
    sim::ClearWireLog();
    Tick(2);
    EXPECT_EQ(CountSent(QByteArray::fromHex("A909")), 0);
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")).size(), 1);
    EXPECT_FALSE(w.m_connected);
    EXPECT_FALSE(w.btnUpdate->isEnabled());
}
