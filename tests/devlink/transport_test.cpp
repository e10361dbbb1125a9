// The transport against a scripted HID library: report IDs and lengths,
// the acceptance rules of DeviceRead, enumeration, the read-failure
// recovery, the removal probes and the senders' retry rule.

#include "devlink/testhost.h"
#include "scriptedhid.h"
#include "support/testsupport.h"

#include "devlink/frames.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }
const uint8_t* U(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// Appends the Modbus CRC from frames.h to the frame given in hex.
QByteArray WithModbusCrc(const char* hexBody)
{
    QByteArray f = Hex(hexBody);
    AppendModbusCrc(f);
    return f;
}

// Each test starts from a fresh script with one device at "/sim/card0", enumerated and opened by
// the host.
class Transport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scripted::AttachSingleDevice(host));
    }

    uint64_t Now() { return vc.clock.NowMs(); }

    // Declared before host, so the virtual clock is in place when the host is built and outlives
    // it; the elapsed times below are compared exactly.
    ScopedVirtualClock vc;
    TestHost host;
};

TEST_F(Transport, ReportIdByPayloadLengthAndFullReportWritten)
{
    struct Case { int payload; uint8_t id; };
    // Each case pairs a payload length with the report ID the transport picks for it, e.g. a
    // 32-byte payload goes out under ID 23.
    for (const Case c : {Case{10, 10}, Case{32, 23}, Case{5, 4}, Case{4, 1}, Case{63, 253}}) {
        scripted::Get().writes.clear();
        const QByteArray payload(c.payload, '\x5A');
        ASSERT_TRUE(host.DeviceWrite(U(payload), c.payload, 150));
        ASSERT_EQ(scripted::Get().writes.size(), 1u);
        const QByteArray report = scripted::Get().writes[0];
        // The report is always the ID byte plus 64 payload bytes with a zero-filled tail: a 5-byte
        // payload is followed by 59 zeros.
        EXPECT_EQ(report.size(), 65) << "the device's output report length";
        EXPECT_EQ(uint8_t(report[0]), c.id) << "payload " << c.payload;
        EXPECT_EQ(report.mid(1, c.payload), payload);
        EXPECT_EQ(report.mid(1 + c.payload), QByteArray(64 - c.payload, '\0'));
    }
    // A payload that cannot fit the report is refused, not cut.
    const QByteArray tooLong(65, 'x');
    // 65 bytes exceed the 64 payload bytes a report holds.
    EXPECT_FALSE(host.DeviceWrite(U(tooLong), 65, 150));
}

TEST_F(Transport, WriteFailsWithoutDeviceOrWhenTheLibraryRefuses)
{
    // The first write fails because the library refuses it, the second because the device is
    // closed, though the library would then accept.
    scripted::Get().writeResult = -1;
    const QByteArray probe = Hex("AB00FFBA");
    EXPECT_FALSE(host.DeviceWrite(U(probe), 4, 150));
    host.CloseDevice();
    scripted::Get().writeResult = 0;
    EXPECT_FALSE(host.DeviceWrite(U(probe), 4, 150));
}

