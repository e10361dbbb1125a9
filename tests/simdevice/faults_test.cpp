// Timing, faults, removal and the wire log of the simulated devices.

#include "simhost.h"

namespace {

// Short frames on the 0xA9 pair: the header, a command, that command's complement, then the header
// with its nibbles swapped. The probe is answered by ConnectEsc, and AckEsc asks for the next
// block packet.
const QByteArray ProbeEsc = Bytes({0xA9, 0x00, 0xFF, 0x9A});
const QByteArray ConnectEsc = Bytes({0xA9, 0x01, 0xFE, 0x9A});
const QByteArray AckEsc = Bytes({0xA9, 0x02, 0xFD, 0x9A});

// Starts the block transfer of the device image. Each packet sent back carries command 9 in byte 1
// and its sequence number in byte 3.
QByteArray ImageRequest()
{
    return CloseA(Bytes({0xA9, 9, 1, 0, 0, 0xFF}), 0x9A);
}

// Gives -1 for anything that is not a block packet, such as a 4-byte short frame or an empty read,
// so a lost packet shows up as -1 in the comparisons.
int Seq(const QByteArray& packet)
{
    return packet.size() > 4 && static_cast<uint8_t>(packet.at(1)) == 9 ? static_cast<uint8_t>(packet.at(3)) : -1;
}

} // namespace

using SimTiming = SimHostTest;
using SimFaults = SimHostTest;
using SimRemoval = SimHostTest;

TEST_F(SimTiming, AnAnswerIsReadableLatencyAfterTheReportAndAReadWaitsOnlyForIt)
{
    Open("card-road-a");
    // The times asserted below are exact: a read moves the clock by exactly the time it waited, up
    // to its time-out.
    sim::SetAnswerLatency(7);
    const uint64_t t0 = Now();
    Write(ProbeEsc);
    // Not due within 5 ms: the whole time-out passes.
    EXPECT_TRUE(Read(5).isEmpty());
    EXPECT_EQ(Now(), t0 + 5);
    // Due within the time-out: the read returns when it arrives.
    EXPECT_EQ(Answer(100), ConnectEsc);
    EXPECT_EQ(Now(), t0 + 7);
    // A non-blocking read of an empty queue does not wait.
    EXPECT_TRUE(Read(0).isEmpty());
    EXPECT_EQ(Now(), t0 + 7);

    const auto& log = sim::WireLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].direction, sim::Direction::HostToDevice);
    // Logged reports keep their leading report ID, 1 here, in front of the frame.
    EXPECT_EQ(log[0].report, Bytes({1}) + ProbeEsc);
    EXPECT_EQ(log[0].timeMs, t0);
    EXPECT_EQ(log[1].direction, sim::Direction::DeviceToHost);
    EXPECT_EQ(log[1].report, Bytes({1}) + ConnectEsc);
    EXPECT_EQ(log[1].timeMs, t0 + 7);
}

TEST_F(SimFaults, EachKindChangesTheNextAnswerAsDocumented)
{
    struct Case {
        const char* name;
        sim::Fault fault;
        QByteArray expected;   // what the probe brings back (empty: nothing)
    };
    // As used in these tests, the fields after the kind are: how many answers are hit, the delay
    // in ms for Late, and how many matching answers pass untouched first. So {Silence, 1, 0, 1}
    // lets the probe's answer through.
    const Case cases[] = {
        {"silence", {sim::FaultKind::Silence}, QByteArray()},
        {"bad check", {sim::FaultKind::BadCrc}, Bytes({0xA9, 0x01, 0x01, 0x9A})},
        {"nak", {sim::FaultKind::Nak}, Bytes({0xA9, 0x03, 0xFC, 0x9A})},
        {"exception in A", {sim::FaultKind::Exception}, Bytes({0xA9, 0x03, 0xFC, 0x9A})},
        {"late", {sim::FaultKind::Late, 1, 400}, QByteArray()},
        {"skip one", {sim::FaultKind::Silence, 1, 0, 1}, ConnectEsc},
        {"drop packet ignores short frames", {sim::FaultKind::DropPacket}, ConnectEsc},
    };
    Open("card-road-a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fault that never hit stays pending, like DropPacket after a short frame, so it is
        // cleared before the next case.
        sim::ClearFaults();
        sim::InjectFault(c.fault);
        Write(ProbeEsc);
        EXPECT_EQ(Answer(300), c.expected);
        // This drains a late answer, so it is not taken as the next case's answer. For Late 400,
        // this second read returns at 400 ms.
        Answer(300);   // whatever is late arrives now
    }
    // Late: the answer came 400 ms after the probe, after one 300 ms read.
    sim::ClearFaults();
    sim::InjectFault({sim::FaultKind::Late, 1, 400});
    const uint64_t t0 = Now();
    Write(ProbeEsc);
    EXPECT_TRUE(Read(300).isEmpty());
    EXPECT_EQ(Answer(300), ConnectEsc);
    // 300 ms of empty read, then 100 ms more until the answer is due.
    EXPECT_EQ(Now(), t0 + 400);
}

