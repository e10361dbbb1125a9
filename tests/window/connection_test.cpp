#include "latesweep.h"
#include "windowfixture.h"

#include "params/definition.h"
#include "sim/simcontrol.h"
#include "shell/widgets.h"

#include <QPushButton>

#include <functional>
#include <vector>

TEST_F(WindowFixture, ProgramCardWithRoadControllerConnects)
{
    UseShippedFiles();
    Plug(QStringLiteral("card-road-a"));
    ASSERT_TRUE(ConnectDevice());
    TfrmInterface& w = Window();
    EXPECT_TRUE(w.m_protocolA);
    EXPECT_EQ(w.m_escInfo.model, QByteArray("ROAD_ESC"));
    EXPECT_EQ(w.m_cardInfo.model, QByteArray("TUNECARD"));
    EXPECT_EQ(w.m_frameHeader, 0xA9);
    EXPECT_TRUE(w.Circle1->IsLit());
}

namespace {

// Windows and time-outs of the set-up, from which the delays of a late
// answer are taken: one read of a probe's answer, the whole answer wait of
// a probe (three reads, each followed by 5 ms), the ten probes of a tick
// with their pauses, one read of a block, the three failed reads after
// which a block is asked for again, and the ten that give it up.
constexpr uint32_t kFastRead = 15;
constexpr uint32_t kProbeWait = 3 * (kFastRead + 5);
constexpr uint32_t kProbeLoop = 10 * (kProbeWait + 150);
constexpr uint32_t kBlockRead = 300;
constexpr uint32_t kBlockGiveUp = 10 * (kBlockRead + 2);

const uint32_t kSetUpDelays[] = {
    kFastRead / 3,  kFastRead + 1, kProbeWait + 1, kBlockRead + 1, 3 * kBlockRead + 10, kProbeLoop + 1,
    kBlockGiveUp + 1,
};

using Filter = sim::AnswerFilter;

Filter Exactly(const char* hex)
{
    const QByteArray frame = QByteArray::fromHex(hex);
    return [frame](const QByteArray& p) { return p == frame; };
}

// A protocol-A block packet (data or end packet) of `command` on a pair.
Filter PacketOf(uint8_t header, uint8_t command)
{
    return [header, command](const QByteArray& p) {
        return p.size() >= 8 && uint8_t(p[0]) == header && (uint8_t(p[1]) == command || uint8_t(p[1]) == command + 1);
    };
}

// A protocol-B read answer of a register range.
Filter ReadAnswerOf(uint16_t first, uint16_t last)
{
    return [first, last](const QByteArray& p) {
        if (p.size() < 8 || uint8_t(p[0]) != 0x66 || uint8_t(p[3]) != 0x03) return false;
        const uint16_t reg = uint16_t((uint8_t(p[4]) << 8) | uint8_t(p[5]));
        return reg >= first && reg <= last;
    };
}

} // namespace

// One answer of the set-up arrives late, by a delay from inside a read's
// window to past the whole retry of the set-up, or aimed at a later probe
// that waits for the same frame; every other answer comes at once. The
// set-up may need further ticks, but it ends with the device connected and
// its image exactly as the device holds it, no message box, and the
// keep-alive ticks after it keep the connection.
class LateSetUpAnswer : public WindowFixture {
protected:
    LateSetUpAnswer() { UseShippedFiles(); }

    void Sweep(const char* personality)
    {
        auto probes = [](const char* head) {
            return [head](const QByteArray& f) { return StartsWithHex(f, {head}); };
        };
        const struct {
            const char* name;
            const char* personality;
            Filter answer;
            int skip;
            std::function<bool(const QByteArray&)> waitsForIt;
        } kinds[] = {
            {"program card's connect answer", "card-road-a", Exactly("AB01FEBA"), 0, probes("AB00")},
            {"controller's connect answer", "card-road-a", Exactly("A901FE9A"), 0, probes("A900")},
            {"program card's information", "card-road-a", PacketOf(0xAB, 7), 1, nullptr},
            {"controller's information", "card-road-a", PacketOf(0xA9, 7), 2, nullptr},
            {"first image packet", "card-road-a", PacketOf(0xA9, 9), 0, nullptr},
            {"last image packet", "card-road-a", PacketOf(0xA9, 9), 4832 / 16, nullptr},
            {"protocol-B connect answer", "esc-b", ReadAnswerOf(0x2C24, 0x2C24), 0, probes("646604032C24")},
            {"protocol-B information", "esc-b", ReadAnswerOf(0x2C25, 0x2C35), 1, nullptr},
            {"protocol-B maxima", "esc-b", ReadAnswerOf(0x2C55, 0x2C55), 0, nullptr},
            {"protocol-B curve points", "esc-b", ReadAnswerOf(0x895A, 0x89D9), 3, nullptr},
            {"protocol-B image page", "esc-b", ReadAnswerOf(0x3138, 0x3937), 5, nullptr},
        };
        // The times of a set-up without a late answer.
        window.reset();
        sim::Reset();
        Plug(QString::fromLatin1(personality));
        ASSERT_TRUE(ConnectDevice(40));
        const std::vector<sim::WireReport> reference = sim::WireLog();

        for (const auto& k : kinds) {
            if (QByteArray(k.personality) != personality) continue;
            std::vector<uint32_t> delays(std::begin(kSetUpDelays), std::end(kSetUpDelays));
            for (uint32_t d : AimedDelays(reference, k.answer, k.skip, k.waitsForIt, kProbeWait)) delays.push_back(d);
            for (const uint32_t delay : delays) {
                SCOPED_TRACE(testing::Message() << k.name << " late by " << delay << " ms");
                window.reset();
                sim::Reset();
                ui.shown.clear();
                Plug(QString::fromLatin1(k.personality));
                sim::InjectFault({sim::FaultKind::Late, 1, delay, k.skip}, k.answer);
                TfrmInterface& w = Window();
                ASSERT_TRUE(ConnectDevice(40));
                EXPECT_EQ(sim::PendingFaults(), 0) << "the late answer was sent";
                const QByteArray image = sim::DeviceImage();
                ASSERT_FALSE(image.isEmpty());
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(w.m_paramImage.data()), int(image.size())), image);
                EXPECT_TRUE(w.Circle1->IsLit());
                EXPECT_TRUE(w.btnUpdate->isEnabled());
                EXPECT_FALSE(w.m_hSending || w.m_connecting);
                EXPECT_TRUE(ui.shown.empty());
                Tick(3);
                EXPECT_TRUE(w.m_connected) << "the keep-alive ticks keep it";
            }
        }
    }
};

TEST_F(LateSetUpAnswer, ProtocolAThroughTheProgramCardEndsConnectedWithTheDevicesImage) { Sweep("card-road-a"); }

TEST_F(LateSetUpAnswer, ProtocolBEndsConnectedWithTheDevicesImage) { Sweep("esc-b"); }
