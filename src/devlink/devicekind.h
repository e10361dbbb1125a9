#pragma once
// The item of the device menu that is checked: what hangs on the adapter.

enum class DeviceKind {
    None,
    EscSpeedController,   // ESCSpeedController1
    MotorChecker,         // MotorChecker1
    LcdProgramCard,       // LCDProgramCard1
    Travobus1,            // TRAVOBUS1 .. TRAVOBUS5: the link adapter's modes
    Travobus2,
    Travobus3,
    Travobus4,
    Travobus5,
    Receiver,             // Receiver1
};

inline bool IsTravobus(DeviceKind k)
{
    return k >= DeviceKind::Travobus1 && k <= DeviceKind::Travobus5;
}

// TRAVOBUS2..4: the link-adapter page takes the place of the firmware page.
inline bool IsAdapterMode(DeviceKind k)
{
    return k == DeviceKind::Travobus2 || k == DeviceKind::Travobus3 || k == DeviceKind::Travobus4;
}
