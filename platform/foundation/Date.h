#pragma once

#include <compare>

namespace core {

// A point in time: seconds since 1970-01-01 00:00 UTC, with fractions.
class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : m_seconds(secondsSince1970) {}
    // The main run loop's clock, so manual and virtual time reach every reader of the date.
    static Date now();

    constexpr double secondsSince1970() const noexcept { return m_seconds; }
    // Positive when this date is later than `other`.
    constexpr double timeIntervalSince(Date other) const noexcept { return m_seconds - other.m_seconds; }
    constexpr Date addingTimeInterval(double seconds) const noexcept { return Date(m_seconds + seconds); }

    friend constexpr auto operator<=>(Date, Date) = default;

private:
    double m_seconds = 0;
};

} // namespace core
