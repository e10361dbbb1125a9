// The device side of protocols A and B, driven by hand-made frames.

#include "simhost.h"

namespace {

const QByteArray ProbeCard = Bytes({0xAB, 0x00, 0xFF, 0xBA});
const QByteArray ProbeEsc = Bytes({0xA9, 0x00, 0xFF, 0x9A});
const QByteArray AckEsc = Bytes({0xA9, 0x02, 0xFD, 0x9A});
const QByteArray NakEsc = Bytes({0xA9, 0x03, 0xFC, 0x9A});

QByteArray InfoRequest(uint8_t header)
{
    return CloseA(Bytes({header, 7, 0, 0, 0}), SwapNibbles(header));
}

QByteArray ImageRequest(uint8_t header)
{
    return CloseA(Bytes({header, 9, 1, 0, 0, 0xFF}), SwapNibbles(header));
}

QByteArray SettingsPacket(uint16_t seq, const QByteArray& data)
{
    return CloseA(Bytes({0xA9, 8, static_cast<int>(data.size()), seq & 0xFF, seq >> 8}) + data, 0x9A);
}

} // namespace

using SimProtocolA = SimHostTest;
using SimProtocolB = SimHostTest;

TEST_F(SimProtocolA, CardAndControllerEachAnswerOnTheirOwnMarkerPair)
{
    Open("card-road-a");
    ASSERT_EQ(Write(ProbeCard), 65);
    EXPECT_EQ(Read(), Bytes({1, 0xAB, 0x01, 0xFE, 0xBA}));   // report 1, four bytes
    Write(ProbeEsc);
    EXPECT_EQ(Answer(), Bytes({0xA9, 0x01, 0xFE, 0x9A}));
    // Nobody listens on the link adapter's pair here.
    const uint64_t t0 = Now();
    Write(Bytes({0xA8, 0x00, 0xFF, 0x8A}));
    EXPECT_TRUE(Read(150).isEmpty());
    EXPECT_EQ(Now() - t0, 150u);
}

TEST_F(SimProtocolA, InformationAndImageStreamAsAcknowledgedPackets)
{
    Open("card-road-a");
    const QByteArray card = ReadBlockA(0xAB, InfoRequest(0xAB));
    ASSERT_EQ(card.size(), 64);
    EXPECT_EQ(Text16(card.mid(32, 16)), "TUNECARD");
    EXPECT_FALSE(Text16(card.mid(16, 16)).contains("QX325"));

    const QByteArray esc = ReadBlockA(0xA9, InfoRequest(0xA9));
    ASSERT_EQ(esc.size(), 64);
    EXPECT_EQ(Text16(esc.mid(32, 16)), "ROAD_ESC");
    EXPECT_TRUE(esc.mid(16, 16).startsWith("DROVANETH_456"));

    // 4832 bytes: 302 full packets and an empty one.
    const QByteArray image = ReadBlockA(0xA9, ImageRequest(0xA9));
    EXPECT_EQ(image.size(), 4832);
    EXPECT_EQ(image, sim::DeviceImage());
}

TEST_F(SimProtocolA, NakRepeatsAPacketAndARepeatedRequestResendsTheUnacknowledgedOne)
{
    Open("card-road-a");
    Write(InfoRequest(0xA9));
    const QByteArray p0 = Answer();
    Write(AckEsc);
    const QByteArray p1 = Answer();
    EXPECT_EQ(p1.at(3), 1);
    Write(NakEsc);
    EXPECT_EQ(Answer(), p1);
    // The host lost packet 1 and asks again: packet 1 comes again, not 0.
    Write(InfoRequest(0xA9));
    EXPECT_EQ(Answer(), p1);
    // A probe ends the block; the next request starts from packet 0.
    Write(ProbeEsc);
    Answer();
    Write(InfoRequest(0xA9));
    EXPECT_EQ(Answer(), p0);
}