TEST_F(Transport, DeviceReadAcceptanceRules)
{
    struct Case {
        const char* what;
        QByteArray report;   // report ID first
        bool accepted;
        int length;
    };
    // Nine bytes plus a two-byte CRC; DeviceRead hands back the whole 11-byte frame, CRC included.
    const QByteArray capability = WithModbusCrc("666404032C2402 0005");
    QByteArray badCrc = capability;
    // Index 10 is the last CRC byte.
    badCrc[10] = char(badCrc[10] ^ 0xFF);
    // Function 0x44 answers: CRC one byte before the end.
    QByteArray fileData = Hex("66670444000A0A000A");
    AppendModbusCrc(fileData);
    fileData.append('\0');
    QByteArray fileDataCrcAtEnd = Hex("66670444000A0A000A00");
    AppendModbusCrc(fileDataCrcAtEnd);

    // The accepted protocol-A pair uses header 0xAB and trailer 0xBA; a pair framed with 0xA9 and
    // 0x9A is refused under the framing the freshly attached host has.
    const Case cases[] = {
        {"protocol-A pair", Hex("01AB01FEBA"), true, 4},
        {"protocol-A wrong trailer", Hex("01AB01FE9A"), false, 0},
        {"other family's pair", Hex("01A901FE9A"), false, 0},
        {"protocol B", QByteArray(1, char(16)) + capability, true, 11},
        {"0x44 with CRC before the end", QByteArray(1, char(17)) + fileData, true, 12},
        {"0x44 with CRC at the end", QByteArray(1, char(17)) + fileDataCrcAtEnd, false, 0},
        {"protocol-B bad CRC", QByteArray(1, char(16)) + badCrc, false, 0},
        {"one byte", Hex("01"), false, 0},
        {"65 bytes", QByteArray(1, char(1)) + QByteArray(64, '\xAB'), false, 0},
        {"neither protocol", Hex("0112345678"), false, 0},
    };
    for (const Case& c : cases) {
        // Cleared per case so a refused report cannot be read in the next one.
        scripted::Get().reads.clear();
        scripted::QueueRaw(c.report);
        uint8_t out[64] = {};
        int length = 0;
        EXPECT_EQ(host.DeviceRead(out, 64, &length, 100), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(length, c.length) << c.what;
            EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), length), c.report.mid(1, c.length)) << c.what;
        }
    }
}

TEST_F(Transport, BadCrcIsDroppedAndTheReadGoesOnWithinItsTime)
{
    const QByteArray good = WithModbusCrc("666404032C24020005");
    QByteArray bad = good;
    // Index 9 is the first CRC byte of the 11-byte frame.
    bad[9] = char(bad[9] ^ 1);
    scripted::QueueAnswer(bad);
    scripted::QueueAnswer(good);
    uint8_t out[64] = {};
    int length = 0;
    ASSERT_TRUE(host.DeviceRead(out, 64, &length, 100));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), length), good);

    // A short report fails at once, without waiting out the time-out.
    const uint64_t before = Now();
    scripted::QueueRaw(Hex("01"));
    EXPECT_FALSE(host.DeviceRead(out, 64, &length, 300));
    EXPECT_EQ(Now(), before);
}

TEST_F(Transport, PayloadLengthFollowsTheInputReportId)
{
    // ID 9 has no entry: 48 payload bytes; ID 255: 62.
    for (auto [id, expected] : {std::pair{9, 48}, std::pair{255, 62}}) {
        QByteArray report(1, char(id));
        report.append(char(0xAB));
        // 0xAB, filler and 0xBA make a protocol-A pair of exactly the expected length: for ID 9, 1
        // + 46 + 1 = 48 bytes.
        report.append(QByteArray(expected - 2, '\x11'));
        report.append(char(0xBA));
        scripted::QueueRaw(report);
        uint8_t out[64] = {};
        int length = 0;
        ASSERT_TRUE(host.DeviceRead(out, 64, &length, 50));
        EXPECT_EQ(length, expected);
    }
}

