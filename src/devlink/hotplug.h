#pragma once
// Plug-in and removal notices of hidraw devices from a libudev monitor. The
// window enumerates again on each notice; no vendor or product filter
// applies here.

#include <QObject>

class QSocketNotifier;
struct udev;
struct udev_monitor;

class HotplugMonitor : public QObject {
    Q_OBJECT

public:
    explicit HotplugMonitor(QObject* parent = nullptr);
    ~HotplugMonitor() override;

    // False when the monitor cannot be set up; no notices come then.
    bool start();
    void stop();
    bool isRunning() const { return m_notifier != nullptr; }

signals:
    void deviceArrived();
    void deviceRemoved();

private:
    void onReadable();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};
