#pragma once
// The rotor speed and gearing rules: the highest main-rotor speed the
// governor can hold, the labels beside the throttle bar and the throttle
// needed for a required rotor speed.

#include <QString>

#include <cstdint>

// Offline, the page assumes this maximum electrical speed (thousands of rpm).
constexpr int32_t OfflineMaxKiloErpm = 512;

// The maximum electrical speed in the device identity: bytes 3 and 4, high first.
int32_t MaxKiloErpmFromIdentity(const uint8_t* identity, int size);

// ((kiloErpm div (poles div 2)) x 1000) / ratio, truncated; 0 when the pole
// count or the ratio leaves nothing to divide by. Formed in double and held
// within int32 (extreme poles and ratios pass 32 bits).
int32_t MaxHeadRpm(int32_t maxKiloErpm, int32_t motorPoles, float gearRatio);

// Vertical position of the throttle labels beside the bar for throttle v.
int RotorLabelY(double throttle);

enum class ThrottleTip { None, High, Low };
// Above 90 % the throttle is too high, below 60 % too low.
ThrottleTip TipFor(double percent);

// How the rotor speeds beside the bar are written: the shortest decimal
// form, or truncated to a whole number.
enum class RpmForm { Shortest, Whole };
QString RotorRpmText(double rpm, RpmForm form);

// The throttle a required rotor speed needs, in percent (single precision);
// nothing when the highest speed is 0.
struct RequiredThrottle {
    bool known = false;
    float percent = 0;
};
RequiredThrottle RequiredThrottleFor(double requiredRpm, int32_t maxHeadRpm);
// "-->62.5%" (three significant digits); "-->" alone when nothing is known.
QString RequiredThrottleText(const RequiredThrottle& t);
