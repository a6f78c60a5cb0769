#include "ads/core/PennantDevice.h"

#include "platform/foundation/Device.h"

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

void PennantDevice::overrideUniqueIdentifier(std::optional<std::optional<std::string>> identifier) {
    if (identifier)
        core::Device::setUniqueIdentifier(*identifier);
    else
        core::Device::resetUniqueIdentifier();
}
