/*
 * Decodes PNG, JPEG and GIF bytes into premultiplied ARGB32 Cairo surfaces wrapped as shared Image
 * objects, and also creates, converts, crops, samples and PNG-encodes those images. Decoding picks
 * one gdk-pixbuf loader by signature, trims a GIF to its first frame, and feeds the bytes in
 * slices while a size-prepared callback can refuse an oversized header. It then checks the decoded
 * size again and converts the pixbuf's straight alpha. Every Image comes from adopt(), which takes
 * over one surface reference that the destructor releases. Failures return nullptr and, through
 * fail(), fill the optional error with a domain code and a description.
 */
#include "platform/graphics/Image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

namespace {

// The product is taken in 64 bits so it cannot overflow; 4096 × 4096 × 4 is exactly 64 MiB and
// passes, while 4097 on either side fails on the dimension test.
bool sizeAllowed(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        return false;
    if (width > Image::kMaxDimension || height > Image::kMaxDimension)
        return false;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 <=
           Image::kMaxDecodedBytes;
}

// Rejects NaN, infinities, zero and negatives; size() divides by the scale.
bool scaleAllowed(double scale) {
    return std::isfinite(scale) && scale > 0;
}

// Lives on decode()'s stack, so the loader is closed and released on every return path; refused is
// set by onSizePrepared and read by decode()'s feed loop.
struct LoaderGuard {
    GdkPixbufLoader* loader;
    bool refused = false;
    ~LoaderGuard() {
        // Closing a loader that saw bad or partial data reports an error we do not need.
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
};

// data is the guard that decode() passed when connecting the signal; width and height are the
// dimensions the loader read from the header.
void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* guard = static_cast<LoaderGuard*>(data);
    if (!sizeAllowed(width, height)) {
        guard->refused = true;
        // A requested size of 0 × 0 makes the loaders give up before allocating any pixels.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

// Straight-alpha RGB(A) bytes to Cairo's native-endian premultiplied ARGB32.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // Only 8-bit RGB with at least 3 or 4 channels is converted; anything else yields nullptr,
    // which decode() reports as undecodable.
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (hasAlpha ? 4 : 3))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo must flush pending work before its pixel data is written directly.
    cairo_surface_flush(surface);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int dstStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const guchar* s = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
        for (int x = 0; x < width; ++x, s += channels) {
            // Rounded premultiplication: a channel of 200 with alpha 128 gives (25600 + 127) / 255
            // = 100. The word 0xAARRGGBB, stored as a native-endian uint32, is Cairo's ARGB32
            // layout.
            const std::uint32_t a = hasAlpha ? s[3] : 255;
            auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            d[x] = (a << 24) | (premultiply(s[0]) << 16) | (premultiply(s[1]) << 8) | premultiply(s[2]);
        }
    }
    // Tells Cairo the pixels were changed outside its own drawing calls.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// A GIF cut after its first image. An animation's frames are all decoded and kept, each up to
// the size limit, so a small file with thousands of frames could exhaust memory; we only ever
// show the first frame. Anything that is not a well-formed GIF up to that frame is returned
// unchanged for the loader to judge.
core::Data firstGifFrame(const core::Data& bytes) {
    // 13 bytes are the 6-byte signature plus the 7-byte logical screen descriptor, whose packed
    // flags are at offset 10.
    const std::uint8_t* p = bytes.bytes();
    const std::size_t n = bytes.size();
    if (n < 13 || std::memcmp(p, "GIF8", 4) != 0)
        return bytes;
    auto colorTableSize = [](std::uint8_t flags) -> std::size_t {
        // Bit 0x80 says a colour table follows; the low three bits k give 2^(k+1) entries of 3
        // bytes, so flags 0x87 mean 3 × 256 = 768 bytes.
        return (flags & 0x80) ? 3u * (2u << (flags & 7)) : 0;
    };
    // Skips data sub-blocks starting at i; returns the offset after the terminator, or 0.
    auto skipSubBlocks = [&](std::size_t i) -> std::size_t {
        // Running off the end returns 0, which callers treat as malformed; a real end offset is
        // never 0.
        while (i < n) {
            const std::size_t length = p[i];
            if (length == 0)
                return i + 1;
            i += 1 + length;
        }
        return 0;
    };
    std::size_t i = 13 + colorTableSize(p[10]);
    while (i < n) {
        if (p[i] == 0x21) { // extension: label, then sub-blocks
            // Skips the 0x21 introducer and the label byte before the sub-blocks.
            if (i + 2 > n || !(i = skipSubBlocks(i + 2)))
                return bytes;
        } else if (p[i] == 0x2c) { // image descriptor, local colour table, code size, data
            // The descriptor is 10 bytes (separator, four 16-bit fields, packed flags at i + 9);
            // the extra 1 skips the LZW minimum code size byte before the data sub-blocks.
            if (i + 10 > n)
                return bytes;
            i += 10 + colorTableSize(p[i + 9]) + 1;
            if (i >= n || !(i = skipSubBlocks(i)))
                return bytes;
            // Everything up to the end of the first image's data, followed by a trailer so the
            // loader sees a complete file.
            std::vector<std::uint8_t> cut(p, p + i);
            cut.push_back(0x3b); // trailer
            return core::Data(std::move(cut));
        } else {
            return bytes;
        }
    }
    return bytes;
}

// Output callback for cairo_surface_write_to_png_stream; closure is the vector being filled.
cairo_status_t appendToVector(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// The pixel dimensions are read once from the surface and cached.
Image::Image(cairo_surface_t* surface, double scale)
    : m_surface(surface), m_scale(scale), m_pixelWidth(cairo_image_surface_get_width(surface)),
      m_pixelHeight(cairo_image_surface_get_height(surface)) {}

Image::~Image() {
    cairo_surface_destroy(m_surface);
}

// Takes ownership of exactly one surface reference. A null surface gives nullptr, so callers can
// pass a failed conversion straight through.
std::shared_ptr<Image> Image::adopt(cairo_surface_t* surface, double scale) {
    if (!surface)
        return nullptr;
    return std::shared_ptr<Image>(new Image(surface, scale));
}

namespace {

// The formats we decode, told by their signatures. Each gets the one loader that reads it: left
// to guess, gdk-pixbuf would offer the bytes to every loader it has (SVG, XPM and others that
// are slow, or that copy their input into temporary files).
const char* formatOf(const core::Data& bytes) {
    // substr shortens for input smaller than a signature, so such input never matches. Only these
    // signatures choose a loader type.
    static const struct {
        std::string_view signature;
        const char* type;
    } kFormats[] = {
        {"\x89PNG\r\n\x1a\n", "png"}, {"\xff\xd8\xff", "jpeg"}, {"GIF87a", "gif"}, {"GIF89a", "gif"}};
    for (const auto& format : kFormats)
        if (bytes.view().substr(0, format.signature.size()) == format.signature)
            return format.type;
    return nullptr;
}

// Returns nullptr so callers can return its result directly.
std::shared_ptr<Image> fail(core::Error* error, Image::DecodeError code, std::string description) {
    if (error)
        *error = core::Error(Image::kErrorDomain, code, std::move(description));
    return nullptr;
}

} // namespace

// The order matters: scale and signature are checked before any loader exists, and the size is
// refused during the header when possible and checked again after decoding.
std::shared_ptr<Image> Image::decode(const core::Data& input, double scale, core::Error* error) {
    if (!scaleAllowed(scale))
        return fail(error, Undecodable, "The picture scale must be positive.");
    const char* type = formatOf(input);
    if (!type)
        return fail(error, UnsupportedFormat, "The picture is not a PNG, JPEG or GIF file.");
    // May be a trimmed copy of input (a GIF with its first frame only) or input itself.
    const core::Data bytes = firstGifFrame(input);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    if (!loader)
        return fail(error, UnsupportedFormat,
                    std::string("No decoder for ") + type + " pictures is installed.");
    LoaderGuard guard{loader};
    g_signal_connect(guard.loader, "size-prepared", G_CALLBACK(onSizePrepared), &guard);
    const auto tooLarge = [&] {
        return fail(error, TooLarge,
                    "The picture is larger than " + std::to_string(kMaxDimension) + " pixels a side or " +
                        std::to_string(kMaxDecodedBytes / (1024 * 1024)) + " MiB decoded.");
    };
    const auto undecodable = [&] {
        return fail(error, Undecodable, std::string("The ") + type + " picture is damaged or incomplete.");
    };
    // Feed the bytes in slices so that a refused header stops the work early.
    constexpr std::size_t kSlice = 64 * 1024;
    // Stops feeding once the header was refused; a failed write is reported as too large or
    // damaged depending on whether the callback refused it.
    for (std::size_t offset = 0; offset < bytes.size() && !guard.refused; offset += kSlice) {
        const std::size_t length = std::min(kSlice, bytes.size() - offset);
        if (!gdk_pixbuf_loader_write(guard.loader, bytes.bytes() + offset, length, nullptr))
            return guard.refused ? tooLarge() : undecodable();
    }
    // The refusal can come during the last slice even when that write reported success.
    if (guard.refused)
        return tooLarge();
    // Closing finishes decoding; truncated data fails here.
    if (!gdk_pixbuf_loader_close(guard.loader, nullptr))
        return undecodable();
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(guard.loader); // owned by the loader
    if (!pixbuf)
        return undecodable();
    // Checked again on the decoded pixbuf, whether or not the callback ran for it.
    if (!sizeAllowed(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)))
        return tooLarge();
    // A pixbuf layout that surfaceFromPixbuf cannot convert arrives here as nullptr and becomes
    // undecodable.
    auto image = adopt(surfaceFromPixbuf(pixbuf), scale);
    if (!image)
        return undecodable();
    return image;
}

// Failing to open and a read error (badbit) are both reported as unreadable; reaching end of file
// is not an error.
std::shared_ptr<Image> Image::decodeFile(const std::string& path, double scale, core::Error* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(error, Unreadable, "The picture file '" + path + "' cannot be read.");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return fail(error, Unreadable, "The picture file '" + path + "' cannot be read.");
    return decode(core::Data(std::move(bytes)), scale, error);
}

std::shared_ptr<Image> Image::create(Size size, double scale) {
    if (!scaleAllowed(scale) || !std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 ||
        size.height < 0)
        return nullptr;
    // The epsilon keeps floating-point noise from adding a pixel: a product of 100.00000000000001
    // becomes 100, not 101, while 10.5 points at scale 2 still gives 21.
    const double w = std::ceil(size.width * scale - 1e-9);
    const double h = std::ceil(size.height * scale - 1e-9);
    // A zero-sized picture is legitimate (an empty view); Cairo supports it.
    if (w > kMaxDimension || h > kMaxDimension || w * h * 4 > static_cast<double>(kMaxDecodedBytes))
        return nullptr;
    // A zero size gives ceil(-1e-9) = -0; the clamp keeps the cast at 0.
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(std::max(0.0, w)), static_cast<int>(std::max(0.0, h)));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return adopt(surface, scale);
}

