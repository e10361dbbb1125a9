// The window keeps serving events through every device transfer: on the
// virtual clock, no wait of a connection, a settings read or write, a
// firmware upgrade on either path or a file-library update goes longer than
// one slice (WaitSliceMs) without an event served, whatever the device
// answers, late, never, or while it holds up the writes.

#include "windowfixture.h"

#include "devlink/clock.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// The longest stretch of the program's clock in which the window served no
// event: a timer that is always due fires on every pass of the event loop,
// including the passes the program's waits make.
class EventGaps {
public:
    EventGaps()
    {
        m_served.setInterval(0);
        QObject::connect(&m_served, &QTimer::timeout, [this] { Served(); });
    }
    void Start()
    {
        m_last = GetClock().NowMs();
        m_start = m_last;
        m_longest = 0;
        m_served.start();
    }
    void Stop()
    {
        Served();
        m_served.stop();
    }
    uint64_t LongestMs() const { return m_longest; }
    uint64_t ElapsedMs() const { return m_last - m_start; }

private:
    void Served()
    {
        const uint64_t now = GetClock().NowMs();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_served;
    uint64_t m_start = 0;
    uint64_t m_last = 0;
    uint64_t m_longest = 0;
};

struct Transfer {
    const char* name;
    const char* personality;
    std::function<void()> faults;   // injected once the device is connected
    // Runs the transfer; true when it did what it should (a failure is
    // expected where the faults make it fail).
    std::function<bool(TfrmInterface&)> run;
};

bool ShownLast(const RecordingUi& ui, const QString& text)
{
    return !ui.shown.empty() && ui.shown.back().text == text;
}

// Ticks one after the other, as the timer runs them: the time between two
// ticks is the event loop's own.
bool TicksUntil(TfrmInterface& w, const std::function<bool()>& condition, int maxTicks = 30)
{
    for (int i = 0; i < maxTicks && !condition(); ++i) w.Timer1->Tick();
    return condition();
}

} // namespace

class Waiting : public WindowFixture {
protected:
    Waiting() { UseShippedFiles(); }

    // Each transfer from a fresh window and device, with the clock watched
    // from the click (or the first tick) to its end.
    void Check(const Transfer& t, bool connectFirst = true)
    {
        SCOPED_TRACE(t.name);
        window.reset();
        sim::Reset();
        Plug(QString::fromLatin1(t.personality));
        if (QLatin1String(t.personality) == QLatin1String("card-library")) {
            sim::SetCardLibraryVersion("1.0");
            Activate();
            window->LCDProgramCard1->trigger();
            ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
        } else if (connectFirst) {
            ASSERT_TRUE(ConnectDevice());
        } else {
            Activate();
        }
        Window().show();
        if (t.faults) t.faults();
        ui.shown.clear();
        EventGaps gaps;
        gaps.Start();
        const bool done = t.run(*window);
        gaps.Stop();
        EXPECT_TRUE(done);
        // The transfer waited, or there was nothing to see.
        EXPECT_GT(gaps.ElapsedMs(), 5 * WaitSliceMs);
        EXPECT_LE(gaps.LongestMs(), WaitSliceMs) << "of " << gaps.ElapsedMs() << " ms";
    }

    void ClickUpgrade(TfrmInterface& w, const QString& version)
    {
        w.ListBoxItemClick(w.ListBoxItem[8]);
        w.cbFirmware->setCurrentIndex(w.cbFirmware->findText(version));
        QTest::mouseClick(w.btnUpgrade, Qt::LeftButton);
    }
};

TEST_F(Waiting, ConnectionFillServesEventsEverySlice)
{
    const auto connect = [](TfrmInterface& w) {
        return TicksUntil(w, [&w] { return w.m_connected && w.m_paramsRead; });
    };
    const Transfer transfers[] = {
        // Protocol B reads its maximum values until three reads have expired.
        {"protocol B", "esc-b", nullptr, connect},
        {"protocol A behind the program card", "card-road-a", nullptr, connect},
        {"late answers", "esc-b", [] { sim::InjectFault({sim::FaultKind::Late, 3, 40, 2}); }, connect},
        {"a device that stops answering", "card-road-a",
         [] { sim::InjectFault({sim::FaultKind::Silence, 1000}); },
         [](TfrmInterface& w) {
             for (int i = 0; i < 3; ++i) w.Timer1->Tick();
             return !w.m_connected;
         }},
    };
    for (const Transfer& t : transfers) Check(t, false);
}

TEST_F(Waiting, SettingsReadAndWriteServeEventsEverySlice)
{
    const auto read = [](TfrmInterface& w) {
        w.m_hSending = true;   // as the set-up calls it
        const QString result = w.GetSettings();
        w.m_hSending = false;
        return result.isEmpty();
    };
    const auto write = [this](TfrmInterface& w) {
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        return ShownLast(ui, w.LangText(QStringLiteral("setting_succ"), QStringLiteral("setting_succ")));
    };
    const Transfer transfers[] = {
        {"read, protocol B", "esc-b", nullptr, read},
        {"read, protocol A", "card-road-a", nullptr, read},
        {"read with a lost packet", "card-road-a", [] { sim::InjectFault({sim::FaultKind::DropPacket, 1, 0, 3}); },
         read},
        {"write, protocol B", "esc-b", nullptr, write},
        {"write, protocol A", "card-road-a", nullptr, write},
        // Each report is held up past its write time-out: every write waits
        // out its 150 ms and the write fails.
        {"write to a stalled adapter", "card-road-a", [] { sim::StallWrites(1000, 5000); },
         [](TfrmInterface& w) {
             QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
             return !w.m_hSending;
         }},
    };
    for (const Transfer& t : transfers) Check(t);
}

TEST_F(Waiting, FirmwareOnBothPathsServesEventsEverySlice)
{
    const Transfer transfers[] = {
        {"bootloader, protocol B", "esc-b", nullptr,
         [this](TfrmInterface& w) {
             ClickUpgrade(w, QStringLiteral("5.2.0"));
             return ShownLast(ui, QStringLiteral("Upgrade successful."));
         }},
        {"driver and firmware, protocol A", "card-road-a", nullptr,
         [this](TfrmInterface& w) {
             ClickUpgrade(w, QStringLiteral("1.3.0"));
             return ShownLast(ui, QStringLiteral("Upgrade successful."));
         }},
        {"a late block answer", "esc-b", [] { sim::InjectFault({sim::FaultKind::Late, 1, 400, 2}); },
         [this](TfrmInterface& w) {
             ClickUpgrade(w, QStringLiteral("5.2.0"));
             return !w.m_upgrading;
         }},
    };
    for (const Transfer& t : transfers) Check(t);
}

TEST_F(Waiting, FileLibraryServesEventsEverySlice)
{
    const auto update = [this](TfrmInterface& w) {
        w.ListBoxItemClick(w.ListBoxItem[12]);
        QTest::mouseClick(w.btnUpdateFile, Qt::LeftButton);
        return !ui.shown.empty() && ui.shown.back().text.contains(QStringLiteral("successful"));
    };
    const Transfer transfers[] = {
        {"an empty card", "card-library", [] { sim::ClearCardFiles(); }, update},
        {"a missed query answer", "card-library",
         [] {
             sim::ClearCardFiles();
             sim::InjectFault({sim::FaultKind::Silence, 1, 0, 2});
         },
         update},
    };
    for (const Transfer& t : transfers) Check(t);
}
