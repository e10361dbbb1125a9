/*
 * Gives each test its own side-file folder, caller-driven poll timers and a reset simulator, and
 * undoes these after destroying the window. The window is built on first access. Tick fires its
 * timer and advances the virtual clock, and TickUntil and ConnectDevice loop on that. Free helpers
 * read the simulator's wire log to check what the host sent.
 */
#include "windowfixture.h"

#include "shell/programfolder.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWindow>

QString ShippedResources() { return QStringLiteral(ESCDESK_RESOURCES); }

std::vector<QByteArray> HostPayloads()
{
    std::vector<QByteArray> out;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice) out.push_back(r.report.mid(1));
    return out;
}

int CountHostPayloads(const QByteArray& prefix)
{
    int n = 0;
    for (const QByteArray& s : HostPayloads()) n += s.startsWith(prefix) ? 1 : 0;
    return n;
}

WindowFixture::WindowFixture()
{
    SetProgramFolder(m_folder.path());
    PollTimer::SetDrivenByCaller(true);
    sim::Reset();
}

WindowFixture::~WindowFixture()
{
    // The window is destroyed first, while the folder and timer mode it was built with are still
    // in place.
    window.reset();
    sim::Reset();
    PollTimer::SetDrivenByCaller(false);
    SetProgramFolder(QString());
}

void WindowFixture::ClickMenu(QMenu* menu, QAction* item)
{
    // The menu pops up at a fixed point inside the window, so it is shown and has real action
    // geometry to click.
    menu->popup(Window().mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QRect r = menu->actionGeometry(item);
    ASSERT_TRUE(r.isValid()) << item->objectName().toStdString() << " is not in the menu";
    QTest::mouseClick(menu, Qt::LeftButton, {}, r.center());
    // A disabled item leaves the menu open, as it does for a user.
    if (menu->isVisible()) menu->hide();
    // As on a desktop, the window is active again once its menu has closed
    // (unless the item opened a window of its own, which keeps the focus).
    QWindow* handle = Window().windowHandle();
    if (Window().isVisible() && handle && !handle->isActive() && !QApplication::activeModalWidget()) {
        Window().activateWindow();
        // Best effort: a test that needs the focus waits for it itself.
        static_cast<void>(QTest::qWaitForWindowActive(handle, 1000));
    }
}

void WindowFixture::UseShippedFiles(const QStringList& names)
{
    const QDir source(ShippedResources());
    QStringList files = names;
    if (files.isEmpty()) {
        files = source.entryList(QDir::Files);
        files.removeAll(QStringLiteral("CMakeLists.txt"));
        // With no names given, top-level files plus the files of these three subfolders are
        // copied, keeping their relative paths.
        for (const QString& sub : {QStringLiteral("help"), QStringLiteral("images"), QStringLiteral("Lcd")})
            for (const QString& f : QDir(source.filePath(sub)).entryList(QDir::Files)) files << sub + u'/' + f;
    }
    for (const QString& f : files) {
        const QString target = m_folder.file(f);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so any existing target is removed first.
        QFile::remove(target);
        QFile::copy(source.filePath(f), target);
    }
}

QString WindowFixture::WriteSideFile(const QString& name, const QByteArray& bytes)
{
    return m_folder.write(name, bytes);
}

void WindowFixture::Plug(const QString& personality) { ASSERT_TRUE(sim::Plug(personality)) << personality.toStdString(); }

TfrmInterface& WindowFixture::Window()
{
    if (!window) window = std::make_unique<TfrmInterface>();
    return *window;
}

void WindowFixture::Tick(int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        Window().Timer1->Tick();
        // Each tick advances the virtual clock 200 ms, so the default 60 ticks span 12 s of
        // simulated time.
        GetClock().Sleep(200);
    }
}

bool WindowFixture::TickUntil(const std::function<bool()>& condition, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (condition()) return true;
        Tick();
    }
    // One more check after the last tick, so a condition met by the final tick still counts; with
    // maxTicks 0 it is checked once.
    return condition();
}

bool WindowFixture::ConnectDevice(int maxTicks)
{
    Activate();
    // Activate has already created the window through Window(), so window is non-null here.
    return TickUntil([this] { return window->m_connected && window->m_paramsRead; }, maxTicks);
}
