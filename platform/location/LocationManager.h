#pragma once

#include "platform/location/Location.h"
#include "platform/location/LocationManagerDelegate.h"

#include <memory>
#include <optional>
#include <vector>

namespace core {
class Timer;
}

namespace geo {

// Reports the device's position to its delegate while it is updating. Fixes come from the
// process's LocationSource. Main thread only.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    // Whether positions can be had at all: false when no source is configured.
    static bool locationServicesEnabled();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<LocationManagerDelegate> delegate() const { return m_delegate.lock(); }

    // Starting twice is harmless; fixes (or the denial) arrive later on the run loop, never
    // inside this call.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const noexcept { return m_updating; }

    // The last fix reported, if any.
    const std::optional<Location>& location() const noexcept { return m_location; }

private:
    friend class LocationSource;
    LocationManager() = default;
    void report(const Location& fix);
    void reportError(const core::Error& error);
    void cancelScheduled();

    std::weak_ptr<LocationManagerDelegate> m_delegate;
    bool m_updating = false;
    std::optional<Location> m_location;
    // Pending deliveries of the current run (replay steps, the one fixed fix).
    std::vector<std::shared_ptr<core::Timer>> m_scheduled;
};

} // namespace geo
