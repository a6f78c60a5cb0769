// Any bytes as a downloaded picture (PNG, JPEG, GIF cut after its first frame, or whatever the
// loader recognises): no crash, hang, leak or undefined behaviour, and a picture that decodes
// stays within the size limits and has readable pixels.

#include "platform/graphics/Image.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto image = gfx::Image::decode(core::Data(bytes, size));
    if (!image)
        return 0;
    const int width = image->pixelWidth();
    const int height = image->pixelHeight();
    if (width < 1 || height < 1 || width > gfx::Image::kMaxDimension || height > gfx::Image::kMaxDimension ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 >
            gfx::Image::kMaxDecodedBytes)
        std::abort();
    (void)image->pixelAt(0, 0);
    (void)image->pixelAt(width - 1, height - 1);
    return 0;
}
