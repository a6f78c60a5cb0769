#pragma once

#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace adserver {

// Every request, one JSON object per line, appended to a file (when one is given) and flushed at
// once so a test or a person tailing the file sees each event as it happens. The most recent
// lines are also kept in memory for GET /admin/events.
class EventLog {
public:
    // An empty path keeps the log in memory only. Throws std::runtime_error when the file
    // cannot be opened for appending.
    explicit EventLog(const std::filesystem::path& file);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void append(const nlohmann::json& event);
    std::vector<std::string> lines() const;

    // Text that is not valid UTF-8 (a binary POST body, a stray byte in a query) is written with
    // replacement characters instead of making the log unwritable.
    static std::string toLine(const nlohmann::json& event);

private:
    static constexpr size_t kKeptInMemory = 10000;
    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::deque<std::string> m_recent;
};

} // namespace adserver
