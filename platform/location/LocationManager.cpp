/*
 * Keeps one manager's running state and forwards fixes and errors to its delegate. Starting
 * registers the manager with the shared LocationSource, which schedules deliveries as run-loop
 * timers kept in m_scheduled. Stopping or destroying the manager invalidates those timers, and
 * report and reportError ignore anything that arrives while it is not updating.
 */
#include "platform/location/LocationManager.h"

#include "platform/foundation/RunLoop.h"
#include "platform/location/LocationSource.h"

namespace geo {

std::shared_ptr<LocationManager> LocationManager::create() {
    // The constructor is private, so make_shared cannot reach it; the object must live in a
    // shared_ptr because start and report call shared_from_this.
    return std::shared_ptr<LocationManager>(new LocationManager());
}

LocationManager::~LocationManager() {
    cancelScheduled();
}

bool LocationManager::locationServicesEnabled() {
    return LocationSource::shared().servicesEnabled();
}

void LocationManager::startUpdatingLocation() {
    if (m_updating)
        return;
    m_updating = true;
    LocationSource::shared().managerStarted(shared_from_this());
}

void LocationManager::stopUpdatingLocation() {
    if (!m_updating)
        return;
    m_updating = false;
    cancelScheduled();
    LocationSource::shared().managerStopped(this);
}

void LocationManager::cancelScheduled() {
    for (const auto& timer : m_scheduled)
        timer->invalidate();
    m_scheduled.clear();
}

void LocationManager::report(const Location& fix) {
    if (!m_updating)
        return;
    // Keeps the manager alive through the delegate call, in case the delegate drops its last
    // reference to it.
    auto protector = shared_from_this();
    // Taken before the overwrite so the delegate gets the prior fix; m_location survives a stop,
    // so a restarted run's first fix comes with the last fix of the run before.
    const auto previous = m_location;
    m_location = fix;
    if (auto delegate = m_delegate.lock())
        delegate->didUpdateToLocation(*this, fix, previous);
}

void LocationManager::reportError(const core::Error& error) {
    if (!m_updating)
        return;
    auto protector = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->didFailWithError(*this, error);
}

void LocationSource::managerStarted(const std::shared_ptr<LocationManager>& manager) {
    m_updating.push_back(manager);
    // Deliveries go through run-loop timers, so a delegate never hears from the manager inside
    // its own start call, and stopping cancels whatever has not arrived yet.
    auto schedule = [&manager](double delay, std::function<void(LocationManager&)> deliver) {
        // Only a weak reference is held, so a pending delivery neither keeps the manager alive nor
        // does anything once it is gone.
        std::weak_ptr<LocationManager> weak = manager;
        manager->m_scheduled.push_back(core::RunLoop::main().scheduleTimer(
            delay, false, [weak, deliver = std::move(deliver)](core::Timer&) {
                if (auto locked = weak.lock())
                    deliver(*locked);
            }));
    };
    switch (m_kind) {
    case Kind::None:
    case Kind::Manual:
        break;
    case Kind::Denied:
        schedule(0, [](LocationManager& m) {
            m.reportError(core::Error(LocationErrorDomain, LocationErrorDenied, "Location access denied."));
        });
        break;
    case Kind::Fixed: {
        const Location fixed = m_fixed;
        schedule(0, [fixed](LocationManager& m) {
            Location fix = fixed;
            fix.timestamp = core::RunLoop::main().now();
            m.report(fix);
        });
        break;
    }
    case Kind::Replay:
        for (std::size_t i = 0; i < m_replay.size(); ++i) {
            const Location step = m_replay[i];
            // Step i fires i intervals after the start: an interval of 2 with three fixes gives
            // deliveries at 0, 2 and 4 seconds, each stamped with the clock when it fires.
            schedule(static_cast<double>(i) * m_replayInterval, [step](LocationManager& m) {
                Location fix = step;
                fix.timestamp = core::RunLoop::main().now();
                m.report(fix);
            });
        }
        break;
    }
}

} // namespace geo
