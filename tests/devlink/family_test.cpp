/*
 * Checks LayoutFor, which picks an ImageLayout of six numbers from the protocol, the count-layout
 * flag, the model name and the hardware name, against a table of expected rows. The table's
 * comments mark the rules the cases pin down. The count flag matters only in protocol B. Some
 * models match exactly and others by containment. A ROAD_ESC hardware name gets the first layout
 * when it is a listed name or carries SD or BSD at the noted positions, but not later.
 */
#include "devlink/family.h"

#include <gtest/gtest.h>

namespace {

TEST(Family, LayoutPerFamilyAndProtocol)
{
    struct Case {
        bool protocolA;
        bool countLayout;
        const char* model;
        const char* hardware;
        ImageLayout layout;
    };
    // Rows with the same layout test different routes to one result, such as the SD mark at
    // several positions.
    const Case cases[] = {
        // protocol A
        {true, false, "AERO_UNIT", "X", {0, 16, 7, 0, 0, 0}},
        {true, false, "AERO_UNIT_PID_V2", "X", {0, 16, 7, 0, 0, 0}},
        {true, true, "AERO_UNIT_V2", "X", {0, 16, 7, 0, 0, 0}},   // count layout is protocol B only
        {true, false, "ROAD_ESC", "DROVANETH_456_A", {48, 688, 64, 1376, 1424, 16}},
        {true, false, "ROAD_ESC", "QX4A_SD_1", {48, 688, 64, 1376, 1424, 16}},     // SD at 6-7
        {true, false, "ROAD_ESC", "QX4AB_SD", {48, 688, 64, 1376, 1424, 16}},      // SD at 7-8
        {true, false, "ROAD_ESC", "QX4A_BSD", {48, 688, 64, 1376, 1424, 16}},      // BSD at 6-8
        {true, false, "ROAD_ESC", "QX4ABXBSD", {48, 688, 64, 1376, 1424, 16}},     // BSD at 7-9
        {true, false, "ROAD_ESC", "QX4ABCDSD", {176, 64, 192, 0, 96, 32}},         // SD too late
        {true, false, "ROAD_ESC_X", "DROVANETH_456", {176, 64, 192, 0, 96, 32}},   // exact model only
        {true, false, "Corvelle_HV_V4", "H", {48, 48, 64, 96, 144, 16}},
        {true, false, "My Corvelle_V5 pro", "H", {48, 48, 64, 96, 144, 16}},       // containment
        {true, false, "KOLVIR_V5", "H", {48, 48, 64, 96, 144, 16}},
        {true, false, "S.BUS2 Bridge", "H", {48, 48, 64, 96, 144, 16}},
        {true, false, "KOLVIR_V5X", "H", {176, 64, 192, 0, 96, 32}},
        {true, false, "MARINE_ESC", "QX80", {176, 64, 192, 0, 96, 32}},
        // protocol B
        {false, true, "ROAD_ESC", "DROVANETH_456", {2048, 700, 2064, 0, 1, 32}},
        {false, false, "AERO_UNIT_PID", "X", {2048, 16, 2064, 48, 96, 16}},
        {false, false, "ROAD_ESC", "DROVANETH_456", {2048, 688, 2064, 48, 96, 16}},
        {false, false, "Corvelle_HV_V4", "H", {2048, 48, 2064, 48, 96, 16}},
        {false, false, "MARINE_ESC", "QX80", {2048, 48, 2064, 48, 96, 16}},
    };
    // The failure message names the protocol, the model and the hardware, so a broken row can be
    // found in the table.
    for (const Case& c : cases) {
        EXPECT_EQ(LayoutFor(c.protocolA, c.countLayout, c.model, c.hardware), c.layout)
            << (c.protocolA ? "A " : "B ") << c.model << " / " << c.hardware;
    }
}

} // namespace