TEST_F(SimProtocolA, SettingsWriteIsStoredAtTheSettingsStartOnlyWhenComplete)
{
    Open("card-road-a");
    const QByteArray before = sim::DeviceImage();
    QByteArray settings(688, '\0');
    for (int i = 0; i < settings.size(); ++i) settings[i] = static_cast<char>(255 - i % 251);

    // Broken off before the last packet: nothing changes.
    for (uint16_t seq = 0; seq < 10; ++seq) {
        Write(SettingsPacket(seq, settings.mid(16 * seq, 16)));
        ASSERT_EQ(Answer(), AckEsc);
    }
    EXPECT_EQ(sim::DeviceImage(), before);

    // A bad CRC and a skipped sequence number are refused.
    QByteArray bad = SettingsPacket(0, settings.left(16));
    bad[21] = static_cast<char>(bad.at(21) ^ 1);
    Write(bad);
    EXPECT_EQ(Answer(), NakEsc);
    Write(SettingsPacket(0, settings.left(16)));
    EXPECT_EQ(Answer(), AckEsc);
    Write(SettingsPacket(2, settings.mid(32, 16)));
    EXPECT_EQ(Answer(), NakEsc);

    // 688 bytes: 43 full packets, then the empty one.
    for (uint16_t seq = 1; seq <= 43; ++seq) {
        Write(SettingsPacket(seq, settings.mid(16 * seq, 16)));
        ASSERT_EQ(Answer(), AckEsc) << "packet " << seq;
    }
    const QByteArray after = sim::DeviceImage();
    EXPECT_EQ(after.mid(48, 688), settings);
    EXPECT_EQ(after.left(48), before.left(48));
    EXPECT_EQ(after.mid(736), before.mid(736));
    // The full packets travelled in the catch-all report 4, logged as 24-byte frames.
    const auto& log = sim::WireLog();
    const auto last = std::find_if(log.rbegin(), log.rend(), [](const sim::WireReport& r) {
        return r.direction == sim::Direction::HostToDevice && r.report.at(0) == 4;
    });
    ASSERT_NE(last, log.rend());
    EXPECT_EQ(last->report.size(), 25);
}

TEST_F(SimProtocolA, RestoreDefaultsBringsBackTheFactoryImage)
{
    Open("card-road-a");
    ASSERT_NE(sim::DeviceImage(), sim::FactoryImage());
    Write(CloseA(Bytes({0xA9, 10, 1, 0, 0, 0}), 0x9A));
    EXPECT_EQ(Answer(), AckEsc);
    EXPECT_EQ(sim::DeviceImage(), sim::FactoryImage());
}

TEST_F(SimProtocolA, ProgramBoxControllerSwitchesToProtocolBOnCommand32)
{
    Open("box-switch-b");
    Write(ProbeCard);
    EXPECT_EQ(Answer(), Bytes({0xAB, 0x01, 0xFE, 0xBA}));
    EXPECT_EQ(Text16(ReadBlockA(0xAB, InfoRequest(0xAB)).mid(32, 16)), "Velto Esc Box");
    EXPECT_EQ(sim::DeviceImage().size(), 2100);

    Write(Bytes({0xA9, 32, 0xDF, 0x9A}));
    EXPECT_EQ(Answer(), AckEsc);
    Write(ProbeEsc);
    EXPECT_TRUE(Answer().isEmpty());
    Write(ReadRequestB(0x2C24, 1));
    EXPECT_EQ(Answer().mid(3, 4), Bytes({0x03, 0x2C, 0x24, 0x02}));
    EXPECT_EQ(sim::DeviceImage().size(), 4096);
    // The box itself still speaks protocol A.
    Write(ProbeCard);
    EXPECT_EQ(Answer(), Bytes({0xAB, 0x01, 0xFE, 0xBA}));
}

TEST_F(SimProtocolB, CapabilitiesInformationAndImagePages)
{
    Open("esc-b");
    Write(ProbeCard);   // the link adapter ignores protocol A of the card pair
    EXPECT_TRUE(Read().isEmpty());

    Write(ReadRequestB(0x2C24, 1));
    const QByteArray caps = Read();
    ASSERT_EQ(caps.size(), 12);
    EXPECT_EQ(static_cast<uint8_t>(caps.at(0)), 16);   // 11-byte answer
    EXPECT_EQ(caps.mid(1, 9), Bytes({0x66, 'd', 0x04, 0x03, 0x2C, 0x24, 0x02, 0x00, 0x07}));
    EXPECT_EQ(caps.mid(1), CloseB(caps.mid(1, 9)));

    QByteArray info;
    for (uint16_t reg : {0x2C25, 0x2C35}) {
        Write(ReadRequestB(reg, 16));
        const QByteArray a = Read();
        ASSERT_EQ(a.size(), 42);
        EXPECT_EQ(static_cast<uint8_t>(a.at(0)), 19);
        info += a.mid(8, 32);
    }
    EXPECT_EQ(Text16(info.mid(32, 16)), "Corvelle_V5");

    QByteArray image;
    for (int page = 0; page < 128; ++page) {
        Write(ReadRequestB(static_cast<uint16_t>(0x3138 + 16 * page), 16));
        const QByteArray a = Answer();
        ASSERT_EQ(a.size(), 41) << "page " << page;
        ASSERT_EQ(a, CloseB(a.left(39))) << "page " << page;
        image += a.mid(7, 32);
    }
    EXPECT_EQ(image, sim::DeviceImage());
}

