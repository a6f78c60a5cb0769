/*
 * Keeps one process-wide log state behind a mutex. Each line goes to standard error, to an
 * optional file, to a numbered in-memory window and to an optional capture callback. Line numbers
 * stay absolute because firstRecent counts the lines dropped from the front of the window, so
 * lineCount() and linesSince() agree as the window slides. waitForLine() polls findLine() from the
 * main run loop, which write() wakes after every line. ScopedCapture records the line count when
 * it is made and reads from that number on.
 */
#include "platform/foundation/Log.h"

#include "platform/foundation/RunLoop.h"

#include <glib.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

namespace core {

namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::function<void(const std::string&)> capture;
    bool echo = true;
    std::deque<std::string> recent;
    std::size_t firstRecent = 0;  // number of recent.front()
    std::size_t limit = 2000;
};

LogState& state() {
    // Never deleted, so logging from static destructors still finds the mutex.
    static LogState* s = new LogState;
    return *s;
}

} // namespace

void Log::write(std::string_view sentence) {
    std::string line(sentence);
    // Done before locking, so "a\nb" is echoed, filed and stored as "a b".
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::function<void(const std::string&)> capture;
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.echo) {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
        }
        if (s.file) {
            std::fwrite(line.data(), 1, line.size(), s.file);
            std::fputc('\n', s.file);
            // Flushed per line so the file holds every line written so far, even if the process
            // dies.
            std::fflush(s.file);
        }
        s.recent.push_back(line);
        while (s.recent.size() > s.limit) {
            s.recent.pop_front();
            ++s.firstRecent;
        }
        // Copied under the lock so a concurrent setCapture() cannot replace the function while it
        // is being called.
        capture = s.capture;
    }
    // A line written on another thread must end a waitForLine() blocked in the main loop.
    g_main_context_wakeup(g_main_context_default());
    // Outside the lock, so a capture may itself log or look at the history.
    if (capture)
        capture(line);
}

void Log::format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first vsnprintf measures the text on a copy, since a va_list cannot be reused once
    // consumed. A negative or zero size leaves an empty line.
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (size > 0) {
        // One extra byte for the terminator vsnprintf writes, which the next resize removes.
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(size));
    }
    va_end(args);
    write(text);
}

bool Log::setFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty())
        return true;
    // "a" appends; "e" is the glibc flag for close-on-exec.
    s.file = std::fopen(path.c_str(), "ae");
    return s.file != nullptr;
}

void Log::setCapture(std::function<void(const std::string&)> capture) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.capture = std::move(capture);
}

void Log::setEchoToStandardError(bool echo) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

std::size_t Log::lineCount() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.firstRecent + s.recent.size();
}

std::vector<std::string> Log::linesSince(std::size_t first) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> lines;
    // Numbers before the window start at its front. With firstRecent 100, first 40 gives every
    // recent line and first 130 starts at recent[30].
    std::size_t start = first > s.firstRecent ? first - s.firstRecent : 0;
    for (std::size_t i = start; i < s.recent.size(); ++i)
        lines.push_back(s.recent[i]);
    return lines;
}

std::optional<std::string> Log::findLine(const std::regex& pattern, std::size_t first) {
    for (auto& line : linesSince(first))
        if (std::regex_search(line, pattern))
            return line;
    return std::nullopt;
}

std::optional<std::string> Log::waitForLine(const std::regex& pattern, double realTimeout, std::size_t first) {
    std::optional<std::string> found;
    RunLoop::main().runUntil([&] { return (found = findLine(pattern, first)).has_value(); }, realTimeout);
    return found;
}

void Log::setHistoryLimit(std::size_t lines) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // A limit of 0 becomes 1, so the latest line is always kept.
    s.limit = lines == 0 ? 1 : lines;
    while (s.recent.size() > s.limit) {
        s.recent.pop_front();
        ++s.firstRecent;
    }
}

// Numbering from the current count excludes every line written before construction.
Log::ScopedCapture::ScopedCapture() : m_first(lineCount()) { setEchoToStandardError(false); }

// Echo is switched back on whatever it was set to before the capture began.
Log::ScopedCapture::~ScopedCapture() { setEchoToStandardError(true); }

std::vector<std::string> Log::ScopedCapture::lines() const { return linesSince(m_first); }

bool Log::ScopedCapture::contains(std::string_view text) const {
    for (auto& line : lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace core
