#pragma once

#include <optional>
#include <string>

// What the ad client needs to know about the device (the user agent, the identifier header and
// parameter), in one place so tests can stand in for a device without an identifier.
class PennantDevice {
public:
    static std::string model();
    static std::string systemName();
    static std::string systemVersion();
    // The hardware machine name (uname).
    static std::string machine();
    // A stable per-device text, or nothing when the device offers none.
    static std::optional<std::string> uniqueIdentifier();
    // The "AppleLocale" setting when it holds a text (read each time).
    static std::optional<std::string> currentLocale();

    // Tests: an outer value replaces the device's identifier (an empty inner one means "none");
    // nothing goes back to the device's own.
    static void overrideUniqueIdentifier(std::optional<std::optional<std::string>> identifier);
};
