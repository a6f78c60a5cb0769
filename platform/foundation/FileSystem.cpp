#include "platform/foundation/FileSystem.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace core {

bool FileSystem::exists(const std::string& path) {
    struct stat st;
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

bool FileSystem::writeAtomically(const std::string& path, const Data& data) {
    if (path.empty() || path.back() == '/' || isDirectory(path))
        return false;
    std::string directory = std::filesystem::path(path).parent_path().string();
    std::string name = std::filesystem::path(path).filename().string();
    std::string temp = join(directory.empty() ? "." : directory, "." + name + ".tmp-XXXXXX");
    int fd = g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // mkstemp makes the file private; give it the mode of the file it replaces, or the usual one.
    struct stat st;
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0;
    const std::uint8_t* bytes = data.bytes();
    std::size_t left = data.size();
    while (ok && left > 0) {
        ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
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
    return Date(static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

bool FileSystem::setModificationDate(const std::string& path, Date date) {
    double seconds = date.secondsSince1970();
    if (path.empty() || !std::isfinite(seconds))
        return false;
    double whole = std::floor(seconds);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // access time unchanged
    times[1].tv_sec = static_cast<time_t>(whole);
    times[1].tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool FileSystem::createDirectories(const std::string& path) {
    if (path.empty())
        return false;
    return g_mkdir_with_parents(path.c_str(), 0755) == 0 && isDirectory(path);
}

bool FileSystem::remove(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    struct stat st;
    return !error && ::lstat(path.c_str(), &st) != 0;
}

std::string FileSystem::join(std::string_view directory, std::string_view component) {
    std::string out(directory);
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    if (!out.empty() && out.back() != '/' && !component.empty())
        out += '/';
    out += component;
    return out;
}

} // namespace core
