#include "server/FaultInjector.h"

namespace adserver {

void FaultInjector::add(FaultRule rule) {
    std::lock_guard lock(m_mutex);
    m_rules.push_back(std::move(rule));
}

void FaultInjector::clear() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

std::vector<FaultRule> FaultInjector::rules() const {
    std::lock_guard lock(m_mutex);
    return m_rules;
}

std::optional<FaultRule> FaultInjector::take(std::string_view path) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!it->matches(path))
            continue;
        FaultRule applied = *it;
        if (it->count > 0 && --it->count == 0)
            m_rules.erase(it);
        return applied;
    }
    return std::nullopt;
}

} // namespace adserver
