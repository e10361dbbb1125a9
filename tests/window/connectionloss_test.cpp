// Losing the device, and the user's Connect button, through the window:
// the adapter pulled in the middle of a poll tick, an image read that keeps
// failing, an aero unit whose image cannot be read, the device lost while
// the maxima are read, and DisConnect.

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

const QByteArray kEscProbe = QByteArray::fromHex("A900FF9A");
const QByteArray kImageRead = QByteArray::fromHex("A909");

// Runs the window's message loop (in real time) until nothing more is due.
void DrainEvents()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Calls `action` once, at the first pump of messages after `condition` holds.
class WhenThen : public QObject {
public:
    WhenThen(std::function<bool()> condition, std::function<void()> action)
        : m_condition(std::move(condition)), m_action(std::move(action))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_condition()) return;
            m_timer.stop();
            m_action();
        });
        m_timer.start();
    }
    bool Done() const { return !m_timer.isActive(); }

private:
    std::function<bool()> m_condition;
    std::function<void()> m_action;
    QTimer m_timer;
};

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

    // The program card answers for itself on the first tick.
    TfrmInterface& CardAnswered(const QString& personality)
    {
        Plug(personality);
        TfrmInterface& w = Window();
        Activate();
        Tick();
        EXPECT_FALSE(w.m_cardInfo.model.isEmpty());
        return w;
    }

    // Three set-ups whose image reads fail: the information passes, every
    // image packet is lost.
    void FailThreeImageReads()
    {
        for (int attempt = 1; attempt <= 3; ++attempt) {
            sim::ClearFaults();
            sim::InjectFault({sim::FaultKind::DropPacket, 100000, 0, 5});
            Tick();
        }
        sim::ClearFaults();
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

TEST_F(ConnectionLoss, AdapterPulledWhileIdleIsShownGoneAtOnce)
{
    TfrmInterface& w = Connected(QStringLiteral("card-road-a"));
    sim::Unplug();
    const uint64_t start = clock.clock.NowMs();

    w.OnDeviceNotice(false);

    // Five probes that cannot go out, each tried once.
    EXPECT_LT(clock.clock.NowMs() - start, 1000u);
    ExpectShownNotConnected();
    EXPECT_EQ(w.DevListBox->count(), 0);
    EXPECT_FALSE(w.tabLayout[1]->isHidden());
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

TEST_F(ConnectionLoss, ThirdFailedImageReadHoldsTheSetUpUntilArrivalReopenOrConnect)
{
    TfrmInterface& w = CardAnswered(QStringLiteral("card-road-a"));
    const struct {
        const char* name;
        std::function<void()> release;
    } ways[] = {
        {"arrival notice", [&] { w.OnDeviceNotice(true); }},
        {"reopen", [&] { w.ReopenDevice(); }},
        {"DisConnect, Connect",
         [&] {
             QTest::mouseClick(w.btnConnect, Qt::LeftButton);
             QTest::mouseClick(w.btnConnect, Qt::LeftButton);
         }},
    };
    int errorsShown = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        FailThreeImageReads();
        ASSERT_EQ(ui.Texts(QStringLiteral("modal")).size(), ++errorsShown);
        EXPECT_EQ(w.m_readAttempts, 3);

        // Held: later ticks send nothing, leave the window alone and the page as it is.
        w.ListBox1->SetItemIndex(0);
        sim::ClearWireLog();
        Tick(5);
        EXPECT_TRUE(sim::WireLog().empty());
        EXPECT_TRUE(w.centralWidget()->isEnabled());
        EXPECT_TRUE(w.m_progressForm.isNull());
        EXPECT_EQ(w.m_readAttempts, 3);
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")).size(), errorsShown);
        ExpectShownNotConnected();

        // Released, the device is set up and read again.
        way.release();
        EXPECT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead; }, 4));
        EXPECT_GT(CountHostPayloads(kImageRead), 0);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(w.m_paramImage.data()), 4832), sim::DeviceImage());
        EXPECT_EQ(w.m_readAttempts, 0);
        EXPECT_TRUE(w.btnUpdate->isEnabled());
        // Back to the state of the first tick: the card has answered, the controller not.
        w.HidCtlDeviceArrival();
        Tick();
    }
}

