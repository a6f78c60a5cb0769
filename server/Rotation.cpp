#include "server/Rotation.h"

namespace adserver {

Rotation::Rotation(std::vector<Entry> entries)
    : m_entries(std::move(entries)), m_current(m_entries.size(), 0) {
    for (const auto& entry : m_entries) {
        if (entry.weight > 0)
            m_total += entry.weight;
    }
}

std::optional<size_t> Rotation::next() {
    if (m_total == 0)
        return std::nullopt;
    size_t best = m_entries.size();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].weight <= 0)
            continue;
        m_current[i] += m_entries[i].weight;
        // Ties go to the earlier entry, which keeps the order stable across runs.
        if (best == m_entries.size() || m_current[i] > m_current[best])
            best = i;
    }
    m_current[best] -= m_total;
    return m_entries[best].index;
}

} // namespace adserver
