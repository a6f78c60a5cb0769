// Perspective drawing of images. Cairo patterns take only affine matrices, so:
// - when the depth changes along one device axis only (a turn about a vertical or horizontal
//   axis, as a flip is), the picture is painted in pixel-aligned strips across that axis, each
//   through the affine map that touches the perspective at the strip's middle (over a few pixels
//   the two differ by far less than a pixel, and aligned strips leave no seams);
// - otherwise it is resampled one device pixel at a time through the inverse of the perspective
//   map into a scratch surface that Cairo then paints under the current clip.
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gfx {

namespace {

// Above this many pixels a side the scratch surface is refused (the clip normally bounds it to
// the screen long before).
constexpr int kMaxScratchSide = 8192;

// Blends two premultiplied ARGB pixels, f of 256 parts towards b; two channels per multiply.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb = (((a & 0xff00ffu) * g + (b & 0xff00ffu) * f) >> 8) & 0xff00ffu;
    const std::uint32_t ag = (((a >> 8) & 0xff00ffu) * g + ((b >> 8) & 0xff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

// Bilinear sampling of a premultiplied ARGB picture, transparent outside it so that its border
// fades over one pixel like an antialiased edge.
class Sampler {
public:
    Sampler(const unsigned char* data, int stride, int width, int height)
        : m_data(data), m_stride(stride), m_width(width), m_height(height) {}

    // The picture at (u, v) in pixel units, pixel centres at half units.
    std::uint32_t operator()(double u, double v) const {
        // Shifted by half a pixel to the centres and by one more so that everything that can
        // touch the picture is positive; then 8 bits of fraction.
        const double su = (u + 0.5) * 256, sv = (v + 0.5) * 256;
        if (!(su > 0 && sv > 0 && su < (m_width + 1) * 256.0 && sv < (m_height + 1) * 256.0))
            return 0;
        const int iu = int(su), iv = int(sv);
        const int x = (iu >> 8) - 1, y = (iv >> 8) - 1;
        const std::uint32_t ax = iu & 0xff, ay = iv & 0xff;
        if (x >= 0 && y >= 0 && x + 1 < m_width && y + 1 < m_height) {
            const auto* row =
                reinterpret_cast<const std::uint32_t*>(m_data + std::ptrdiff_t(y) * m_stride) + x;
            const auto* next = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const unsigned char*>(row) + m_stride);
            return blend(blend(row[0], row[1], ax), blend(next[0], next[1], ax), ay);
        }
        return blend(blend(texel(x, y), texel(x + 1, y), ax), blend(texel(x, y + 1), texel(x + 1, y + 1), ax),
                     ay);
    }

private:
    std::uint32_t texel(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return 0;
        return reinterpret_cast<const std::uint32_t*>(m_data + std::ptrdiff_t(y) * m_stride)[x];
    }

    const unsigned char* m_data;
    int m_stride;
    int m_width;
    int m_height;
};

// Device pixels [left, right) × [top, bottom).
struct PixelArea {
    int left, top, right, bottom;
};

// Width of a strip in device pixels.
constexpr int kStripWidth = 16;
// Above this ratio of depths across the area the strips would have to be very thin.
constexpr double kMaxDepthRatio = 8;

bool paintInStrips(cairo_t* cr, cairo_surface_t* picture, const ProjectiveTransform& fromDevice,
                   const PixelArea& area, double alpha) {
    const auto& m = fromDevice.values();
    // The reciprocal depth of a device point is X·m[2] + Y·m[5] + m[8].
    const bool columns = m[5] == 0, rows = !columns && m[2] == 0;
    if (!columns && !rows)
        return false;
    const double near = columns ? area.left * m[2] + m[8] : area.top * m[5] + m[8];
    const double far = columns ? area.right * m[2] + m[8] : area.bottom * m[5] + m[8];
    if (!(near > 0 && far > 0) || std::max(near, far) > kMaxDepthRatio * std::min(near, far))
        return false;

    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const int first = columns ? area.left : area.top, last = columns ? area.right : area.bottom;
    for (int start = first; start < last; start += kStripWidth) {
        const int end = std::min(start + kStripWidth, last);
        const double middle = (start + end) / 2.0;
        const double x = columns ? middle : (area.left + area.right) / 2.0;
        const double y = columns ? (area.top + area.bottom) / 2.0 : middle;
        // The source point of (x, y) and how it moves with x and y there.
        const double su = x * m[0] + y * m[3] + m[6], sv = x * m[1] + y * m[4] + m[7];
        const double sw = x * m[2] + y * m[5] + m[8];
        const double u = su / sw, v = sv / sw;
        cairo_matrix_t toSource;
        toSource.xx = (m[0] - u * m[2]) / sw;
        toSource.xy = (m[3] - u * m[5]) / sw;
        toSource.yx = (m[1] - v * m[2]) / sw;
        toSource.yy = (m[4] - v * m[5]) / sw;
        toSource.x0 = u - toSource.xx * x - toSource.xy * y;
        toSource.y0 = v - toSource.yx * x - toSource.yy * y;
        cairo_matrix_t check = toSource;
        if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS)
            continue;
        cairo_pattern_set_matrix(pattern, &toSource);
        cairo_save(cr);
        if (columns)
            cairo_rectangle(cr, start, area.top, end - start, area.bottom - area.top);
        else
            cairo_rectangle(cr, area.left, start, area.right - area.left, end - start);
        cairo_clip(cr);
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    return true;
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
    cairo_surface_t* source = image.surface();
    if (paintInStrips(m_cr, source, *fromDevice, {int(left), int(top), int(right), int(bottom)},
                      m_state.alpha))
        return;

    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWidth, outHeight);
    if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch);
        return;
    }
    cairo_surface_flush(source);
    const Sampler sample(cairo_image_surface_get_data(source), cairo_image_surface_get_stride(source), width,
                         height);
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
            if (sw > 0) {
                const double r = 1 / sw;
                pixels[column] = sample(su * r, sv * r);
            } else {
                pixels[column] = 0;
            }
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
