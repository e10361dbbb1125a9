// The pages built at the end of a connection give the window a turn between
// their steps. Whatever arrives in any of those turns (a click on the
// navigation list, on DisConnect or on the menu bar, a key for the menus, a
// device removal, a close) neither rebuilds nor frees the
// pages under the build: the click is refused, not served afterwards, the
// removal is handled once the set-up has ended, and the pages come out whole.

#include "sectionsfixture.h"
#include "userevents.h"

#include "params/definition.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

const QString kDevice = QStringLiteral("esc-b");

// Counts the turns the page build gives the window (every pass of the event
// loop while the build runs) and runs `inject` in turn `at`.
class BuildTurns {
public:
    BuildTurns(TfrmInterface& w, int at, std::function<void()> inject)
        : m_w(w), m_at(at), m_inject(std::move(inject)), m_builds(w.m_pageBuilds)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!m_w.m_buildingPages || m_w.m_pageBuilds != m_builds + 1) return;
            if (m_turns++ != m_at || !m_inject) return;
            // What the build made so far must outlive the turn.
            for (size_t n = 2; n <= 7; ++n)
                if (QWidget* page = m_w.tabLayout[n]) m_made << QPointer<QWidget>(page);
            m_inject();
            m_injected = true;
        });
        m_timer.start();
    }
    int Turns() const { return m_turns; }
    bool Injected() const { return m_injected; }
    bool MadeStillThere() const
    {
        for (const QPointer<QWidget>& p : m_made)
            if (!p) return false;
        return !m_made.isEmpty();
    }

private:
    TfrmInterface& m_w;
    int m_at;
    std::function<void()> m_inject;
    int m_builds;
    int m_turns = 0;
    bool m_injected = false;
    QList<QPointer<QWidget>> m_made;
    QTimer m_timer;
};

class PageBuildTurns : public SectionsFixture {
protected:
    void Fresh()
    {
        window.reset();
        sim::Reset();
        UseShippedFilesIn(0);
        Plug(kDevice);
        Window().show();
    }

    // What an undisturbed build gives: its turns and the page it ends on.
    struct Reference {
        int turns = 0;
        int row = -1;
        QString connectText;
    };
    Reference Undisturbed()
    {
        Fresh();
        BuildTurns watch(Window(), -1, {});
        EXPECT_TRUE(ConnectDevice());
        return {watch.Turns(), Window().ListBox1->ItemIndex(), Window().btnConnect->text()};
    }

    // Connects once for every turn of the build, with `inject` run in that
    // turn, and checks what every build must leave: one build, nothing of it
    // freed, every item showing the device's value, the navigation list
    // naming the pages. `after` checks what is particular to the event.
    // `fresh` starts each round with a new window and adapter, else the
    // device is set up again.
    void Sweep(const std::function<void(TfrmInterface&)>& inject,
               const std::function<void(TfrmInterface&, const Reference&)>& after, bool fresh = false)
    {
        const Reference ref = Undisturbed();
        // A turn between the six pages, the link rules and the fill.
        ASSERT_GE(ref.turns, 8);
        for (int at = 0; at < ref.turns; ++at) {
            SCOPED_TRACE("turn " + std::to_string(at));
            if (fresh) Fresh();
            TfrmInterface& w = Window();
            const int builds = w.m_pageBuilds;
            BuildTurns watch(w, at, [&] { inject(w); });
            ASSERT_TRUE(fresh ? ConnectDevice() : Reconnect());
            ASSERT_TRUE(watch.Injected());
            EXPECT_EQ(w.m_pageBuilds, builds + 1);
            EXPECT_TRUE(watch.MadeStillThere());
            EXPECT_GT(ExpectPagesShow(Current(kDevice)), 20);
            ExpectNavigationShowsPages();
            EXPECT_EQ(w.ListBox1->ItemIndex(), ref.row);
            after(w, ref);
            if (HasFailure()) return;
        }
    }
};

TEST_F(PageBuildTurns, ClicksKeysAndMenusAreRefusedNotServedLater)
{
    Sweep(ClickKeysAndMenus, [](TfrmInterface& w, const Reference& ref) {
        ExpectNoClickServed(w);
        EXPECT_EQ(w.btnConnect->text(), ref.connectText);
        EXPECT_EQ(w.ListBox1->ItemIndex(), ref.row);
    });
}

TEST_F(PageBuildTurns, ARemovalIsHandledOnceTheSetUpHasEnded)
{
    Sweep(
        PullTheAdapter,
        [](TfrmInterface& w, const Reference&) {
            // The pages were whole when the set-up ended; then the removal.
            QTest::qWait(150);
            EXPECT_FALSE(w.IsDeviceOpen());
            EXPECT_EQ(w.m_definition->tabCount, 0);
            EXPECT_EQ(w.ListBox1->IndexOf(w.ListBoxItem[2]), -1);
        },
        true);
}

// A close in any turn of the build ends the set-up: what the build made
// stays until it is done, nothing more goes to the device after the close,
// and the window goes once the set-up has returned, never before.
TEST_F(PageBuildTurns, ACloseEndsTheSetUpAndFreesNothingUnderTheBuild)
{
    const Reference ref = Undisturbed();
    ASSERT_GE(ref.turns, 8);
    for (int at = 0; at < ref.turns; ++at) {
        SCOPED_TRACE("turn " + std::to_string(at));
        Fresh();
        TfrmInterface& w = Window();
        size_t logAtClose = 0;
        bool visibleAfterClose = false;
        BuildTurns watch(w, at, [&] {
            w.close();
            visibleAfterClose = w.isVisible();
            logAtClose = sim::WireLog().size();
        });
        ConnectDevice(3);
        ASSERT_TRUE(watch.Injected());
        EXPECT_TRUE(watch.MadeStillThere());
        EXPECT_TRUE(visibleAfterClose) << "the window went while the set-up ran";
        int after = 0;
        for (size_t i = logAtClose; i < sim::WireLog().size(); ++i)
            after += sim::WireLog()[i].direction == sim::Direction::HostToDevice;
        EXPECT_EQ(after, 0) << "frames went out after the close";
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.isVisible());
        if (HasFailure()) return;
    }
}

} // namespace