// An ARGB32 surface is shared with an added reference, so the caller keeps its own reference.
std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface, double scale) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || !scaleAllowed(scale))
        return nullptr;
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32)
        return adopt(cairo_surface_reference(surface), scale);
    // Other formats (RGB24 snapshots, A8 masks) are converted once, so every image has one layout.
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(converted) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(converted);
        return nullptr;
    }
    cairo_t* cr = cairo_create(converted);
    cairo_set_source_surface(cr, surface, 0, 0);
    // SOURCE replaces the destination pixels instead of blending over the transparent new surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return adopt(converted, scale);
}

// Flushed first so pending drawing is in the encoded pixels; a zero-sized image returns empty
// Data, the same result as an encoding failure.
core::Data Image::encodePng() const {
    std::vector<std::uint8_t> out;
    cairo_surface_flush(m_surface);
    if (m_pixelWidth == 0 || m_pixelHeight == 0)
        return {};
    if (cairo_surface_write_to_png_stream(m_surface, appendToVector, &out) != CAIRO_STATUS_SUCCESS)
        return {};
    return core::Data(std::move(out));
}

// standardized() turns negative widths and heights positive. Infinite edges are refused before
// floor and ceil because they cannot be cast to int. Example: (1.5, 2.2, 3, 1) rounds outward to x
// 1 to 5 and y 2 to 4, a 4 × 2 rectangle before clipping.
std::shared_ptr<Image> Image::crop(const Rect& pixelRect) const {
    const Rect s = pixelRect.standardized();
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.width) || !std::isfinite(s.height))
        return nullptr;
    const double left = std::floor(s.minX()), top = std::floor(s.minY());
    const Rect r = Rect(left, top, std::ceil(s.maxX()) - left, std::ceil(s.maxY()) - top)
                       .intersection(Rect(0, 0, m_pixelWidth, m_pixelHeight));
    if (r.isEmpty())
        return nullptr;
    const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
    const int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(m_surface);
    const unsigned char* src = cairo_image_surface_get_data(m_surface);
    const int srcStride = cairo_image_surface_get_stride(m_surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int dstStride = cairo_image_surface_get_stride(surface);
    // Rows are copied one by one because the two strides can differ; each ARGB32 pixel is 4 bytes.
    // The crop keeps the source image's scale.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dstStride,
                    src + static_cast<std::ptrdiff_t>(y + y0) * srcStride +
                        static_cast<std::ptrdiff_t>(x0) * 4,
                    static_cast<std::size_t>(w) * 4);
    cairo_surface_mark_dirty(surface);
    return adopt(surface, m_scale);
}

// Reads the premultiplied word and divides each channel by alpha: 0x80400000 gives alpha 128/255
// and red (64/255) / (128/255) = 0.5. The min() caps channels that exceed their alpha.
Color Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_pixelWidth || y >= m_pixelHeight)
        return Color::clear();
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(
        data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(m_surface) +
        static_cast<std::ptrdiff_t>(x) * 4);
    const double a = ((p >> 24) & 0xff) / 255.0;
    // Fully transparent pixels return clear rather than dividing by zero.
    if (a == 0)
        return Color::clear();
    auto channel = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
    return {channel(16), channel(8), channel(0), a};
}

} // namespace gfx
