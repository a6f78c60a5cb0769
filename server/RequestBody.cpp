/*
 * Counts every arriving byte, saturating at the largest size_t rather than wrapping, and keeps
 * bytes only while the count stays within the limit.
 */
#include "server/RequestBody.h"

#include <limits>

namespace adserver {

void RequestBody::append(const char* data, size_t size) {
    m_received = size > std::numeric_limits<size_t>::max() - m_received ? std::numeric_limits<size_t>::max()
                                                                        : m_received + size;
    if (tooLarge()) {
        // Swapping with an empty string releases the buffer's capacity, which clear() need not do.
        std::string().swap(m_bytes);
        return;
    }
    m_bytes.append(data, size);
}

} // namespace adserver
