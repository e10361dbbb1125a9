#pragma once
// Program log (daily file under logs/) and the debug log (level names,
// millisecond stamps, sent to the debugger output; stderr on Linux).

#include <QString>

#include <chrono>
#include <fstream>
#include <string>

class SimpleLogger {
public:
    explicit SimpleLogger(int retentionDays);
    ~SimpleLogger();
    SimpleLogger(const SimpleLogger&) = delete;
    SimpleLogger& operator=(const SimpleLogger&) = delete;

    void Log(const std::string& message, const char* file, int line);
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
    std::ofstream file;
    int retentionDays;
    std::string m_path;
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
