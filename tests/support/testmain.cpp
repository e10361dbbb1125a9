// One main for every test program: a QApplication on the offscreen platform,
// so widget tests and message pumping work without a display. The debugger
// output (every program-log line is mirrored there) is dropped; tests that
// read it install their own sink.
//
// CTest runs each test case as a process of its own, many at once, in the
// program's one scratch folder: each process works in a folder of its own
// below it, so that the program log one test reads holds its own lines
// only. The folder goes when every test passed, and stays for a look when
// one failed.
#include "shell/logger.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    const QString own = QStringLiteral("run-%1").arg(QCoreApplication::applicationPid());
    const bool apart = QDir().mkpath(own) && QDir::setCurrent(own);
    int result = 0;
    {
        QApplication app(argc, argv);
        SetDebugOutputSink([](const QString&) {});
        result = RUN_ALL_TESTS();
    }
    if (apart && result == 0 && QDir::setCurrent(QStringLiteral(".."))) QDir(own).removeRecursively();
    return result;
}
