#pragma once
// Program log (daily file under logs/) and the debug log (level names,
// millisecond stamps, sent to the debugger output; stderr on Linux).

#include <QString>

#include <chrono>
#include <deque>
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

// Collapses poll ticks that repeat what came before: a tick that repeats the
// last one exactly (same sources, same messages), or a cycle of ticks that
// repeats, such as the alternating protocol-A and protocol-B probes of an
// adapter whose controller does not answer. Repeated ticks are held back and
// counted; once the repetition ends, one line says how many times the lines
// written before it were repeated, and the ticks of an unfinished round are
// written. Lines outside a tick, and ticks that differ, are written as they
// come, so the first occurrence and every change stay in the log.
class RepeatCollapser {
public:
    using Writer = std::function<void(const std::string& text)>;
    explicit RepeatCollapser(Writer writer) : m_write(std::move(writer)) {}

    void BeginTick();
    void EndTick();
    void Add(const LogEntry& entry);
    // Writes the count of a pending run of repeats (before the log closes).
    void Flush();

    // A long run is reported every so many repeated ticks, so the log still
    // shows that the program was alive.
    static constexpr int MaxHeldRepeats = 3000;
    // The longest cycle of ticks that is recognised.
    static constexpr size_t MaxCycleTicks = 8;

private:
    using Keys = std::vector<std::string>;
    static std::string Key(const LogEntry& e);
    // Whether the tick under way can still become `tick`.
    bool Continues(const Keys& tick) const;
    void WriteHeld();
    // Takes the tick under way as the next tick of the run.
    void HoldRepeatedTick();
    // Ends a run: its count, then the held ticks of an unfinished round.
    void EndRun();
    void WriteCount();

    Writer m_write;
    // The latest ticks written whole since the last count line, oldest first:
    // a tick equal to the one p ticks back starts a run with a cycle of p.
    std::deque<Keys> m_written;

    // The run of repeats: its cycle, the next tick expected, the cycles
    // repeated since the last count line and the lines of the round under way.
    std::vector<Keys> m_cycle;   // empty: no run
    size_t m_position = 0;
    int m_repeats = 0;
    bool m_counted = false;      // a count line was written during the run
    std::vector<LogEntry> m_round;
    LogEntry m_lastRepeat;       // last line of the latest repeated cycle

    // The tick under way.
    bool m_inTick = false;
    bool m_diverged = false;     // it differs from every tick it could repeat
    Keys m_thisTick;
    std::vector<LogEntry> m_held;   // its lines held back so far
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
