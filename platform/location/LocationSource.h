#pragma once

#include "platform/foundation/Error.h"
#include "platform/location/Location.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace geo {

class LocationManager;

inline constexpr const char* LocationErrorDomain = "geo.LocationErrorDomain";
// The user refused access to the position.
inline constexpr int LocationErrorDenied = 1;

// Where positions come from. There is no positioning hardware here: the source is simulated and
// chosen by settings or the command line. With none configured, location services are disabled.
//
// Kinds:
//  - None: services disabled; managers never hear anything.
//  - Fixed: every start of a manager yields one fix at the configured place, stamped "now".
//  - Replay: every start plays a list of fixes, one per `interval` seconds, the first at once.
//  - Denied: every start yields the "denied" error.
//  - Manual: services enabled, but fixes arrive only through deliverFix/deliverError (tests,
//    scenarios).
//
// Main thread only; the single object lives for the whole process.
class LocationSource {
public:
    enum class Kind { None, Fixed, Replay, Denied, Manual };

    static LocationSource& shared();

    Kind kind() const noexcept { return m_kind; }
    bool servicesEnabled() const noexcept { return m_kind != Kind::None; }

    void useNone();
    void useFixed(double latitude, double longitude, double horizontalAccuracy = DefaultAccuracy);
    void useReplay(std::vector<Location> fixes, double interval = 1.0);
    void useDenied();
    void useManual();

    // Configures from a setting text: "LAT,LON[,ACCURACY]", "denied", "none", "manual" or
    // "replay:PATH" (a file of "LAT,LON[,ACCURACY]" lines; blank lines and "#" comments skipped).
    // Bad text changes nothing and answers the reason.
    std::optional<core::Error> configure(std::string_view text);
    // Configures from the user setting SettingsKey when it holds a text; nothing changes (and no
    // error is given) when the setting is absent.
    std::optional<core::Error> configureFromSettings();
    static constexpr const char* SettingsKey = "SimulatedLocation";
    // Parses "LAT,LON[,ACCURACY]" with range checks; nothing when the text is not such a fix.
    static std::optional<Location> parseFix(std::string_view text);

    // Hands a fix or an error to every manager that is updating now.
    void deliverFix(const Location& fix);
    void deliverError(const core::Error& error);

    static constexpr double DefaultAccuracy = 50.0;

    LocationSource(const LocationSource&) = delete;
    LocationSource& operator=(const LocationSource&) = delete;

private:
    friend class LocationManager;
    LocationSource() = default;
    ~LocationSource() = delete;

    // A manager started or stopped; the source feeds started managers according to its kind.
    void managerStarted(const std::shared_ptr<LocationManager>& manager);
    void managerStopped(LocationManager* manager);
    std::vector<std::shared_ptr<LocationManager>> updatingManagers();

    Kind m_kind = Kind::None;
    Location m_fixed;
    std::vector<Location> m_replay;
    double m_replayInterval = 1.0;
    std::vector<std::weak_ptr<LocationManager>> m_updating;
};

} // namespace geo
