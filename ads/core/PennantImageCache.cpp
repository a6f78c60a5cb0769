/*
 * Maps each network-supplied name to a PNG file under the caches directory, writes only icon-sized
 * images, and reads them back through a memory of decoded images keyed by path and modification
 * date. The asynchronous fetch decodes on the decoder's worker and finishes on the main loop.
 */
#include "ads/core/PennantImageCache.h"

#include "ads/core/PennantAnswerDecoder.h"
#include "ads/core/PennantCacheName.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"

PennantImageCache::PennantImageCache() {
    m_directory = core::Container::cachesDirectory() + "/pennant/image_cache";
    // A failure here only means every image is fetched from the network.
    core::FileSystem::createDirectories(m_directory);
}

std::optional<std::string> PennantImageCache::pathForName(std::string_view name) const {
    const auto fileName = PennantCacheName::fileNameFor(name);
    if (!fileName)
        return std::nullopt;
    return m_directory + "/" + *fileName;
}

bool PennantImageCache::isIconSized(const gfx::Image& image) {
    return image.pixelWidth() <= MaxIconDimension && image.pixelHeight() <= MaxIconDimension;
}

void PennantImageCache::storeImage(const gfx::Image& image, std::string_view name) {
    const auto path = pathForName(name);
    if (!path || !isIconSized(image))
        return;
    const core::Data png = image.encodePng();
    // The remembered decoding is dropped before the empty-encoding check, so even a failed encode
    // leaves no stale image in memory for this path.
    m_decoded.erase(*path);
    if (png.empty())
        return;
    core::FileSystem::writeAtomically(*path, png);
}

bool PennantImageCache::imageIsInCache(std::string_view name) const {
    const auto path = pathForName(name);
    if (!path)
        return false;
    const auto modified = core::FileSystem::modificationDate(*path);
    if (!modified)
        return false;
    // A date in the future (a clock set back) counts as fresh.
    return core::Date::now().timeIntervalSince(*modified) <= FreshnessSeconds;
}

std::shared_ptr<gfx::Image> PennantImageCache::fetchImageNamed(std::string_view name) const {
    const auto path = pathForName(name);
    if (!path)
        return nullptr;
    const auto modified = core::FileSystem::modificationDate(*path);
    if (!modified)
        return nullptr;
    // A hit needs the same modification date, so a file rewritten since it was decoded misses and
    // is decoded again.
    if (auto remembered = m_decoded.find(*path, *modified))
        return remembered;
    auto image = gfx::Image::decodeFile(*path);
    if (!image || !isIconSized(*image))
        return nullptr;
    m_decoded.insert(*path, *modified, image);
    return image;
}

void PennantImageCache::fetchImageNamed(std::string_view name, const PennantAnswerDecoder& decoder,
                                        ImageCompletion completion) const {
    const auto path = pathForName(name);
    const auto modified = path ? core::FileSystem::modificationDate(*path) : std::nullopt;
    if (!modified) {
        completion(nullptr);
        return;
    }
    if (auto remembered = m_decoded.find(*path, *modified)) {
        completion(std::move(remembered));
        return;
    }
    // Only a weak reference goes to the worker, so a pending decode does not keep the cache alive.
    std::weak_ptr<const PennantImageCache> weak = weak_from_this();
    decoder.perform([path = *path, modified = *modified, weak,
                     completion = std::move(completion)]() mutable -> std::function<void()> {
        auto image = gfx::Image::decodeFile(path);
        // An oversized image becomes null here, so the completion gets null, just as the
        // synchronous fetch returns it.
        if (image && !isIconSized(*image))
            image = nullptr;
        return [path = std::move(path), modified, weak = std::move(weak), completion = std::move(completion),
                image = std::move(image)]() mutable {
            // This closure runs on the main loop, where m_decoded is touched; a null image is
            // never remembered.
            if (auto cache = weak.lock(); cache && image)
                cache->m_decoded.insert(path, modified, image);
            completion(std::move(image));
        };
    });
}
