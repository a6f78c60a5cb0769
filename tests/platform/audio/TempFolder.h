/*
 * Creates a uniquely named folder under the system temporary directory and deletes it with its
 * contents when the object goes out of scope; file() builds paths inside it. Copying is disabled,
 * so only one object removes the folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// A private folder under the system's temporary directory, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelmo-audio-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so m_path is assigned from
        // the edited pattern only after it succeeds.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
    }
    ~TempFolder() {
        // The error_code overload keeps remove_all from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
