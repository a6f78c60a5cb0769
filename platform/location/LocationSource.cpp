/*
 * Holds the process's simulated position source: the kind in use, the fixed place or replay list,
 * and the managers now updating. configure turns a setting text into one of the use* calls,
 * reading a replay file line by line through parseFix. managerStarted schedules what each kind
 * yields to one manager, while deliverFix and deliverError push to all updating managers at once.
 * Managers are kept as weak references and pruned as they expire.
 */
#include "platform/location/LocationSource.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/location/LocationManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace geo {

namespace {

std::string_view trim(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<double> parseNumber(std::string_view text) {
    text = trim(text);
    // from_chars does not accept a leading plus sign, so it is dropped here; "+48.1" reads as
    // 48.1.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must take up the whole trimmed text, and infinities and NaN, which from_chars
    // reads from "inf" or "nan", are refused.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

core::Error configError(std::string message) {
    return core::Error(LocationErrorDomain, -1, std::move(message));
}

} // namespace

LocationSource& LocationSource::shared() {
    // Allocated once and never deleted, as the destructor is deleted, so the reference stays valid
    // for the whole life of the process.
    static LocationSource* source = new LocationSource();
    return *source;
}

void LocationSource::useNone() {
    m_kind = Kind::None;
}

void LocationSource::useFixed(double latitude, double longitude, double horizontalAccuracy) {
    m_kind = Kind::Fixed;
    m_fixed = Location{latitude, longitude, 0, horizontalAccuracy};
}

void LocationSource::useReplay(std::vector<Location> fixes, double interval) {
    m_kind = Kind::Replay;
    m_replay = std::move(fixes);
    // An interval of zero or less falls back to one second.
    m_replayInterval = interval > 0 ? interval : 1.0;
}

void LocationSource::useDenied() {
    m_kind = Kind::Denied;
}

void LocationSource::useManual() {
    m_kind = Kind::Manual;
}

std::optional<Location> LocationSource::parseFix(std::string_view text) {
    std::vector<std::string_view> parts;
    // Splits on every comma and keeps empty pieces: "1,2,3,4" gives four parts and is refused,
    // while "48.1, 11.5" gives two whose spaces parseNumber trims.
    while (true) {
        const auto comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    const auto latitude = parseNumber(parts[0]);
    const auto longitude = parseNumber(parts[1]);
    // Without a third part the accuracy is DefaultAccuracy, 50 metres.
    const auto accuracy = parts.size() == 3 ? parseNumber(parts[2]) : std::optional<double>(DefaultAccuracy);
    if (!latitude || !longitude || !accuracy)
        return std::nullopt;
    if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180 || *accuracy < 0)
        return std::nullopt;
    return Location{*latitude, *longitude, 0, *accuracy};
}

std::optional<core::Error> LocationSource::configure(std::string_view text) {
    text = trim(text);
    // Empty text counts as none, so a blank setting disables services.
    if (text == "none" || text.empty()) {
        useNone();
        return std::nullopt;
    }
    if (text == "denied") {
        useDenied();
        return std::nullopt;
    }
    if (text == "manual") {
        useManual();
        return std::nullopt;
    }
    constexpr std::string_view replayPrefix = "replay:";
    if (text.starts_with(replayPrefix)) {
        const std::string path(trim(text.substr(replayPrefix.size())));
        std::ifstream file(path);
        if (!file)
            return configError("Cannot read the location replay file " + path + ".");
        std::vector<Location> fixes;
        std::string line;
        // Counts every line read, blank and comment lines included, so the message names the line
        // as an editor numbers it.
        int number = 0;
        while (std::getline(file, line)) {
            ++number;
            const auto content = trim(line);
            if (content.empty() || content.front() == '#')
                continue;
            const auto fix = parseFix(content);
            if (!fix)
                return configError("Line " + std::to_string(number) + " of " + path +
                                   " is not a position (LAT,LON[,ACCURACY]).");
            fixes.push_back(*fix);
        }
        if (fixes.empty())
            return configError("The location replay file " + path + " holds no position.");
        // Text configuration always uses the default one-second replay interval.
        useReplay(std::move(fixes));
        return std::nullopt;
    }
    const auto fix = parseFix(text);
    if (!fix)
        return configError("A simulated location is LAT,LON[,ACCURACY], \"denied\", \"none\" or "
                           "\"replay:FILE\".");
    useFixed(fix->latitude, fix->longitude, fix->horizontalAccuracy);
    return std::nullopt;
}

std::optional<core::Error> LocationSource::configureFromSettings() {
    const auto text = core::UserDefaults::standard().string(SettingsKey);
    if (!text)
        return std::nullopt;
    return configure(*text);
}

std::vector<std::shared_ptr<LocationManager>> LocationSource::updatingManagers() {
    std::vector<std::shared_ptr<LocationManager>> result;
    // Expired entries are pruned first; the result holds strong references, so no manager is
    // destroyed while a delivery walks the list.
    std::erase_if(m_updating, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : m_updating)
        if (auto manager = weak.lock())
            result.push_back(std::move(manager));
    return result;
}

// Each manager is rechecked because a delegate called earlier in the walk may have stopped a later
// one.
void LocationSource::deliverFix(const Location& fix) {
    // A copy: a delegate may stop (or start) managers while we walk the list.
    for (const auto& manager : updatingManagers())
        if (manager->isUpdating())
            manager->report(fix);
}

void LocationSource::deliverError(const core::Error& error) {
    for (const auto& manager : updatingManagers())
        if (manager->isUpdating())
            manager->reportError(error);
}

void LocationSource::managerStopped(LocationManager* manager) {
    std::erase_if(m_updating, [manager](const auto& weak) {
        // Removes the stopped manager and, in the same pass, any entry whose manager is gone.
        const auto locked = weak.lock();
        return !locked || locked.get() == manager;
    });
}

} // namespace geo
