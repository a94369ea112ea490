/*
 * Sends each log line to stderr, unless that is switched off, and to every LogCapture alive at the
 * time. The shared state sits in function-local statics created at first use, so logging also
 * works while other statics are being initialised. Captures join the list in their constructor and
 * leave it in their destructor, both under the mutex that logMessage holds while it walks the
 * list.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace eng {
namespace {
// Lines may come from several threads (the start's check of every scene logs beside the
// engine's start); one at a time reaches stderr and the captures.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> list;
    return list;
}
bool& toStderr() {
    static bool enabled = true;
    return enabled;
}
const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "log";
}
}  // namespace

void logMessage(LogLevel level, std::string_view message) {
    const std::lock_guard<std::mutex> lock(logMutex());
    if (toStderr()) {
        // The length is passed explicitly because a string_view need not end in a terminator.
        std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(message.size()), message.data());
    }
    for (LogCapture* c : captures()) {
        // The text is copied, since the caller's view may no longer be valid when the entries are
        // read.
        c->entries_.push_back({level, std::string(message)});
    }
}

void logInfo(std::string_view message) { logMessage(LogLevel::Info, message); }
void logWarning(std::string_view message) { logMessage(LogLevel::Warning, message); }
void logError(std::string_view message) { logMessage(LogLevel::Error, message); }
void setLogToStderr(bool enabled) { toStderr() = enabled; }

LogCapture::LogCapture() {
    const std::lock_guard<std::mutex> lock(logMutex());
    captures().push_back(this);
}
LogCapture::~LogCapture() {
    const std::lock_guard<std::mutex> lock(logMutex());
    auto& list = captures();
    // Removal goes by address, so captures may end in any order, not just the reverse of their
    // creation.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int LogCapture::count(LogLevel level) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [level](const LogEntry& e) { return e.level == level; }));
}

bool LogCapture::contains(std::string_view text, LogLevel level) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.level == level && e.message.find(text) != std::string::npos;
    });
}

bool LogCapture::contains(std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}

}  // namespace eng
