/*
 * Writes a file through a private temporary file beside it. open creates the temporary, write
 * appends to it, and commit syncs, closes and renames it over the destination. Any failure, or
 * destruction before commit, closes and deletes the temporary.
 */
#include "platform/foundation/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

AtomicFile::AtomicFile(std::string path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::fail(const std::string& what) {
    // Only the first failure's message is kept. errno is read here, before discard's close and
    // unlink can change it.
    if (m_error.empty())
        m_error = what + " " + (m_tempPath.empty() ? m_path : m_tempPath) + ": " + std::strerror(errno);
    discard();
}

void AtomicFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool AtomicFile::open() {
    if (m_path.empty()) {
        m_error = "No file name given.";
        return false;
    }
    std::vector<char> name(m_path.begin(), m_path.end());
    const char suffix[] = ".tmp-XXXXXX";
    // mkstemp replaces the six X's. The temporary sits in the destination's own folder, so the
    // final rename stays within one file system.
    name.insert(name.end(), suffix, suffix + sizeof suffix); // with the terminating zero
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        fail("Cannot create a temporary file for");
        return false;
    }
    m_fd = fd;
    m_tempPath = name.data();
    // mkstemp makes the file private; the result is an ordinary document.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
    return true;
}

bool AtomicFile::write(const void* bytes, std::size_t size) {
    if (m_fd < 0)
        return false;
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Cannot write");
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::commit() {
    if (m_fd < 0)
        return false;
    // The data reaches the disk before the name can point at it.
    if (::fsync(m_fd) != 0) {
        fail("Cannot flush");
        return false;
    }
    int fd = m_fd;
    // Cleared before closing, so a failing close is not closed a second time by discard.
    m_fd = -1;
    if (::close(fd) != 0) {
        fail("Cannot close");
        return false;
    }
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        fail("Cannot rename into place");
        return false;
    }
    // Cleared so the destructor's discard does not unlink the file that now has the final name.
    m_tempPath.clear();
    return true;
}

} // namespace core