TEST_F(Transport, ReadFailureResetsTheLibraryAndTellsTheWindow)
{
    // Model and hardware must be cleared by the recovery; the library version must survive it.
    host.m_escInfo.model = "ROAD_ESC";
    host.m_escInfo.hardware = "DROVANETH_456";
    host.m_escInfo.fileLibraryVersion = "LIB1";
    scripted::QueueFailure();
    uint8_t out[64] = {};
    int length = 0;
    EXPECT_FALSE(host.DeviceRead(out, 64, &length, 100));
    EXPECT_EQ(host.readFailures, 1);
    EXPECT_FALSE(host.IsDeviceOpen());
    EXPECT_TRUE(host.m_devicePath.isEmpty());
    EXPECT_TRUE(host.m_escInfo.model.isEmpty());
    EXPECT_TRUE(host.m_escInfo.hardware.isEmpty());
    EXPECT_EQ(host.m_escInfo.fileLibraryVersion, "LIB1");
    // The recovery closes the device and restarts the library: one close, one exit and one init as
    // counted by the script.
    EXPECT_EQ(scripted::Get().closes, 1);
    EXPECT_EQ(scripted::Get().exits, 1);
    EXPECT_EQ(scripted::Get().inits, 1);
    // Later reads fail at once: no device.
    EXPECT_FALSE(host.DeviceRead(out, 64, &length, 100));
    // The second read finds no device, so the failure count stays at one.
    EXPECT_EQ(host.readFailures, 1);
}

TEST_F(Transport, DelayRunsOnTheClockAndPumps)
{
    const uint64_t before = Now();
    const int pumps = host.pumps;
    host.Delay(150);
    EXPECT_EQ(Now() - before, 150u);
    EXPECT_GT(host.pumps, pumps);
    host.Delay(0);
    EXPECT_EQ(Now() - before, 150u);
}

TEST_F(Transport, SilentReadEndsAtItsDeadlineServingEventsEverySlice)
{
    uint8_t out[64] = {};
    int length = 0;
    for (const uint32_t timeout : {0u, 1u, 14u, 15u, 16u, 29u, 30u, 31u, 150u, 1000u}) {
        SCOPED_TRACE(timeout);
        std::vector<uint64_t> pumpedAt;
        host.onPump = [&] { pumpedAt.push_back(Now()); };
        const uint64_t start = Now();
        EXPECT_FALSE(host.DeviceRead(out, 64, &length, timeout));
        EXPECT_EQ(Now() - start, timeout) << "the same deadline as one read";
        // The end of the read is added so the last stretch, from the final pump to the deadline,
        // is also held to the slice limit.
        pumpedAt.push_back(Now());
        uint64_t last = start;
        for (const uint64_t t : pumpedAt) {
            EXPECT_LE(t - last, WaitSliceMs);
            last = t;
        }
    }
    host.onPump = nullptr;
}

TEST_F(Transport, AnswerInTheMiddleOfASliceIsTakenWhenItArrives)
{
    // Silent for the first 40 ms of a read, then the answer.
    const QByteArray ack = Hex("AB00FFBA");
    const uint64_t start = Now();
    host.onPump = [&] {
        // The answer is queued from the first pump at least 40 ms into the read, and only while
        // the queue is empty.
        if (Now() >= start + 40 && scripted::Get().reads.empty()) scripted::QueueAnswer(ack);
    };
    uint8_t out[64] = {};
    int length = 0;
    ASSERT_TRUE(host.DeviceRead(out, 64, &length, 150));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), length), ack);
    // The answer is taken when the slice it arrived in ends, 45 ms in, not at the 150 ms deadline.
    EXPECT_EQ(Now() - start, 45u) << "at the end of the slice it came in";
    host.onPump = nullptr;
}

TEST_F(Transport, DeviceClosedByAnEventDuringAReadEndsItThere)
{
    // Whichever slice the closing event comes in, the read ends at that
    // event: no failure, no recovery, nothing read from the closed device.
    for (int closeAt = 1; closeAt <= 10; ++closeAt) {
        SCOPED_TRACE(closeAt);
        // Cleared before re-attaching so the last pass's closing hook cannot fire if attaching
        // pumps; each pass attaches afresh because the previous one closed the device.
        host.onPump = nullptr;
        ASSERT_TRUE(scripted::AttachSingleDevice(host));
        const int closes = scripted::Get().closes;
        int pumps = 0;
        uint64_t closedAt = 0;
        host.onPump = [&] {
            if (++pumps == closeAt) {
                host.CloseDevice();
                closedAt = Now();
                // Left in the queue: reading the closed device would take it and start the failure
                // recovery.
                scripted::QueueFailure();   // would be taken for a library failure if read
            }
        };
        uint8_t out[64] = {};
        int length = 0;
        EXPECT_FALSE(host.DeviceRead(out, 64, &length, 150));
        EXPECT_EQ(Now(), closedAt);
        EXPECT_EQ(host.readFailures, 0);
        // The failure is still queued, so nothing was read after the close.
        EXPECT_EQ(scripted::Get().reads.size(), 1u);
        EXPECT_EQ(scripted::Get().closes, closes + 1);
    }
    host.onPump = nullptr;
}

