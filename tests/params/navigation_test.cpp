/*
 * Checks two navigation decisions as pure functions of their inputs. VisibleNavigationEntries
 * returns the entry numbers shown for a mix of device kind, connection state, page count, model
 * and hardware text. DecideAfterFill chooses whether writing is enabled, which row to select and
 * which entry to show after a parameter fill. Each check walks a table of cases and tags any
 * failure with the case's text.
 */
#include "params/navigation.h"

#include <gtest/gtest.h>

namespace {

// Builds one input set. Fields the helper has no argument for, such as demo, keep their defaults
// and are set on the result where a case needs them.
NavigationInputs In(DeviceKind kind, bool connected, int tabs, const char* model, const char* hardware = "")
{
    NavigationInputs in;
    in.device = kind;
    in.connected = connected;
    in.tabCount = tabs;
    in.model = model;
    in.hardware = hardware;
    return in;
}

TEST(Navigation, EntriesByDeviceKind)
{
    struct Case {
        const char* what;
        NavigationInputs in;
        QList<int> visible;
    };
    // The offline demonstration starts from an unconnected controller; demo is set afterwards
    // because the helper cannot take it.
    NavigationInputs demo = In(DeviceKind::EscSpeedController, false, 2, "AERO_ESC_HV");
    demo.demo = true;
    const Case cases[] = {
        {"connected aero controller", In(DeviceKind::EscSpeedController, true, 3, "AERO_ESC"), {1, 2, 3, 4, 8, 10}},
        {"not connected, no model", In(DeviceKind::EscSpeedController, false, 3, ""), {1, 8}},
        {"offline demonstration", demo, {1, 2, 3, 8, 10}},
        {"model only containing AERO_ESC", In(DeviceKind::EscSpeedController, true, 1, "AERO_ESC_X"), {1, 2, 8}},
        {"six pages and more", In(DeviceKind::EscSpeedController, true, 9, "X"), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"program card with QX325", In(DeviceKind::LcdProgramCard, true, 2, "CARD", "QX325-A"), {1, 8, 12}},
        {"program card without model", In(DeviceKind::LcdProgramCard, true, 2, "", "QX325-A"), {1, 8}},
        {"program box with the controller menu", In(DeviceKind::EscSpeedController, true, 2, "Velto Esc Box"),
         {1, 2, 3}},
        {"program box as program card", In(DeviceKind::LcdProgramCard, true, 0, "Velto Esc Box"), {1, 8}},
        {"motor checker", In(DeviceKind::MotorChecker, true, 4, "MOTOR_PROBE"), {1, 8, 9}},
        {"receiver tool", In(DeviceKind::Travobus5, true, 0, "TRAVOBUS"), {1, 8, 11}},
        {"receiver tool on a card", In(DeviceKind::Travobus5, true, 0, "TUNECARD"), {1, 8}},
        {"adapter mode behind a box", In(DeviceKind::Travobus3, true, 0, "Velto Esc Box"), {1, 8}},
        {"adapter mode 1 behind a box", In(DeviceKind::Travobus1, true, 0, "Velto Esc Box QUILBOX"), {1, 8}},
        {"adapter mode 1, plain box", In(DeviceKind::Travobus1, true, 0, "Velto Esc Box"), {1}},
        {"receiver behind a box", In(DeviceKind::Receiver, true, 0, "Velto Esc Box"), {1, 8}},
    };
    // In the controller cases that list page entries, the entries after 1 follow the tab count:
    // three tabs give 2, 3 and 4, two give 2 and 3, one gives only 2, and nine stop at 2 through
    // 7.
    for (const Case& c : cases) EXPECT_EQ(VisibleNavigationEntries(c.in), c.visible) << c.what;
}

TEST(Navigation, PageAfterTheFill)
{
    struct Case {
        const char* what;
        bool error;
        DeviceKind kind;
        int attempts;
        const char* model;
        const char* hardware;
        AfterFill expected;
    };
    const Case cases[] = {
        {"parameter error", true, DeviceKind::EscSpeedController, 0, "ROAD_ESC", "X", {false, 0, 0}},
        {"known controller", false, DeviceKind::EscSpeedController, 0, "My ROAD_ESC", "X", {true, 1, 2}},
        {"third read attempt", false, DeviceKind::EscSpeedController, 3, "ROAD_ESC", "X", {true, 1, 8}},
        {"hardware 0", false, DeviceKind::EscSpeedController, 0, "ROAD_ESC", "0", {true, 1, 8}},
        {"unknown model", false, DeviceKind::EscSpeedController, 0, "BOAT", "X", {true, 1, 8}},
        {"receiver tool", false, DeviceKind::Travobus5, 0, "ROAD_ESC", "X", {true, 1, 11}},
    };
    for (const Case& c : cases) {
        // An error gives {false, 0, 0}, so nothing is enabled, selected or shown. Every other case
        // enables writing and selects row 1, and they differ only in the entry shown. A model
        // containing ROAD_ESC at attempt 0 with hardware other than "0" shows 2, the receiver tool
        // shows 11, and the remaining cases fall back to 8.
        const AfterFill a = DecideAfterFill(c.error, c.kind, c.attempts, c.model, c.hardware);
        EXPECT_EQ(a.enableWrite, c.expected.enableWrite) << c.what;
        EXPECT_EQ(a.selectRow, c.expected.selectRow) << c.what;
        EXPECT_EQ(a.showEntry, c.expected.showEntry) << c.what;
    }
}

} // namespace
