#pragma once

#include <atomic>
#include <cstdint>

namespace core::detail {

// Intrusive reference count for the immutable blocks behind String and Value.
// Values are built on the decoding thread and read on the main thread, so the count is atomic.
struct RefCounted {
    mutable std::atomic<std::uint32_t> refs{1};

    void retain() const noexcept { refs.fetch_add(1, std::memory_order_relaxed); }
    // True when this was the last reference and the caller must free the block.
    bool release() const noexcept { return refs.fetch_sub(1, std::memory_order_acq_rel) == 1; }
};

} // namespace core::detail
