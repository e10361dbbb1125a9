/*
 * Turns libudev hidraw add and remove events into the deviceArrived and deviceRemoved signals.
 * start builds the udev context, a netlink monitor and a socket notifier over its descriptor, and
 * that notifier drives onReadable. stop frees all three and also runs on destruction, so start may
 * be called again afterwards.
 */
#include "hotplug.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

HotplugMonitor::HotplugMonitor(QObject* parent) : QObject(parent) {}

HotplugMonitor::~HotplugMonitor() { stop(); }

bool HotplugMonitor::start()
{
    // The notifier exists only after a full start, so a repeated start returns true without
    // building a second monitor.
    if (m_notifier) return true;
    m_udev = udev_new();
    if (!m_udev) return false;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0) {
        // stop also undoes a half-built start, since it releases only the pointers that are set.
        stop();
        return false;
    }
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0) {
        stop();
        return false;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HotplugMonitor::onReadable);
    return true;
}

void HotplugMonitor::stop()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (m_monitor) udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    if (m_udev) udev_unref(m_udev);
    m_udev = nullptr;
}

void HotplugMonitor::onReadable()
{
    // One notice per readable event; the monitor socket is non-blocking.
    udev_device* device = udev_monitor_receive_device(m_monitor);
    if (!device) return;
    const char* action = udev_device_get_action(device);
    // Any other action emits nothing, but the device is still unreferenced below.
    if (action && std::strcmp(action, "add") == 0) emit deviceArrived();
    else if (action && std::strcmp(action, "remove") == 0) emit deviceRemoved();
    udev_device_unref(device);
}
