#pragma once

#include <cstddef>
#include <string>

namespace adserver {

// A request body as it arrives, kept up to a limit. Past the limit the bytes are only counted
// (and those kept so far let go), so however much a client sends, the server holds no more
// than the limit for it.
class RequestBody {
public:
    explicit RequestBody(size_t limit) : m_limit(limit) {}

    void append(const char* data, size_t size);

    bool tooLarge() const { return m_received > m_limit; }
    size_t limit() const { return m_limit; }
    // Every byte that arrived, kept or not.
    size_t received() const { return m_received; }
    // The body; empty once it has grown too large.
    const std::string& bytes() const { return m_bytes; }

private:
    size_t m_limit;
    size_t m_received = 0;
    std::string m_bytes;
};

} // namespace adserver
