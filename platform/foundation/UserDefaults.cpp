/*
 * Keeps the process's settings in a dictionary that is read from its file on first use and guarded
 * by one mutex. Every public method takes m_mutex and then calls the Locked helpers, which expect
 * it to be held. set and remove build a new immutable dictionary and write the whole file through
 * writeLocked. A failed write leaves m_dirty set, so synchronize or a later remove tries again.
 * Lookups try stored values, then registered defaults, then environment-derived languages and
 * locale. setStoragePath and reload only clear the loaded flag, so the file is read again on next
 * access.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyList.h"

#include <glib.h>

#include <filesystem>

namespace core {

namespace {

constexpr std::string_view kLanguagesKey = "AppleLanguages";
constexpr std::string_view kLocaleKey = "AppleLocale";

// Filters one key out. The source is already sorted and unique, so fromPairs only checks the order
// and moves nothing.
Dictionary without(const Dictionary& dictionary, std::string_view key) {
    std::vector<Dictionary::Entry> kept;
    for (const auto& entry : dictionary)
        if (entry.first.utf8() != key)
            kept.push_back(entry);
    return Dictionary::fromPairs(std::move(kept));
}

} // namespace

UserDefaults& UserDefaults::standard() {
    // Allocated and never deleted, so it stays usable during static destruction.
    static UserDefaults* defaults = new UserDefaults();
    return *defaults;
}

std::pair<std::vector<std::string>, std::string> UserDefaults::languagesAndLocaleFor(std::string_view posix) {
    // language[_TERRITORY][.codeset][@modifier]
    std::string_view name = posix.substr(0, posix.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return {{"en"}, "en_US"};
    // The text before '_' is the language, so "de_DE" gives "de". A name without '_' such as "fr"
    // gives ["fr"] and the locale "fr".
    std::string language(name.substr(0, name.find('_')));
    // Any character other than an ASCII letter, digit or '_', as in "en-US", falls back to
    // English.
    for (char c : name)
        if (!g_ascii_isalnum(c) && c != '_')
            return {{"en"}, "en_US"};
    return {{language}, std::string(name)};
}

std::string UserDefaults::environmentLocale() {
    // An empty variable counts as unset, so the next one is tried.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = g_getenv(variable); value && *value)
            return value;
    return {};
}

std::string UserDefaults::pathLocked() const {
    if (!m_explicitPath.empty())
        return m_explicitPath;
    // This fixed identifier is used when the main bundle has none.
    std::string name = Bundle::main().bundleIdentifier().value_or("com.pelmo.soundboard");
    return FileSystem::join(Container::preferencesDirectory(), name + ".plist");
}

void UserDefaults::loadLocked() const {
    if (m_loaded)
        return;
    // Set before reading, so a missing or unreadable file is not retried on every access.
    m_loaded = true;
    // Later writes go to this remembered path, the file the values came from.
    m_loadedPath = pathLocked();
    m_values = Dictionary();
    // A missing or damaged file starts empty; it is replaced on the next change.
    if (auto data = FileSystem::readFile(m_loadedPath))
        if (auto value = PropertyList::read(*data); value && value->isDictionary())
            m_values = value->dictionary();
}

bool UserDefaults::writeLocked() {
    auto xml = PropertyList::writeXml(Value(m_values));
    std::string directory = std::filesystem::path(m_loadedPath).parent_path().string();
    if (!directory.empty())
        FileSystem::createDirectories(directory);
    // A failed serialization counts as a failed write.
    bool ok = xml && FileSystem::writeAtomically(m_loadedPath, Data::fromString(*xml));
    m_dirty = !ok;
    return ok;
}

std::optional<Value> UserDefaults::object(std::string_view key) const {
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        if (const Value* stored = m_values.find(key))
            return *stored;
        if (const Value* registered = m_registered.find(key))
            return *registered;
    }
    // Worked out outside the lock on every call, because only the environment is read; the result
    // is not cached.
    if (key == kLanguagesKey || key == kLocaleKey) {
        auto [languages, locale] = languagesAndLocaleFor(environmentLocale());
        if (key == kLocaleKey)
            return Value::fromUtf8(locale);
        Value::Array items;
        for (auto& language : languages)
            items.push_back(Value::fromUtf8(language));
        return Value(std::move(items));
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->utf8();
}

std::vector<std::string> UserDefaults::stringArray(std::string_view key) const {
    std::vector<std::string> texts;
    auto value = object(key);
    if (value && value->isArray())
        for (const Value& item : value->array())
            if (item.isString())
                texts.push_back(item.utf8());
    return texts;
}

bool UserDefaults::set(std::string_view key, Value value) {
    // A null value is never stored.
    if (value.isNull())
        return remove(key);
    std::lock_guard lock(m_mutex);
    loadLocked();
    // with copies all entries and re-sorts them, replacing any earlier value for the key.
    m_values = m_values.with(String::fromUtf8Lossy(key), std::move(value));
    return writeLocked();
}

bool UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    // An absent key changes nothing, but an earlier unwritten change is retried.
    if (!m_values.find(key))
        return !m_dirty || writeLocked();
    m_values = without(m_values, key);
    return writeLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    // Nothing loaded means nothing has changed since the last load or reset.
    if (!m_loaded || !m_dirty)
        return true;
    return writeLocked();
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(m_mutex);
    // Later registrations replace earlier ones; they stay in memory only.
    for (const auto& [key, value] : defaults)
        m_registered = m_registered.with(key, value);
}

std::string UserDefaults::storagePath() const {
    std::lock_guard lock(m_mutex);
    // Once loaded, the file in use is reported even if pathLocked would now differ.
    return m_loaded ? m_loadedPath : pathLocked();
}

void UserDefaults::setStoragePath(std::string path) {
    std::lock_guard lock(m_mutex);
    m_explicitPath = std::move(path);
    m_loaded = false;
    // Unwritten changes are dropped together with the values they belonged to.
    m_dirty = false;
}

void UserDefaults::reload() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_dirty = false;
}

} // namespace core
