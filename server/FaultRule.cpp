/*
 * Parses fault rules from a compact text spec or a JSON object into FaultRule, with each effect
 * passing the shared range checks below, and matches rules against request paths. toJson writes a
 * rule back in the form fromJson reads. Every bad input throws std::invalid_argument with a
 * readable reason.
 */
#include "server/FaultRule.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace adserver {

namespace {

// Byte count used when garbage is requested without a size: a bare "garbage" in a spec, or JSON
// true.
constexpr size_t kDefaultGarbageBytes = 64;
constexpr double kMaxDelaySeconds = 3600;
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

void checkPath(const std::string& path) {
    if (path.empty() || path[0] != '/')
        throw std::invalid_argument("fault path must start with '/': \"" + path + "\"");
}

double checkDelay(double delay) {
    if (!std::isfinite(delay) || delay < 0 || delay > kMaxDelaySeconds)
        throw std::invalid_argument("fault delay must be between 0 and 3600 seconds");
    return delay;
}

// A 1xx status is no answer: the client waits on for the real one, so a fault would send
// interim heads without end.
int checkStatus(long long status) {
    // The informational range is tested first so 1xx gets its own message; anything else outside
    // 200 to 599 gets the general one.
    if (status >= 100 && status < 200)
        throw std::invalid_argument("fault status " + std::to_string(status) +
                                    " is informational (1xx), not an answer; use 200 to 599");
    if (status < 200 || status > 599)
        throw std::invalid_argument("fault status must be an HTTP status from 200 to 599");
    return static_cast<int>(status);
}

size_t checkBytes(long long bytes, const char* what) {
    // The negative check comes first, so the unsigned cast only ever sees values of 0 or more.
    if (bytes < 0 || static_cast<unsigned long long>(bytes) > kMaxBodyBytes)
        throw std::invalid_argument(std::string("fault ") + what + " must be a byte count from 0 to 16 MiB");
    return static_cast<size_t>(bytes);
}

// Capped at one million requests, so the value always fits in int.
int checkCount(long long count) {
    if (count < 1 || count > 1000000)
        throw std::invalid_argument("fault count must be a positive number of requests");
    return static_cast<int>(count);
}

long long parseInteger(std::string_view text, const std::string& kind) {
    long long value = 0;
    // The whole text must be consumed, so "5x" and an empty value are both refused.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("fault " + kind + " needs a whole number, got \"" + std::string(text) +
                                    "\"");
    return value;
}

double parseNumber(std::string_view text, const std::string& kind) {
    double value = 0;
    // As with integers, trailing text is refused: "1.5" parses, while "1.5s" throws.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("fault " + kind + " needs a number, got \"" + std::string(text) + "\"");
    return value;
}

long long jsonInteger(const nlohmann::json& value, const std::string& key) {
    // A float is accepted only when it is whole, so 503.0 counts as 503 while 2.5 is refused.
    if (!value.is_number_integer() &&
        !(value.is_number_float() && std::floor(value.get<double>()) == value.get<double>()))
        throw std::invalid_argument("fault \"" + key + "\" must be a whole number");
    return value.is_number_integer() ? value.get<long long>() : static_cast<long long>(value.get<double>());
}

} // namespace

bool FaultRule::matches(std::string_view requestPath) const {
    if (!path.empty() && path.back() == '*')
        return requestPath.substr(0, path.size() - 1) == std::string_view(path).substr(0, path.size() - 1);
    return requestPath == path;
}

