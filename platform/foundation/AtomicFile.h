#pragma once

#include <cstddef>
#include <string>

namespace core {

// A file streamed in pieces under a temporary name in its destination folder and renamed into
// place by commit(), so readers see either the previous file or the complete new one, never a
// partial one. Destroying it uncommitted removes the temporary file. For contents already whole
// in memory use FileSystem::writeAtomically; this is for output too large to hold twice.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false (with the reason in error()) when the folder is not writable.
    bool open();
    bool write(const void* bytes, std::size_t size);
    // Flushes, closes and renames into place.
    bool commit();
    const std::string& error() const noexcept { return m_error; }

private:
    void fail(const std::string& what);
    void discard();

    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
    std::string m_error;
};

} // namespace core
