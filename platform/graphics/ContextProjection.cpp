// Perspective drawing of images: Cairo patterns take only affine matrices, so the picture is
// resampled here, one device pixel at a time, through the inverse of the perspective map, into a
// scratch surface that Cairo then paints under the current clip.
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>

namespace gfx {

namespace {

// Above this many pixels a side the scratch surface is refused (the clip normally bounds it to
// the screen long before).
constexpr int kMaxScratchSide = 8192;

std::uint32_t texel(const unsigned char* data, int stride, int width, int height, int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride)[x];
}

// Blends two premultiplied ARGB pixels, f of 256 parts towards b; two channels per multiply.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb = (((a & 0xff00ffu) * g + (b & 0xff00ffu) * f) >> 8) & 0xff00ffu;
    const std::uint32_t ag = (((a >> 8) & 0xff00ffu) * g + ((b >> 8) & 0xff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

// The picture at (u, v) in pixel units (pixel centres at half units), transparent outside it, so
// its border fades over one pixel like an antialiased edge.
std::uint32_t sample(const unsigned char* data, int stride, int width, int height, double u, double v) {
    u -= 0.5;
    v -= 0.5;
    if (!(u > -1 && v > -1 && u < width && v < height))
        return 0;
    const double fu = std::floor(u), fv = std::floor(v);
    const int x = int(fu), y = int(fv);
    const auto ax = std::uint32_t((u - fu) * 256), ay = std::uint32_t((v - fv) * 256);
    const std::uint32_t top =
        blend(texel(data, stride, width, height, x, y), texel(data, stride, width, height, x + 1, y), ax);
    const std::uint32_t bottom = blend(texel(data, stride, width, height, x, y + 1),
                                       texel(data, stride, width, height, x + 1, y + 1), ax);
    return blend(top, bottom, ay);
}

} // namespace

void Context::drawImage(const Image& image, const Rect& rect, const ProjectiveTransform& map) {
    const int width = image.pixelWidth(), height = image.pixelHeight();
    if (m_state.singular || width == 0 || height == 0 || rect.isEmpty())
        return;
    cairo_matrix_t ctm;
    cairo_get_matrix(m_cr, &ctm);
    // Image pixels -> rect in user space -> perspective -> device pixels.
    const ProjectiveTransform toDevice = ProjectiveTransform::concat(
        ProjectiveTransform::concat(ProjectiveTransform(AffineTransform(
                                        rect.width / width, 0, 0, rect.height / height, rect.x, rect.y)),
                                    map),
        ProjectiveTransform(AffineTransform(ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0)));
    for (double v : toDevice.values())
        if (!std::isfinite(v))
            return;
    const auto fromDevice = toDevice.inverted();
    if (!fromDevice)
        return;

    // Only the device pixels both the picture and the clip reach.
    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(m_cr, &cx1, &cy1, &cx2, &cy2);
    cairo_restore(m_cr);
    const Rect area =
        toDevice.apply(Rect(0, 0, width, height)).intersection({cx1, cy1, cx2 - cx1, cy2 - cy1});
    if (area.isEmpty() || !std::isfinite(area.width) || !std::isfinite(area.height))
        return;
    const double left = std::floor(area.minX()), top = std::floor(area.minY());
    const double right = std::ceil(area.maxX()), bottom = std::ceil(area.maxY());
    if (right - left > kMaxScratchSide || bottom - top > kMaxScratchSide)
        return;
    const int outWidth = int(right - left), outHeight = int(bottom - top);

    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWidth, outHeight);
    if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch);
        return;
    }
    cairo_surface_t* source = image.surface();
    cairo_surface_flush(source);
    const unsigned char* in = cairo_image_surface_get_data(source);
    const int inStride = cairo_image_surface_get_stride(source);
    unsigned char* out = cairo_image_surface_get_data(scratch);
    const int outStride = cairo_image_surface_get_stride(scratch);
    const auto& m = fromDevice->values();
    for (int row = 0; row < outHeight; ++row) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(out + std::ptrdiff_t(row) * outStride);
        const double y = top + row + 0.5, x = left + 0.5;
        double su = x * m[0] + y * m[3] + m[6];
        double sv = x * m[1] + y * m[4] + m[7];
        double sw = x * m[2] + y * m[5] + m[8];
        for (int column = 0; column < outWidth; ++column, su += m[0], sv += m[1], sw += m[2]) {
            // A device pixel whose source point has a depth ≤ 0 shows something behind the viewer.
            pixels[column] = sw > 0 ? sample(in, inStride, width, height, su / sw, sv / sw) : 0;
        }
    }
    cairo_surface_mark_dirty(scratch);

    cairo_save(m_cr);
    cairo_identity_matrix(m_cr);
    cairo_set_source_surface(m_cr, scratch, left, top);
    cairo_paint_with_alpha(m_cr, m_state.alpha);
    cairo_restore(m_cr);
    cairo_surface_destroy(scratch);
}

} // namespace gfx
