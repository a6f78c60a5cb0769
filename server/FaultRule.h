#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace adserver {

// One way to misbehave on purpose, for failure tests. A rule matches a request path exactly, or
// as a prefix when its path ends with "*". Effects combine: after `delay` seconds the connection
// is dropped, or the answer goes out with `status` in place of the real one, its body replaced by
// `garbage` bytes and/or cut to `truncate` bytes. `count` limits how many requests it hits.
struct FaultRule {
    std::string path;
    double delay = 0;               // seconds before anything is answered
    int status = 0;                 // 0: keep the real status; else 200 to 599
    std::optional<size_t> truncate; // keep only this many body bytes
    std::optional<size_t> garbage;  // replace the body by this many bytes that decode as nothing
    bool drop = false;              // close the connection without answering
    int count = -1;                 // requests left; -1 for no limit

    bool matches(std::string_view requestPath) const;

    // "PATH:KIND[=VALUE][,KIND[=VALUE]...]" with KIND one of delay, status, truncate, garbage,
    // drop, count, e.g. "/ad_source.php:status=503,count=2" or "/static/*:delay=1.5".
    // Throws std::invalid_argument with a readable reason.
    static FaultRule fromSpec(std::string_view spec);
    // {"path": ..., "delay": 1.5, "status": 503, "truncate": 10, "garbage": true | N,
    //  "drop": true, "count": 2}; unknown keys are refused so typos do not pass silently.
    static FaultRule fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;
};

} // namespace adserver
