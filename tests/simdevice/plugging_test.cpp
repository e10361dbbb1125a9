// Several adapters side by side: their numbers, pulling one of them (at once
// or after its own reports), the adapter the state functions look at, and
// the adapter each report of the wire log went to.

#include "simhost.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QByteArray ProbeEsc = Bytes({0xA9, 0x00, 0xFF, 0x9A});
const QByteArray ConnectEsc = Bytes({0xA9, 0x01, 0xFE, 0x9A});

QByteArray ImageRequest()
{
    return CloseA(Bytes({0xA9, 9, 1, 0, 0, 0xFF}), 0x9A);
}

// Which adapters the enumeration lists, by personality name.
QStringList ListedPersonalities()
{
    QStringList names;
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        const QString path = QString::fromUtf8(d->path);
        if (path.count(QLatin1Char(':')) == 2) names << path.section(QLatin1Char(':'), 1, 1);
    }
    hid_free_enumeration(list);
    return names;
}

// Direction and adapter of each report of the wire log.
std::vector<std::pair<sim::Direction, int>> LoggedAdapters()
{
    std::vector<std::pair<sim::Direction, int>> out;
    for (const sim::WireReport& r : sim::WireLog()) out.emplace_back(r.direction, r.adapter);
    return out;
}

constexpr auto ToDevice = sim::Direction::HostToDevice;
constexpr auto ToHost = sim::Direction::DeviceToHost;

class SimSeveralAdapters : public SimHostTest {
protected:
    void TearDown() override
    {
        for (hid_device* d : m_opened) hid_close(d);
        SimHostTest::TearDown();
    }

    // Plugs the personality and opens its adapter; its number in `number`.
    hid_device* PlugAndOpen(const QString& personality, int* number = nullptr)
    {
        const int n = sim::PlugAdapter(personality);
        EXPECT_NE(n, 0) << personality.toStdString();
        if (number) *number = n;
        hid_device* dev = OpenAdapter(n);
        EXPECT_NE(dev, nullptr);
        if (dev) m_opened.push_back(dev);
        return dev;
    }

    static bool Probe(hid_device* dev) { return WriteTo(dev, ProbeEsc) > 0 && ReadFrom(dev).mid(1) == ConnectEsc; }

    std::vector<hid_device*> m_opened;
};

} // namespace

TEST_F(SimSeveralAdapters, EachPlugGetsTheNextNumberAndTheWireLogNamesIt)
{
    EXPECT_EQ(sim::PlugAdapter("card-road-a"), 1);
    EXPECT_EQ(sim::PlugAdapter("no-such-device"), 0);
    EXPECT_EQ(sim::PlugAdapter("esc-b"), 2);
    sim::UnplugAdapter(1);
    EXPECT_EQ(sim::PlugAdapter("card-road-a"), 3) << "a number is never given twice";
    EXPECT_EQ(sim::PluggedAdapters(), (std::vector<int>{2, 3}));
    EXPECT_EQ(ListedPersonalities(), (QStringList{"esc-b", "card-road-a"}));

    hid_device* b = OpenAdapter(2);
    hid_device* a = OpenAdapter(3);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(OpenAdapter(1), nullptr);
    m_opened = {a, b};
    EXPECT_TRUE(Probe(a));
    WriteTo(b, ReadRequestB(0x2C24, 1));
    EXPECT_EQ(ReadFrom(b).mid(4, 3), Bytes({0x03, 0x2C, 0x24}));
    EXPECT_EQ(LoggedAdapters(),
              (std::vector<std::pair<sim::Direction, int>>{{ToDevice, 3}, {ToHost, 3}, {ToDevice, 2}, {ToHost, 2}}));

    sim::Reset();
    EXPECT_EQ(sim::PlugAdapter("esc-b"), 1) << "numbers start again after a reset";
}

