#pragma once

#include "server/FaultRule.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace adserver {

// The fault rules in force. The first rule matching a path applies; a rule with a count expires
// once it has hit that many requests. Safe to use from another thread (tests set rules directly).
class FaultInjector {
public:
    // Rules in force at once, so that adding rule after rule cannot make the server grow.
    static constexpr size_t kMaxRules = 1000;

    // Throws std::invalid_argument when the rules would be more than kMaxRules.
    void add(FaultRule rule);
    // All or none.
    void addAll(std::vector<FaultRule> rules);
    void clear();
    std::vector<FaultRule> rules() const;

    // The rule for this request, counting it as used.
    std::optional<FaultRule> take(std::string_view path);

private:
    mutable std::mutex m_mutex;
    std::vector<FaultRule> m_rules;
};

} // namespace adserver
