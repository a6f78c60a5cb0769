/*
 * Resolves the application's root folder and its standard subfolders, with the overridden root
 * guarded by one mutex. Each subfolder accessor creates its folder on every call.
 */
#include "platform/foundation/Container.h"

#include "platform/foundation/FileSystem.h"

#include <glib.h>

#include <mutex>

namespace core {

namespace {

std::mutex& rootMutex() {
    // The mutex and the string are heap-allocated and never deleted, so they outlive static
    // destruction.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::string& overriddenRoot() {
    static std::string* root = new std::string;
    return *root;
}

std::string directoryUnderRoot(const char* relative) {
    std::string path = FileSystem::join(Container::root(), relative);
    // A failure shows up later, when a file cannot be written there.
    FileSystem::createDirectories(path);
    return path;
}

} // namespace

std::string Container::root() {
    std::lock_guard lock(rootMutex());
    if (!overriddenRoot().empty())
        return overriddenRoot();
    // The environment is read again on each call, so a change to it takes effect the next time.
    if (const char* env = g_getenv("PELMO_CONTAINER"); env && *env)
        return env;
    return FileSystem::join(g_get_user_data_dir(), "pelmo");
}

void Container::setRoot(std::string path) {
    std::lock_guard lock(rootMutex());
    overriddenRoot() = std::move(path);
}

std::string Container::documentsDirectory() { return directoryUnderRoot("Documents"); }

std::string Container::cachesDirectory() { return directoryUnderRoot("Library/Caches"); }

std::string Container::preferencesDirectory() { return directoryUnderRoot("Library/Preferences"); }

} // namespace core
