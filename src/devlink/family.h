#pragma once
// Device families and the parameter-image layout per family and protocol.
// These rules serve the information read, the page fill and the write-back.

#include <QByteArray>

#include <cstdint>

struct ImageLayout {
    int32_t m_settingsStart = 0;    // first image byte written back
    int32_t m_settingsLength = 0;   // bytes written back
    int32_t m_valuesOffset = 0;     // item values
    int32_t m_headerOffset = 0;     // mode count - 1, item count
    int32_t m_maximaOffset = 0;     // per-item maxima
    int32_t m_defaultsOffset = 0;   // per-item defaults; visibility rows follow

    bool operator==(const ImageLayout&) const = default;
};

enum class ImageFamily {
    AeroUnitFirst,    // "AERO_UNIT", "AERO_UNIT_PID"
    AeroUnitSecond,   // "AERO_UNIT_V2", "AERO_UNIT_PID_V2"
    RoadEsc,          // the long road rule
    Corvelle,
    Other,
};

// Hardware text starting with "QX4" with "SD" at characters 6-7 or 7-8, or
// "BSD" at 6-8 or 7-9 (counted from 1).
bool HasQx4SdMarker(const QByteArray& hardware);
bool IsAeroUnitModel(const QByteArray& model);
bool IsLongRoad(const QByteArray& model, const QByteArray& hardware);
bool IsCorvelle(const QByteArray& model);
ImageFamily FamilyOf(const QByteArray& model, const QByteArray& hardware);
ImageLayout LayoutFor(bool protocolA, bool countLayout, const QByteArray& model, const QByteArray& hardware);
