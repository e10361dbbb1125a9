/*
 * Press arms the long-press timer, and its tenth 50-unit tick reaches 500 and hands over to the
 * repeat timer. Each repeat tick then shortens the repeat period, and Release stops both timers,
 * giving a step only after a short press.
 */
#include "longpress.h"

#include <algorithm>

void LongPressSchedule::Press(int mode)
{
    m_pressMode = mode;
    m_longPress = false;
    m_pressElapsed = 0;
    m_longPressTimerOn = true;
}

bool LongPressSchedule::LongPressTick()
{
    if (!m_longPressTimerOn) return false;
    m_pressElapsed += TickPeriod;
    if (m_pressElapsed < LongPressAfter) return false;
    m_longPress = true;
    m_longPressTimerOn = false;
    m_repeatPeriod = FirstRepeat;
    m_repeatTimerOn = true;
    return true;
}

int LongPressSchedule::RepeatTick()
{
    if (!m_repeatTimerOn) return 0;
    // The period goes 310, 260, 210, 160, 110, 60, then stays at 10.
    if (m_repeatPeriod > FastestRepeat) m_repeatPeriod = std::max(FastestRepeat, m_repeatPeriod - Shortening);
    return m_pressMode;
}

int LongPressSchedule::Release()
{
    m_longPressTimerOn = false;
    m_repeatTimerOn = false;
    if (m_longPress) {
        m_longPress = false;
        return 0;
    }
    return m_pressMode;
}
