// The libudev functions the program's hot-plug monitor calls, over the
// simulated bus (see simudev.h).

#include "simstate.h"
#include "simudev.h"

#include <libudev.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using sim::State;

extern "C" {

struct udev* udev_new(void)
{
    // A new context starts with one reference, the default in simudev.h.
    return new udev;
}

struct udev* udev_unref(struct udev* u)
{
    // The context is deleted once its count reaches zero. The return is nullptr whatever the
    // count.
    if (u && --u->refs <= 0) delete u;
    return nullptr;
}

struct udev_monitor* udev_monitor_new_from_netlink(struct udev* u, const char* name)
{
    // Only the "udev" netlink name gives a monitor. Another name, a null context or a null name
    // gives nullptr.
    if (!u || !name || std::strcmp(name, "udev") != 0) return nullptr;
    int fds[2];
    // Both pipe ends are non-blocking, so a read with no byte waiting fails at once. Close-on-exec
    // keeps them out of child processes.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
    auto* m = new udev_monitor;
    m->readFd = fds[0];
    m->writeFd = fds[1];
    // The monitor goes on the shared list, under the state mutex, as soon as it is made.
    std::lock_guard lock(State().mutex);
    State().monitors.push_back(m);
    return m;
}

int udev_monitor_filter_add_match_subsystem_devtype(struct udev_monitor* m, const char* subsystem,
                                                    const char* /*devtype*/)
{
    if (!m || !subsystem) return -EINVAL;
    std::lock_guard lock(State().mutex);
    m->subsystem = subsystem;
    return 0;
}

int udev_monitor_enable_receiving(struct udev_monitor* m)
{
    if (!m) return -EINVAL;
    std::lock_guard lock(State().mutex);
    m->receiving = true;
    return 0;
}

int udev_monitor_get_fd(struct udev_monitor* m)
{
    return m ? m->readFd : -EINVAL;
}

struct udev_device* udev_monitor_receive_device(struct udev_monitor* m)
{
    if (!m) return nullptr;
    std::lock_guard lock(State().mutex);
    char byte = 0;
    // Each notice is one byte in the pipe plus one queued action. Without a byte or without an
    // action, nothing comes back.
    if (read(m->readFd, &byte, 1) != 1 || m->actions.empty()) return nullptr;
    // The caller owns the device and releases it with udev_device_unref.
    auto* device = new udev_device;
    device->action = m->actions.front();
    m->actions.pop_front();
    return device;
}

const char* udev_device_get_action(struct udev_device* device)
{
    return device ? device->action.c_str() : nullptr;
}

struct udev_device* udev_device_unref(struct udev_device* device)
{
    delete device;
    return nullptr;
}

struct udev_monitor* udev_monitor_unref(struct udev_monitor* m)
{
    // Only the last reference tears the monitor down. Earlier calls only decrement the count.
    if (!m || --m->refs > 0) return nullptr;
    {
        std::lock_guard lock(State().mutex);
        auto& ms = State().monitors;
        // The monitor leaves the shared list under the mutex before its pipe ends close and it is
        // freed.
        ms.erase(std::remove(ms.begin(), ms.end(), m), ms.end());
    }
    close(m->readFd);
    close(m->writeFd);
    delete m;
    return nullptr;
}

} // extern "C"
