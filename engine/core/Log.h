#pragma once
// Debug log at information, warning and error level. Lines go to stderr and to any capture
// sinks (tests attach a LogCapture to read what was logged).
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

void logInfo(std::string_view message);
void logWarning(std::string_view message);
void logError(std::string_view message);
void logMessage(LogLevel level, std::string_view message);

// Silences stderr output (the capture sinks still receive every line). Used by tests and tools.
void setLogToStderr(bool enabled);

struct LogEntry {
    LogLevel level;
    std::string message;
};

// Collects every log line written while it lives. Captures nest.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    int count(LogLevel level) const;
    // True if any line of the given level contains the text.
    bool contains(std::string_view text, LogLevel level) const;
    bool contains(std::string_view text) const;
    void clear() { entries_.clear(); }

private:
    friend void logMessage(LogLevel, std::string_view);
    std::vector<LogEntry> entries_;
};

}  // namespace eng
