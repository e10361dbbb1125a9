#pragma once
// The eleven on/off switches of config.dat: which device kinds, adapter
// modes, menus and receiver controls the user sees.

#include <QByteArray>
#include <QString>

#include <array>

constexpr int FeatureSwitchCount = 11;
using FeatureSwitches = std::array<bool, FeatureSwitchCount>;

// 0 speed controller, 1 LCD program card, 2 motor checker, 3 offline model
// menu, 4..8 link adapter TRAVOBUS1..5, 9 receiver colour, 10 receiver rotation.
constexpr FeatureSwitches DefaultFeatureSwitches{
    true, true, false, true, false, false, false, false, false, false, false};

// Only this much of config.dat is looked at.
constexpr int FeatureFileReadLimit = 4096;

// Decodes the bytes of config.dat: Base64 text of a JSON object whose array
// `Data` holds one object per switch; switch i is on when the JSON text of
// element i's `on-off` value contains "on". Elements past the eleventh are
// ignored; switches without an element keep their value. On any failure every
// switch is set back to its default and the result is false.
bool ReadFeatureSwitches(const QByteArray& fileBytes, FeatureSwitches& switches);

enum class FeatureFileResult {
    Missing,   // the file could not be opened (usually absent): switches untouched
    Read,      // switches set from the file
    Failed,    // unreadable or malformed: switches are the defaults, try again later
};
FeatureFileResult ReadFeatureSwitchesFile(const QString& path, FeatureSwitches& switches);

// Controls whose visibility follows one switch, by object name.
struct SwitchedControl {
    const char* objectName;
    int featureSwitch;
};
// Device menu entries and the offline model menu, in the order they are set.
constexpr std::array<SwitchedControl, 9> SwitchedMenuItems{{
    {"ESCSpeedController1", 0},
    {"LCDProgramCard1", 1},
    {"MotorChecker1", 2},
    {"Version1", 3},
    {"TRAVOBUS1", 4},
    {"TRAVOBUS2", 5},
    {"TRAVOBUS3", 6},
    {"TRAVOBUS4", 7},
    {"TRAVOBUS5", 8},
}};
// The receiver page's colour and rotation controls.
constexpr std::array<SwitchedControl, 7> SwitchedReceiverControls{{
    {"lbColor", 9},
    {"cbRed", 9},
    {"cbGreen", 9},
    {"cbBlue", 9},
    {"lbRotation", 10},
    {"rbCW", 10},
    {"rbCCW", 10},
}};
