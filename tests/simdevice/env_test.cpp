// escdesk-sim plugs the personality named by ESCDESK_SIM on the first
// hid_init, as long as no test has taken control with sim::Reset(). This
// program holds only this test, so nothing has touched the simulator before.

#include "sim/simcontrol.h"

#include <hidapi/hidapi.h>

#include <QtGlobal>

#include <gtest/gtest.h>

TEST(SimEnvironment, FirstInitPlugsThePersonalityNamedInTheEnvironment)
{
    qputenv("ESCDESK_SIM", "esc-b");
    EXPECT_FALSE(sim::IsPlugged());
    ASSERT_EQ(hid_init(), 0);
    EXPECT_TRUE(sim::IsPlugged());
    hid_device_info* list = hid_enumerate(0x0483, 0x5720);
    ASSERT_NE(list, nullptr);
    hid_device* dev = hid_open_path(list->path);
    hid_free_enumeration(list);
    ASSERT_NE(dev, nullptr);
    hid_close(dev);

    // Once a test has reset the simulator, the environment no longer counts.
    sim::Reset();
    hid_exit();
    hid_init();
    EXPECT_FALSE(sim::IsPlugged());
}
