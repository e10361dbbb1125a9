// The simulator's plug-in and removal notices, heard through the program's
// own hot-plug monitor as the window hears them.

#include "devlink/hotplug.h"
#include "sim/simcontrol.h"

#include <hidapi/hidapi.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SimNotices : public ::testing::Test {
protected:
    SimNotices()
    {
        sim::Reset();
        EXPECT_TRUE(monitor.start());
        QObject::connect(&monitor, &HotplugMonitor::deviceArrived, [this] { heard.push_back("add"); });
        QObject::connect(&monitor, &HotplugMonitor::deviceRemoved, [this] { heard.push_back("remove"); });
    }
    ~SimNotices() override { sim::Reset(); }

    // One notice per readable event, as from udev: the loop turns a few times.
    std::vector<std::string> Heard()
    {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        return heard;
    }

    static std::vector<std::string> Paths()
    {
        std::vector<std::string> paths;
        hid_device_info* list = hid_enumerate(0, 0);
        for (const hid_device_info* d = list; d; d = d->next) paths.emplace_back(d->path);
        hid_free_enumeration(list);
        return paths;
    }

    HotplugMonitor monitor;
    std::vector<std::string> heard;
};

TEST_F(SimNotices, PlugsAndPullsAreHeardInOrderOnlyWhileNoticesAreOn)
{
    sim::PlugUnrelatedDevice();
    ASSERT_TRUE(sim::Plug(QStringLiteral("link-8ch")));
    EXPECT_TRUE(Heard().empty()) << "notices are off after a reset";
    sim::UnplugUnrelatedDevice();
    sim::Unplug();

    sim::SetHotplugNotices(true);
    ASSERT_TRUE(sim::Plug(QStringLiteral("link-8ch")));
    sim::PlugUnrelatedDevice();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"sim:keyboard", "sim:mouse", "sim:link-8ch:2"}));
    sim::UnplugUnrelatedDevice();
    sim::UnplugUnrelatedDevice();   // not plugged: nothing to tell
    sim::UnplugAfterWrites(0);
    sim::Unplug();                  // nothing left to pull
    EXPECT_EQ(Heard(), (std::vector<std::string>{"add", "add", "remove", "remove"}));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"sim:keyboard"}));

    // A stopped monitor hears nothing more; a reset turns the notices off.
    monitor.stop();
    sim::PlugUnrelatedDevice();
    EXPECT_EQ(Heard().size(), 4u);
}

TEST_F(SimNotices, PullingOneAdapterOrPuttingAnotherInItsPlaceIsHeard)
{
    sim::SetHotplugNotices(true);
    const int first = sim::PlugAdapter(QStringLiteral("card-road-a"));
    const int second = sim::PlugAdapter(QStringLiteral("card-road-a"));
    sim::UnplugAdapter(first);
    sim::UnplugAdapter(first);   // already gone: nothing to tell
    EXPECT_EQ(Heard(), (std::vector<std::string>{"add", "add", "remove"}));

    sim::UnplugAdapterAfterWrites(second, 0, QStringLiteral("esc-b"));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"add", "add", "remove", "remove", "add"}));
    EXPECT_EQ(sim::PluggedAdapters(), (std::vector<int>{3}));
    EXPECT_EQ(Paths().size(), 2u);
}

} // namespace
