// Losing the device through the window: the adapter pulled in the middle
// of a poll tick, and an adapter that stalls on every write.

#include "windowfixture.h"

#include "params/definition.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray kLang = "[common]\r\n"
                         "lang=0\r\n"
                         "[ROAD_ESC DROVANETH_456]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=Road\r\n"
                         "[AERO_UNIT_V2]\r\ndemo=0\r\ntab=1\r\nmax=80\r\ntab1_ename=Aero\r\n"
                         "[BASIC_ESC]\r\ndemo=0\r\ntab=1\r\nmax=80\r\nmaxvalue=1\r\ntab1_ename=Basic\r\n";


// Runs the window's message loop (in real time) until nothing more is due.
void DrainEvents()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

class ConnectionLoss : public WindowFixture {
protected:
    ConnectionLoss()
    {
        UseShippedFiles({QStringLiteral("double.ini")});
        WriteSideFile(QStringLiteral("lang.ini"), kLang);
    }

    TfrmInterface& Connected(const QString& personality)
    {
        Plug(personality);
        EXPECT_TRUE(ConnectDevice());
        return Window();
    }

    void ExpectShownNotConnected()
    {
        TfrmInterface& w = *window;
        EXPECT_FALSE(w.m_connected);
        EXPECT_FALSE(w.Circle1->IsLit());
        EXPECT_FALSE(w.btnUpdate->isEnabled());
        EXPECT_FALSE(w.btnDefault->isEnabled());
    }
};

TEST_F(ConnectionLoss, AdapterPulledDuringAKeepAliveTickIsShownGoneAtOnce)
{
    // Pulled before the tick's probe (its writes fail) or just after it went
    // out (the answer's read fails); the removal notice comes at the tick's
    // first pump of messages, while the probe loop runs.
    for (const int writesBeforePull : {0, 1}) {
        SCOPED_TRACE(writesBeforePull);
        window.reset();
        sim::Reset();
        TfrmInterface& w = Connected(QStringLiteral("card-road-a"));
        ASSERT_TRUE(w.btnUpdate->isEnabled());
        sim::UnplugAfterWrites(writesBeforePull);
        QTimer::singleShot(0, &w, [&w] { w.OnDeviceNotice(false); });
        sim::ClearWireLog();
        const uint64_t start = clock.clock.NowMs();

        Tick();
        const uint64_t tickMs = clock.clock.NowMs() - start - 200;
        DrainEvents();

        EXPECT_LE(HostPayloads().size(), 1u);
        EXPECT_LT(tickMs, 500u);
        ExpectShownNotConnected();
        EXPECT_EQ(w.DevListBox->count(), 0);
        EXPECT_FALSE(w.IsDeviceOpen());
        EXPECT_FALSE(w.tabLayout[1]->isHidden());
        EXPECT_FALSE(w.m_hSending || w.m_connecting);
        EXPECT_TRUE(w.centralWidget()->isEnabled());
    }
}

TEST_F(ConnectionLoss, StalledAdapterCostsEachWriteItsTimeOutAndDropsWithinSeconds)
{
    TfrmInterface& w = Connected(QStringLiteral("card-road-a"));
    // The adapter takes each report only five seconds after it was written.
    sim::StallWrites(1000, 5000);
    // The longest stretch of the clock in which the window served no event.
    uint64_t last = clock.clock.NowMs();
    uint64_t longestGap = 0;
    QTimer served;
    QObject::connect(&served, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.clock.NowMs() - last);
        last = clock.clock.NowMs();
    });
    served.start(0);
    const uint64_t start = clock.clock.NowMs();

    Tick();
    const uint64_t tickMs = clock.clock.NowMs() - start - 200;
    served.stop();

    // Each write gives up after its 150 ms, and the keep-alive probes give up
    // after a few seconds instead of twenty sends retried for 1.5 s each.
    EXPECT_LE(longestGap, 160u);
    EXPECT_LT(tickMs, 4000u);
    ExpectShownNotConnected();
    EXPECT_FALSE(w.m_hSending || w.m_connecting);
    EXPECT_TRUE(w.centralWidget()->isEnabled());

    // Pulled, the write still on its way ends and the device goes.
    sim::Unplug();
    w.OnDeviceNotice(false);
    EXPECT_EQ(w.DevListBox->count(), 0);
    EXPECT_FALSE(w.IsDeviceOpen());
    QTest::qWait(50);
}
