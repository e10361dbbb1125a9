// The whole program linked with the simulated devices, started as its own
// process on the offscreen platform: its program log shows the set-up.

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

QString ProgramLog(const QString& folder)
{
    const QStringList logs = QDir(folder + QStringLiteral("/logs")).entryList({QStringLiteral("log_*.txt")}, QDir::Files);
    if (logs.isEmpty()) return {};
    QFile f(folder + QStringLiteral("/logs/") + logs.first());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(SimProgram, LogsTheWholeSetUpOfTheProgramCardAndItsController)
{
    TempFolder work;
    QProcess program;
    program.setProgram(QStringLiteral(ESCDESK_SIM_PROGRAM));
    program.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ESCDESK_SIM"), QStringLiteral("card-road-a"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    // Its debugger output mirrors the program log, which the test reads.
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));

    // The set-up runs in real time: the image read ends it after a few seconds.
    const QString imageRead = QString::fromUtf8("获取电调参数结束");
    QString log;
    for (int waited = 0; waited < 60000 && program.state() == QProcess::Running; waited += 200) {
        program.waitForFinished(200);
        log = ProgramLog(work.path());
        if (log.contains(imageRead)) break;
    }
    const bool stillRunning = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(10000);
    ASSERT_TRUE(stillRunning) << "the program ended by itself";

    // In this order: the probe on the program card's pair, the card's
    // information, the probe and information of the controller behind it
    // on the controller's pair, and the image read.
    const QStringList steps = {
        QStringLiteral("DeviceWrite: AB00FFBA"),
        QStringLiteral("DeviceWrite: AB07"),
        QStringLiteral("Model: TUNECARD  Hardware: QXPCardV1.0  Firmware: 1.0.0"),
        QStringLiteral("Get LCD Information Successfully"),
        QStringLiteral("DeviceWrite: A900FF9A"),
        QStringLiteral("DeviceWrite: A907"),
        QStringLiteral("Model: ROAD_ESC  Hardware: DROVANETH_456_V1  Firmware: 1.2.0"),
        QStringLiteral("DeviceWrite: A909"),
        imageRead,
    };
    qsizetype at = 0;
    for (const QString& step : steps) {
        const qsizetype found = log.indexOf(step, at);
        ASSERT_GE(found, 0) << "missing after position " << at << ": " << step.toStdString();
        at = found + step.size();
    }
    // The whole 4832-byte image came in: 302 full packets of 16 bytes.
    EXPECT_EQ(log.count(QStringLiteral("DeviceRead: 04A90910")), 302);
    // The debug log is opened and stays empty.
    const QFileInfo debugLog(work.file(QStringLiteral("logfile.txt")));
    EXPECT_TRUE(debugLog.isFile());
    EXPECT_EQ(debugLog.size(), 0);
}
