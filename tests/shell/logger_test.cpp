/*
 * Tests the logging layer. SimpleLogger writes "[stamp] File: name, Line: n - message" lines to
 * logs/log_<date>.txt under the current folder and sends each line to a debug sink. LogMessage
 * writes levelled lines to the sink only. RepeatCollapser folds repeated poll ticks into a count
 * line. InFolder switches the current directory for a test and CapturedDebug routes sink output
 * into g_debugLines; both undo this in their destructors. Loggers sit in inner scopes so their
 * files are read after they close. Collapse drives RepeatCollapser with made-up ticks; one test
 * builds the process-wide GetLogger instance.
 */
#include "shell/logger.h"

#include "support/testsupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The logs live under the current directory; each test gets its own.
class InFolder {
public:
    // The old directory is saved before switching so the destructor can restore it; relative paths
    // such as TodaysLog() then resolve inside the test's folder.
    explicit InFolder(const QString& path) : m_old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~InFolder() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

// CaptureDebug keeps no state of its own, so the lines it receives are collected in this global.
QStringList g_debugLines;
void CaptureDebug(const QString& line) { g_debugLines << line; }

class CapturedDebug {
public:
    CapturedDebug()
    {
        // Cleared on each construction so lines from an earlier test do not count.
        g_debugLines.clear();
        SetDebugOutputSink(&CaptureDebug);
    }
    // Passing nullptr removes the sink again when the capture ends.
    ~CapturedDebug() { SetDebugOutputSink(nullptr); }
};

QString TodaysLog() { return "logs/log_" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt"; }

QStringList FileLines(const QString& path)
{
    // Splitting on '\n' and skipping empty parts means a final line end does not add a line.
    return QString::fromLocal8Bit(ReadFileBytes(path)).split('\n', Qt::SkipEmptyParts);
}

// Groups: 1 the hour, limited to 00-23; 2 the file name; 3 the line number; 4 the message.
const QRegularExpression kProgramLine(
    R"(^\[\d{4}-\d{2}-\d{2} ([01]\d|2[0-3]):[0-5]\d:[0-5]\d\] File: (.*), Line: (\d+) - (.*)$)");

TEST(ProgramLog, LineFormatInFileAndDebugOutput)
{
    TempFolder dir;
    InFolder in(dir.path());
    CapturedDebug debug;
    {
        SimpleLogger logger(7);
        // path() is relative, so it equals TodaysLog() only because InFolder set the current
        // folder.
        EXPECT_EQ(QString::fromStdString(logger.path()), TodaysLog());
        logger.Log("hello", "/src/devlink/hidlink.cpp", 42);
        LogLine(logger, QString::fromUtf8("caf\xC3\xA9 - done"), "upgrade.cpp", 7);
    }
    const QStringList lines = FileLines(TodaysLog());
    ASSERT_EQ(lines.size(), 2);
    const auto first = kProgramLine.match(lines[0]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    // "/src/devlink/hidlink.cpp" is logged by its last component only.
    EXPECT_EQ(first.captured(2), "hidlink.cpp");
    EXPECT_EQ(first.captured(3), "42");
    EXPECT_EQ(first.captured(4), "hello");
    // The " - " inside the message and its non-ASCII letter come through unchanged.
    EXPECT_EQ(kProgramLine.match(lines[1]).captured(4), QString::fromUtf8("caf\xC3\xA9 - done"));
    // The sink gets the same lines in the same order.
    EXPECT_EQ(g_debugLines, lines);   // the same lines, without line ends
}

TEST(ProgramLog, HoursRunFrom00To23WhateverTheLocale)
{
    // The C library's "%X" is a 12-hour time in some locales.
    const char* tried[] = {"en_US.UTF-8", "en_US.utf8", "en_US"};
    // setlocale with nullptr only queries. The result is copied into a std::string because the
    // next setlocale call may overwrite the returned buffer.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    bool any = false;
    for (const char* name : tried) {
        // setlocale returns null for a locale that is not installed; such names are skipped.
        if (!std::setlocale(LC_TIME, name)) continue;
        any = true;
        const QString stamp = QString::fromStdString(SimpleLogger::CurrentTimestampText());
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d{2}-\d{2} ([01]\d|2[0-3]):[0-5]\d:[0-5]\d$)")
                        .match(stamp)
                        .hasMatch())
            << name << ": " << stamp.toStdString();
    }
    // Restores the saved time locale so later tests format as before.
    std::setlocale(LC_TIME, saved.c_str());
    if (!any) GTEST_SKIP() << "no 12-hour locale installed";
}

TEST(ProgramLog, TwoStartsOnOneDayAppend)
{
    TempFolder dir;
    InFolder in(dir.path());
    CapturedDebug debug;
    // Each temporary logger is destroyed at the end of its statement; the second opens the same
    // day's file and must add after "first" instead of truncating it.
    SimpleLogger(7).Log("first", "a.cpp", 1);
    SimpleLogger(7).Log("second", "a.cpp", 2);
    const QStringList lines = FileLines(TodaysLog());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" - first"));
    EXPECT_TRUE(lines[1].endsWith(" - second"));
}

