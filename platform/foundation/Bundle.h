#pragma once

#include "platform/foundation/Value.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The application's bundle: its resources folder and the information dictionary in
// Resources/Info.plist. The folder is, in order: what setResourcesDirectory() was given, the
// environment variable PELMO_RESOURCES, a folder "Resources" holding Info.plist beside the
// executable, or the source tree's Resources folder this build was made from.
class Bundle {
public:
    static Bundle& main();

    std::string resourcesDirectory() const;
    // Empty text returns to the default; the information dictionary is read again.
    void setResourcesDirectory(std::string path);

    // Empty when Info.plist is missing or is not a dictionary.
    Dictionary infoDictionary() const;
    // The texts under CFBundleIdentifier, CFBundleName, CFBundleDisplayName; nothing when absent
    // or not a text.
    std::optional<std::string> bundleIdentifier() const;
    std::optional<std::string> bundleName() const;
    std::optional<std::string> bundleDisplayName() const;
    std::optional<std::string> infoString(std::string_view key) const;

    // The path of resource "name.type" (or "name" when type is empty; a leading '.' of the type
    // is ignored) in the resources folder or the given subfolder; nothing when there is no such
    // file or the name tries to leave the folder.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type = {},
                                               std::string_view subdirectory = {}) const;

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

private:
    Bundle() = default;
    std::string directoryLocked() const;

    mutable std::mutex m_mutex;
    std::string m_explicitDirectory;
    mutable std::optional<Dictionary> m_info;
};

} // namespace core
