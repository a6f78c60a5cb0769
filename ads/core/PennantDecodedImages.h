#pragma once

#include "platform/foundation/Date.h"

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace gfx {
class Image;
}

// Decoded images remembered in memory against their file and its modification date, bounded by
// the bytes their pixels take: when a new image would go over the budget, the images used least
// recently are forgotten first. An image larger than the whole budget is not remembered at all.
// Main thread only.
class PennantDecodedImages {
public:
    explicit PennantDecodedImages(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    // The image remembered for the file if it was decoded from the same modification date (it
    // becomes the most recently used); nothing otherwise.
    std::shared_ptr<gfx::Image> find(std::string_view path, core::Date modified);
    void insert(const std::string& path, core::Date modified, std::shared_ptr<gfx::Image> image);
    void erase(std::string_view path);
    void clear();

    std::size_t bytes() const noexcept { return m_bytes; }
    std::size_t count() const noexcept { return m_entries.size(); }
    std::size_t maxBytes() const noexcept { return m_maxBytes; }
    // What an image's pixels take in memory.
    static std::size_t bytesOf(const gfx::Image& image);

private:
    struct Entry {
        std::string path;
        core::Date modified;
        std::shared_ptr<gfx::Image> image;
        std::size_t bytes;
    };
    using Entries = std::list<Entry>; // most recently used first

    void remove(Entries::iterator entry);

    std::size_t m_maxBytes;
    std::size_t m_bytes = 0;
    Entries m_entries;
    std::map<std::string, Entries::iterator, std::less<>> m_byPath;
};
