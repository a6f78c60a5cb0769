#pragma once

namespace geo {

// One position fix as a location source reports it.
struct Location {
    double latitude = 0;
    double longitude = 0;
    // Seconds since 1970 on the run loop's clock.
    double timestamp = 0;
    // Radius of uncertainty in metres; negative means the fix carries no usable position.
    double horizontalAccuracy = 0;

    friend bool operator==(const Location&, const Location&) = default;
};

} // namespace geo
