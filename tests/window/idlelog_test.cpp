// The program log while the link adapter is plugged and no controller
// answers: the ticks alternate protocol-A and protocol-B probes, and the log
// must not grow by megabytes an hour for it.

#include "windowfixture.h"

#include "devlink/clock.h"
#include "devlink/hotplug.h"
#include "shell/logger.h"
#include "sim/simcontrol.h"

#include <QStringList>

namespace {

// The program-log lines this process writes (every one is mirrored to the
// debugger output).
QStringList g_logged;

class IdleLog : public WindowFixture {
protected:
    IdleLog() { SetDebugOutputSink([](const QString& line) { g_logged << line; }); }
    ~IdleLog() override { SetDebugOutputSink([](const QString&) {}); }

    qsizetype LoggedBytes(qsizetype from) const
    {
        qsizetype bytes = 0;
        for (qsizetype i = from; i < g_logged.size(); ++i) bytes += g_logged[i].toUtf8().size() + 1;
        return bytes;
    }
};

TEST_F(IdleLog, AnHourOfUnansweredProbesWritesAFewKilobytes)
{
    g_logged.clear();
    Plug(QStringLiteral("link-8ch"));
    Activate();
    TfrmInterface& w = Window();
    const uint64_t start = GetClock().NowMs();
    int ticks = 0;
    while (GetClock().NowMs() - start < 3600 * 1000) {
        Tick();
        ++ticks;
    }
    ASSERT_FALSE(w.m_connected);
    ASSERT_GT(ticks, 1000);

    // Both kinds of probe are in the log, each written out once.
    EXPECT_EQ(g_logged.filter(QStringLiteral("DeviceWrite: AB00FFBA")).size(), 10);
    EXPECT_EQ(g_logged.filter(QStringLiteral("DeviceWrite: 646604032C24")).size(), 10);
    const qsizetype bytes = LoggedBytes(0);
    EXPECT_LT(bytes, 8 * 1024) << g_logged.size() << " lines in " << ticks << " ticks";
    RecordProperty("log_bytes_per_hour", static_cast<int>(bytes));

    // Pulling the adapter is a change: its lines follow the count of the repeats.
    const qsizetype before = g_logged.size();
    sim::Unplug();
    auto* monitor = w.findChild<HotplugMonitor*>();
    ASSERT_NE(monitor, nullptr);
    emit monitor->deviceRemoved();
    const QStringList after = g_logged.mid(before);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_TRUE(after[0].contains(QStringLiteral(" repeated "))) << after[0].toStdString();
    // Then the probes of the unfinished round, then the removal.
    qsizetype removal = -1;
    for (qsizetype i = 0; i < after.size() && removal < 0; ++i)
        if (after[i].endsWith(QString::fromUtf8(" - USB设备移除"))) removal = i;
    EXPECT_GT(removal, 1);
    EXPECT_LT(removal, 30);
}

} // namespace
