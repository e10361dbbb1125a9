#pragma once
// Program log (daily file under logs/) and the debug log (level names,
// millisecond stamps, sent to the debugger output; stderr on Linux).

#include <QString>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// One program log entry before it is written.
struct LogEntry {
    std::string stamp;     // date and time
    std::string file;      // source file name, without folders
    int line = 0;
    std::string message;
    std::string Text() const;   // "[stamp] File: f, Line: n - message"
};

// Collapses the lines of a poll tick that repeat the previous tick's lines
// exactly (same source, same message): they are held back and counted, and
// once the run of repeats ends one line says how many there were. Lines
// outside a tick, and ticks that differ, are written as they come.
class RepeatCollapser {
public:
    using Writer = std::function<void(const std::string& text)>;
    explicit RepeatCollapser(Writer writer) : m_write(std::move(writer)) {}

    void BeginTick();
    void EndTick();
    void Add(const LogEntry& entry);
    // Writes the count of a pending run of repeats (before the log closes).
    void Flush();

    // A long run is reported every so many repeats, so the log still shows
    // that the program was alive.
    static constexpr int MaxHeldRepeats = 3000;

private:
    static std::string Key(const LogEntry& e);
    void WriteHeld();
    void WriteCount();

    Writer m_write;
    bool m_inTick = false;
    bool m_diverged = false;              // this tick differs from the last written one
    std::vector<std::string> m_lastTick;  // keys of the last tick written out
    std::vector<std::string> m_thisTick;  // keys of the tick under way
    std::vector<LogEntry> m_held;         // lines of this tick held back so far
    int m_repeats = 0;
    LogEntry m_lastRepeat;                // last line of the latest repeated tick
};

class SimpleLogger {
public:
    explicit SimpleLogger(int retentionDays);
    ~SimpleLogger();
    SimpleLogger(const SimpleLogger&) = delete;
    SimpleLogger& operator=(const SimpleLogger&) = delete;

    void Log(const std::string& message, const char* file, int line);
    // The lines logged between these two calls belong to one poll tick.
    void BeginTick() { m_collapser.BeginTick(); }
    void EndTick() { m_collapser.EndTick(); }
    void PurgeOldLogs(const std::string& folder);
    // The same, judged at `now`: creation times cannot be set on every system,
    // so a check of the retention moves "now" instead.
    void PurgeOldLogs(const std::string& folder, std::chrono::system_clock::time_point now);

    static bool IsDirectory(const std::string& path);
    static std::string CurrentDateText();
    static std::string CurrentTimestampText();
    // Whole days from `from` to `to` (truncated toward zero).
    static int DaysBetween(std::chrono::system_clock::time_point from,
                           std::chrono::system_clock::time_point to);

    const std::string& path() const { return m_path; }

private:
    void Write(const std::string& text);

    std::ofstream file;
    int retentionDays;
    std::string m_path;
    RepeatCollapser m_collapser{[this](const std::string& text) { Write(text); }};
};

// The one program logger, built on the first call. Throws std::runtime_error
// when its folder or file cannot be opened; the next call tries again.
SimpleLogger& GetLogger(int retentionDays);
void LogLine(SimpleLogger& logger, const QString& message, const char* file, int line);

// Log texts carry what devices and files say (model names, file names, error
// texts): control characters in them are written as escapes ("\n", "\x1b"),
// so every entry stays one line and nothing outside can write a line of its own.
QString EscapeForLog(const QString& text);

// Logs one line and swallows any logger failure: logging never ends the program.
void TryLogLine(const QString& message, const char* file, int line);
#define LOGLINE(msg) TryLogLine((msg), __FILE__, __LINE__)

// Marks the lines logged during its life as one poll tick.
class LogTickScope {
public:
    LogTickScope();
    ~LogTickScope();
    LogTickScope(const LogTickScope&) = delete;
    LogTickScope& operator=(const LogTickScope&) = delete;
};

// Debug log.
void OpenLogFile(const char* name);   // throws std::runtime_error("Unable to open log file.")
void FlushLog();
void LogMessage(int level, const QString& message);
QString LogTimestamp();
QString LogLevelName(int level);

// Debugger output. Lines go to stderr unless a sink is installed (tests read them).
using DebugSink = void (*)(const QString& line);
void SetDebugOutputSink(DebugSink sink);
void DebugOutput(const QString& line);
