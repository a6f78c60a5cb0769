#pragma once

#include "platform/foundation/Date.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {
class Image;
}

// Images kept on disk between runs (browser icons, action icons), one PNG file per name under
// the caches directory's "pennant/image_cache". The callers decide what to fetch and under which
// name; the cache only stores, checks freshness and reads. One instance per process, never
// destroyed. Main thread only.
//
// Names come from the network, so they go through PennantCacheName: a name that could leave the
// directory is encoded, an empty or overlong one is never stored (and so never in the cache).
class PennantImageCache {
public:
    // An entry is fresh for this many seconds after its file was last written.
    static constexpr double FreshnessSeconds = 3141592;

    static PennantImageCache& sharedCache();

    // Writes the image's PNG encoding under the name, replacing any earlier file; failures are
    // ignored (the image will simply be fetched again).
    void storeImage(const gfx::Image& image, std::string_view name);
    // True when the name's file exists and was written at most FreshnessSeconds ago (or in the
    // future). The content is not looked at.
    bool imageIsInCache(std::string_view name) const;
    // The image in the name's file, fresh or not; nothing when missing or unreadable. Decoded
    // images are remembered against the file's modification date, so the icons every ad shows
    // are read from disk once, yet a file replaced behind our back is read again.
    std::shared_ptr<gfx::Image> fetchImageNamed(std::string_view name) const;

    const std::string& cacheDirectory() const noexcept { return m_directory; }
    // The file that holds the name, or nothing for a name that is refused.
    std::optional<std::string> pathForName(std::string_view name) const;

    // Works the directory out again from the current container (tests point the container at a
    // fresh temporary directory).
    void resetForTesting();

    PennantImageCache(const PennantImageCache&) = delete;
    PennantImageCache& operator=(const PennantImageCache&) = delete;

private:
    PennantImageCache();
    ~PennantImageCache() = delete;
    void setUpDirectory();

    std::string m_directory;
    struct Remembered {
        core::Date modified;
        std::shared_ptr<gfx::Image> image;
    };
    mutable std::map<std::string, Remembered, std::less<>> m_decoded;
};
