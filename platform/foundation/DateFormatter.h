#pragma once

#include "platform/foundation/Date.h"

#include <string>
#include <string_view>

namespace core {

// Formats dates with a pattern of the usual date-format letters, with English month and day
// names, in the local time zone unless told otherwise:
//   y yyyy (year; yy its last two digits)  M MM MMM MMMM (month)  d dd (day)  D (day of year)
//   H HH (0-23)  h hh (1-12)  K (0-11)  k (1-24)  m mm  s ss  S... (fraction of a second)
//   a (AM/PM)  E EEE EEEE (weekday)  G (era)  Z (+0100)  ZZZZ (GMT+01:00)  ZZZZZ (+01:00)
//   z (zone abbreviation)  'text' (literal; '' is a quote)
// Other characters, including letters without a meaning here, are copied as they are.
class DateFormatter {
public:
    explicit DateFormatter(std::string pattern = {}) : m_pattern(std::move(pattern)) {}

    const std::string& pattern() const noexcept { return m_pattern; }
    void setPattern(std::string pattern) { m_pattern = std::move(pattern); }
    // An IANA zone name ("UTC", "Europe/Berlin"); empty means the local zone. Unknown names fall
    // back to UTC, as GLib does.
    const std::string& timeZone() const noexcept { return m_timeZone; }
    void setTimeZone(std::string identifier) { m_timeZone = std::move(identifier); }

    // The formatted text; empty for a date outside the years 1 to 9999 or not a number.
    std::string format(Date date) const;

private:
    std::string m_pattern;
    std::string m_timeZone;
};

} // namespace core
