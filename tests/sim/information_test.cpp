// The information read of every simulated personality, the program card
// answering for itself, the statistics and identity bytes and the layout.

#include "simfixture.h"

namespace {

// A helicopter controller's identity: its highest electrical speed, 512
// thousand rpm, in bytes 3 and 4.
QByteArray HeliId(const char* mark, const char* serial)
{
    // With three-character marks the two bytes sit at offsets 3 and 4, and the second is a NUL.
    return QByteArray(mark) + QByteArray("\x02\x00", 2) + QByteArray(serial);
}

struct Expected {
    const char* personality;
    bool protocolB;           // the unit speaks protocol B from the start
    bool doubleHardware;
    const char* cardModel;
    const char* model;
    const char* hardware;
    const char* firmware;
    QByteArray fourth;        // the fourth field, 16 bytes at most
    bool statistics;          // fourth field copied to m_infobuf
    bool identity;            // fourth field copied to m_idbuf
    bool endsInProtocolB;
    ImageLayout layout;
};

// This is not a fixture test: each case builds its own TestHost after sim::Reset, so nothing from
// one personality carries into the next.
TEST(Information, EveryPersonalityIsIdentified)
{
    ScopedVirtualClock vc;
    const Expected cases[] = {
        {"card-road-a", false, false, "TUNECARD", "ROAD_ESC", "DROVANETH_456_V1", "1.2.0", "R092071068018450", true,
         false, false, {48, 688, 64, 1376, 1424, 16}},
        {"card-corvelle-a", false, false, "TUNECARD", "Corvelle_V4", "CV4_60A", "4.1.0", HeliId("CV4", "ID-0001A7F3"), false,
         true, false, {48, 48, 64, 96, 144, 16}},
        {"card-other-a", false, false, "TUNECARD", "MARINE_ESC", "MX_120A", "2.0.1", "BOOT_M1.0", false, false,
         false, {176, 64, 192, 0, 96, 32}},
        {"card-aero-a", false, false, "TUNECARD", "AERO_UNIT_V2", "AU2_40A", "2.1.0", "BOOT_A2.1", false, false,
         false, {0, 16, 7, 0, 0, 0}},
        {"esc-b", true, false, "", "Corvelle_V5", "CV5_80A", "5.0.2", HeliId("CV5", "ID-00B1C2D3"), false, true, true,
         {2048, 700, 2064, 0, 1, 32}},
        {"box-switch-b", false, true, "Velto Esc Box", "Corvelle_HV_V4", "CVHV4_120A", "4.3.0", HeliId("CVH", "ID-00C0FFEE"),
         false, true, true, {2048, 48, 2064, 48, 96, 16}},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.personality);
        sim::Reset();
        TestHost host;
        // Set before plugging, so protocol-B units are addressed in protocol B from the first
        // frame.
        host.m_protocolA = !e.protocolB;
        ASSERT_TRUE(sim::Plug(QString::fromLatin1(e.personality)));
        ASSERT_TRUE(host.Attach());
        host.doubleHardware = e.doubleHardware;
        EXPECT_EQ(simtest::Identify(host), QString());
        EXPECT_EQ(host.m_cardInfo.model, QByteArray(e.cardModel));
        EXPECT_EQ(host.m_escInfo.model, QByteArray(e.model));
        EXPECT_EQ(host.m_escInfo.hardware, QByteArray(e.hardware));
        EXPECT_EQ(host.m_escInfo.firmware, QByteArray(e.firmware));
        // The text ends at the first NUL; 16 bytes without one are read whole.
        const qsizetype nul = e.fourth.indexOf('\0');
        // For the helicopter identities the NUL at offset 4 cuts the text to the mark and 0x02;
        // "R092071068018450" has 16 bytes and no NUL, so it is read whole.
        EXPECT_EQ(host.m_escInfo.boot, nul < 0 ? e.fourth : e.fourth.left(nul));
        // Padded with NULs to 16 bytes, so "BOOT_M1.0" becomes its 9 bytes followed by 7 NULs.
        const QByteArray fourth = e.fourth.leftJustified(16, '\0');
        const QByteArray zeros(16, '\0');
        // At most one of the two flags is set in any case, so the other buffer must stay all zero.
        EXPECT_EQ(simtest::Bytes(host.m_infobuf.data(), 16), e.statistics ? fourth : zeros);
        EXPECT_EQ(simtest::Bytes(host.m_idbuf.data(), 16), e.identity ? fourth : zeros);
        // Only esc-b and the box, once switched, end with m_protocolA cleared.
        EXPECT_EQ(host.m_protocolA, !e.endsInProtocolB);
        EXPECT_EQ(host.m_layout, e.layout);
        // The wait cursor is turned off as often as it was turned on.
        EXPECT_EQ(host.waitCursorOn, host.waitCursorOff);
    }
    sim::Reset();
}

using InformationTest = SimLink;

TEST_F(InformationTest, SwitchedControllerAnswersTheInformationReadInProtocolB)
{
    Plug("box-switch-b");
    host.doubleHardware = true;
    ASSERT_EQ(Identify(), QString());
    ASSERT_FALSE(host.m_protocolA);
    // The switch: command 32 as a short frame on the controller's pair.
    bool switchSent = false;
    // The switch frame is recognised by its fixed four-byte prefix.
    for (const QByteArray& p : Sent()) switchSent |= p.startsWith(QByteArray::fromHex("A920DF9A"));
    EXPECT_TRUE(switchSent);

    // Firmware programming checks that the same device came back; the
    // information now comes as two register pages.
    sim::ClearWireLog();
    EXPECT_EQ(host.GetInformation(0), QString());
    EXPECT_EQ(host.m_escInfo.model, "Corvelle_HV_V4");
    EXPECT_EQ(host.m_escInfo.hardware, "CVHV4_120A");
    std::vector<QByteArray> reads;
    for (const QByteArray& p : Sent())
        if (p.size() >= 10 && p.startsWith(QByteArray::fromHex("64660403"))) reads.push_back(p.mid(4, 4).toHex());
    // Two pages of 0x10 registers, the second starting 0x10 registers after the first.
    const std::vector<QByteArray> expected = {"2c250010", "2c350010"};
    EXPECT_EQ(reads, expected);
}

