#pragma once

#include "platform/foundation/Date.h"
#include "platform/location/LocationManager.h"

#include <memory>
#include <optional>
#include <string>

// The device's position as text for ad requests. It runs the location service at most about
// once a day, keeps the last position in "pennant/location_cache/location.txt" under the
// documents directory (the file's modification time standing for when it was obtained), and
// stops for good once the user refuses access. Each ad client environment has one, its cache file
// worked out from the container when it is made. Main thread only.
class PennantLocationManager : public geo::LocationManagerDelegate,
                               public std::enable_shared_from_this<PennantLocationManager> {
public:
    PennantLocationManager();
    ~PennantLocationManager() override;
    // The default environment's provider.
    static PennantLocationManager& sharedManager();

    // "%f,%f" of latitude and longitude.
    static std::string stringForLocation(const geo::Location& location);

    // Services are on and the user has not refused them in this process.
    bool locationServicesEnabled() const;

    // The last position, read from the cache file when none is in memory.
    const std::optional<std::string>& locationString();
    // When it was obtained, taken from the cache file's modification time when none is in memory.
    const std::optional<core::Date>& lastUpdated();
    void setLocationString(std::optional<std::string> text) { m_locationString = std::move(text); }
    void setLastUpdated(std::optional<core::Date> date) { m_lastUpdated = std::move(date); }

    // Starts the location service when the stored position is missing or over a day old.
    void updateIfAppropriate();
    // Writes locationString to the cache file and stamps lastUpdated with now.
    void writeLocationStringToCache();

    void didUpdateToLocation(geo::LocationManager& manager, const geo::Location& newLocation,
                             const std::optional<geo::Location>& oldLocation) override;
    void didFailWithError(geo::LocationManager& manager, const core::Error& error) override;

    const std::string& cacheFilePath() const noexcept { return m_cacheFilePath; }
    geo::LocationManager& platformManager() noexcept { return *m_manager; }

    static constexpr double RefreshAfterSeconds = 86400;
    static constexpr double GoodEnoughAccuracy = 200.0;

private:
    std::optional<std::string> m_locationString;
    std::optional<core::Date> m_lastUpdated;
    std::string m_cacheFilePath;
    std::shared_ptr<geo::LocationManager> m_manager;
    bool m_refusedByUser = false;
};
