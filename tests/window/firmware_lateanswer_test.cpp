// A firmware upgrade through the real window in which one answer of a chosen
// kind comes late, by a delay from inside its read window to beyond the whole
// retry. Every row ends in the truth: the text shown matches what the
// controller holds, nothing goes to a controller that has committed, and the
// window takes the controller up again for the next click.

#include "programmingfixture.h"

#include "support/devicedb_fixture.h"

#include <QLineEdit>

#include <climits>
#include <ostream>
#include <string>

namespace {

enum class Kind {
    // protocol-B bootloader
    EnterAck,
    BlockStartAck,
    BlockStatus,
    TailAck,
    // protocol-A packets
    FirstDriverAck,
    FirmwareAck,
    ChecksumAck,
};

const char* Name(Kind kind)
{
    switch (kind) {
    case Kind::EnterAck: return "EnterAck";
    case Kind::BlockStartAck: return "BlockStartAck";
    case Kind::BlockStatus: return "BlockStatus";
    case Kind::TailAck: return "TailAck";
    case Kind::FirstDriverAck: return "FirstDriverAck";
    case Kind::FirmwareAck: return "FirmwareAck";
    case Kind::ChecksumAck: return "ChecksumAck";
    }
    return "?";
}

struct LateAnswer {
    Kind kind;
    uint32_t delayMs;
};

void PrintTo(const LateAnswer& row, std::ostream* os) { *os << Name(row.kind) << " " << row.delayMs << " ms"; }

std::string RowName(const ::testing::TestParamInfo<LateAnswer>& info)
{
    return std::string(Name(info.param.kind)) + "_" + std::to_string(info.param.delayMs) + "ms";
}

// The delays: inside one 150 ms read, inside and just past the three reads
// of a receiver (about 460 ms) and inside the 500 ms reads of the enter and
// the first driver packet, during the resend of a block (its pieces take
// about 0.7 s), past a whole 1.5 s enter wait, inside and beyond the whole
// retry of the tail (20 x about 0.6 s), and beyond the whole retry of a block
// (20 attempts of about 1.2 s) and of the enter (20 x 2 s).
constexpr uint32_t Delays[] = {100, 450, 500, 700, 1200, 2000, 5000, 15000, 60000};

uint8_t At(const QByteArray& p, int i) { return static_cast<uint8_t>(p.at(i)); }

// The acknowledgement of a protocol-A packet on the controller's pair.
bool IsPacketAck(const QByteArray& p)
{
    return p.size() >= 4 && At(p, 0) == 0xA9 && At(p, 1) == 2 && At(p, 2) == 0xFD && At(p, 3) == 0x9A;
}

constexpr int DriverPackets = SampleDriverSize / 16 + 1;
constexpr int FirmwarePackets = SampleFirmwareSize / 16 + 1;

// Which answers the late one is picked from, and how many of them pass first.
struct Pick {
    sim::AnswerFilter filter;
    int skip;
};

Pick PickFor(Kind kind)
{
    switch (kind) {
    case Kind::EnterAck:
        return {IsEnterAck, 0};
    // Of the second block, so that answers of the first are about.
    case Kind::BlockStartAck:
        return {[](const QByteArray& p) { return IsBootAnswer(p, 0x41) && p.size() >= 12 && At(p, 9) == 0; }, 1};
    case Kind::BlockStatus:
        return {[](const QByteArray& p) { return IsBootAnswer(p, 0x41) && p.size() >= 12 && At(p, 9) != 0; }, 1};
    case Kind::TailAck: return {IsTailAck, 0};
    // The driver's first packet is awaited for 500 ms, the others for 150 ms.
    case Kind::FirstDriverAck: return {IsPacketAck, 0};
    case Kind::FirmwareAck: return {IsPacketAck, DriverPackets + 3};
    case Kind::ChecksumAck: return {IsPacketAck, DriverPackets + FirmwarePackets};
    }
    return {};
}

std::vector<LateAnswer> Rows(std::initializer_list<Kind> kinds)
{
    std::vector<LateAnswer> rows;
    for (const Kind kind : kinds)
        for (const uint32_t delay : Delays) rows.push_back({kind, delay});
    return rows;
}

class LateFirmwareAnswer : public FirmwareWindow, public ::testing::WithParamInterface<LateAnswer> {
protected:
    // Upgrades with the row's answer late; returns the texts of the boxes shown.
    void UpgradeWithLateAnswer(const char* personality, const QString& version)
    {
        Connect(QString::fromLatin1(personality));
        const Pick pick = PickFor(GetParam().kind);
        sim::InjectFault({sim::FaultKind::Late, 1, GetParam().delayMs, pick.skip}, pick.filter);
        Upgrade(version);
        EXPECT_EQ(sim::PendingFaults(), 0) << "the late answer was never sent";
        EXPECT_FALSE(window->m_upgrading);
        EXPECT_FALSE(window->m_hSending);
        EXPECT_TRUE(window->m_progressForm.isNull());
    }

