/*
 * Keeps a most-recently-used list of entries and a map from path to list position, with a running
 * byte total. `find` moves a hit to the front, `insert` evicts from the back, and `remove` keeps
 * the list, map and total in step.
 */
#include "ads/core/PennantDecodedImages.h"

#include "platform/graphics/Image.h"

std::size_t PennantDecodedImages::bytesOf(const gfx::Image& image) {
    // Four bytes per pixel: a 320 by 48 image takes 61,440 bytes.
    return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4;
}

std::shared_ptr<gfx::Image> PennantDecodedImages::find(std::string_view path, core::Date modified) {
    const auto found = m_byPath.find(path);
    if (found == m_byPath.end())
        return nullptr;
    const auto entry = found->second;
    if (entry->modified != modified) {
        remove(entry); // the file was replaced; its old pixels are of no further use
        return nullptr;
    }
    // `splice` moves the entry to the front without invalidating the iterator the map holds.
    m_entries.splice(m_entries.begin(), m_entries, entry);
    return entry->image;
}

void PennantDecodedImages::insert(const std::string& path, core::Date modified,
                                  std::shared_ptr<gfx::Image> image) {
    // A second insert for a path replaces the first. A null image leaves the path with nothing
    // remembered.
    erase(path);
    if (!image)
        return;
    const std::size_t size = bytesOf(*image);
    if (size > m_maxBytes)
        return;
    // With a budget of 100,000 bytes, 80,000 in use and a new image of 30,000, entries go from the
    // back until at most 70,000 remain.
    while (m_bytes + size > m_maxBytes && !m_entries.empty())
        remove(std::prev(m_entries.end()));
    m_entries.push_front(Entry{path, modified, std::move(image), size});
    m_byPath.emplace(path, m_entries.begin());
    m_bytes += size;
}

void PennantDecodedImages::erase(std::string_view path) {
    if (const auto found = m_byPath.find(path); found != m_byPath.end())
        remove(found->second);
}

void PennantDecodedImages::clear() {
    m_byPath.clear();
    m_entries.clear();
    m_bytes = 0;
}

void PennantDecodedImages::remove(Entries::iterator entry) {
    m_bytes -= entry->bytes;
    // The map entry goes first, since its key is read from the list entry that is erased next.
    m_byPath.erase(entry->path);
    m_entries.erase(entry);
}