TEST(Enumeration, MatchingDevicesFillTwelveSlotsAndSlotZeroIsSelected)
{
    ScopedVirtualClock vc;
    scripted::Reset();
    auto& devices = scripted::Get().devices;
    devices.push_back({"/sim/mouse", 0x046D, 0xC077});
    // Of these four only "/sim/link" matches: the mouse has other ids, the empty path is skipped,
    // and "/sim/wrong" mixes the vendor of one matching pair with the product of the other.
    devices.push_back({"", 0x10C4, 0x82CD});            // no path: skipped
    devices.push_back({"/sim/link", 0x0483, 0x5720});
    devices.push_back({"/sim/wrong", 0x10C4, 0x5720});  // vendor of one, product of the other
    for (int i = 0; i < 12; ++i) devices.push_back({QByteArray("/sim/card") + QByteArray::number(i), 0x10C4, 0x82CD});

    TestHost host;
    // "/sim/link" and card0 to card11 make 13 matching devices; only the first 12 take slots, so
    // card11 is left out and slot 11 holds card10.
    EXPECT_EQ(host.EnumerateMatchingDevices(), 12);   // the 13th matching device is not listed
    EXPECT_EQ(host.m_listedDevices.size(), 12);
    EXPECT_EQ(host.m_devicePaths[0], "/sim/link");
    EXPECT_EQ(host.m_devicePaths[11], "/sim/card10");
    EXPECT_EQ(host.m_devicePath, "/sim/link");
    EXPECT_EQ(host.m_inputReportLength, 65);
    EXPECT_EQ(host.m_outputReportLength, 65);
    EXPECT_EQ(host.listChanges, 1);

    // Enumerating again replaces the list.
    devices.clear();
    devices.push_back({"/sim/card9", 0x10C4, 0x82CD});
    EXPECT_EQ(host.EnumerateMatchingDevices(), 1);
    EXPECT_EQ(host.m_devicePath, "/sim/card9");
    // Slots past the new count are emptied, not kept from the earlier list.
    EXPECT_TRUE(host.m_devicePaths[1].isEmpty());
}

TEST(Enumeration, OpenFailureLeavesReportLengthsZero)
{
    ScopedVirtualClock vc;
    scripted::Reset();
    scripted::Get().devices = {{"/sim/card0"}};
    scripted::Get().openFails = true;
    TestHost host;
    EXPECT_FALSE(host.Attach());
    EXPECT_TRUE(host.IsDeviceListed());
    // With every open refused the device is still listed, but both report lengths stay zero and
    // the write below is refused.
    EXPECT_EQ(host.m_inputReportLength, 0);
    EXPECT_EQ(host.m_outputReportLength, 0);
    const QByteArray probe = Hex("AB00FFBA");
    EXPECT_FALSE(host.DeviceWrite(U(probe), 4, 150));
}

TEST_F(Transport, RemovalProbesKeepAnAnsweringDevice)
{
    scripted::Get().onWrite = [](const QByteArray& report) {
        // Answers each probe "AB00FFBA" with "AB01FEBA"; all five probes go out and the device
        // stays open.
        if (scripted::Payload(report, 4) == Hex("AB00FFBA")) scripted::QueueAnswer(Hex("AB01FEBA"));
    };
    EXPECT_TRUE(host.ProbeAfterRemoval());
    EXPECT_TRUE(host.IsDeviceOpen());
    EXPECT_EQ(scripted::Get().writes.size(), 5u);
    EXPECT_EQ(scripted::Get().exits, 0);
}

