#pragma once

#include "ads/core/PennantDecodedImages.h"

#include <functional>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {
class Image;
}

// Images kept on disk between runs (browser icons, action icons), one PNG file per name under
// the caches directory's "pennant/image_cache". The callers decide what to fetch and under which
// name; the cache only stores, checks freshness and reads. Its directory is worked out from the
// container when it is made. Main thread only.
//
// Names come from the network, so they go through PennantCacheName: a name that could leave the
// directory is encoded, an empty or overlong one is never stored (and so never in the cache).
//
// Pictures come from the network too. Icons are drawn at their own size, in a 48-point banner or
// a toolbar, so one wider or taller than MaxIconDimension pixels is no icon: it is neither stored
// nor read back. Decoded images kept in memory are bounded by MaxRememberedBytes.
class PennantAnswerDecoder;

class PennantImageCache : public std::enable_shared_from_this<PennantImageCache> {
public:
    using ImageCompletion = std::function<void(std::shared_ptr<gfx::Image>)>;

    // An entry is fresh for this many seconds after its file was last written.
    static constexpr double FreshnessSeconds = 3141592;
    // The largest width and height of an icon, in pixels.
    static constexpr int MaxIconDimension = 256;
    // The most the decoded images remembered in memory may take.
    static constexpr std::size_t MaxRememberedBytes = 4 * 1024 * 1024;

    // Whether an image is small enough to be an icon.
    static bool isIconSized(const gfx::Image& image);

    // The default environment's cache.
    static PennantImageCache& sharedCache();

    // Writes the image's PNG encoding under the name, replacing any earlier file; failures, and
    // images that are not icon-sized, are ignored (the image will simply be fetched again).
    void storeImage(const gfx::Image& image, std::string_view name);
    // True when the name's file exists and was written at most FreshnessSeconds ago (or in the
    // future). The content is not looked at.
    bool imageIsInCache(std::string_view name) const;
    // The image in the name's file, fresh or not; nothing when missing, unreadable or not
    // icon-sized. Decoded images are remembered against the file's modification date, so the
    // icons every ad shows are read from disk once, yet a file replaced behind our back is read
    // again; the least recently used are forgotten first.
    std::shared_ptr<gfx::Image> fetchImageNamed(std::string_view name) const;
    // The same image, but a file not decoded yet is read and decoded on `decoder`'s worker, so the
    // main thread never waits for the disk or the decoder; `completion` runs on the main loop, or
    // at once when the image is remembered or there is no file. A cache that is gone by then
    // remembers nothing, and the completion still runs.
    void fetchImageNamed(std::string_view name, const PennantAnswerDecoder& decoder,
                         ImageCompletion completion) const;

    const std::string& cacheDirectory() const noexcept { return m_directory; }
    // The file that holds the name, or nothing for a name that is refused.
    std::optional<std::string> pathForName(std::string_view name) const;
    // What the decoded images remembered in memory take now.
    std::size_t rememberedBytes() const noexcept { return m_decoded.bytes(); }

    PennantImageCache();
    PennantImageCache(const PennantImageCache&) = delete;
    PennantImageCache& operator=(const PennantImageCache&) = delete;

private:
    std::string m_directory;
    mutable PennantDecodedImages m_decoded{MaxRememberedBytes};
};