TEST(ProgramLog, DaysBetweenCountsWholeDays)
{
    const system_clock::time_point t0 = system_clock::now();
    struct Case {
        system_clock::duration offset;
        int days;
    };
    // DaysBetween counts whole 24-hour periods truncated toward zero: 24h - 1ms gives 0, 8 * 24h -
    // 1ms gives 7, -(24h - 1ms) gives 0 and -24h gives -1.
    const Case cases[] = {
        {0ms, 0},           {24h - 1ms, 0},  {24h, 1},
        {8 * 24h - 1ms, 7}, {8 * 24h, 8},    {-(24h - 1ms), 0},
        {-24h, -1},         {400 * 24h, 400},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimpleLogger::DaysBetween(t0, t0 + c.offset), c.days)
            << duration_cast<milliseconds>(c.offset).count() << " ms";
}

TEST(ProgramLog, PurgeByCreationTime)
{
    TempFolder dir;
    InFolder in(dir.path());
    CapturedDebug debug;
    // Named as if old, created now: the name does not count, the creation time does.
    dir.write("old/log_2001-01-01.txt", "x");
    dir.write("old/log_b.txt", "x");
    dir.write("old/notes.txt", "x");
    dir.write("old/log_c.dat", "x");
    const auto present = [&](const char* name) { return QFileInfo::exists(dir.file(QString("old/") + name)); };

    // With the logger built with 7, the calls below show files 7 whole days old kept and 8 days
    // old deleted.
    SimpleLogger logger(7);   // its own start-up purge keeps today's files
    EXPECT_TRUE(QFileInfo::exists(TodaysLog()));
    EXPECT_TRUE(present("log_2001-01-01.txt"));

    const auto now = system_clock::now();
    // The second argument is taken as the current time, so a time before the files' creation gives
    // a negative age, and they are kept.
    logger.PurgeOldLogs("old", now - 30 * 24h);   // created "in the future": kept
    logger.PurgeOldLogs("old", now + 7 * 24h + 23h);   // 7 whole days: kept
    EXPECT_TRUE(present("log_2001-01-01.txt"));
    EXPECT_TRUE(present("log_b.txt"));

    // 8 days plus 1 hour gives DaysBetween 8. Only log_*.txt names are removed: notes.txt and
    // log_c.dat stay.
    logger.PurgeOldLogs("old", now + 8 * 24h + 1h);   // 8 whole days: deleted
    EXPECT_FALSE(present("log_2001-01-01.txt"));
    EXPECT_FALSE(present("log_b.txt"));
    EXPECT_TRUE(present("notes.txt"));
    EXPECT_TRUE(present("log_c.dat"));
}

TEST(ProgramLog, LogsFileNotAFolderFailsAndTheNextCallTriesAgain)
{
    // The only test that builds the one program logger.
    TempFolder dir;
    InFolder in(dir.path());
    CapturedDebug debug;
    dir.write("logs", "a file where the folder belongs");
    try {
        // "logs" is a plain file, so the log folder cannot be made and GetLogger throws, naming
        // today's log path.
        GetLogger(7);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to create or open log file: " + TodaysLog().toStdString());
    }
    // LOGLINE must not throw while no logger could be built.
    LOGLINE("swallowed while the log cannot be opened");

    QFile::remove(dir.file("logs"));
    SimpleLogger& logger = GetLogger(7);
    // Any later GetLogger call returns that same object, whatever argument it gets.
    EXPECT_EQ(&GetLogger(3), &logger);   // built once; later arguments change nothing
    LOGLINE("now written");
    // Only "now written" is in the file: the earlier message was dropped, not held back.
    const QStringList lines = FileLines(TodaysLog());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(" - now written"));
}

