#pragma once
// The device texts the pages fuzz program picks from (its options byte,
// modulo their count), one per image family.

#include <QByteArray>

#include <array>

namespace pagesfuzz {

struct Family {
    const char* model;
    const char* hardware;
};

inline constexpr std::array<Family, 8> Families{{
    {"ROAD_ESC", "DROVANETH_456"},
    {"ROAD_ESC", "QX4A_SD"},
    {"MARINE_ESC", "M_SD_120"},
    {"AERO_UNIT_V2", "H"},
    {"Corvelle_V5", "H"},
    {"Corvelle_HV_V4", "H"},
    {"KOLVIR_V5", "H"},
    {"OTHER", "H"},
}};

// The first family of that model; the last ("OTHER") when none.
inline size_t FamilyIndexOf(const QByteArray& model)
{
    for (size_t i = 0; i < Families.size(); ++i)
        if (model == Families[i].model) return i;
    return Families.size() - 1;
}

} // namespace pagesfuzz