TEST_F(Transport, RemovalProbesDecideOnTheFifthOnly)
{
    int probes = 0;
    scripted::Get().onWrite = [&probes](const QByteArray&) {
        // The first four probes are answered; the unanswered fifth alone closes the device and
        // restarts the library.
        if (++probes < 5) scripted::QueueAnswer(Hex("AB01FEBA"));   // the fifth stays unanswered
    };
    EXPECT_FALSE(host.ProbeAfterRemoval());
    EXPECT_FALSE(host.IsDeviceOpen());
    EXPECT_EQ(scripted::Get().closes, 1);
    EXPECT_EQ(scripted::Get().exits, 1);
    EXPECT_EQ(scripted::Get().inits, 1);
}

TEST_F(Transport, RemovalProbesWithNoOpenDeviceDoNothing)
{
    host.CloseDevice();
    EXPECT_FALSE(host.ProbeAfterRemoval());
    EXPECT_TRUE(scripted::Get().writes.empty());
    EXPECT_EQ(scripted::Get().exits, 0);
}

TEST_F(Transport, FailedWriteIsRetriedOnlyWhileConnected)
{
    scripted::Get().writeResult = -1;
    host.m_connected = false;
    uint64_t before = Now();
    // Not connected: a single try, with no waiting.
    EXPECT_EQ(host.SendCommand(CmdConnect), 0);
    EXPECT_EQ(scripted::Get().writes.size(), 1u);
    EXPECT_EQ(Now(), before);

    scripted::Get().writes.clear();
    host.m_connected = true;
    before = Now();
    EXPECT_EQ(host.SendCommand(CmdConnect), 0);
    // Connected: ten tries, with nine 150 ms gaps between them.
    EXPECT_EQ(scripted::Get().writes.size(), 10u);
    EXPECT_EQ(Now() - before, 9u * 150u);

    // A write that goes out on the third try.
    scripted::Get().writes.clear();
    scripted::Get().writeResult = 0;
    int tries = 0;
    // The hook runs before hid_write reads writeResult, so it sets the result of the current try:
    // -1 for the first two, 0 for the third.
    scripted::Get().onWrite = [&tries](const QByteArray&) { scripted::Get().writeResult = ++tries < 3 ? -1 : 0; };
    scripted::Get().writeResult = -1;
    EXPECT_EQ(host.SendCommand(CmdConnect), 1);
}

TEST_F(Transport, SendersNeedAListedDevice)
{
    host.ClearDeviceList();
    EXPECT_EQ(host.SendCommand(CmdConnect), 0);
    // With the list cleared both senders return 0 and write nothing.
    EXPECT_EQ(host.SendLinkCommand(CmdSetLinkMode, 1), 0);
    EXPECT_TRUE(scripted::Get().writes.empty());
}

