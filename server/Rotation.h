#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace adserver {

// Smooth weighted round-robin: over any window of sum-of-weights picks, each entry is chosen
// exactly its weight times, and heavy entries are spread out instead of coming in runs.
// Deterministic, so tests can predict the order. Entries of weight 0 are never chosen.
class Rotation {
public:
    struct Entry {
        size_t index; // the caller's index, handed back by next()
        int weight;
    };

    explicit Rotation(std::vector<Entry> entries);

    std::optional<size_t> next();
    bool empty() const { return m_total == 0; }

private:
    std::vector<Entry> m_entries;
    std::vector<long long> m_current;
    long long m_total = 0;
};

} // namespace adserver
