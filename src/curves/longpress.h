#pragma once
// The step buttons of the chart editors: a short press makes one step; held
// for half a second the press turns into repeats that come faster and faster.
// The schedule is driven by the two timers' ticks, so it can be followed
// without waiting in real time.

class LongPressSchedule {
public:
    static constexpr int TickPeriod = 50;        // period of the long-press timer
    static constexpr int LongPressAfter = 500;
    static constexpr int FirstRepeat = 310;      // first period of the repeat timer
    static constexpr int Shortening = 50;
    static constexpr int FastestRepeat = 10;

    // Mouse down on a step button; mode tells which button (1..4).
    void Press(int mode);
    // A tick of the long-press timer. True when the long press begins now:
    // the long-press timer is off and the repeat timer runs at FirstRepeat.
    bool LongPressTick();
    // A tick of the repeat timer: shortens the next period and returns the
    // mode to step (0 when no press is held).
    int RepeatTick();
    // Mouse up: both timers off. Returns the mode for the one step of a short
    // press, 0 after a long press (the release adds no step).
    int Release();

    bool LongPressTimerOn() const { return m_longPressTimerOn; }
    bool RepeatTimerOn() const { return m_repeatTimerOn; }
    int RepeatPeriod() const { return m_repeatPeriod; }
    int PressMode() const { return m_pressMode; }
    bool LongPress() const { return m_longPress; }

private:
    int m_pressMode = 0;
    bool m_longPress = false;
    int m_pressElapsed = 0;
    bool m_longPressTimerOn = false;
    bool m_repeatTimerOn = false;
    int m_repeatPeriod = FirstRepeat;
};