TEST_F(ConnectionLoss, AeroUnitWhoseImageCannotBeReadConnectsWithoutValuesAndNoWrite)
{
    TfrmInterface& w = CardAnswered(QStringLiteral("card-aero-a"));
    const QByteArray deviceImage = sim::DeviceImage();
    sim::InjectFault({sim::FaultKind::DropPacket, 100000, 0, 5});
    Tick();
    sim::ClearFaults();

    EXPECT_TRUE(w.m_connected);
    EXPECT_TRUE(w.Circle1->IsLit());
    EXPECT_FALSE(w.m_paramsRead);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(w.m_paramImage.data()), 64), QByteArray(64, '\0'));
    EXPECT_GE(w.ListBox1->IndexOf(w.ListBoxItem[2]), 1);   // its page is there
    EXPECT_FALSE(w.btnUpdate->isEnabled());
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());
    EXPECT_TRUE(w.centralWidget()->isEnabled());

    // No loop: later ticks are keep-alive probes only.
    sim::ClearWireLog();
    Tick(3);
    EXPECT_EQ(HostPayloads(), std::vector<QByteArray>(3, kEscProbe));
    EXPECT_TRUE(w.m_connected);

    // And nothing is written, even when the button is pressed somehow.
    w.btnUpdate->setEnabled(true);
    sim::ClearWireLog();
    QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
    EXPECT_EQ(CountHostPayloads(QByteArray::fromHex("A908")), 0);
    EXPECT_EQ(sim::DeviceImage(), deviceImage);
}

TEST_F(ConnectionLoss, DeviceLostWhileTheMaximaAreReadLeavesNothingLit)
{
    TfrmInterface& w = CardAnswered(QStringLiteral("card-plain-a"));
    // The adapter goes as soon as the maximum-value request went out; the
    // read of its answer fails and the recovery finds no device.
    WhenThen pull([] { return CountHostPayloads(QByteArray::fromHex("A922")) > 0; }, [] { sim::Unplug(); });
    Tick();
    ASSERT_TRUE(pull.Done());
    DrainEvents();

    ExpectShownNotConnected();
    EXPECT_EQ(w.DevListBox->count(), 0);
    EXPECT_FALSE(w.tabLayout[1]->isHidden());
    EXPECT_TRUE(w.centralWidget()->isEnabled());
    EXPECT_TRUE(w.m_progressForm.isNull());
}

TEST_F(ConnectionLoss, ControllerWithoutImageConnectsWithItsMaxima)
{
    // The same controller undisturbed: the set-up reads the maxima and
    // connects without an image read.
    TfrmInterface& w = CardAnswered(QStringLiteral("card-plain-a"));
    sim::ClearWireLog();
    Tick();
    EXPECT_TRUE(w.m_connected);
    EXPECT_TRUE(w.Circle1->IsLit());
    EXPECT_EQ(CountHostPayloads(QByteArray::fromHex("A922")), 1);
    EXPECT_EQ(CountHostPayloads(kImageRead), 0);
}

TEST_F(ConnectionLoss, DisConnectDarkensTheIndicatorUntilConnect)
{
    TfrmInterface& w = Connected(QStringLiteral("card-road-a"));
    ASSERT_TRUE(w.Circle1->IsLit());
    ASSERT_EQ(w.btnConnect->text(), QStringLiteral("DisConnect"));

    sim::ClearWireLog();
    QTest::mouseClick(w.btnConnect, Qt::LeftButton);
    EXPECT_EQ(w.btnConnect->text(), QStringLiteral("Connect"));
    Tick(3);
    // One disconnect command, and the indicator stays dark.
    EXPECT_EQ(HostPayloads(), std::vector<QByteArray>{QByteArray::fromHex("A905FA9A")});
    EXPECT_FALSE(w.Circle1->IsLit());
    EXPECT_FALSE(w.btnUpdate->isEnabled());
    EXPECT_FALSE(w.btnDefault->isEnabled());

    QTest::mouseClick(w.btnConnect, Qt::LeftButton);
    EXPECT_EQ(w.btnConnect->text(), QStringLiteral("DisConnect"));
    EXPECT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead; }, 4));
    EXPECT_TRUE(w.Circle1->IsLit());
}