TEST(ProgramLog, ControlCharactersAreEscaped)
{
    struct Case {
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"one\ntwo", R"(one\ntwo)"},
        {"cr\rtab\t", R"(cr\rtab\t)"},
        {"esc\x1b[31m bell\x07 del\x7f", R"(esc\x1b[31m bell\x07 del\x7f)"},
        {"c1 \xC2\x85 and line sep \xE2\x80\xA8", R"(c1 \x85 and line sep \u2028)"},
        {"caf\xC3\xA9 \xE4\xB8\xAD", "caf\xC3\xA9 \xE4\xB8\xAD"},   // printable text stays as it is
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeForLog(QString::fromUtf8(c.text)), QString::fromUtf8(c.logged)) << c.text;

    // Both logs: one line per entry.
    TempFolder dir;
    InFolder in(dir.path());
    CapturedDebug debug;
    {
        SimpleLogger logger(7);
        // The message embeds a newline and then text shaped like a log line; escaping keeps the
        // whole entry on one file line.
        LogLine(logger, "model\n[2026-01-01 00:00:00] File: x.cpp, Line: 1 - forged", "info.cpp", 3);
    }
    // LogMessage reaches only the sink: the file keeps one line while the sink receives two.
    LogMessage(1, "name\r\nforged");
    const QStringList lines = FileLines(TodaysLog());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(R"(] File: info.cpp, Line: 3 - model\n[2026-01-01 00:00:00] File: x.cpp, Line: 1 - forged)"))
        << lines[0].toStdString();
    ASSERT_EQ(g_debugLines.size(), 2);
    EXPECT_TRUE(g_debugLines[1].endsWith(R"([INFO] name\r\nforged)"));
}

TEST(DebugLog, LevelNamesAndMillisecondStamps)
{
    CapturedDebug debug;
    // 5 and -1 both map to UNKNOWN; sink lines carry milliseconds as three digits after the
    // seconds.
    const int levels[] = {0, 1, 2, 3, 5, -1};
    const char* names[] = {"DEBUG", "INFO", "WARN", "ERROR", "UNKNOWN", "UNKNOWN"};
    for (int level : levels) LogMessage(level, "message " + QString::number(level));
    ASSERT_EQ(g_debugLines.size(), 6);
    const QRegularExpression line(
        R"(^\d{4}-\d{2}-\d{2} ([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3} \[([A-Z]+)\] message (-?\d+)$)");
    for (int i = 0; i < 6; ++i) {
        const auto m = line.match(g_debugLines[i]);
        ASSERT_TRUE(m.hasMatch()) << g_debugLines[i].toStdString();
        EXPECT_EQ(m.captured(2), names[i]);
        EXPECT_EQ(m.captured(3).toInt(), levels[i]);
    }
}

TEST(DebugLog, LogfileStaysEmpty)
{
    TempFolder dir;
    InFolder in(dir.path());
    CapturedDebug debug;
    // The failure first: the debug log's stream is opened once per program.
    try {
        // A folder that does not exist makes the open fail with runtime_error.
        OpenLogFile("no-such-folder/logfile.txt");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to open log file.");
    }
    // The file is created, but LogMessage writes nothing to it even after FlushLog; only the sink
    // gets the line.
    OpenLogFile("logfile.txt");
    LogMessage(1, "not for the file");
    FlushLog();
    ASSERT_TRUE(QFileInfo::exists("logfile.txt"));
    EXPECT_EQ(QFileInfo("logfile.txt").size(), 0);
    EXPECT_EQ(g_debugLines.size(), 1);
}

// ---- repeated poll ticks ------------------------------------------------------

// Each tick's lines as "message" or "message@line"; a tick that starts with
// "-" logs its lines outside any tick. Stamps count the lines: T1, T2, ...
std::vector<std::string> Collapse(const std::vector<std::vector<std::string>>& ticks)
{
    // Entries are returned as the texts the collapser hands to its callback, in order.
    std::vector<std::string> out;
    RepeatCollapser c([&](const std::string& text) { out.push_back(text); });
    // stamp counts every entry, so the stamp on an output line names the entry at which that line
    // or count was written.
    int stamp = 0;
    for (const auto& tick : ticks) {
        // A tick starting with "-" skips BeginTick and EndTick, so its lines arrive between ticks.
        const bool outside = !tick.empty() && tick.front() == "-";
        if (!outside) c.BeginTick();
        for (const std::string& l : tick) {
            if (l == "-") continue;
            const size_t at = l.find('@');
            LogEntry e{"T" + std::to_string(++stamp), "tick.cpp", at == std::string::npos ? 1 : std::stoi(l.substr(at + 1)),
                       l.substr(0, at)};
            c.Add(e);
        }
        // EndTick marks the point where the tick's lines can be compared with earlier ticks.
        if (!outside) c.EndTick();
    }
    // Flush writes any count still held; without it, the repeats at the end would be lost.
    c.Flush();
    return out;
}

