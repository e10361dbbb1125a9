#pragma once
// The table of simulated adapters: what each personality enumerates as and
// which units answer behind it. Texts, protocols, capability flags and image
// descriptions live here, so aligning a unit with its device section of
// lang.ini is an edit of this table only.

#include "simadapter.h"
#include "simunit.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sim {

constexpr uint16_t CardVendor = 0x10C4;
constexpr uint16_t CardProduct = 0x82CD;
constexpr uint16_t LinkVendor = 0x0483;
constexpr uint16_t LinkProduct = 0x5720;

struct PersonalitySpec {
    QString name;              // the value of ESCDESK_SIM
    uint16_t vendor = 0;
    uint16_t product = 0;
    QString productText;
    bool linkAdapter = false;  // answers the link commands 17, 18 and 21 itself
    // The units behind the adapter; the unit being configured comes last
    // (a program card or box answering for itself comes first).
    std::vector<UnitSpec> units;
    // An adapter with eight channels: what sits on each (none for the others).
    // Its own units answer on its own pair; every other frame goes to the
    // channel command 18 chose.
    std::vector<ChannelSpec> channels{};
};

const std::vector<PersonalitySpec>& PersonalityTable();
const PersonalitySpec* FindPersonality(const QString& name);

} // namespace sim
