#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// What the program knows about the device it runs on. Model, system name and version describe
// the phone being stood in for ("iPhone", "iPhone OS", "3.0") unless a device profile says
// otherwise: setProfile(), or PELMO_DEVICE_PROFILE="model,systemName,systemVersion" in the
// environment (an empty field keeps the default).
class Device {
public:
    static std::string model();
    static std::string systemName();
    static std::string systemVersion();
    static void setProfile(std::string model, std::string systemName, std::string systemVersion);
    // Back to the environment's profile or the defaults.
    static void resetProfile();

    // A stable per-device text: 40 lower-case hex digits derived from the machine id (SHA-1 of
    // the id and a fixed salt, so the raw id is never sent). Nothing when no machine id is found.
    static std::optional<std::string> uniqueIdentifier();
    // Overrides the identifier (nothing: the device has none) until resetUniqueIdentifier().
    static void setUniqueIdentifier(std::optional<std::string> identifier);
    static void resetUniqueIdentifier();
    // The identifier for the content of a machine-id file; nothing for an empty one.
    static std::optional<std::string> identifierFromMachineId(std::string_view content);

    // The hardware name from uname (its machine field), e.g. "x86_64".
    static std::string machine();
};

} // namespace core
