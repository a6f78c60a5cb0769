#pragma once

#include "platform/foundation/Error.h"
#include "platform/location/Location.h"

#include <optional>

namespace geo {

class LocationManager;

// Receives what a running location manager learns. Calls arrive on the main run loop.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // A new fix; `oldLocation` is the manager's previous fix, if it had one.
    virtual void didUpdateToLocation(LocationManager& manager, const Location& newLocation,
                                     const std::optional<Location>& oldLocation) = 0;
    // The source failed; code LocationErrorDenied means the user refused access.
    virtual void didFailWithError(LocationManager& manager, const core::Error& error) = 0;
};

} // namespace geo