TEST_F(SimFaults, FaultsHitInTheOrderInjectedAndThenStop)
{
    Open("card-road-a");
    // Faults queue in the order injected. Two silent answers use the first fault up, the third
    // answer gets the bad check, and the fourth is untouched.
    sim::InjectFault({sim::FaultKind::Silence, 2});
    sim::InjectFault({sim::FaultKind::BadCrc});
    EXPECT_EQ(sim::PendingFaults(), 2);
    QByteArray answers[4];
    for (QByteArray& a : answers) {
        Write(ProbeEsc);
        a = Answer();
    }
    EXPECT_TRUE(answers[0].isEmpty());
    EXPECT_TRUE(answers[1].isEmpty());
    EXPECT_EQ(answers[2], Bytes({0xA9, 0x01, 0x01, 0x9A}));
    EXPECT_EQ(answers[3], ConnectEsc);
    EXPECT_EQ(sim::PendingFaults(), 0);
}

TEST_F(SimFaults, AFaultCanChooseTheAnswersItHits)
{
    Open("card-road-a");
    // A filter no answer passes: the fault never hits and stays pending.
    sim::InjectFault({sim::FaultKind::Silence}, [](const QByteArray& p) { return p.startsWith('\0'); });
    Write(ProbeEsc);
    EXPECT_EQ(Answer(), ConnectEsc);
    EXPECT_EQ(sim::PendingFaults(), 1);
    // The second answer of the chosen kind is late; the first goes through.
    sim::ClearFaults();
    sim::InjectFault({sim::FaultKind::Late, 1, 400, 1}, [](const QByteArray& p) { return p == ConnectEsc; });
    Write(ProbeEsc);
    EXPECT_EQ(Answer(), ConnectEsc);
    // Timing starts after the first probe's answer, so the 400 ms below belongs to the second
    // probe alone.
    const uint64_t t0 = Now();
    Write(ProbeEsc);
    EXPECT_TRUE(Read(300).isEmpty());
    EXPECT_EQ(Answer(300), ConnectEsc);
    EXPECT_EQ(Now(), t0 + 400);
    EXPECT_EQ(sim::PendingFaults(), 0);
}

TEST_F(SimFaults, ALostBlockPacketComesAgainWhenTheHostRepeatsItsRequest)
{
    Open("card-road-a");
    sim::InjectFault({sim::FaultKind::DropPacket, 1, 0, 2});   // packet 2
    Write(ImageRequest());
    EXPECT_EQ(Seq(Answer()), 0);
    Write(AckEsc);
    EXPECT_EQ(Seq(Answer()), 1);
    Write(AckEsc);
    EXPECT_TRUE(Answer(300).isEmpty());
    // Repeating the request resumes at the lost packet, 2, not at packet 0. Later ACKs go on from
    // there.
    Write(ImageRequest());
    EXPECT_EQ(Seq(Answer()), 2);
    Write(AckEsc);
    EXPECT_EQ(Seq(Answer()), 3);
}

TEST_F(SimFaults, ARefusedBlockPacketMakesTheNextRequestStartOver)
{
    Open("card-road-a");
    sim::InjectFault({sim::FaultKind::Nak, 1, 0, 1});   // packet 1
    Write(ImageRequest());
    EXPECT_EQ(Seq(Answer()), 0);
    Write(AckEsc);
    // Where packet 1 was due, the ACK gets the refusal frame (command 3). Unlike a dropped packet,
    // this makes the next request start the transfer from packet 0.
    EXPECT_EQ(Answer(), Bytes({0xA9, 0x03, 0xFC, 0x9A}));
    Write(ImageRequest());
    EXPECT_EQ(Seq(Answer()), 0);
}

TEST_F(SimFaults, BadCrcOnAPacketIsRepairedByTheNak)
{
    Open("card-road-a");
    sim::InjectFault({sim::FaultKind::BadCrc, 1, 0, 3});   // packet 3
    Write(ImageRequest());
    QByteArray p;
    for (int seq = 0; seq < 3; ++seq) {
        p = Answer();
        Write(AckEsc);
    }
    const QByteArray broken = Answer();
    EXPECT_EQ(Seq(broken), 3);
    // Recomputing the check over the first 21 bytes gives a different packet, so the sent check is
    // wrong.
    EXPECT_NE(broken, CloseA(broken.left(21), 0x9A));
    // Answering with the refusal frame brings packet 3 again, this time with a good check.
    Write(Bytes({0xA9, 0x03, 0xFC, 0x9A}));
    const QByteArray again = Answer();
    EXPECT_EQ(again, CloseA(again.left(21), 0x9A));
    // The payload is bytes 5 to 20. Packet 3 at 16 bytes a packet starts at image offset 3 × 16 =
    // 48.
    EXPECT_EQ(again.mid(5, 16), sim::DeviceImage().mid(48, 16));
}

