/*
 * Writes the program log to a daily file under logs/ and the debug log to a sink or stderr. Each
 * program log entry goes through a RepeatCollapser that the logger owns. Lines logged between
 * BeginTick and EndTick form one tick; ticks that repeat recent ones are held back and later
 * reported as one count line. Whatever the collapser lets through reaches Write, which appends it
 * to the file and echoes it to DebugOutput. GetLogger builds the single logger on first use, and
 * its destructor flushes a pending run before the file closes.
 */
#include "logger.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Null until SetDebugOutputSink installs one; while null, DebugOutput prints to stderr.
DebugSink g_debugSink = nullptr;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// strftime returns 0 when the text does not fit the 64-byte buffer, so the result is then an empty
// string.
std::string LocalTimeText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[64];
    const size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}
#pragma GCC diagnostic pop

// Keeps the part after the last slash or backslash, so "src/shell/x.cpp" gives "x.cpp"; a null
// path gives "".
const char* BaseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; p && *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base ? base : "";
}

// When the file system keeps no birth time, the last status change stands in.
std::chrono::system_clock::time_point CreationTime(const QString& path)
{
    const QFileInfo info(path);
    QDateTime t = info.birthTime();
    if (!t.isValid()) t = info.metadataChangeTime();
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// Function-local static: the logger exists only after GetLogger succeeds and is destroyed at
// program exit, which flushes its collapsed runs.
std::unique_ptr<SimpleLogger>& LoggerSlot()
{
    static std::unique_ptr<SimpleLogger> logger;
    return logger;
}

std::ofstream& DebugFile()
{
    static std::ofstream file;
    return file;
}

} // namespace

// The file is opened in append mode, so every start on the same day adds to one file; an open
// failure throws before any purge.
SimpleLogger::SimpleLogger(int retentionDays_) : retentionDays(retentionDays_)
{
    if (!IsDirectory("logs")) QDir().mkdir(QStringLiteral("logs"));
    m_path = "logs/log_" + CurrentDateText() + ".txt";
    file.open(m_path, std::ios::out | std::ios::app);
    if (!file.is_open()) throw std::runtime_error("Unable to create or open log file: " + m_path);
    PurgeOldLogs("logs");
}

std::string LogEntry::Text() const
{
    return "[" + stamp + "] File: " + file + ", Line: " + std::to_string(line) + " - " + message;
}

std::string RepeatCollapser::Key(const LogEntry& e)
{
    // The timestamp is left out, so the same source line with the same message matches across
    // ticks.
    return e.file + '\n' + std::to_string(e.line) + '\n' + e.message;
}

void RepeatCollapser::BeginTick()
{
    // A BeginTick without a matching EndTick closes the earlier tick first.
    if (m_inTick) EndTick();
    m_inTick = true;
    m_diverged = false;
    m_thisTick.clear();
    m_held.clear();
}

bool RepeatCollapser::Continues(const Keys& tick) const
{
    // Prefix test: a tick holding [a] so far can still become [a,b], but [a,b,c] cannot.
    if (m_thisTick.size() > tick.size()) return false;
    return std::equal(m_thisTick.begin(), m_thisTick.end(), tick.begin());
}

void RepeatCollapser::EndTick()
{
    if (!m_inTick) return;
    m_inTick = false;
    if (m_thisTick.empty()) return;   // a quiet tick neither breaks nor extends a run
    if (!m_diverged) {
        // Example: with m_written = [A,B] and this tick A, p=1 compares B and fails, p=2 matches,
        // so the cycle becomes [A,B] with A expected first.
        if (m_cycle.empty()) {
            // The nearest earlier tick it repeats starts a run.
            for (size_t p = 1; p <= m_written.size(); ++p) {
                if (m_written[m_written.size() - p] != m_thisTick) continue;
                m_cycle.assign(m_written.end() - static_cast<std::ptrdiff_t>(p), m_written.end());
                m_position = 0;
                m_repeats = 0;
                m_counted = false;
                break;
            }
        }
        // Reached only when no line diverged; a tick that is merely a prefix of the expected one
        // is unequal and falls through.
        if (!m_cycle.empty() && m_thisTick == m_cycle[m_position]) {
            HoldRepeatedTick();
            return;
        }
        WriteHeld();   // a shorter tick, or one like none before
    }
    // Capped at MaxCycleTicks, so only cycles of up to 8 ticks can be found.
    m_written.push_back(m_thisTick);
    if (m_written.size() > MaxCycleTicks) m_written.pop_front();
}

