/*
 * Keeps the fault rules in a mutex-guarded list in insertion order, so in take the earliest added
 * matching rule wins.
 */
#include "server/FaultInjector.h"

#include <stdexcept>
#include <string>

namespace adserver {

void FaultInjector::add(FaultRule rule) {
    std::vector<FaultRule> rules;
    rules.push_back(std::move(rule));
    addAll(std::move(rules));
}

void FaultInjector::addAll(std::vector<FaultRule> rules) {
    std::lock_guard lock(m_mutex);
    // The capacity check runs before anything is appended, which makes addAll all-or-none; the
    // subtraction cannot wrap because the list never exceeds kMaxRules.
    if (rules.size() > kMaxRules - m_rules.size())
        throw std::invalid_argument("at most " + std::to_string(kMaxRules) + " fault rules at once (" +
                                    std::to_string(m_rules.size()) +
                                    " in force); DELETE /admin/faults first");
    for (auto& rule : rules)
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
        // The copy is taken before decrementing, so a count-2 rule is returned with count 2, then
        // 1, and is erased after the second hit; a count of -1 never changes.
        FaultRule applied = *it;
        if (it->count > 0 && --it->count == 0)
            m_rules.erase(it);
        return applied;
    }
    return std::nullopt;
}

} // namespace adserver
