/*
 * Locates the application's resources folder and reads its Info.plist, with one mutex guarding the
 * chosen folder and the cached dictionary. directoryLocked picks the folder and expects the caller
 * to hold the lock. infoDictionary reads the plist once and hands out copies.
 * setResourcesDirectory drops that cached copy, so the next read uses the new folder.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyList.h"

#include <glib.h>

#include <filesystem>

#ifndef PELMO_DEFAULT_RESOURCES_DIR
#define PELMO_DEFAULT_RESOURCES_DIR ""
#endif

namespace core {

namespace {

// A relative name made only of ordinary components: resource names may come from the network.
bool isSafeRelative(std::string_view path) {
    // Rejects an absolute name, an embedded zero byte and any '..' component; empty text, '.' and
    // empty components pass. Example: 'img/../x' fails at its second component.
    if (path.empty())
        return true;
    if (path.front() == '/' || path.find('\0') != std::string_view::npos)
        return false;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part == "..")
            return false;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return true;
}

std::string besideExecutable() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    std::string candidate = FileSystem::join(exe.parent_path().string(), "Resources");
    return FileSystem::exists(FileSystem::join(candidate, "Info.plist")) ? candidate : std::string();
}

} // namespace

Bundle& Bundle::main() {
    // Allocated once and never deleted, so it stays usable from other objects' destructors at
    // program exit.
    static Bundle* bundle = new Bundle();
    return *bundle;
}

std::string Bundle::directoryLocked() const {
    if (!m_explicitDirectory.empty())
        return m_explicitDirectory;
    if (const char* env = g_getenv("PELMO_RESOURCES"); env && *env)
        return env;
    // Worked out on the first call that reaches this point and reused after that, even if a
    // Resources folder appears beside the executable later.
    static const std::string beside = besideExecutable();
    if (!beside.empty())
        return beside;
    return PELMO_DEFAULT_RESOURCES_DIR;
}

std::string Bundle::resourcesDirectory() const {
    std::lock_guard lock(m_mutex);
    return directoryLocked();
}

void Bundle::setResourcesDirectory(std::string path) {
    std::lock_guard lock(m_mutex);
    m_explicitDirectory = std::move(path);
    m_info.reset();
}

Dictionary Bundle::infoDictionary() const {
    std::lock_guard lock(m_mutex);
    if (!m_info) {
        // Set before reading, so a missing or unreadable file is remembered as empty and not
        // retried until the folder changes.
        m_info = Dictionary();
        if (auto data = FileSystem::readFile(FileSystem::join(directoryLocked(), "Info.plist")))
            if (auto value = PropertyList::read(*data); value && value->isDictionary())
                m_info = value->dictionary();
    }
    return *m_info;
}

std::optional<std::string> Bundle::infoString(std::string_view key) const {
    // Takes a copy, so the lookup runs without holding the lock.
    Dictionary info = infoDictionary();
    const Value* value = info.find(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->utf8();
}

std::optional<std::string> Bundle::bundleIdentifier() const { return infoString("CFBundleIdentifier"); }
std::optional<std::string> Bundle::bundleName() const { return infoString("CFBundleName"); }
std::optional<std::string> Bundle::bundleDisplayName() const { return infoString("CFBundleDisplayName"); }

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view subdirectory) const {
    if (!type.empty() && type.front() == '.')
        type.remove_prefix(1);
    std::string file(name);
    if (!type.empty())
        file += "." + std::string(type);
    // Example: name 'icon' with type '.png' becomes 'icon.png', while an empty name and empty type
    // give nothing.
    if (file.empty() || !isSafeRelative(file) || !isSafeRelative(subdirectory))
        return std::nullopt;
    std::string path = FileSystem::join(FileSystem::join(resourcesDirectory(), subdirectory), file);
    if (!FileSystem::exists(path))
        return std::nullopt;
    return path;
}

} // namespace core
