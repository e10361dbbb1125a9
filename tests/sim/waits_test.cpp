// Writes to a stalled adapter wait in slices, serving events, and a device
// closed by one of those events ends the wait; the report still held up
// reaches the adapter later and its handle is closed then.

#include "simfixture.h"

#include "devlink/clock.h"

#include <chrono>
#include <thread>

using Waits = SimLink;

TEST_F(Waits, StalledWriteWaitsItsTimeOutInSlices)
{
    Plug("card-road-a");
    sim::StallWrites(1, 5000);
    std::vector<uint64_t> pumpedAt;
    host.onPump = [&] { pumpedAt.push_back(Now()); };
    const uint64_t start = Now();
    const QByteArray probe = QByteArray::fromHex("AB00FFBA");
    EXPECT_FALSE(host.DeviceWrite(U(probe), 4, 150));
    EXPECT_EQ(Now() - start, 150u);
    pumpedAt.push_back(Now());
    uint64_t last = start;
    for (const uint64_t t : pumpedAt) {
        EXPECT_LE(t - last, WaitSliceMs);
        last = t;
    }
    // The held-up report holds the device: a read waits for it, in slices too.
    pumpedAt.clear();
    uint8_t out[64] = {};
    int length = 0;
    const uint64_t readStart = Now();
    EXPECT_FALSE(host.DeviceRead(out, 64, &length, 150));
    EXPECT_EQ(Now() - readStart, 150u);
    EXPECT_GE(pumpedAt.size(), 10u);
}

TEST_F(Waits, DeviceClosedDuringAStalledWriteEndsTheWaitAndTheNextOpenWorks)
{
    Plug("card-road-a");
    sim::StallWrites(1, 400);
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps == 3) host.CloseDevice();
    };
    const uint64_t start = Now();
    const QByteArray probe = QByteArray::fromHex("AB00FFBA");
    EXPECT_FALSE(host.DeviceWrite(U(probe), 4, 150));
    EXPECT_FALSE(host.IsDeviceOpen());
    EXPECT_LT(Now() - start, 150u);
    host.onPump = nullptr;

    // The report still reaches the adapter once the stall is over (on the
    // writer's thread: given real time to run), and the device opened again
    // answers as before.
    host.Delay(400);
    for (int i = 0; i < 2000 && Sent().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().front().left(4), probe);
    ASSERT_TRUE(host.OpenSelectedDevice());
    EXPECT_EQ(Probe(), 0);
}

TEST_F(Waits, WaitsOneAfterTheOtherKeepThePace)
{
    // An answer that comes late in a slice, then a write the adapter holds
    // up: the write's first slice ends one slice after the last events
    // served, not one slice after it began.
    Plug("card-road-a");
    for (uint32_t late = 1; late <= 2 * WaitSliceMs; ++late) {
        SCOPED_TRACE(late);
        sim::InjectFault({sim::FaultKind::Late, 1, late});
        const QByteArray probe = QByteArray::fromHex("AB00FFBA");
        ASSERT_TRUE(host.DeviceWrite(U(probe), 4, 150));
        std::vector<uint64_t> pumpedAt;
        host.onPump = [&] { pumpedAt.push_back(Now()); };
        const uint64_t start = Now();
        uint8_t out[64] = {};
        int length = 0;
        ASSERT_TRUE(host.DeviceRead(out, 64, &length, 150));
        sim::StallWrites(1, 100);
        EXPECT_FALSE(host.DeviceWrite(U(probe), 4, 50));
        pumpedAt.push_back(Now());
        host.onPump = nullptr;
        uint64_t last = start;
        for (const uint64_t t : pumpedAt) {
            EXPECT_LE(t - last, WaitSliceMs);
            last = t;
        }
        host.Delay(100);   // the held-up report goes out
        uint8_t drop[64];
        while (host.DeviceRead(drop, 64, &length, 0)) {}
    }
}