void RepeatCollapser::HoldRepeatedTick()
{
    m_round.insert(m_round.end(), m_held.begin(), m_held.end());
    m_held.clear();
    if (++m_position < m_cycle.size()) return;
    m_position = 0;
    // The round is never empty here, because empty ticks return early in EndTick; the count line
    // borrows this entry's stamp, file and line.
    m_lastRepeat = m_round.back();
    m_round.clear();
    // Example: with a 2-tick cycle, a count line is written after 1500 rounds (1500 × 2 = 3000),
    // and counting restarts from zero.
    if (++m_repeats * static_cast<int>(m_cycle.size()) >= MaxHeldRepeats) WriteCount();
}

void RepeatCollapser::Add(const LogEntry& entry)
{
    // A line outside a tick ends any run and the repeat history.
    if (!m_inTick) {
        Flush();
        m_written.clear();   // a line between ticks breaks any run
        m_write(entry.Text());
        return;
    }
    m_thisTick.push_back(Key(entry));
    if (!m_diverged) {
        // During a run only the expected tick counts; otherwise any recent tick that this one
        // could still grow into does.
        const bool possible = !m_cycle.empty()
                                  ? Continues(m_cycle[m_position])
                                  : std::any_of(m_written.begin(), m_written.end(),
                                                [this](const Keys& tick) { return Continues(tick); });
        if (possible) {
            m_held.push_back(entry);
            return;
        }
        // The held lines go out first, so the order of the tick's lines is kept.
        m_diverged = true;
        WriteHeld();
    }
    m_write(entry.Text());
}

void RepeatCollapser::Flush()
{
    if (!m_cycle.empty()) EndRun();
}

void RepeatCollapser::EndRun()
{
    // The first m_position ticks of the unfinished round sit in m_round; they are written in full
    // and re-enter the history so they can start a new run.
    if (m_repeats > 0) WriteCount();
    // After a count line a new run needs its ticks written again; without
    // one the log runs on as written.
    if (m_counted) m_written.clear();
    for (size_t i = 0; i < m_position; ++i) {
        m_written.push_back(m_cycle[i]);
        if (m_written.size() > MaxCycleTicks) m_written.pop_front();
    }
    for (const LogEntry& e : m_round) m_write(e.Text());
    m_round.clear();
    m_cycle.clear();
    m_position = 0;
}

void RepeatCollapser::WriteHeld()
{
    Flush();
    for (const LogEntry& e : m_held) m_write(e.Text());
    m_held.clear();
}

void RepeatCollapser::WriteCount()
{
    // Example: a cycle of ticks with 2 and 1 lines, repeated 5 times, gives "(the last 3 lines
    // repeated 5 times)".
    LogEntry count = m_lastRepeat;
    size_t lines = 0;
    for (const Keys& tick : m_cycle) lines += tick.size();
    count.message = "(the last " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " repeated " +
                    std::to_string(m_repeats) + (m_repeats == 1 ? " time)" : " times)");
    m_write(count.Text());
    m_repeats = 0;
    m_counted = true;
}

SimpleLogger::~SimpleLogger()
{
    // EndTick first, so a tick left open still decides whether it belongs to the run before Flush
    // writes the count.
    m_collapser.EndTick();
    m_collapser.Flush();
    if (file.is_open()) {
        file.flush();
        file.close();
    }
}

bool SimpleLogger::IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string SimpleLogger::CurrentDateText() { return LocalTimeText("%Y-%m-%d"); }

// Not "%X": in many locales that is a 12-hour time with AM/PM.
std::string SimpleLogger::CurrentTimestampText() { return LocalTimeText("%Y-%m-%d %H:%M:%S"); }

int SimpleLogger::DaysBetween(std::chrono::system_clock::time_point from,
                              std::chrono::system_clock::time_point to)
{
    using namespace std::chrono;
    // Truncates: 47 hours give 1 day; a negative span gives zero or less.
    return static_cast<int>(duration_cast<hours>(to - from).count() / 24);
}

void SimpleLogger::Log(const std::string& message, const char* sourceFile, int line)
{
    // Throws; TryLogLine is the caller that swallows the error.
    if (!file.is_open()) throw std::runtime_error("Log file could not be opened.");
    m_collapser.Add(LogEntry{CurrentTimestampText(), BaseName(sourceFile), line, message});
}

