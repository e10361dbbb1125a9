/*
 * Holds the calculations behind the head-speed calculator. The maximum electrical speed read from
 * the identity bytes feeds MaxHeadRpm, whose result feeds RequiredThrottleFor and then
 * RequiredThrottleText. The label position, tip and speed-text helpers serve the throttle bar.
 */
#include "rotorspeed.h"

#include "shell/utils.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

int32_t MaxKiloErpmFromIdentity(const uint8_t* identity, int size)
{
    if (!identity || size < 5) return 0;
    return identity[3] * 256 + identity[4];
}

int32_t MaxHeadRpm(int32_t maxKiloErpm, int32_t motorPoles, float gearRatio)
{
    const int32_t pairs = motorPoles / 2;
    if (pairs == 0 || !(gearRatio > 0) || !std::isfinite(gearRatio)) return 0;
    // The division by pole pairs is an integer division done before scaling: 512 with 6 poles
    // gives 512 / 3 = 170, and then 170000 / 10.0 = 17000.
    const double rpm = std::trunc(static_cast<double>(maxKiloErpm / pairs) * 1000.0 / static_cast<double>(gearRatio));
    return static_cast<int32_t>(std::clamp(rpm, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

int RotorLabelY(double throttle)
{
    int k = 0;
    if (throttle > 97)
        k = 56;
    else if (throttle >= 43)
        k = static_cast<int>(throttle - 42);
    // Up to 43 the value of k is 0, giving y 424; above 97 it is 56. In between, 50 gives k = 8
    // and 424 − 20·2 − 6·2 = 372.
    return 424 - 20 * (k / 3) - 6 * (k % 3);
}

ThrottleTip TipFor(double percent)
{
    if (percent > 90) return ThrottleTip::High;
    if (percent < 60) return ThrottleTip::Low;
    return ThrottleTip::None;
}

QString RotorRpmText(double rpm, RpmForm form)
{
    if (form == RpmForm::Whole) return FormatFixed(std::trunc(rpm), 0);
    return FormatShortestSingle(static_cast<float>(rpm));
}

RequiredThrottle RequiredThrottleFor(double requiredRpm, int32_t maxHeadRpm)
{
    if (maxHeadRpm == 0) return {};
    return {true, static_cast<float>(RoundDecimal(requiredRpm, 0) / maxHeadRpm * 100.0)};
}

QString RequiredThrottleText(const RequiredThrottle& t)
{
    if (!t.known) return QStringLiteral("-->");
    // Three significant digits, the zeros after the point dropped.
    const double p = t.percent;
    const double a = std::fabs(p);
    // For example, 62.5 has a floor(log10) of 1, so it gets one decimal, while 7.25 gets two; zero
    // gets none.
    const int decimals = a > 0 ? std::max(0, 2 - static_cast<int>(std::floor(std::log10(a)))) : 0;
    QString text = FormatFixed(p, decimals);
    if (decimals > 0) {
        while (text.endsWith(u'0')) text.chop(1);
        const QString point = QLocale::system().decimalPoint();
        if (text.endsWith(point)) text.chop(point.size());
    }
    return QStringLiteral("-->") + text + u'%';
}