TEST_F(SimSeveralAdapters, PullingOneLeavesTheOtherAnswering)
{
    int first = 0;
    int second = 0;
    hid_device* a = PlugAndOpen("card-road-a", &first);
    hid_device* b = PlugAndOpen("card-road-a", &second);
    // Both have an answer on its way when the first goes.
    WriteTo(a, ProbeEsc);
    WriteTo(b, ProbeEsc);
    sim::UnplugAdapter(first);
    unsigned char buf[65] = {};
    EXPECT_EQ(hid_read_timeout(a, buf, sizeof buf, 50), -1);
    EXPECT_EQ(WriteTo(a, ProbeEsc), -1);
    EXPECT_EQ(ReadFrom(b).mid(1), ConnectEsc) << "the other's answer is not lost";
    EXPECT_TRUE(Probe(b));
    EXPECT_TRUE(sim::IsPlugged());
    EXPECT_EQ(sim::PluggedAdapters(), (std::vector<int>{second}));
    EXPECT_EQ(ListedPersonalities(), (QStringList{"card-road-a"}));
    sim::UnplugAdapter(first);   // already gone: nothing changes
    EXPECT_EQ(sim::PluggedAdapters(), (std::vector<int>{second}));
    // The first's memory can still be read.
    sim::InspectAdapter(first);
    EXPECT_EQ(sim::DeviceImage().size(), 4832);
}

// The count runs on the reports written to that adapter alone; the last one
// still reaches it, and its answers are lost with it.
TEST_F(SimSeveralAdapters, PullAfterWritesCountsTheReportsToThatAdapter)
{
    for (const QString& replacement : {QString(), QStringLiteral("esc-b")}) {
        SCOPED_TRACE(replacement.toStdString());
        sim::Reset();
        for (hid_device* d : m_opened) hid_close(d);
        m_opened.clear();
        hid_device* a = PlugAndOpen("card-road-a");
        hid_device* b = PlugAndOpen("card-road-a");
        sim::UnplugAdapterAfterWrites(1, 2, replacement);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Probe(b));
        EXPECT_TRUE(Probe(a));
        sim::ClearWireLog();
        EXPECT_EQ(WriteTo(a, ProbeEsc), 65);
        EXPECT_TRUE(ReadFrom(a).isEmpty());
        EXPECT_EQ(WriteTo(a, ProbeEsc), -1);
        EXPECT_TRUE(Probe(b));
        EXPECT_EQ(LoggedAdapters(),
                  (std::vector<std::pair<sim::Direction, int>>{{ToDevice, 1}, {ToDevice, 2}, {ToHost, 2}}));

        if (replacement.isEmpty()) {
            EXPECT_EQ(sim::PluggedAdapters(), (std::vector<int>{2}));
            continue;
        }
        // The replacement takes the next number and answers as its personality.
        EXPECT_EQ(sim::PluggedAdapters(), (std::vector<int>{2, 3}));
        EXPECT_EQ(ListedPersonalities(), (QStringList{"card-road-a", "esc-b"}));
        hid_device* c = OpenAdapter(3);
        ASSERT_NE(c, nullptr);
        m_opened.push_back(c);
        WriteTo(c, ReadRequestB(0x2C24, 1));
        EXPECT_EQ(ReadFrom(c).mid(4, 3), Bytes({0x03, 0x2C, 0x24}));
        EXPECT_EQ(sim::WireLog().back().adapter, 3);
    }
}

TEST_F(SimSeveralAdapters, PullAfterNoWritesPullsAtOnceAndTheWholeBusCountStaysAsItWas)
{
    PlugAndOpen("card-road-a");
    hid_device* b = PlugAndOpen("card-road-a");
    sim::UnplugAdapterAfterWrites(1, 0, QStringLiteral("card-road-a"));
    EXPECT_EQ(sim::PluggedAdapters(), (std::vector<int>{2, 3}));
    // The count of UnplugAfterWrites still runs over every adapter and pulls them all.
    sim::UnplugAfterWrites(2);
    EXPECT_TRUE(Probe(b));
    hid_device* c = OpenAdapter(3);
    ASSERT_NE(c, nullptr);
    m_opened.push_back(c);
    EXPECT_EQ(WriteTo(c, ProbeEsc), 65);
    EXPECT_FALSE(sim::IsPlugged());
}

