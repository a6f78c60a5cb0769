/*
 * Wraps POSIX calls, GLib file helpers and std::filesystem in path-based functions that never
 * throw and treat an empty path as failure. Reads copy the whole file through g_file_get_contents
 * into Data. Writes go through g_file_set_contents_full with the consistent and durable flags, and
 * the parent folder is then flushed. Modification times are converted between a stat timespec and
 * a double count of seconds since 1970.
 */
#include "platform/foundation/FileSystem.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace core {

bool FileSystem::exists(const std::string& path) {
    struct stat st;
    // stat follows symlinks, so a link to a missing target counts as absent.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileSystem::isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<Data> FileSystem::readFile(const std::string& path) {
    if (path.empty() || isDirectory(path))
        return std::nullopt;
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
        return std::nullopt;
    Data data(contents, length);
    g_free(contents);
    return data;
}

bool FileSystem::writeAtomically(const std::string& path, const Data& data, std::string* error) {
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    if (path.empty())
        return fail("No file name given.");
    // A trailing slash is refused even when nothing exists there, since the name can only be a
    // folder.
    if (path.back() == '/' || isDirectory(path))
        return fail(path + " is a folder.");
    // The replacement keeps the mode of the file it replaces; a new file gets the usual one.
    struct stat st;
    // Only the permission bits (07777) of an existing file are carried over; a new file is created
    // with 0666.
    int mode = ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : 0666;
    GError* failure = nullptr;
    const auto* bytes = reinterpret_cast<const gchar*>(data.bytes());
    auto flags = GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE);
    // An empty Data may have no bytes pointer; the empty literal gives GLib a valid pointer for a
    // zero-length write.
    if (!g_file_set_contents_full(path.c_str(), bytes ? bytes : "", gssize(data.size()), flags, mode,
                                  &failure)) {
        std::string why = failure->message;
        g_error_free(failure);
        return fail(why);
    }
    // GLib flushes the file before the rename; flushing the folder makes the rename itself durable.
    std::string directory = std::filesystem::path(path).parent_path().string();
    // A bare name such as "notes.txt" has an empty parent, so the current directory is flushed. A
    // folder that cannot be opened does not fail the write, because the file is already in place.
    int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::optional<Date> FileSystem::modificationDate(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Nanoseconds become the fraction: 12 s and 250000000 ns give 12.25.
    return Date(static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

bool FileSystem::setModificationDate(const std::string& path, Date date) {
    double seconds = date.secondsSince1970();
    if (path.empty() || !std::isfinite(seconds))
        return false;
    // floor rather than truncation keeps the nanoseconds non-negative before 1970: -1.25 becomes
    // -2 s plus 750000000 ns.
    double whole = std::floor(seconds);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // access time unchanged
    times[1].tv_sec = static_cast<time_t>(whole);
    times[1].tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    // With flags 0 the time of a symlink's target is set, not the time of the link itself.
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool FileSystem::createDirectories(const std::string& path) {
    if (path.empty())
        return false;
    // Each folder it creates gets 0755; the isDirectory check makes the answer true only if a
    // directory stands at the path afterwards.
    return g_mkdir_with_parents(path.c_str(), 0755) == 0 && isDirectory(path);
}

bool FileSystem::remove(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    struct stat st;
    // Both conditions must hold: no error, and lstat finds nothing, so a dangling link still
    // counts as present. A path that was already missing answers true.
    return !error && ::lstat(path.c_str(), &st) != 0;
}

std::string FileSystem::join(std::string_view directory, std::string_view component) {
    std::string out(directory);
    // Leading slashes are dropped, so join("/a", "/b") gives "/a/b" and an empty component leaves
    // the directory unchanged.
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    if (!out.empty() && out.back() != '/' && !component.empty())
        out += '/';
    out += component;
    return out;
}

} // namespace core