std::string Line(int stamp, const std::string& message, int line = 1)
{
    // Builds the expected text through LogEntry::Text with the same file name as Collapse, so only
    // stamp, message and line can differ.
    return LogEntry{"T" + std::to_string(stamp), "tick.cpp", line, message}.Text();
}

TEST(ProgramLog, RepeatedTicksAndCyclesOfTicksCollapseIntoOneLineWithTheirCount)
{
    using Ticks = std::vector<std::vector<std::string>>;
    // In "five identical ticks", tick 1 is written with stamps 1 and 2, and ticks 2 to 5 are four
    // repeats of 2 lines, counted at Flush with stamp 10. In the alternating case, A, probe, B
    // take stamps 1 to 3, two full rounds follow (4 to 9, counted at 9), and the seventh tick (10,
    // 11) is an unfinished round written out. The nine-tick cycle is never folded.
    const struct {
        const char* what;
        Ticks ticks;
        std::vector<std::string> lines;
    } cases[] = {
        {"five identical ticks", Ticks(5, {"poll", "probe"}),
         {Line(1, "poll"), Line(2, "probe"), Line(10, "(the last 2 lines repeated 4 times)")}},
        {"a different tick ends the run and is written whole",
         {{"poll", "probe"}, {"poll", "probe"}, {"poll", "probe"}, {"poll", "connect"}, {"poll", "connect"}},
         {Line(1, "poll"), Line(2, "probe"), Line(6, "(the last 2 lines repeated 2 times)"), Line(7, "poll"),
          Line(8, "connect"), Line(10, "(the last 2 lines repeated 1 time)")}},
        {"same message from another source line is another line",
         {{"poll@1"}, {"poll@2"}, {"poll@1"}},
         {Line(1, "poll"), Line(2, "poll", 2), Line(3, "poll")}},
        {"a tick that is only the start of the last one is written",
         {{"poll", "probe"}, {"poll"}, {"poll"}},
         {Line(1, "poll"), Line(2, "probe"), Line(3, "poll"), Line(4, "(the last 1 line repeated 1 time)")}},
        {"a longer tick is written whole",
         {{"poll"}, {"poll", "extra"}},
         {Line(1, "poll"), Line(2, "poll"), Line(3, "extra")}},
        {"a line between ticks is kept and breaks the run",
         {{"poll"}, {"poll"}, {"-", "plugged in"}, {"poll"}, {"poll"}},
         {Line(1, "poll"), Line(2, "(the last 1 line repeated 1 time)"), Line(3, "plugged in"), Line(4, "poll"),
          Line(5, "(the last 1 line repeated 1 time)")}},
        {"quiet ticks neither break nor extend a run",
         {{"poll"}, {}, {"poll"}, {}},
         {Line(1, "poll"), Line(2, "(the last 1 line repeated 1 time)")}},
        {"alternating ticks fold as a cycle; an unfinished round is written",
         {{"A", "probe"}, {"B"}, {"A", "probe"}, {"B"}, {"A", "probe"}, {"B"}, {"A", "probe"}},
         {Line(1, "A"), Line(2, "probe"), Line(3, "B"), Line(9, "(the last 3 lines repeated 2 times)"), Line(10, "A"),
          Line(11, "probe")}},
        {"a change ends the cycle; the cycle coming back is written once more",
         {{"A"}, {"B"}, {"A"}, {"B"}, {"C"}, {"A"}, {"B"}, {"A"}, {"B"}},
         {Line(1, "A"), Line(2, "B"), Line(4, "(the last 2 lines repeated 1 time)"), Line(5, "C"), Line(6, "A"),
          Line(7, "B"), Line(9, "(the last 2 lines repeated 1 time)")}},
        {"a change in the middle of a tick of the cycle",
         {{"A", "x"}, {"B"}, {"A", "x"}, {"B"}, {"A", "y"}},
         {Line(1, "A"), Line(2, "x"), Line(3, "B"), Line(6, "(the last 3 lines repeated 1 time)"), Line(7, "A"),
          Line(8, "y")}},
        {"a cycle of three ticks",
         {{"a"}, {"b"}, {"c"}, {"a"}, {"b"}, {"c"}, {"a"}, {"b"}, {"c"}},
         {Line(1, "a"), Line(2, "b"), Line(3, "c"), Line(9, "(the last 3 lines repeated 2 times)")}},
        {"a repeated tick inside a cycle folds the shorter way",
         {{"a"}, {"b"}, {"b"}, {"b"}, {"a"}},
         {Line(1, "a"), Line(2, "b"), Line(4, "(the last 1 line repeated 2 times)"), Line(5, "a")}},
        {"a cycle longer than the ticks kept is written in full",
         {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"}, {"1"}, {"2"}},
         {Line(1, "1"), Line(2, "2"), Line(3, "3"), Line(4, "4"), Line(5, "5"), Line(6, "6"), Line(7, "7"),
          Line(8, "8"), Line(9, "9"), Line(10, "1"), Line(11, "2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Collapse(c.ticks), c.lines);
    }
}

TEST(ProgramLog, ALongRunOfRepeatsIsCountedAtIntervals)
{
    // The first tick is written, and each MaxHeldRepeats repeats produce a count stamped at their
    // last tick (MaxHeldRepeats + 1, then 2 * MaxHeldRepeats + 1); the remaining 2 are counted at
    // Flush.
    const int ticks = 2 * RepeatCollapser::MaxHeldRepeats + 3;
    const auto lines = Collapse(std::vector<std::vector<std::string>>(static_cast<size_t>(ticks), {"poll"}));
    const std::string every = "(the last 1 line repeated " + std::to_string(RepeatCollapser::MaxHeldRepeats) + " times)";
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], Line(1, "poll"));
    EXPECT_EQ(lines[1], Line(RepeatCollapser::MaxHeldRepeats + 1, every));
    EXPECT_EQ(lines[2], Line(2 * RepeatCollapser::MaxHeldRepeats + 1, every));
    EXPECT_EQ(lines[3], Line(ticks, "(the last 1 line repeated 2 times)"));

    // A cycle of two ticks is counted after as many ticks.
    std::vector<std::vector<std::string>> alternating;
    for (int i = 0; i < ticks; ++i) alternating.push_back({i % 2 == 0 ? "A" : "B"});
    // With two ticks per round, MaxHeldRepeats ticks make MaxHeldRepeats / 2 rounds, counted at
    // stamps MaxHeldRepeats + 2 and 2 * MaxHeldRepeats + 2. The last tick is a lone "A" from an
    // unfinished round and is written as itself.
    const std::string half = "(the last 2 lines repeated " + std::to_string(RepeatCollapser::MaxHeldRepeats / 2) + " times)";
    EXPECT_EQ(Collapse(alternating),
              (std::vector<std::string>{Line(1, "A"), Line(2, "B"), Line(RepeatCollapser::MaxHeldRepeats + 2, half),
                                        Line(2 * RepeatCollapser::MaxHeldRepeats + 2, half), Line(ticks, "A")}));
}

TEST(ProgramLog, RepeatedTicksReachTheFileCollapsedAndTheCountOnClose)
{
    TempFolder dir;
    InFolder in(dir.path());
    CapturedDebug debug;
    {
        SimpleLogger logger(7);
        // Fifty ticks of one identical line: the file gets the first line and, when the logger
        // closes, one count for the other 49.
        for (int i = 0; i < 50; ++i) {
            logger.BeginTick();
            logger.Log("A:false  B:1", "/src/devlink/mainwindow_connection.cpp", 66);
            logger.EndTick();
        }
    }
    const QStringList lines = FileLines(TodaysLog());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith("File: mainwindow_connection.cpp, Line: 66 - A:false  B:1"));
    EXPECT_TRUE(lines[1].endsWith("File: mainwindow_connection.cpp, Line: 66 - (the last 1 line repeated 49 times)"));
    // The sink sees the same collapsed lines, not the fifty originals.
    EXPECT_EQ(g_debugLines, lines);
}

} // namespace