TEST_F(SimFaults, ProtocolBFaultsGiveTheErrorAnswerOrABadCrc)
{
    Open("esc-b");
    sim::InjectFault({sim::FaultKind::Exception});
    sim::InjectFault({sim::FaultKind::Nak});
    sim::InjectFault({sim::FaultKind::BadCrc});
    // In protocol B, Exception and Nak both give this same error answer.
    const QByteArray error = CloseB(Bytes({0x66, 'd', 0x04, 0x83, 0x2C, 0x24, 0x04}));
    Write(ReadRequestB(0x2C24, 1));
    EXPECT_EQ(Answer(), error);
    Write(ReadRequestB(0x2C24, 1));
    EXPECT_EQ(Answer(), error);
    Write(ReadRequestB(0x2C24, 1));
    const QByteArray corrupted = Answer();
    ASSERT_EQ(corrupted.size(), 11);
    // The bad CRC keeps the 11-byte length. The last two bytes no longer close the first 9.
    EXPECT_NE(corrupted, CloseB(corrupted.left(9)));
}

// A repeated answer comes again just after a later report was taken, before
// the device's answer to it. The steps: the image request, then an ACK after
// each round of reading whatever came.
TEST_F(SimFaults, ARepeatedAnswerComesAgainAfterTheChosenNumberOfReports)
{
    using Rounds = std::vector<std::vector<int>>;
    const auto packet = [](int seq) {
        // Matches only the block packet with the given sequence number.
        return [seq](const QByteArray& p) { return p.size() > 4 && p.at(1) == 9 && p.at(3) == seq; };
    };
    struct Case {
        const char* name;
        sim::Fault fault;
        sim::AnswerFilter only;
        Rounds rounds;   // the packets read in each round
    };
    const Case cases[] = {
        {"after the next report", {sim::FaultKind::Repeat}, nullptr, {{0}, {0, 1}, {2}, {3}}},
        {"right behind", {sim::FaultKind::Repeat, 1, 0, 0, 0}, nullptr, {{0, 0}, {1}, {2}, {3}}},
        {"two answers", {sim::FaultKind::Repeat, 2}, nullptr, {{0}, {0, 1}, {1, 2}, {3}}},
        {"skip one, two reports later", {sim::FaultKind::Repeat, 1, 0, 1, 2}, nullptr, {{0}, {1}, {2}, {1, 3}}},
        {"chosen by a filter", {sim::FaultKind::Repeat}, packet(2), {{0}, {1}, {2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh simulator and adapter, so neither the transfer position
        // nor leftover faults carry over.
        sim::Reset();
        if (m_dev) hid_close(m_dev);
        m_dev = nullptr;
        Open("card-road-a");
        sim::InjectFault(c.fault, c.only);
        Write(ImageRequest());
        Rounds rounds;
        for (size_t round = 0; round < c.rounds.size(); ++round) {
            // Round 0 reads what the image request brought. Each later round first sends an ACK,
            // the next report.
            if (round > 0) Write(AckEsc);
            rounds.emplace_back();
            // Reads until an empty answer, so a copy shows as a repeated number within one round.
            // Example: for "after the next report", round 0 reads {0}, then the ACK lets the copy
            // of 0 out ahead of packet 1, giving {0, 1}.
            for (QByteArray a = Answer(); !a.isEmpty(); a = Answer()) rounds.back().push_back(Seq(a));
        }
        EXPECT_EQ(rounds, c.rounds);
        EXPECT_EQ(sim::PendingFaults(), 0);
    }
    // The copy is logged as an answer between the report it waited for and
    // the device's own answer.
    sim::ClearWireLog();
    sim::InjectFault({sim::FaultKind::Repeat});
    Write(ProbeEsc);
    // Both reports go out before any read. The copy waits for the image request and is placed
    // ahead of packet 0.
    Write(ImageRequest());
    EXPECT_EQ(Answer(), ConnectEsc);
    EXPECT_EQ(Answer(), ConnectEsc);
    EXPECT_EQ(Seq(Answer()), 0);
    std::vector<std::pair<sim::Direction, QByteArray>> log;
    // Drops the report ID and keeps four bytes, so packet 0 is checked only by its direction.
    for (const sim::WireReport& r : sim::WireLog()) log.emplace_back(r.direction, r.report.mid(1, 4));
    const auto toDevice = sim::Direction::HostToDevice;
    const auto toHost = sim::Direction::DeviceToHost;
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], std::make_pair(toDevice, ProbeEsc));
    EXPECT_EQ(log[1].first, toDevice);
    EXPECT_EQ(log[2], std::make_pair(toHost, ConnectEsc)) << "the answer to the probe";
    EXPECT_EQ(log[3], std::make_pair(toHost, ConnectEsc)) << "its copy";
    EXPECT_EQ(log[4].first, toHost);
}

// Only reports to the adapter that answered bring the copy, and it is lost
// with that adapter.
TEST_F(SimFaults, ARepeatedAnswerWaitsForReportsToItsOwnAdapter)
{
    Open("card-road-a");
    const int other = sim::PlugAdapter("card-road-a");
    hid_device* second = OpenAdapter(other);
    ASSERT_NE(second, nullptr);
    sim::InjectFault({sim::FaultKind::Repeat});
    Write(ProbeEsc);
    EXPECT_EQ(Answer(), ConnectEsc);
    // The second adapter's report brings only its own answer. The copy waits for a report to the
    // adapter that answered.
    WriteTo(second, ProbeEsc);
    EXPECT_EQ(ReadFrom(second).mid(1), ConnectEsc);
    EXPECT_TRUE(ReadFrom(second).isEmpty());
    EXPECT_EQ(sim::PendingFaults(), 1) << "the copy is still to come";
    // Unplugging the adapter opened first drops the copy still waiting for it.
    sim::UnplugAdapter(1);
    EXPECT_EQ(sim::PendingFaults(), 0);
    WriteTo(second, ProbeEsc);
    EXPECT_EQ(ReadFrom(second).mid(1), ConnectEsc);
    EXPECT_TRUE(ReadFrom(second).isEmpty());
    hid_close(second);
}

TEST_F(SimRemoval, APulledAdapterFailsItsHandleAndLeavesTheEnumeration)
{
    Open("card-road-a");
    // The second write still reaches the device, and the adapter is gone right after it.
    sim::UnplugAfterWrites(2);
    EXPECT_EQ(Write(ProbeEsc), 65);
    EXPECT_EQ(Answer(), ConnectEsc);
    EXPECT_EQ(Write(ProbeEsc), 65);   // reaches the device; the answer is lost with it
    EXPECT_FALSE(sim::IsPlugged());
    unsigned char buf[65] = {};
    EXPECT_EQ(hid_read_timeout(m_dev, buf, sizeof buf, 50), -1);
    EXPECT_EQ(Write(ProbeEsc), -1);
    EXPECT_NE(std::wstring(hid_error(m_dev)), L"Success");

    int adapters = 0;
    hid_device_info* list = hid_enumerate(0, 0);
    // Counts entries with the vendor ID that card-road-a enumerates with, as the next test shows.
    for (hid_device_info* d = list; d; d = d->next) adapters += d->vendor_id == 0x10C4;
    EXPECT_NE(list, nullptr);   // the unrelated device stays
    hid_free_enumeration(list);
    EXPECT_EQ(adapters, 0);
    // The device's memory can still be inspected.
    EXPECT_EQ(sim::DeviceImage().size(), 4832);
    // A new plug is a new adapter; the old handle stays dead.
    ASSERT_TRUE(sim::Plug("card-road-a"));
    // The old handle stays dead even though a new adapter is plugged.
    EXPECT_EQ(Write(ProbeEsc), -1);
}

TEST_F(SimRemoval, TwoAdaptersEnumerateInPlugOrderBesideAnUnrelatedDevice)
{
    ASSERT_TRUE(sim::Plug("esc-b"));
    ASSERT_TRUE(sim::Plug("card-road-a"));
    // An unknown name is refused and adds nothing, which keeps the count at three.
    EXPECT_FALSE(sim::Plug("no-such-device"));
    std::vector<std::pair<unsigned, unsigned>> ids;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        ids.emplace_back(d->vendor_id, d->product_id);
        EXPECT_NE(d->path, nullptr);
    }
    hid_free_enumeration(list);
    ASSERT_EQ(ids.size(), 3u);
    // The unrelated device comes first, before both adapters, which follow in plug order.
    EXPECT_NE(ids[0].first, 0x10C4u);
    EXPECT_NE(ids[0].first, 0x0483u);
    EXPECT_EQ(ids[1], std::make_pair(0x0483u, 0x5720u));
    EXPECT_EQ(ids[2], std::make_pair(0x10C4u, 0x82CDu));
    // Filtering by vendor and product returns just the one adapter.
    list = hid_enumerate(0x10C4, 0x82CD);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    hid_free_enumeration(list);
}