// The state functions look at the inspected adapter, the one plugged last
// unless a test chose another; the changes reach that adapter alone.
TEST_F(SimSeveralAdapters, InspectedAdapterIsTheOneReadAndChanged)
{
    hid_device* a = PlugAndOpen("card-road-a");
    hid_device* b = PlugAndOpen("card-road-a");
    const QByteArray original = sim::DeviceImage();
    QByteArray changed = original;
    changed[0] = static_cast<char>(changed.at(0) ^ 0x5A);

    sim::InspectAdapter(1);
    sim::SetDeviceImage(changed);
    EXPECT_EQ(ReadBlockA(0xA9, ImageRequest(), a), changed);
    EXPECT_EQ(ReadBlockA(0xA9, ImageRequest(), b), original);
    EXPECT_EQ(sim::DeviceImage(), changed);
    sim::InspectAdapter(2);
    EXPECT_EQ(sim::DeviceImage(), original);
    sim::InspectAdapter(0);
    EXPECT_EQ(sim::DeviceImage(), original) << "0 is the adapter plugged last";

    // A number not given stands for no adapter.
    sim::InspectAdapter(7);
    EXPECT_TRUE(sim::DeviceImage().isEmpty());
    sim::SetDeviceImage(QByteArray(16, '\0'));
    EXPECT_EQ(ReadBlockA(0xA9, ImageRequest(), b), original);

    // After a pull the inspected adapter is still the one chosen.
    sim::InspectAdapter(1);
    sim::UnplugAdapter(1);
    EXPECT_EQ(sim::DeviceImage(), changed);
    sim::InspectAdapter(0);
    sim::Reset();
    EXPECT_TRUE(sim::DeviceImage().isEmpty()) << "nothing plugged since the reset";
}

TEST_F(SimSeveralAdapters, CardLibraryAndChannelsOfTheInspectedAdapter)
{
    ASSERT_EQ(sim::PlugAdapter("card-library"), 1);
    ASSERT_EQ(sim::PlugAdapter("card-library"), 2);
    sim::InspectAdapter(1);
    sim::ClearCardFiles();
    sim::SetCardFile("config", "one");
    sim::SetCardLibraryVersion("LIB-1");
    sim::InspectAdapter(2);
    sim::ClearCardFiles();
    sim::SetCardLibraryVersion("LIB-2");
    EXPECT_TRUE(sim::CardFiles().empty());
    EXPECT_EQ(sim::CardLibraryVersion(), "LIB-2");
    sim::InspectAdapter(1);
    EXPECT_EQ(sim::CardFiles(), (std::map<QByteArray, QByteArray>{{"config", "one"}}));
    EXPECT_EQ(sim::CardLibraryVersion(), "LIB-1");

    // A channel made silent on the first link adapter stays answering on the second.
    ASSERT_EQ(sim::PlugAdapter("link-8ch"), 3);
    ASSERT_EQ(sim::PlugAdapter("link-8ch"), 4);
    sim::InspectAdapter(3);
    ASSERT_TRUE(sim::SetChannelSilent(2));
    const QByteArray select = CloseA(Bytes({0xA8, 18, 0, 0, 2}), 0x8A);
    for (int adapter : {3, 4}) {
        hid_device* dev = OpenAdapter(adapter);
        ASSERT_NE(dev, nullptr);
        m_opened.push_back(dev);
        WriteTo(dev, select);
        EXPECT_EQ(ReadFrom(dev).isEmpty(), adapter == 3) << "adapter " << adapter;
        sim::InspectAdapter(adapter);
        EXPECT_EQ(sim::RoutedChannel(), adapter == 3 ? 0 : 2) << "adapter " << adapter;
    }
}

// A stalled write ends at the pull of its own adapter, and waits its whole
// time when another adapter is pulled.
TEST_F(SimSeveralAdapters, AStalledWriteEndsOnlyWhenItsOwnAdapterIsPulled)
{
    struct Case {
        int pulled;
        int result;
        uint64_t endsAfterMs;
    };
    for (const Case c : {Case{1, 65, 100}, Case{2, -1, 50}}) {
        SCOPED_TRACE(c.pulled);
        sim::Reset();
        PlugAndOpen("card-road-a");
        hid_device* b = PlugAndOpen("card-road-a");
        sim::StallWrites(1, 100);
        const uint64_t t0 = Now();
        std::atomic<int> result{0};
        std::thread writer([&] { result = WriteTo(b, ProbeEsc); });
        const auto done = [&] { return result.load() != 0; };
        EXPECT_FALSE(m_clock.clock.WaitFor(50, done));
        sim::UnplugAdapter(c.pulled);
        // Real time for the writer to notice the pull.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_TRUE(m_clock.clock.WaitFor(100, done));
        writer.join();
        EXPECT_EQ(result.load(), c.result);
        EXPECT_EQ(Now(), t0 + c.endsAfterMs);
    }
}
