#pragma once

#include <string>

namespace core {

// The application's own folder tree (its sandbox on the phone). The root is, in order: what
// setRoot() was given (the command line), the environment variable PELMO_CONTAINER, or
// <XDG data directory>/pelmo. Directories are created when first asked for.
class Container {
public:
    static std::string root();
    // Empty text returns to the default.
    static void setRoot(std::string path);
    // root/Documents: kept data the user would miss.
    static std::string documentsDirectory();
    // root/Library/Caches: data that can be fetched again.
    static std::string cachesDirectory();
    // root/Library/Preferences: the user settings.
    static std::string preferencesDirectory();
};

} // namespace core
