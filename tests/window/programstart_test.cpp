// The program entry run in the test process: a start with no side files and
// no device, and a start whose debug log cannot be opened.

#include "shell/logger.h"
#include "shell/mainwindow.h"
#include "shell/programentry.h"
#include "shell/programfolder.h"
#include "sim/simcontrol.h"
#include "support/recordingui.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Notes every main window that was shown.
class ShowWatch : public QObject {
public:
    int windowsShown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TfrmInterface*>(watched)) ++windowsShown;
        return false;
    }
};

class ProgramStart : public ::testing::Test {
protected:
    ProgramStart() : m_previousDir(QDir::currentPath())
    {
        // The logs go to the current directory: each start gets its own.
        QDir::setCurrent(m_work.path());
        SetProgramFolder(m_sideFiles.path());
        sim::Reset();
        qApp->installEventFilter(&m_watch);
    }
    ~ProgramStart() override
    {
        qApp->removeEventFilter(&m_watch);
        sim::Reset();
        SetProgramFolder(QString());
        QDir::setCurrent(m_previousDir);
    }

    QString m_previousDir;
    TempFolder m_work;
    TempFolder m_sideFiles;   // stays empty: no lang.ini, no config.dat, no databases
    RecordingUi ui;
    ShowWatch m_watch;
};

} // namespace

TEST_F(ProgramStart, StartsWithNothingAndEndsWhenClosed)
{
    struct Seen {
        bool window = false;
        bool visible = false;
        bool activated = false;
        int listed = -1;
        bool aboutShown = false;
    } seen;
    // Once the window is up and activated, look at it and close it from its File menu.
    QTimer poll;
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmInterface* w = frmInterface;
        if (!w) return;
        if (w->m_configPending && ++waited < 100) return;   // not activated yet
        seen.window = true;
        seen.visible = w->isVisible();
        seen.activated = w->m_deviceList != nullptr && !w->m_configPending;
        seen.listed = w->DevListBox->count();
        seen.aboutShown = w->tabLayout[1]->isVisible();
        poll.stop();
        w->Exit1->trigger();
    });
    poll.start(50);

    EXPECT_EQ(RunProgram(), 0);

    EXPECT_TRUE(seen.window);
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.activated);
    EXPECT_EQ(seen.listed, 0);
    EXPECT_TRUE(seen.aboutShown);
    EXPECT_EQ(m_watch.windowsShown, 1);
    EXPECT_EQ(frmInterface, nullptr);
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(ui.Texts(QStringLiteral("question")).isEmpty());

    const QFileInfo debugLog(m_work.file(QStringLiteral("logfile.txt")));
    EXPECT_TRUE(debugLog.isFile());
    EXPECT_EQ(debugLog.size(), 0);
    const QString today = QString::fromStdString(SimpleLogger::CurrentDateText());
    EXPECT_TRUE(QFileInfo(m_work.file(QStringLiteral("logs/log_%1.txt").arg(today))).isFile());
}

TEST_F(ProgramStart, UnopenableDebugLogEndsTheStartBeforeAnyWindow)
{
    ASSERT_TRUE(QDir(m_work.path()).mkdir(QStringLiteral("logfile.txt")));
    // Keeps a faulty start from hanging the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (frmInterface) frmInterface->close();
    });
    guard.start(2000);

    EXPECT_EQ(RunProgram(), 0);

    EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList{QStringLiteral("Unable to open log file.")});
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(m_watch.windowsShown, 0);
    EXPECT_TRUE(QFileInfo(m_work.file(QStringLiteral("logfile.txt"))).isDir());
}
