#pragma once
// Parameter images of the simulated units, built from a small description
// per family and protocol: image header (mode count - 1, item count),
// settings block (mode byte, mode name), values, maxima, defaults, the
// 16-bit custom tables, the curve tables and the visibility rows, each at
// the place the family's layout gives it.

#include "devlink/family.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace sim {

struct SimItem {
    uint8_t value;          // current value (list index + base, or a number)
    uint8_t deflt;          // factory default, stored like the value
    uint8_t max;            // highest list index allowed
    uint8_t base = 0;       // device value of list index 0 (the item's lowest value)
    bool number = false;    // value and default are numbers (a unit value, a track-bar
                            // position, a statistic byte), not list positions
};

// A 16-bit custom value with its limits (other families, control kinds 1 and 2).
struct SimCustom {
    int item;
    uint16_t value;
    uint16_t min;
    uint16_t max;
};

struct ImageSpec {
    int size = 0;                 // 0: the unit has no image in this protocol
    bool valuesOnly = false;      // aero units: nothing but the values area
    int modeCount = 1;
    uint8_t modeByte = 0;
    QByteArray modeName;          // up to 15 bytes; blank-padded in the image
    std::vector<SimItem> items;
    std::vector<SimCustom> customs;
    int curves256 = 0;            // 256-byte tables from the curve base
    int curves128 = 0;            // 128-byte tables from curve base + 512
    int curves64 = 0;             // 64-byte tables from curve base + 512 (own series)
    // Items hidden in each settings mode (visibility rows; written only for
    // units with the mode table). Modes without an entry show every item.
    std::vector<std::vector<int>> hiddenInMode;
};

// The layout as the device family uses it once the item count is known:
// with the count layout the settings length and the maxima follow the count.
struct ResolvedLayout {
    ImageLayout layout;
    int count = 0;
    int curveBase = 32;
};
ResolvedLayout ResolveLayout(const ImageLayout& layout, bool countLayout, int count);

struct BuiltImage {
    QByteArray image;
    QStringList problems;   // areas that overlap or fall outside; empty when sound
};

// `factory`: the image command 10 restores (values at their defaults, mode
// byte 0); otherwise the unit's current settings.
BuiltImage BuildImage(const ImageSpec& spec, const ImageLayout& layout, bool countLayout, bool modeTable,
                      bool factory);

// Bytes of the image no area claims: a position pattern, so that a block
// placed at the wrong offset shows in a byte-exact comparison.
uint8_t FillerByte(int offset);

// A curve table of `length` bytes; `shape` picks one of a few curves. Its
// values lie inside the editors' ranges: 128 bytes are 64 motor speeds, 64
// bytes frequency steps, 256 bytes whole bytes.
QByteArray CurveTable(int length, int shape);

// The 256-byte curve key-point block: four regions of sixteen 4-byte slots
// (X and Y, 16-bit big-endian); unused slots are 0xFF.
QByteArray DefaultCurvePoints();

} // namespace sim
