#pragma once
// Texts describing one unit, as the device reports them (system code page,
// which is UTF-8 on Linux).

#include <QByteArray>

struct EscInfo {
    QByteArray model;
    QByteArray hardware;
    QByteArray firmware;
    QByteArray boot;
    QByteArray fileLibraryVersion;

    // Empties model, hardware, firmware and boot; the library version stays.
    void ClearDeviceTexts()
    {
        model.clear();
        hardware.clear();
        firmware.clear();
        boot.clear();
    }
};
