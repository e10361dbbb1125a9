#pragma once
// The window against the simulated link adapter with eight channels, with
// the simulator's config.dat (every device-menu item and receiver control
// shown), real clicks, and the poll timer firing by itself.

#include "windowfixture.h"

#include <QByteArray>

#include <functional>
#include <vector>

class QAction;
class QWidget;

// The channels whose boxes are checked, in order.
std::vector<int> CheckedChannels(const TfrmInterface& w);
// The adapter page's memo lines, oldest first.
QStringList AdapterMemoLines(const TfrmInterface& w);

class AdapterWindow : public WindowFixture {
protected:
    AdapterWindow();
    ~AdapterWindow() override;

    // Plugs the adapter, shows the window and lets it find the adapter.
    void Start(const QString& personality = QStringLiteral("link-8ch"));
    void Click(QWidget* widget);
    // Runs the window's message loop (the timer ticks in it) until the
    // condition holds; false when it did not within `ms` real milliseconds.
    bool PumpUntil(const std::function<bool()>& condition, int ms = 20000);
    // Chooses an item of the device menu and waits until the handshake has
    // identified `model` behind the adapter.
    bool ChooseAndConnect(QAction* item, const QByteArray& model);
    // The adapter in `mode` (UART by default), its page shown, a scan that
    // found `found` stopped (the handshake then identifies the controller on
    // the first of them), `version` picked in the page's list and the boxes
    // of `unchecked` cleared.
    void ReadyForChannelUpgrade(const std::vector<int>& found, const std::vector<int>& unchecked,
                                const QString& version, QAction* mode = nullptr);
    // Payloads the program sent since the wire log was cleared.
    std::vector<QByteArray> Sent() const;
    // How often `frame` was sent since the wire log was cleared.
    int SentCount(const QByteArray& frame) const;
};

// The same window with the ticks driven by the test on the virtual clock,
// so that every run of an exchange sends the same reports at the same times.
class TickedAdapterWindow : public WindowFixture {
protected:
    TickedAdapterWindow();

    // A fresh window and adapter, `mode` chosen in the device menu and the
    // adapter identified.
    TfrmInterface& Fresh(QAction* TfrmInterface::*mode);
    // Starts the scan and ticks until it found the channels `found`.
    void Scan(const std::vector<int>& found = {2, 5, 7});
    // The handshake has identified `model` behind the adapter.
    bool Identified(const QByteArray& model) const;
};
