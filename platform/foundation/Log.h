#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The system log: one plain sentence per event, no levels or prefixes. Every line goes to
// standard error, to the log file when one is set, to the capture hook when one is set, and into
// a window of recent lines that tests and the scenario runner search. Callable from any thread.
class Log {
public:
    // Writes one line; line breaks inside the sentence become spaces so a line stays one event.
    static void write(std::string_view sentence);
    // printf-style formatting, then write().
    [[gnu::format(printf, 1, 2)]] static void format(const char* format, ...);

    // Also append every line to this file (empty path: stop). False when it cannot be opened.
    static bool setFile(const std::string& path);
    // Called with every line (on the writing thread); empty function: none. Standard error keeps
    // getting the lines unless setEchoToStandardError(false).
    static void setCapture(std::function<void(const std::string&)> capture);
    static void setEchoToStandardError(bool echo);

    // Lines written so far, counting those that left the window of recent lines.
    static std::size_t lineCount();
    // The recent lines with number >= `first` (numbers count from 0), oldest first.
    static std::vector<std::string> linesSince(std::size_t first);
    // The first recent line numbered >= `first` that the pattern matches somewhere in.
    static std::optional<std::string> findLine(const std::regex& pattern, std::size_t first = 0);
    // Runs the main run loop until such a line appears or `realTimeout` seconds pass (main
    // thread only).
    static std::optional<std::string> waitForLine(const std::regex& pattern, double realTimeout,
                                                  std::size_t first = 0);
    // How many recent lines are kept (default 2000).
    static void setHistoryLimit(std::size_t lines);

    // A capture for a test's scope: collects the lines written while it lives and silences
    // standard error meanwhile.
    class ScopedCapture {
    public:
        ScopedCapture();
        ~ScopedCapture();
        ScopedCapture(const ScopedCapture&) = delete;
        ScopedCapture& operator=(const ScopedCapture&) = delete;
        std::vector<std::string> lines() const;
        bool contains(std::string_view text) const;

    private:
        std::size_t m_first;
    };
};

} // namespace core
