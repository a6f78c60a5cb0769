#pragma once

#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace adserver {

// How much of the event log is kept in memory: the newest lines, no more than both limits allow.
struct EventLogLimits {
    size_t lines = 10000;
    size_t bytes = 16 * 1024 * 1024;
};

// Every request, one JSON object per line, appended to a file (when one is given) and flushed at
// once so a test or a person tailing the file sees each event as it happens. The most recent
// lines are also kept in memory for GET /admin/events, as many as the limits allow.
class EventLog {
public:
    // An empty path keeps the log in memory only. Throws std::runtime_error when the file
    // cannot be opened for appending.
    explicit EventLog(const std::filesystem::path& file, EventLogLimits limits = {});
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void append(const nlohmann::json& event);
    std::vector<std::string> lines() const;

    // Text that is not valid UTF-8 (a binary POST body, a stray byte in a query) is written with
    // replacement characters instead of making the log unwritable.
    static std::string toLine(const nlohmann::json& event);

    // How much of a request body an event shows.
    static constexpr size_t kMaxBodyBytes = 16 * 1024;

private:
    const EventLogLimits m_limits;
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::deque<std::string> m_recent;
    size_t m_recentBytes = 0;
};

} // namespace adserver
