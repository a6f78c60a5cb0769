#include "ads/core/PennantLocationManager.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/LocationSource.h"

#include <cmath>

namespace {

// "%f,%f" of two coordinates is well under this; a larger file is not ours.
constexpr std::size_t MaxCacheBytes = 256;

// "latitude,longitude" as stringForLocation writes it, in any locale. Anything else (a damaged
// file, or one whose numbers were written with decimal commas) is not a position.
bool isLocationText(std::string_view text) {
    const auto comma = text.find(',');
    return comma != std::string_view::npos && core::NumberText::parse(text.substr(0, comma)) &&
           core::NumberText::parse(text.substr(comma + 1));
}

} // namespace

PennantLocationManager::PennantLocationManager() : m_manager(geo::LocationManager::create()) {
    // The command line configures the source before the ad client starts; without it, the
    // user's setting may name one.
    auto& source = geo::LocationSource::shared();
    if (source.kind() == geo::LocationSource::Kind::None)
        source.configureFromSettings();
    const std::string directory = core::Container::documentsDirectory() + "/pennant/location_cache";
    // Without the directory the position is simply not kept across launches.
    core::FileSystem::createDirectories(directory);
    m_cacheFilePath = directory + "/location.txt";
}

PennantLocationManager::~PennantLocationManager() {
    m_manager->stopUpdatingLocation();
}

std::string PennantLocationManager::stringForLocation(const geo::Location& location) {
    return core::NumberText::fixed(location.latitude) + "," + core::NumberText::fixed(location.longitude);
}

bool PennantLocationManager::locationServicesEnabled() const {
    return geo::LocationManager::locationServicesEnabled() && !m_refusedByUser;
}

const std::optional<std::string>& PennantLocationManager::locationString() {
    if (!m_locationString) {
        const auto data = core::FileSystem::readFile(m_cacheFilePath);
        if (data && data->size() <= MaxCacheBytes && isLocationText(data->view()))
            m_locationString = data->toString();
    }
    return m_locationString;
}

const std::optional<core::Date>& PennantLocationManager::lastUpdated() {
    if (!m_lastUpdated)
        m_lastUpdated = core::FileSystem::modificationDate(m_cacheFilePath);
    return m_lastUpdated;
}

void PennantLocationManager::updateIfAppropriate() {
    const auto& updated = lastUpdated();
    const bool stale = !updated || core::Date::now().timeIntervalSince(*updated) > RefreshAfterSeconds;
    if (!stale || !locationServicesEnabled())
        return;
    m_manager->setDelegate(weak_from_this());
    m_manager->startUpdatingLocation();
}

void PennantLocationManager::writeLocationStringToCache() {
    // A failed write is not reported: memory still holds the position.
    if (m_locationString)
        core::FileSystem::writeAtomically(m_cacheFilePath, core::Data::fromString(*m_locationString));
    m_lastUpdated = core::Date::now();
}

void PennantLocationManager::didUpdateToLocation(geo::LocationManager& manager,
                                                 const geo::Location& newLocation,
                                                 const std::optional<geo::Location>&) {
    // A fix at 0,0 is what a source reports before it knows anything.
    if (std::abs(newLocation.latitude) <= 0.001 && std::abs(newLocation.longitude) <= 0.001)
        return;
    if (core::Date::now().secondsSince1970() - newLocation.timestamp > RefreshAfterSeconds)
        return;
    m_locationString = stringForLocation(newLocation);
    writeLocationStringToCache();
    if (newLocation.horizontalAccuracy <= GoodEnoughAccuracy)
        manager.stopUpdatingLocation();
}

void PennantLocationManager::didFailWithError(geo::LocationManager& manager, const core::Error& error) {
    if (error.code != geo::LocationErrorDenied)
        return; // the service keeps trying
    m_refusedByUser = true;
    manager.stopUpdatingLocation();
}
