#pragma once
// A DeviceLink host for tests: it stands in for the main window, answers the
// hooks from plain fields and counts the calls.

#include "devlink/devicelink.h"

#include <functional>
#include <vector>

class TestHost : public DeviceLink {
public:
    DeviceKind checked = DeviceKind::EscSpeedController;
    bool scanning = false;
    int modeIndex = -1;
    bool doubleHardware = false;

    int pumps = 0;
    // Runs on every pump, as a handler of a window event would.
    std::function<void()> onPump;
    int readFailures = 0;
    int listChanges = 0;
    int progressShown = 0;
    int enables = 0;
    int progressAdded = 0;
    std::vector<int> progressAdds;
    int lastProgressPosition = -1;
    int blinkOn = 0;
    int blinkOff = 0;
    int waitCursorOn = 0;
    int waitCursorOff = 0;

    // Enumerates and opens slot 0, as an arrival does.
    bool Attach()
    {
        EnumerateMatchingDevices();
        return IsDeviceListed() && OpenSelectedDevice();
    }

    // What ConnectionDevice sets before it talks to the device.
    void BeginOperation()
    {
        m_hSending = true;
        m_connected = true;
    }

protected:
    void PumpMessages() override
    {
        ++pumps;
        if (onPump) onPump();
    }
    DeviceKind CheckedDevice() const override { return checked; }
    bool IsScanning() const override { return scanning; }
    int ModeSelectorIndex() const override { return modeIndex; }
    void ShowProgressWindow() override { ++progressShown; }
    void AdvanceProgress(int amount) override
    {
        progressAdded += amount;
        progressAdds.push_back(amount);
    }
    void SetProgressPosition(int value) override { lastProgressPosition = value; }
    void SetTransferBlink(bool on) override { ++(on ? blinkOn : blinkOff); }
    void SetWaitCursor(bool on) override { ++(on ? waitCursorOn : waitCursorOff); }
    void EnableMainWindow() override { ++enables; }
    bool IsDoubleHardware() override { return doubleHardware; }
    void OnReadFailure() override { ++readFailures; }
    void DeviceListChanged() override { ++listChanges; }
};