    std::string Shown() const { return Boxes().join(QLatin1Char('|')).toStdString(); }

    // The next ticks find the controller with the firmware it now runs, and
    // the upgrade button is there for the next click.
    void ExpectUsableWith(const QString& firmware)
    {
        EXPECT_TRUE(TickUntil([&] {
            return window->m_connected && window->eFirmware->text() == firmware && window->btnUpgrade->isEnabled();
        })) << window->eFirmware->text().toStdString();
    }
};

using LateBootloaderAnswer = LateFirmwareAnswer;
using LatePacketAnswer = LateFirmwareAnswer;

TEST_P(LateBootloaderAnswer, TransferEndsInTheTruth)
{
    UpgradeWithLateAnswer("esc-b", QStringLiteral("5.1.0"));

    EXPECT_EQ(Shown(), "Upgrade successful.");
    const sim::ProgrammedFlash flash = sim::Programmed();
    EXPECT_EQ(flash.image, SampleImage("5.1.0"));
    EXPECT_FALSE(flash.inBootloader);

    // The first tail commits the image: the image is not sent again, and
    // once the program has the tail's acknowledgement nothing more goes out.
    const std::vector<sim::WireReport>& log = sim::WireLog();
    bool tailSent = false;
    uint64_t acknowledged = UINT64_MAX;
    for (const sim::WireReport& r : log) {
        const QByteArray p = r.report.mid(1);
        if (r.direction == sim::Direction::DeviceToHost) {
            if (IsTailAck(p)) acknowledged = std::min(acknowledged, r.timeMs);
            continue;
        }
        EXPECT_FALSE(tailSent && IsBootFrame(p) && !IsTail(p)) << "after the tail: " << p.toHex().constData();
        EXPECT_LE(r.timeMs, acknowledged) << "after the acknowledgement: " << p.toHex().constData();
        tailSent = tailSent || IsTail(p);
    }
    ExpectUsableWith(QStringLiteral("5.1.0"));
}

INSTANTIATE_TEST_SUITE_P(Rows, LateBootloaderAnswer,
                         ::testing::ValuesIn(Rows({Kind::EnterAck, Kind::BlockStartAck, Kind::BlockStatus,
                                                   Kind::TailAck})),
                         RowName);

TEST_P(LatePacketAnswer, TransferEndsInTheTruth)
{
    WriteDoubleIni(m_folder.path(), {QStringLiteral("DROVANETH_456_V1")});
    UpgradeWithLateAnswer("card-road-a", QStringLiteral("1.3.0"));

    const FirmwareParts parts = FixtureFirmwareParts("1.3.0", SampleDriverSize, SampleFirmwareSize);
    const sim::ProgrammedFlash flash = sim::Programmed();
    EXPECT_EQ(flash.driver, parts.driver);
    EXPECT_EQ(flash.firmware, parts.firmware);
    // The checksum packet has one read window (three 150 ms reads, 5 ms
    // apart) and no retry: an acknowledgement after it is told from none.
    const bool confirmed = GetParam().kind != Kind::ChecksumAck || GetParam().delayMs < 3 * 150 + 2 * 5;
    EXPECT_EQ(Shown(), confirmed ? "Upgrade successful." : "Upgrade failed(CRC Read Error.)");
    EXPECT_EQ(PacketsOf(33), 1);
    ExpectUsableWith(QStringLiteral("1.3.0"));
}

INSTANTIATE_TEST_SUITE_P(Rows, LatePacketAnswer,
                         ::testing::ValuesIn(Rows({Kind::FirstDriverAck, Kind::FirmwareAck, Kind::ChecksumAck})),
                         RowName);

} // namespace
