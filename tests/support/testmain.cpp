// One main for every test program: a QApplication on the offscreen platform,
// so widget tests and message pumping work without a display. The debugger
// output (every program-log line is mirrored there) is dropped; tests that
// read it install their own sink.
#include "shell/logger.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    SetDebugOutputSink([](const QString&) {});
    return RUN_ALL_TESTS();
}
