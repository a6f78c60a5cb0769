/*
 * Forwards device facts to the platform's `Device` layer, and reads the locale from the standard
 * user defaults on each call.
 */
#include "ads/core/PennantDevice.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"

std::string PennantDevice::model() {
    return core::Device::model();
}

std::string PennantDevice::systemName() {
    return core::Device::systemName();
}

std::string PennantDevice::systemVersion() {
    return core::Device::systemVersion();
}

std::string PennantDevice::machine() {
    return core::Device::machine();
}

std::optional<std::string> PennantDevice::uniqueIdentifier() {
    return core::Device::uniqueIdentifier();
}

std::optional<std::string> PennantDevice::currentLocale() {
    const auto locale = core::UserDefaults::standard().object("AppleLocale");
    if (!locale || !locale->isString())
        return std::nullopt;
    return locale->utf8();
}

void PennantDevice::overrideUniqueIdentifier(std::optional<std::optional<std::string>> identifier) {
    // An outer value with an empty inner one sets "no identifier"; an empty outer value resets the
    // device's own identifier.
    if (identifier)
        core::Device::setUniqueIdentifier(*identifier);
    else
        core::Device::resetUniqueIdentifier();
}
