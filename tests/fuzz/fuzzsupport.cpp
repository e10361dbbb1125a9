/*
 * Prepares each fuzz program once: a logs folder whose dated log file points at /dev/null, and a
 * debug sink that aborts on control or separator characters.
 */
#include "fuzzsupport.h"

#include "shell/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

void CheckLogLine(const QString& line)
{
    for (const QChar c : line) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph) {
            std::fprintf(stderr, "log line with control character U+%04X: %s\n", c.unicode(),
                         line.toUtf8().constData());
            std::abort();
        }
    }
}

} // namespace

void FuzzSetUp()
{
    // The static initializer runs only on the first call, so every later input reuses the same
    // link and sink.
    static const bool done = [] {
        // The corpus paths may be relative to the current folder: it stays.
        QDir().mkdir(QStringLiteral("logs"));
        const QString logName = QString::fromStdString("logs/log_" + SimpleLogger::CurrentDateText() + ".txt");
        // An existing log file is left as it is.
        if (!QFileInfo::exists(logName)) QFile::link(QStringLiteral("/dev/null"), logName);
        SetDebugOutputSink(&CheckLogLine);
        return true;
    }();
    (void)done;
}
