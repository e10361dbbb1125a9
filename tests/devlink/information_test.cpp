// The information read on scripted blocks: which families copy their fourth
// field (or the identity after it) into the statistics and identity buffers,
// and the program card's library version read.

#include "devlink/testhost.h"
#include "scriptedhid.h"
#include "support/testsupport.h"

#include "devlink/frames.h"
#include "shell/logger.h"

#include <gtest/gtest.h>

namespace {

// Pads a text with NULs to exactly 16 bytes, cutting longer texts, so each field of the info block
// starts at a multiple of 16.
QByteArray Field(const char* text) { return QByteArray(text).leftJustified(16, '\0', true); }

// The block is five 16-byte fields: firmware, hardware, model, the fourth field and the identity.
// The last two are passed in already 16 bytes long.
QByteArray InfoBlock(const char* model, const char* hardware, const QByteArray& fourth, const QByteArray& identity)
{
    return Field("V1.0") + Field(hardware) + Field(model) + fourth + identity;
}

class InformationRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here needs an attached device; a fatal failure in SetUp makes gtest skip the
        // test body.
        ASSERT_TRUE(scripted::AttachSingleDevice(host));
        host.BeginOperation();
        host.m_frameHeader = 0xA9;
        host.m_frameTrailer = 0x9A;
        host.m_cardInfo.model = "TUNECARD";   // the card has answered already
    }

    // Declared before host, so the virtual clock exists for the host's whole life.
    ScopedVirtualClock vc;
    TestHost host;
};

TEST_F(InformationRules, FourthFieldGoesWhereTheFamilyKeepsIt)
{
    // Stats copies the fourth field into the statistics buffer and Id copies it into the identity
    // buffer. Both fills the statistics buffer from the fourth field and the identity buffer from
    // the fifth.
    enum Copy { None, Stats, Id, Both };
    struct Case { const char* model; const char* hardware; Copy copy; };
    // The prefixed "X Corvelle_HV_V5" shows that containment is enough for a match. ROAD_ESC_2
    // with DROVANETH_456 shows that near names copy nothing.
    const Case cases[] = {
        {"ROAD_ESC", "DROVANETH_456X", Stats},
        {"MARINE_ESC", "M_SD_120", Stats},
        {"MARINE_ESC", "QX4_SK", Stats},
        {"MARINE_ESC", "MX_SK", None},
        {"Corvelle_V3", "H", Id},
        {"Corvelle_HV_V3", "H", Id},
        {"ROAD_ESC", "QX4A_SL", Id},
        {"MARINE_ESC", "QX80A_YT", Id},
        {"ROAD_ESC", "QX4AB_BSD", Both},
        {"ROAD_ESC", "QX4A_SD", Both},
        {"X Corvelle_HV_V5", "H", Id},   // containment, 16 bytes
        {"KOLVIR_V5", "H", Id},
        {"S.BUS2 Bridge", "H", Id},
        {"ROAD_ESC_2", "DROVANETH_456", None},
    };
    // Sixteen bytes with no NUL, so the whole field is the text and must be copied in full.
    const QByteArray fourth = "0123456789ABCDEF";   // no NUL ends it
    const QByteArray identity = "IDENTITY-7F3A55C";
    const QByteArray zeros(16, '\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " / " + c.hardware);
        // Filling both buffers with 0x77 shows that a family which copies nothing still clears
        // them to zeros.
        host.m_infobuf.fill(0x77);
        host.m_idbuf.fill(0x77);
        scripted::StreamPacketsA(scripted::BlockPacketsA(0xA9, CmdGetInfo, InfoBlock(c.model, c.hardware, fourth, identity), 0x9A),
                                 0xA9, CmdGetInfo, 0x9A);
        // An empty result means success for the ESC read; the program card case further down
        // returns a message instead.
        ASSERT_EQ(host.GetInformation(1), QString());
        EXPECT_EQ(host.m_escInfo.model, QByteArray(c.model));
        EXPECT_EQ(host.m_escInfo.boot, fourth);
        const QByteArray info(reinterpret_cast<const char*>(host.m_infobuf.data()), 16);
        const QByteArray id(reinterpret_cast<const char*>(host.m_idbuf.data()), 16);
        EXPECT_EQ(info, c.copy == Stats || c.copy == Both ? fourth : zeros);
        EXPECT_EQ(id, c.copy == Id ? fourth : c.copy == Both ? identity : zeros);
    }
}