TEST_F(SimProtocolB, WritesReachSettingsAndCurvePointsAndRestoreUndoesThem)
{
    Open("esc-b");
    auto chunk = [](uint16_t reg, const QByteArray& data) {
        const int q = static_cast<int>(data.size()) / 2;
        return CloseB(Bytes({'d', 0x66, 0x04, 0x17, reg >> 8, reg & 0xFF, 0, q, reg >> 8, reg & 0xFF, 0, q,
                             static_cast<int>(data.size())}) + data);
    };
    const QByteArray data(32, '\x5A');
    Write(chunk(0x3538 + 16, data));
    EXPECT_EQ(Answer(), CloseB(Bytes({0x66, 'd', 0x04, 0x17, 0x35, 0x48, 0x00, 0x10})));
    EXPECT_EQ(sim::DeviceImage().mid(2048 + 32, 32), data);
    Write(chunk(0x895A + 16, data));
    Answer();
    EXPECT_EQ(sim::DeviceCurvePoints().mid(32, 32), data);
    // An empty chunk is acknowledged like the others.
    Write(chunk(0x3538 + 350, QByteArray()));
    EXPECT_EQ(Answer().at(3), 0x17);

    // Below the settings block the image is read-only; past the end nothing exists.
    Write(chunk(0x3138, data));
    EXPECT_EQ(Answer(), CloseB(Bytes({0x66, 'd', 0x04, 0x83, 0x31, 0x38, 0x02})));
    Write(ReadRequestB(0x3938, 16));
    EXPECT_EQ(Answer().at(3), static_cast<char>(0x83));
    // A read whose answer no input report carries is refused.
    Write(ReadRequestB(0x3138, 12));
    EXPECT_EQ(Answer().at(3), static_cast<char>(0x83));

    // A request with a bad CRC gets no answer.
    QByteArray bad = ReadRequestB(0x2C24, 1);
    bad[9] = static_cast<char>(bad.at(9) ^ 1);
    Write(bad);
    EXPECT_TRUE(Answer().isEmpty());

    Write(CloseB(Bytes({'d', 0x66, 0x04, 0x06, 0x2B, 0x01, 0x55, 0x00})));
    EXPECT_EQ(Answer(), CloseB(Bytes({0x66, 'd', 0x04, 0x06, 0x2B, 0x01, 0x55, 0x00})));
    EXPECT_EQ(sim::DeviceImage(), sim::FactoryImage());
    EXPECT_NE(sim::DeviceCurvePoints().mid(32, 32), data);
}

TEST_F(SimProtocolB, MaximumValuesCurvePointsAndLinkCommands)
{
    Open("esc-b");
    Write(ReadRequestB(0x2C55, 16));
    EXPECT_EQ(Answer().mid(7, 5), QByteArray("01600"));
    QByteArray points;
    for (int page = 0; page < 8; ++page) {
        Write(ReadRequestB(static_cast<uint16_t>(0x895A + 16 * page), 16));
        points += Answer().mid(7, 32);
    }
    EXPECT_EQ(points, sim::DeviceCurvePoints());
    // The link adapter echoes its mode command.
    Write(CloseA(Bytes({0xA8, 21, 0, 1, 2}), 0x8A));
    EXPECT_EQ(Answer(), Bytes({0xA8, 21, 0xEA, 0x8A}));
    sim::SetCapabilityWord(0x0005);
    Write(ReadRequestB(0x2C24, 1));
    EXPECT_EQ(Answer().mid(3, 6), Bytes({0x03, 0x2C, 0x24, 0x02, 0x00, 0x05}));
}

// Every block of every protocol-A personality travels whole: the last packet
// of each length has an input report of its own.
TEST_F(SimProtocolA, EveryCardPersonalityStreamsItsInformationAndImage)
{
    for (const char* name : {"card-road-a", "card-corvelle-a", "card-other-a", "card-aero-a", "box-switch-b"}) {
        SCOPED_TRACE(name);
        sim::Reset();
        if (m_dev) hid_close(m_dev);
        m_dev = nullptr;
        Open(name);
        EXPECT_EQ(ReadBlockA(0xAB, InfoRequest(0xAB)).size(), 64);
        const QByteArray info = ReadBlockA(0xA9, InfoRequest(0xA9));
        EXPECT_EQ(info.size(), 64);
        const QByteArray image = ReadBlockA(0xA9, ImageRequest(0xA9));
        EXPECT_EQ(image, sim::DeviceImage());
        EXPECT_FALSE(image.isEmpty());
    }
}
