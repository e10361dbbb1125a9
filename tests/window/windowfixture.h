#pragma once
// A main window for tests: its own folder of side files, a dialog service
// that answers instead of a user, the virtual clock, ticks driven by the
// test, and the simulated devices.

#include "shell/mainwindow.h"
#include "support/recordingui.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <functional>
#include <memory>
#include <vector>

class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();
    ~WindowFixture() override;

    // Copies shipped side files (lang.ini, the sample database, ...) into the
    // window's folder; with no names, all of them.
    void UseShippedFiles(const QStringList& names = {});
    QString WriteSideFile(const QString& name, const QByteArray& bytes);
    void Plug(const QString& personality);

    // Creates the window on first use (its FormCreate runs then).
    TfrmInterface& Window();
    void Activate() { Window().FormActivate(); }
    void Tick(int ticks = 1);
    // Ticks until the condition holds; false when it did not within maxTicks.
    bool TickUntil(const std::function<bool()>& condition, int maxTicks = 60);
    // Activation and ticks until the device is connected and its image read.
    bool ConnectDevice(int maxTicks = 60);

    // Opens the menu and clicks the item where it is drawn.
    void ClickMenu(QMenu* menu, QAction* item);

    template <class T>
    T* Find(const QString& name)
    {
        return Window().findChild<T*>(name);
    }
    QString SideFolder() const { return m_folder.path() + QStringLiteral("/"); }

    TempFolder m_folder;
    RecordingUi ui;
    ScopedVirtualClock clock;
    std::unique_ptr<TfrmInterface> window;
};

// The shipped resources folder of the source tree.
QString ShippedResources();
// Host-to-device payloads of the simulator's wire log (report ID dropped).
std::vector<QByteArray> HostPayloads();
// How many of them start with `prefix`.
int CountHostPayloads(const QByteArray& prefix);
