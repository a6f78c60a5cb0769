#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class Context;

// A bitmap picture: a Cairo image surface (ARGB32, premultiplied alpha) and the scale that
// turns its pixels into points (1, or 2 for a sharp picture). Images are shared and treated as
// immutable once handed out; to draw a new picture use render() (or a Context on an image you
// have just created and not yet shared).
class Image {
public:
    // Decoded sizes above these are refused, so a hostile file cannot exhaust memory.
    static constexpr int kMaxDimension = 4096;
    static constexpr std::uint64_t kMaxDecodedBytes = 64ull * 1024 * 1024;

    // Why decoding failed (Error::code; the description says it in words).
    static constexpr const char* kErrorDomain = "gfx.ImageErrorDomain";
    enum DecodeError {
        UnsupportedFormat = -1, // not a PNG, JPEG or GIF by its signature
        Undecodable = -2,       // damaged or truncated data
        TooLarge = -3,          // above the size limits
        Unreadable = -4,        // the file could not be read
    };

    // PNG, JPEG or GIF (its first frame) from bytes, the format told by the signature at its
    // start; no other format is ever handed to a decoder. nullptr for anything else, undecodable
    // or too big, with the reason in *error when given. Safe to call from any thread.
    static std::shared_ptr<Image> decode(const core::Data& bytes, double scale = 1,
                                         core::Error* error = nullptr);
    // Reads and decodes a file; nullptr when it cannot be read or decoded.
    static std::shared_ptr<Image> decodeFile(const std::string& path, double scale = 1,
                                             core::Error* error = nullptr);
    // A fully transparent image of the given size in points (pixels rounded up); nullptr for a
    // size that is negative or above the limits.
    static std::shared_ptr<Image> create(Size size, double scale = 1);
    // Draws into a new transparent image of the given size; the context's user space is in
    // points with the origin at the top left. nullptr when the size is refused.
    template <typename Draw> static std::shared_ptr<Image> render(Size size, double scale, Draw&& draw);
    // Shares an ARGB32 image surface (a reference is taken); other image formats are copied
    // into ARGB32. nullptr for a surface that is not an image surface.
    static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface, double scale = 1);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Size in points.
    Size size() const { return {m_pixelWidth / m_scale, m_pixelHeight / m_scale}; }
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }
    double scale() const { return m_scale; }
    cairo_surface_t* surface() const { return m_surface; }

    // PNG bytes of the pixels (empty Data when encoding fails).
    core::Data encodePng() const;
    // The part of the image inside rect, given in pixels (as the phone's image cropping does) and
    // clipped to the image; nullptr when nothing is left. Fractional edges are rounded outwards.
    std::shared_ptr<Image> crop(const Rect& pixelRect) const;
    // The colour of one pixel, with alpha unpremultiplied; clear outside the image.
    Color pixelAt(int x, int y) const;

private:
    Image(cairo_surface_t* surface, double scale);
    static std::shared_ptr<Image> adopt(cairo_surface_t* surface, double scale);

    cairo_surface_t* m_surface;
    double m_scale;
    int m_pixelWidth;
    int m_pixelHeight;
};

} // namespace gfx

#include "platform/graphics/Context.h"

namespace gfx {

template <typename Draw> std::shared_ptr<Image> Image::render(Size size, double scale, Draw&& draw) {
    auto image = create(size, scale);
    if (!image)
        return nullptr;
    {
        Context context(*image);
        draw(context);
    }
    return image;
}

} // namespace gfx
