/*
 * Formats a Date through a pattern of letter runs. format converts the whole seconds to a GLib
 * date-time in the formatter's zone, then walks the pattern. Quoted text and other characters are
 * copied as they stand. Each run of one repeated letter goes, with its length, to appendField. The
 * run length picks a width or a name form, and unknown letters are copied unchanged.
 */
#include "platform/foundation/DateFormatter.h"

#include <glib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace core {

namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Lets a unique_ptr release each GLib date-time on every return path.
struct DateTimeUnref {
    void operator()(GDateTime* dt) const { g_date_time_unref(dt); }
};
using DateTimePtr = std::unique_ptr<GDateTime, DateTimeUnref>;

void appendNumber(std::string& out, long long value, int width) {
    char buffer[32];
    // Pads with zeros to at least width digits and never cuts a longer number.
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    out += buffer;
}

void appendName(std::string& out, const char* name, int count) {
    // Four letters give the full name, five or more its first letter, fewer the first three
    // letters. March gives 'Mar', 'March' or 'M'.
    if (count == 4)
        out += name;
    else if (count >= 5)
        out += name[0];
    else
        out.append(name, 3);
}

void appendOffset(std::string& out, GDateTime* dt, int count) {
    // GLib gives the offset in microseconds. 5 h 30 min ahead is 19800 s, or 330 minutes, written
    // '+0530', 'GMT+05:30' for four letters, or '+05:30' for five or more.
    long long offset = g_date_time_get_utc_offset(dt) / G_TIME_SPAN_SECOND;
    char sign = offset < 0 ? '-' : '+';
    long long minutes = std::llabs(offset) / 60;
    char buffer[32];
    if (count == 4)
        std::snprintf(buffer, sizeof buffer, "GMT%c%02lld:%02lld", sign, minutes / 60, minutes % 60);
    else if (count >= 5)
        std::snprintf(buffer, sizeof buffer, "%c%02lld:%02lld", sign, minutes / 60, minutes % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%c%02lld%02lld", sign, minutes / 60, minutes % 60);
    out += buffer;
}

void appendField(std::string& out, GDateTime* dt, char letter, int count, double fraction) {
    switch (letter) {
    case 'G':
        out += g_date_time_get_year(dt) > 0 ? "AD" : "BC";
        break;
    case 'y':
    case 'Y':
    case 'u':
        // 'yy' gives the last two digits, 2024 as '24'. Other counts pad the full year, so 'y'
        // gives '2024'.
        if (count == 2)
            appendNumber(out, g_date_time_get_year(dt) % 100, 2);
        else
            appendNumber(out, g_date_time_get_year(dt), count);
        break;
    case 'M':
    case 'L':
        if (count <= 2)
            appendNumber(out, g_date_time_get_month(dt), count);
        else
            appendName(out, kMonths[g_date_time_get_month(dt) - 1], count);
        break;
    case 'd':
        appendNumber(out, g_date_time_get_day_of_month(dt), count);
        break;
    case 'D':
        appendNumber(out, g_date_time_get_day_of_year(dt), count);
        break;
    case 'E':
    case 'e':
    case 'c':
        // GLib numbers weekdays from 1 for Monday, matching kWeekdays. Counts under three are
        // raised to three, so 'E' gives the short name.
        appendName(out, kWeekdays[g_date_time_get_day_of_week(dt) - 1], count < 3 ? 3 : count);
        break;
    case 'a':
        out += g_date_time_get_hour(dt) < 12 ? "AM" : "PM";
        break;
    case 'H':
        appendNumber(out, g_date_time_get_hour(dt), count);
        break;
    case 'k':
        // 'k' counts 1 to 24, so midnight is 24. 'h' below turns 0 into 12 and 13 into 1, and 'K'
        // keeps 0 to 11.
        appendNumber(out, g_date_time_get_hour(dt) == 0 ? 24 : g_date_time_get_hour(dt), count);
        break;
    case 'h': {
        int h = g_date_time_get_hour(dt) % 12;
        appendNumber(out, h == 0 ? 12 : h, count);
        break;
    }
    case 'K':
        appendNumber(out, g_date_time_get_hour(dt) % 12, count);
        break;
    case 'm':
        appendNumber(out, g_date_time_get_minute(dt), count);
        break;
    case 's':
        appendNumber(out, g_date_time_get_second(dt), count);
        break;
    case 'S': {
        // Truncated, never rounded up into the next second.
        double scaled = std::floor(fraction * std::pow(10.0, count > 15 ? 15 : count));
        appendNumber(out, static_cast<long long>(scaled), count > 15 ? 15 : count);
        break;
    }
    case 'Z':
        appendOffset(out, dt, count);
        break;
    case 'z':
        out += g_date_time_get_timezone_abbreviation(dt);
        break;
    default:
        out.append(static_cast<std::size_t>(count), letter);
        break;
    }
}

} // namespace

std::string DateFormatter::format(Date date) const {
    double seconds = date.secondsSince1970();
    // Non-finite values and any beyond 4e11 seconds either way give empty text.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 4e11)
        return {};
    double whole = std::floor(seconds);
    // Flooring keeps the fraction in [0, 1) even before 1970: -0.25 s becomes second -1 with
    // fraction 0.75.
    double fraction = seconds - whole;
    GTimeZone* zone = m_timeZone.empty() ? g_time_zone_new_local() : g_time_zone_new_identifier(m_timeZone.c_str());
    // An empty zone name means the local zone; a name GLib cannot parse falls back to UTC.
    if (!zone)
        zone = g_time_zone_new_utc();
    DateTimePtr utc(g_date_time_new_from_unix_utc(static_cast<gint64>(whole)));
    DateTimePtr dt(utc ? g_date_time_to_timezone(utc.get(), zone) : nullptr);
    g_time_zone_unref(zone);
    if (!dt)
        return {};

    std::string out;
    const std::string& p = m_pattern;
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '\'') {
            // Two quotes outside a literal give one quote.
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            // Quoted literal up to the closing quote ('' inside stands for one quote).
            ++i;
            while (i < p.size()) {
                if (p[i] == '\'') {
                    if (i + 1 < p.size() && p[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += p[i++];
            }
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            std::size_t start = i;
            while (i < p.size() && p[i] == c)
                ++i;
            appendField(out, dt.get(), c, static_cast<int>(i - start), fraction);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace core
