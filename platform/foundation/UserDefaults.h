#pragma once

#include "platform/foundation/Value.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core {

// The user settings: a process-wide dictionary of core::Value, stored as an XML property list
// at <container>/Library/Preferences/<bundle identifier>.plist. Every change is written through
// at once (atomically), so a crash loses nothing.
//
// Lookups fall back to registered defaults, and "AppleLanguages" / "AppleLocale" to values
// worked out from the environment (LC_ALL, else LC_MESSAGES, else LANG): "de_DE.UTF-8" gives
// ["de"] and "de_DE"; C, POSIX or nothing gives ["en"] and "en_US".
class UserDefaults {
public:
    static UserDefaults& standard();

    // The stored value, else a registered or environment default, else nothing.
    std::optional<Value> object(std::string_view key) const;
    // The value when it is a text.
    std::optional<std::string> string(std::string_view key) const;
    // The texts of the value when it is an array (other items are skipped).
    std::vector<std::string> stringArray(std::string_view key) const;

    // Stores and writes the settings file; a null value removes the key. False when the file
    // could not be written (the value is kept in memory and written by a later synchronize()).
    bool set(std::string_view key, Value value);
    bool remove(std::string_view key);
    // Writes pending changes; true when the file is up to date.
    bool synchronize();
    // Fallback values for keys that were never set (not stored).
    void registerDefaults(const Dictionary& defaults);

    // The settings file (tests point it into a temporary container). Setting it, or reload(),
    // drops what is in memory and reads the file again on next use; an empty path returns to
    // the container's file.
    std::string storagePath() const;
    void setStoragePath(std::string path);
    void reload();

    // The language list and locale for a POSIX locale name such as "en_US.UTF-8".
    static std::pair<std::vector<std::string>, std::string> languagesAndLocaleFor(std::string_view posixLocale);
    // The POSIX locale name the environment chooses (may be empty).
    static std::string environmentLocale();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

private:
    UserDefaults() = default;
    void loadLocked() const;
    std::string pathLocked() const;
    bool writeLocked();

    mutable std::mutex m_mutex;
    mutable bool m_loaded = false;
    mutable Dictionary m_values;
    Dictionary m_registered;
    std::string m_explicitPath;
    mutable std::string m_loadedPath;
    bool m_dirty = false;
};

} // namespace core