TEST_F(Transport, SendersChooseFramesFromTheLinkState)
{
    auto sent = [] { return scripted::Payload(scripted::Get().writes.back(), 9); };
    host.m_frameHeader = 0xA9;
    host.m_frameTrailer = 0x9A;

    // Mode byte: 0xFF while reading, else the selected mode, else 0.
    host.m_reading = true;
    host.modeIndex = 2;
    ASSERT_EQ(host.SendCommand(CmdReadSettings), 1);
    // Byte 5 is the mode byte: 0xFF here because a read is in progress, then the selected mode 2,
    // then 0 once no mode is selected.
    EXPECT_EQ(sent(), Hex("A909010000FFF2699A"));
    host.m_reading = false;
    ASSERT_EQ(host.SendCommand(CmdReadSettings), 1);
    EXPECT_EQ(sent(), Hex("A9090100000240579A"));
    host.modeIndex = -1;
    ASSERT_EQ(host.SendCommand(CmdRestoreDefaults), 1);
    EXPECT_EQ(uint8_t(sent()[5]), 0);

    // The exact model "AERO_UNIT" gets the command frame, "AERO_UNIT_V2" does not.
    host.m_escInfo.model = "AERO_UNIT";
    ASSERT_EQ(host.SendCommand(CmdReadSettings), 1);
    // Only the exact name gets this shorter frame, which ends with the trailer at byte 7.
    EXPECT_EQ(sent().left(8), Hex("A9090000006F719A"));
    host.m_escInfo.model = "AERO_UNIT_V2";
    ASSERT_EQ(host.SendCommand(CmdReadSettings), 1);
    EXPECT_EQ(sent().left(6), Hex("A90901000000"));

    // Scan flag with TRAVOBUS4 during a channel scan; mode 0xFF then too.
    host.scanning = true;
    host.checked = DeviceKind::Travobus4;
    ASSERT_EQ(host.SendCommand(CmdScanChannels), 1);
    // Byte 4 carries the scan flag.
    EXPECT_EQ(sent().left(5), Hex("A911000001"));

    // Command 21 with TRAVOBUS3 carries bus 1 on the adapter's pair.
    host.scanning = false;
    host.checked = DeviceKind::Travobus3;
    ASSERT_EQ(host.SendLinkCommand(CmdSetLinkMode, 2), 1);
    // The frame goes out with 0xA8 and 0x8A instead of the host's 0xA9 and 0x9A; byte 3 is bus 1
    // and byte 4 the mode argument 2.
    EXPECT_EQ(sent().left(8), Hex("A815000102D89C8A"));
}

TEST_F(Transport, ProtocolBSendersSetTheBusState)
{
    host.m_protocolA = false;
    host.m_deviceAddress = 'd';
    host.m_registerOffset = 16;
    ASSERT_EQ(host.SendCommand(CmdGetInfo), 1);
    // The frame opens with the device address 'd', 0x64.
    EXPECT_EQ(scripted::Payload(scripted::Get().writes.back(), 10), Hex("646604032C3500101D00"));
    EXPECT_EQ(host.m_busState, BusGetInfo);
    ASSERT_EQ(host.SendCommand(CmdRestoreDefaults), 1);
    EXPECT_EQ(host.m_busState, BusRestoreDefaults);
    EXPECT_EQ(scripted::Payload(scripted::Get().writes.back(), 8), Hex("646604062B015500"));

    // No protocol-B request for the channel scan: nothing goes out.
    const size_t writes = scripted::Get().writes.size();
    // No protocol-B request exists for the channel scan: the sender returns 0 and writes nothing.
    EXPECT_EQ(host.SendCommand(CmdScanChannels), 0);
    EXPECT_EQ(scripted::Get().writes.size(), writes);

    const QByteArray name("FONT01.BIN");
    host.m_deviceAddress = 'g';
    ASSERT_EQ(host.QueryCardFile(10, U(name)), 1);
    EXPECT_EQ(host.m_busState, BusFileQuery);
    const QByteArray query = scripted::Get().writes.back();
    // ID 253 is the one a 63-byte payload gets in the report-ID test.
    EXPECT_EQ(uint8_t(query[0]), 253);
    // Report bytes 17 to 61 must be spaces.
    EXPECT_EQ(query.mid(17, 45), QByteArray(45, ' '));
    const QByteArray version("V1.2.3");
    ASSERT_EQ(host.WriteFileLibraryVersion(6, U(version)), 1);
    EXPECT_EQ(host.m_busState, BusLibraryVersionSet);
    // ID 23 is the one a 32-byte payload gets.
    EXPECT_EQ(uint8_t(scripted::Get().writes.back()[0]), 23);
}

} // namespace