TEST_F(InformationTest, ChangedDeviceAfterProgrammingIsAnError)
{
    Plug("card-road-a");
    ASSERT_EQ(Identify(), QString());
    // The stored hardware text no longer matches what the device reports.
    host.m_escInfo.hardware = "DROVANETH_456_OLD";
    // GetInformation(0), the programming check, fails and drops the connection.
    EXPECT_EQ(host.GetInformation(0), QStringLiteral("Error."));
    EXPECT_FALSE(host.m_connected);
}

TEST_F(InformationTest, NoInformationBlockChangesNothing)
{
    Plug("card-road-a");
    host.BeginOperation();
    ASSERT_EQ(Probe(), 0);
    const ImageLayout before = host.m_layout;
    // The device stays silent, so no information block arrives.
    sim::InjectFault({sim::FaultKind::Silence, 1000});
    EXPECT_EQ(host.GetInformation(1), QStringLiteral("Get Information Fail."));
    EXPECT_TRUE(host.m_cardInfo.model.isEmpty());
    // The failed read leaves the card texts empty and the layout as the probe left it.
    EXPECT_EQ(host.m_layout, before);
    EXPECT_EQ(host.waitCursorOn, host.waitCursorOff);
}

TEST_F(InformationTest, SwitchRefusedKeepsProtocolAAndItsLayout)
{
    Plug("box-switch-b");
    host.doubleHardware = true;
    host.BeginOperation();
    ASSERT_EQ(Probe(), 0);
    ASSERT_EQ(host.GetInformation(1), QStringLiteral("Get LCD Information Successfully"));
    ASSERT_EQ(Probe(), 0);
    // The five packets of the information block pass; the acknowledgement
    // of command 32 does not come.
    sim::InjectFault({sim::FaultKind::Silence, 1, 0, 5});
    EXPECT_EQ(host.GetInformation(1), QStringLiteral("Switch ESC protocol return Fail"));
    EXPECT_TRUE(host.m_protocolA);
    EXPECT_EQ(host.m_escInfo.model, "Corvelle_HV_V4");
    // The layout stays the protocol-A one, not the {2048, 48, …} layout the switched box ends with
    // in the table above.
    EXPECT_EQ(host.m_layout, (ImageLayout{48, 48, 64, 96, 144, 16}));
}

TEST_F(InformationTest, StaleStatisticsOfAnEarlierDeviceAreCleared)
{
    Plug("card-road-a");
    ASSERT_EQ(Identify(), QString());
    // The first controller fills the statistics buffer.
    ASSERT_NE(Bytes(host.m_infobuf.data(), 16), QByteArray(16, '\0'));

    // Another controller on a fresh connection.
    sim::Reset();
    host.m_escInfo.ClearDeviceTexts();
    host.m_cardInfo.ClearDeviceTexts();
    // The new connection starts again from the program card's header and its nibble-swapped
    // trailer.
    host.m_frameHeader = HeaderProgramCard;
    host.m_frameTrailer = SwapNibbles(HeaderProgramCard);
    Plug("card-other-a");
    ASSERT_EQ(Identify(), QString());
    EXPECT_EQ(host.m_escInfo.model, "MARINE_ESC");
    // The second controller sends no statistics or identity, so both buffers must be zeroed
    // instead of keeping the first controller's bytes.
    EXPECT_EQ(Bytes(host.m_infobuf.data(), 16), QByteArray(16, '\0'));
    EXPECT_EQ(Bytes(host.m_idbuf.data(), 16), QByteArray(16, '\0'));
}

TEST_F(InformationTest, ProgramCardFamilyPairFollowsTheCheckedItem)
{
    struct Case { DeviceKind kind; uint8_t header; char address; };
    // Only the program card is addressed as 'g'; the other kinds keep 'd', each with its own
    // header.
    const Case cases[] = {
        {DeviceKind::EscSpeedController, 0xA9, 'd'},
        {DeviceKind::MotorChecker, 0xB6, 'd'},
        {DeviceKind::Travobus2, 0xA8, 'd'},
        {DeviceKind::LcdProgramCard, 0xAB, 'g'},
        {DeviceKind::Receiver, 0xA9, 'd'},
    };
    Plug("card-road-a");
    for (const Case& c : cases) {
        // Each pass restores the program card's frame pair, so the result depends only on the
        // checked kind.
        host.m_cardInfo.ClearDeviceTexts();
        host.m_frameHeader = HeaderProgramCard;
        host.m_frameTrailer = SwapNibbles(HeaderProgramCard);
        host.checked = c.kind;
        host.BeginOperation();
        ASSERT_EQ(Probe(), 0);
        const int enables = host.enables;
        ASSERT_EQ(host.GetInformation(1), QStringLiteral("Get LCD Information Successfully"));
        EXPECT_EQ(host.m_cardInfo.model, "TUNECARD");
        // The card answers for itself, so no controller text is read.
        EXPECT_TRUE(host.m_escInfo.model.isEmpty());
        EXPECT_EQ(host.m_frameHeader, c.header);
        EXPECT_EQ(host.m_frameTrailer, SwapNibbles(c.header));
        EXPECT_EQ(host.m_deviceAddress, c.address);
        // Each successful information read raises enables by exactly one.
        EXPECT_EQ(host.enables, enables + 1);
    }
}

} // namespace
