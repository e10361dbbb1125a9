#include "devlink/hotplug.h"

#include <gtest/gtest.h>

namespace {

// Whether udev is reachable depends on the machine; either way start() must
// report it and stop() must leave the monitor idle.
TEST(Hotplug, StartReportsAndStopReleases)
{
    HotplugMonitor monitor;
    const bool started = monitor.start();
    EXPECT_EQ(monitor.isRunning(), started);
    EXPECT_EQ(monitor.start(), started);   // a second start changes nothing
    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
}

} // namespace
