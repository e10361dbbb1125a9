/*
 * Helpers for window tests against the simulated link adapter. The free functions read the channel
 * boxes and the memo. AdapterWindow drives the window in real time with its timer firing by
 * itself, while TickedAdapterWindow rebuilds window and simulator for each run. Both constructors
 * place the simulator's config.dat in the fixture folder before any window is made. Start or Fresh
 * has to run first, because every other member works on the window they create.
 */
#include "adapterfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <algorithm>

// Channels are numbered 1 to 8 and cbChannel is indexed by that number, so index 0 is never read.
std::vector<int> CheckedChannels(const TfrmInterface& w)
{
    std::vector<int> on;
    for (int i = 1; i <= 8; ++i)
        if (w.cbChannel[size_t(i)]->isChecked()) on.push_back(i);
    return on;
}

QStringList AdapterMemoLines(const TfrmInterface& w)
{
    // The memo shows the newest line first; reversing gives oldest first, with empty lines
    // dropped.
    QStringList lines = w.vgmMessage->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::reverse(lines.begin(), lines.end());
    return lines;
}

AdapterWindow::AdapterWindow()
{
    UseShippedFiles();
    // The simulator's documented switches, as users of escdesk-sim get them.
    QFile::remove(m_folder.file(QStringLiteral("config.dat")));
    QFile::copy(QStringLiteral(ESCDESK_SIM_CONFIG), m_folder.file(QStringLiteral("config.dat")));
    // PumpUntil depends on the timer firing by itself while the event loop runs.
    PollTimer::SetDrivenByCaller(false);
}

AdapterWindow::~AdapterWindow()
{
    // Hides menus still open so that a popup left by one test does not reach the next.
    for (QWidget* popup : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(popup) && popup->isVisible()) popup->hide();
}

void AdapterWindow::Start(const QString& personality)
{
    Plug(personality);
    Window().show();
    // On failure the assertion returns from Start before Activate runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Activate();
}

void AdapterWindow::Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

bool AdapterWindow::PumpUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms) QTest::qWait(5);
    // Checked once more after the loop, so a condition that came true during the last wait still
    // counts. Polling happens every 5 ms.
    return condition();
}

bool AdapterWindow::ChooseAndConnect(QAction* item, const QByteArray& model)
{
    ClickMenu(window->Device1, item);
    return PumpUntil([&] { return window->m_connected && !window->m_connecting && window->m_escInfo.model == model; });
}

void AdapterWindow::ReadyForChannelUpgrade(const std::vector<int>& found, const std::vector<int>& unchecked,
                                           const QString& version, QAction* mode)
{
    // A null mode chooses TRAVOBUS2.
    ASSERT_TRUE(ChooseAndConnect(mode ? mode : window->TRAVOBUS2, "TRAVOBUS"));
    Click(window->ListBoxItem[8]);
    Click(window->btnScan);
    ASSERT_TRUE(PumpUntil([&] { return CheckedChannels(*window) == found; }));
    // The second click ends the scan; the wait then expects the controller model instead of the
    // adapter's.
    Click(window->btnScan);
    ASSERT_TRUE(PumpUntil([&] {
        return window->m_connected && !window->m_connecting && window->m_escInfo.model == "MARINE_ESC" &&
               window->btnUpgrade2->isEnabled();
    }));
    QComboBox* list = window->scbFirmware;
    const int index = list->findText(version);
    // Asserted so that setCurrentIndex is never given -1.
    ASSERT_GE(index, 0) << version.toStdString();
    list->setCurrentIndex(index);
    // Each click toggles a box, so every listed channel must still be checked at this point.
    for (int n : unchecked) Click(window->cbChannel[size_t(n)]);
}

std::vector<QByteArray> AdapterWindow::Sent() const
{
    std::vector<QByteArray> out;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice) out.push_back(r.report.mid(1));
    return out;
}

int AdapterWindow::SentCount(const QByteArray& frame) const
{
    const auto sent = Sent();
    // Counted by prefix, so longer frames that begin with `frame` count too.
    return static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](const QByteArray& p) { return p.startsWith(frame); }));
}

TickedAdapterWindow::TickedAdapterWindow()
{
    UseShippedFiles();
    // The simulator's switches: every device-menu item shown.
    QFile::remove(m_folder.file(QStringLiteral("config.dat")));
    QFile::copy(QStringLiteral(ESCDESK_SIM_CONFIG), m_folder.file(QStringLiteral("config.dat")));
}

TfrmInterface& TickedAdapterWindow::Fresh(QAction* TfrmInterface::*mode)
{
    // The old window goes first, then the simulator and the list of shown dialogs are reset, so
    // that nothing from the previous run carries over before Plug makes a new adapter.
    window.reset();
    sim::Reset();
    ui.shown.clear();
    Plug(QStringLiteral("link-8ch"));
    TfrmInterface& w = Window();
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    Activate();
    // `mode` is a member pointer, applied to this fresh window.
    ClickMenu(w.Device1, w.*mode);
    EXPECT_TRUE(TickUntil([&] { return Identified("TRAVOBUS"); }));
    return w;
}

void TickedAdapterWindow::Scan(const std::vector<int>& found)
{
    QTest::mouseClick(window->btnScan, Qt::LeftButton);
    // Checked right after the click, so the scan is known to have started before any tick.
    ASSERT_TRUE(window->isScan);
    ASSERT_TRUE(TickUntil([&] { return CheckedChannels(*window) == found; }, 10));
}

bool TickedAdapterWindow::Identified(const QByteArray& model) const
{
    // The same test ChooseAndConnect waits for, evaluated once without pumping.
    return window->m_connected && !window->m_connecting && window->m_escInfo.model == model;
}