TEST_F(InformationRules, TextsAreCutAtTheFirstNulAndTrimmed)
{
    QByteArray hardware = QByteArray("  HW 1  ").leftJustified(16, '\0');
    // Byte 12 lies past the first NUL at byte 8, so the 'Z' must not reach the trimmed text.
    hardware[12] = 'Z';   // after the NUL: not part of the text
    const QByteArray block = Field(" V2 ") + hardware + Field("MARINE_ESC") + Field("");
    scripted::StreamPacketsA(scripted::BlockPacketsA(0xA9, CmdGetInfo, block, 0x9A), 0xA9, CmdGetInfo, 0x9A);
    ASSERT_EQ(host.GetInformation(1), QString());
    EXPECT_EQ(host.m_escInfo.firmware, "V2");
    EXPECT_EQ(host.m_escInfo.hardware, "HW 1");
    // An all-NUL fourth field gives an empty boot text.
    EXPECT_TRUE(host.m_escInfo.boot.isEmpty());
}

// Collects every debug line written while the sink below is set.
QStringList g_debugLines;

TEST_F(InformationRules, DeviceTextsCannotWriteLinesOfTheirOwnIntoTheLog)
{
    g_debugLines.clear();
    // The sink is reset right after the read, before any ASSERT could leave the test with the sink
    // still pointing here.
    SetDebugOutputSink([](const QString& line) { g_debugLines << line; });
    // Fifteen bytes each: a line end and a forged entry after it.
    const QByteArray block = Field("V1\r\n[2026-01-0") + Field("HW\x1b[2J") + Field("ROAD\n[FORGED]") + Field("");
    scripted::StreamPacketsA(scripted::BlockPacketsA(0xA9, CmdGetInfo, block, 0x9A), 0xA9, CmdGetInfo, 0x9A);
    const QString result = host.GetInformation(1);
    SetDebugOutputSink(nullptr);
    ASSERT_EQ(result, QString());
    EXPECT_EQ(host.m_escInfo.model, "ROAD\n[FORGED]");   // the text itself is kept as the device sent it

    // Exactly one line carries the model. It shows the line ends and the escape byte as backslash
    // escapes, so no character in any line falls below 0x20.
    const QStringList lines = g_debugLines.filter("Model: ");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(R"(Model: ROAD\n[FORGED]  Hardware: HW\x1b[2J  Firmware: V1\r\n[2026-01-0)"))
        << lines[0].toStdString();
    for (const QString& line : g_debugLines)
        for (const QChar c : line) EXPECT_GE(c.unicode(), 0x20) << line.toStdString();
}

TEST_F(InformationRules, ProgramBoxWithFileLibraryReadsItsVersionInProtocolB)
{
    host.m_cardInfo.model.clear();
    host.m_frameHeader = 0xAB;
    host.m_frameTrailer = 0xBA;
    // With the card model cleared, the card's marker pair set and the device kind LcdProgramCard,
    // the read takes the card path. That path moves to protocol B to ask for the file library
    // version.
    host.checked = DeviceKind::LcdProgramCard;
    const QByteArray block = Field("V1.1") + Field("QX325_BOX") + Field("TUNECARD") + Field("B");
    auto packets = scripted::BlockPacketsA(0xAB, CmdGetInfo, block, 0xBA);
    scripted::StreamPacketsA(packets, 0xAB, CmdGetInfo, 0xBA);
    // The previous write handler, which plays back the GetInfo stream, is kept and called for
    // every report that is not a version request.
    auto stream = scripted::Get().onWrite;
    int versionRequests = 0;
    scripted::Get().onWrite = [stream, &versionRequests](const QByteArray& report) {
        const QByteArray p = scripted::Payload(report, 10);
        // The version request is function 0x03 on register 0x8939 for 8 registers at address 'g',
        // as the command table gives.
        if (p.startsWith(QByteArray::fromHex("67660403893900 08"))) {
            // The first request goes unanswered, the second is answered.
            if (++versionRequests < 2) return;
            // The answer's byte count is 0x10, followed by the NUL-padded 16-byte text and the
            // Modbus CRC.
            QByteArray a = QByteArray::fromHex("6667040389391 0");
            a.append(QByteArray("LIB-07").leftJustified(16, '\0'));
            AppendModbusCrc(a);
            scripted::QueueAnswer(a);
            return;
        }
        stream(report);
    };
    EXPECT_EQ(host.GetInformation(1), QStringLiteral("Get LCD Information Successfully"));
    EXPECT_FALSE(host.m_protocolA);
    EXPECT_EQ(host.m_deviceAddress, 'g');
    // Two requests, because GetInformation asks again after the first one goes unanswered.
    EXPECT_EQ(versionRequests, 2);
    EXPECT_EQ(host.m_cardInfo.fileLibraryVersion, "LIB-07");
    EXPECT_EQ(host.m_cardInfo.hardware, "QX325_BOX");
    EXPECT_TRUE(host.m_escInfo.model.isEmpty());
}

} // namespace
