// Plug-in and removal notices to the simulated udev monitors.

#include "simstate.h"
#include "simudev.h"

#include <unistd.h>

namespace sim {

namespace {

constexpr const char* NoticeSubsystem = "hidraw";

} // namespace

void NoticeLocked(bool arrival)
{
    SimState& s = State();
    if (!s.hotplugNotices) return;
    for (udev_monitor* m : s.monitors) {
        if (!m->receiving || (!m->subsystem.empty() && m->subsystem != NoticeSubsystem)) continue;
        const char byte = arrival ? '+' : '-';
        if (write(m->writeFd, &byte, 1) != 1) continue;   // a full pipe loses the notice, as a full socket would
        m->actions.emplace_back(arrival ? "add" : "remove");
    }
}

} // namespace sim
