#pragma once
// Read-only statistic items (control kind 10): the text of the item's box,
// chosen by the item's name, from the device's statistics buffers.

#include "definition.h"

#include <QString>

#include <cstdint>
#include <span>

struct StatisticSources {
    std::span<const uint8_t> infobuf;     // m_infobuf, 16 bytes
    std::span<const uint8_t> maxValues;   // m_maxValues, 32 bytes
    std::span<const uint8_t> image;       // m_paramImage
    int valuesOffset = 0;                 // m_valuesOffset
    bool demo = false;                    // Demo1: fixed zero values
};

// The text for item k; empty when the item names no statistic or the device
// has no figure for it.
QString StatisticText(const ITEM& item, int k, bool chinese, const StatisticSources& src);
