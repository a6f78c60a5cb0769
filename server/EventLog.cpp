/*
 * Writes each event as one compact JSON line to an optional append-mode file and keeps a bounded
 * in-memory tail of recent lines. append and lines share one mutex. The constructor opens the
 * file, and the destructor closes it.
 */
#include "server/EventLog.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace adserver {

EventLog::EventLog(const std::filesystem::path& file, EventLogLimits limits) : m_limits(limits) {
    if (file.empty())
        return;
    m_file = std::fopen(file.c_str(), "a");
    if (!m_file)
        throw std::runtime_error("cannot open event log " + file.string() + ": " + std::strerror(errno));
}

EventLog::~EventLog() {
    if (m_file)
        std::fclose(m_file);
}

std::string EventLog::toLine(const nlohmann::json& event) {
    return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The event is serialized before the lock is taken, so dumping does not hold up other writers.
void EventLog::append(const nlohmann::json& event) {
    std::string line = toLine(event);
    std::lock_guard lock(m_mutex);
    if (m_file) {
        // One write per line, so concurrent readers never see half an event.
        std::string withNewline = line + "\n";
        std::fwrite(withNewline.data(), 1, withNewline.size(), m_file);
        std::fflush(m_file);
    }
    // The byte total counts lines without their newline; trimming drops the oldest lines first.
    m_recentBytes += line.size();
    m_recent.push_back(std::move(line));
    // The newest line stays even when it alone is over the limit.
    while (m_recent.size() > 1 && (m_recent.size() > m_limits.lines || m_recentBytes > m_limits.bytes)) {
        m_recentBytes -= m_recent.front().size();
        m_recent.pop_front();
    }
}

std::vector<std::string> EventLog::lines() const {
    std::lock_guard lock(m_mutex);
    return {m_recent.begin(), m_recent.end()};
}

} // namespace adserver
