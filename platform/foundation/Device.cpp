/*
 * Answers device facts from one process-wide state guarded by a single mutex. The profile (model,
 * system name, version) comes from setProfile() when one is set. Otherwise it comes from
 * PELMO_DEVICE_PROFILE, read again on every call, and otherwise from the Profile defaults. The
 * unique identifier is the override when one was set. Otherwise it is a salted SHA-1 of the first
 * machine-id file whose trimmed content is not empty. That value is worked out on the first call
 * and cached for the process, including a result of nothing.
 */
#include "platform/foundation/Device.h"

#include "platform/foundation/FileSystem.h"

#include <glib.h>
#include <sys/utsname.h>

#include <mutex>

namespace core {

namespace {

struct Profile {
    std::string model = "iPhone";
    std::string systemName = "iPhone OS";
    std::string systemVersion = "3.0";
};

struct DeviceState {
    std::mutex mutex;
    std::optional<Profile> explicitProfile;
    bool identifierOverridden = false;
    std::optional<std::string> identifierOverride;
    bool identifierComputed = false;
    std::optional<std::string> identifier;
};

DeviceState& state() {
    // Made on the first call and never deleted, so the mutex and values are still usable while
    // static destructors run; the local static makes that first call thread-safe.
    static DeviceState* s = new DeviceState;
    return *s;
}

Profile currentProfile() {
    DeviceState& s = state();
    {
        // Only the explicit-profile check holds the lock; the environment is read outside it, so a
        // changed PELMO_DEVICE_PROFILE shows on the next call.
        std::lock_guard lock(s.mutex);
        if (s.explicitProfile)
            return *s.explicitProfile;
    }
    Profile profile;
    if (const char* env = g_getenv("PELMO_DEVICE_PROFILE"); env && *env) {
        // At most three fields, the third taking the rest: "iPad,iPhone OS,3.1,x" gives version
        // "3.1,x", and "iPad" alone sets only the model.
        gchar** fields = g_strsplit(env, ",", 3);
        std::string* targets[] = {&profile.model, &profile.systemName, &profile.systemVersion};
        for (int i = 0; i < 3 && fields[i]; ++i) {
            gchar* field = g_strstrip(fields[i]);
            if (*field)
                *targets[i] = field;
        }
        g_strfreev(fields);
    }
    return profile;
}

} // namespace

std::string Device::model() { return currentProfile().model; }
std::string Device::systemName() { return currentProfile().systemName; }
std::string Device::systemVersion() { return currentProfile().systemVersion; }

void Device::setProfile(std::string model, std::string systemName, std::string systemVersion) {
    std::lock_guard lock(state().mutex);
    state().explicitProfile = Profile{std::move(model), std::move(systemName), std::move(systemVersion)};
}

void Device::resetProfile() {
    std::lock_guard lock(state().mutex);
    state().explicitProfile.reset();
}

std::optional<std::string> Device::identifierFromMachineId(std::string_view content) {
    std::string id(content);
    // g_strstrip trims the copy in place and returns a pointer into its buffer, so the trimmed
    // text is copied out here.
    gchar* stripped = g_strstrip(id.data());
    std::string trimmed(stripped);
    if (trimmed.empty())
        return std::nullopt;
    // The salt keeps the sent value from being the machine id other programs see.
    std::string input = "pelmo-device-identifier:" + trimmed;
    // GLib answers 40 lower-case hex characters in memory the caller owns, freed below.
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA1, input.data(), static_cast<gssize>(input.size()));
    std::string hex(digest);
    g_free(digest);
    return hex;
}

std::optional<std::string> Device::uniqueIdentifier() {
    DeviceState& s = state();
    std::lock_guard lock(s.mutex);
    // An override wins even when it is nothing, so setUniqueIdentifier(std::nullopt) makes the
    // device report no identifier.
    if (s.identifierOverridden)
        return s.identifierOverride;
    if (!s.identifierComputed) {
        // Set before reading, so when neither file yields an identifier the empty result is cached
        // and the files are not read again.
        s.identifierComputed = true;
        // The second path is tried only when the first is missing, unreadable or blank.
        for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            if (auto data = FileSystem::readFile(path)) {
                s.identifier = identifierFromMachineId(data->view());
                if (s.identifier)
                    break;
            }
        }
    }
    return s.identifier;
}

void Device::setUniqueIdentifier(std::optional<std::string> identifier) {
    std::lock_guard lock(state().mutex);
    state().identifierOverridden = true;
    state().identifierOverride = std::move(identifier);
}

void Device::resetUniqueIdentifier() {
    std::lock_guard lock(state().mutex);
    // Clearing the override brings back the cached computed identifier, or computes it on the next
    // call.
    state().identifierOverridden = false;
    state().identifierOverride.reset();
}

std::string Device::machine() {
    struct utsname name;
    // A failed uname answers an empty name.
    if (uname(&name) != 0)
        return {};
    return name.machine;
}

} // namespace core