FaultRule FaultRule::fromSpec(std::string_view spec) {
    // The last colon splits path from effects, so the path itself may contain colons: "/a:b:drop"
    // has the path "/a:b".
    size_t colon = spec.rfind(':');
    if (colon == std::string_view::npos)
        throw std::invalid_argument("fault \"" + std::string(spec) + "\" is not PATH:KIND[=VALUE],...");
    FaultRule rule;
    rule.path = std::string(spec.substr(0, colon));
    checkPath(rule.path);
    std::string_view effects = spec.substr(colon + 1);
    bool any = false;
    // Effects are split on commas. A trailing comma leaves nothing to parse and ends the loop,
    // while an empty item between two commas has an empty kind and is refused as unknown. A kind
    // given twice keeps its last value.
    while (!effects.empty()) {
        size_t comma = effects.find(',');
        std::string_view item = effects.substr(0, comma);
        effects = comma == std::string_view::npos ? std::string_view() : effects.substr(comma + 1);
        size_t eq = item.find('=');
        std::string kind(item.substr(0, eq));
        std::optional<std::string_view> value;
        if (eq != std::string_view::npos)
            value = item.substr(eq + 1);
        auto needValue = [&]() {
            if (!value)
                throw std::invalid_argument("fault " + kind + " needs a value (" + kind + "=...)");
            return *value;
        };
        if (kind == "delay") {
            rule.delay = checkDelay(parseNumber(needValue(), kind));
        } else if (kind == "status") {
            rule.status = checkStatus(parseInteger(needValue(), kind));
        } else if (kind == "truncate") {
            rule.truncate = checkBytes(parseInteger(needValue(), kind), "truncate");
        } else if (kind == "garbage") {
            // garbage is the only effect whose value is optional; drop is the only one that
            // refuses a value.
            rule.garbage = value ? checkBytes(parseInteger(*value, kind), "garbage") : kDefaultGarbageBytes;
        } else if (kind == "drop") {
            if (value)
                throw std::invalid_argument("fault drop takes no value");
            rule.drop = true;
        } else if (kind == "count") {
            rule.count = checkCount(parseInteger(needValue(), kind));
        } else {
            throw std::invalid_argument("unknown fault kind \"" + kind +
                                        "\" (delay, status, truncate, garbage, drop, count)");
        }
        any = true;
    }
    // Catches an empty effect list such as "/x:"; any named kind, count included, counts as an
    // effect here.
    if (!any)
        throw std::invalid_argument("fault \"" + std::string(spec) + "\" names no effect");
    return rule;
}

FaultRule FaultRule::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        throw std::invalid_argument("a fault rule must be a JSON object");
    FaultRule rule;
    if (!json.contains("path") || !json["path"].is_string())
        throw std::invalid_argument("fault rule needs a \"path\" string");
    for (const auto& [key, value] : json.items()) {
        if (key == "path") {
            rule.path = value.get<std::string>();
            checkPath(rule.path);
        } else if (key == "delay") {
            if (!value.is_number())
                throw std::invalid_argument("fault \"delay\" must be a number of seconds");
            rule.delay = checkDelay(value.get<double>());
        } else if (key == "status") {
            rule.status = checkStatus(jsonInteger(value, key));
        } else if (key == "truncate") {
            rule.truncate = checkBytes(jsonInteger(value, key), "truncate");
        } else if (key == "garbage") {
            // JSON false leaves the body alone, while true uses the default size.
            if (value.is_boolean()) {
                if (value.get<bool>())
                    rule.garbage = kDefaultGarbageBytes;
            } else {
                rule.garbage = checkBytes(jsonInteger(value, key), "garbage");
            }
        } else if (key == "drop") {
            if (!value.is_boolean())
                throw std::invalid_argument("fault \"drop\" must be true or false");
            rule.drop = value.get<bool>();
        } else if (key == "count") {
            rule.count = checkCount(jsonInteger(value, key));
        } else {
            throw std::invalid_argument("unknown fault key \"" + key + "\"");
        }
    }
    // count alone is no effect here, so {"path": "/x", "count": 2} is refused.
    if (rule.delay == 0 && rule.status == 0 && !rule.truncate && !rule.garbage && !rule.drop)
        throw std::invalid_argument("fault rule for " + rule.path + " names no effect");
    return rule;
}

// Fields at their defaults are left out (delay 0, status 0, no truncate or garbage, drop false,
// count -1), so the output names only what the rule changes; garbage is written as its byte count,
// which fromJson also accepts.
nlohmann::json FaultRule::toJson() const {
    nlohmann::json json = {{"path", path}};
    if (delay > 0)
        json["delay"] = delay;
    if (status)
        json["status"] = status;
    if (truncate)
        json["truncate"] = *truncate;
    if (garbage)
        json["garbage"] = *garbage;
    if (drop)
        json["drop"] = true;
    if (count >= 0)
        json["count"] = count;
    return json;
}

} // namespace adserver