void SimpleLogger::Write(const std::string& text)
{
    // Each line is flushed at once, so the file holds it even if the process dies afterwards.
    if (!file.is_open()) return;
    file << text << '\n';
    file.flush();
    DebugOutput(QString::fromLocal8Bit(text.c_str()));
}

void SimpleLogger::PurgeOldLogs(const std::string& folder)
{
    PurgeOldLogs(folder, std::chrono::system_clock::now());
}

void SimpleLogger::PurgeOldLogs(const std::string& folder, std::chrono::system_clock::time_point now)
{
    const QDir dir(QString::fromLocal8Bit(folder.c_str()));
    const QStringList names = dir.entryList({QStringLiteral("log_*.txt")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        QFile f(path);
        // Files that cannot be opened for reading are left alone.
        if (!f.open(QIODevice::ReadOnly)) continue;
        f.close();
        // A creation time in the future (clock set back) counts as new.
        if (DaysBetween(CreationTime(path), now) > retentionDays) QFile::remove(path);
    }
}

SimpleLogger& GetLogger(int retentionDays)
{
    auto& slot = LoggerSlot();
    // If the constructor throws, the slot stays null and the next call retries; the retention of
    // the first successful call applies from then on.
    if (!slot) slot = std::make_unique<SimpleLogger>(retentionDays);
    return *slot;
}

QString EscapeForLog(const QString& text)
{
    // Other_Control covers the C0 and C1 controls, tab and newline among them; the separators are
    // U+2028 and U+2029.
    auto needsEscape = [](QChar c) {
        const QChar::Category cat = c.category();
        return cat == QChar::Other_Control || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph;
    };
    // With nothing to escape, the text is returned unchanged without being rebuilt.
    if (std::none_of(text.begin(), text.end(), needsEscape)) return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!needsEscape(c)) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            out += c.unicode() <= 0xFF ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                       : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            break;
        }
    }
    return out;
}

void LogLine(SimpleLogger& logger, const QString& message, const char* file, int line)
{
    // Escaping happens before the local 8-bit conversion, so the escapes themselves survive it.
    logger.Log(EscapeForLog(message).toLocal8Bit().toStdString(), file, line);
}

void TryLogLine(const QString& message, const char* file, int line)
{
    try {
        // Every caller in this file asks for a 7-day retention.
        LogLine(GetLogger(7), message, file, line);
    } catch (...) {
        // The log is a trace, never a reason to stop.
    }
}

LogTickScope::LogTickScope()
{
    try {
        // A failure to build the logger just leaves the tick unmarked.
        GetLogger(7).BeginTick();
    } catch (...) {
    }
}

LogTickScope::~LogTickScope()
{
    try {
        GetLogger(7).EndTick();
    } catch (...) {
    }
}

void OpenLogFile(const char* name)
{
    std::ofstream& f = DebugFile();
    // A second start in the same process (the tests run the program entry
    // more than once) opens the file of its own current directory.
    if (f.is_open()) f.close();
    // Clears any fail state left by an earlier failed open, so this open is judged on its own.
    f.clear();
    f.open(name, std::ios::out | std::ios::app);
    if (!f.is_open()) throw std::runtime_error("Unable to open log file.");
}

void FlushLog()
{
    std::ofstream& f = DebugFile();
    if (f.is_open()) f.flush();
}

QString LogTimestamp()
{
    // Local time with milliseconds, unlike the second-resolution stamps of the program log.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// Levels 0 to 3 have names; any other value gives UNKNOWN.
QString LogLevelName(int level)
{
    switch (level) {
    case 0: return QStringLiteral("DEBUG");
    case 1: return QStringLiteral("INFO");
    case 2: return QStringLiteral("WARN");
    case 3: return QStringLiteral("ERROR");
    default: return QStringLiteral("UNKNOWN");
    }
}

void LogMessage(int level, const QString& message)
{
    DebugOutput(LogTimestamp() + QStringLiteral(" [") + LogLevelName(level) + QStringLiteral("] ") + EscapeForLog(message));
}

void SetDebugOutputSink(DebugSink sink) { g_debugSink = sink; }

void DebugOutput(const QString& line)
{
    // An installed sink replaces stderr instead of adding to it.
    if (g_debugSink) {
        g_debugSink(line);
        return;
    }
    const QByteArray bytes = line.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
}
