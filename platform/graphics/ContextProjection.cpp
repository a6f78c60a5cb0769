// Perspective drawing of images. Cairo patterns take only affine matrices, so the picture is
// resampled here, one device pixel at a time, through the inverse of the perspective map, into a
// scratch surface that Cairo then paints under the current clip. Along a device column whose
// depth is the same all the way (a turn about a vertical axis, as a flip is), or a row likewise,
// the map is affine: the source point then moves in even steps, with no division per pixel; and
// when such a column shows one column of the picture, that column is blended once and each
// pixel needs only two texels.
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

    // Fixed-point coordinates of a point (u, v) in pixel units: (u + 0.5) · 65536, that is,
    // shifted to the pixel centres and by one more pixel so that everything that can touch the
    // picture is positive.
    static constexpr double kOne = 65536;
    // (Truncated: off by less than a 65536th of a pixel for negative values.)
    static std::int64_t fixed(double u) { return std::int64_t((u + 0.5) * kOne); }
    // Coordinates beyond this many pixels stay in floating point.
    static constexpr double kFixedLimit = 1e9;

    // The picture at (u, v) in pixel units, pixel centres at half units.
    std::uint32_t operator()(double u, double v) const {
        if (!(u > -1 && v > -1 && u < m_width + 1 && v < m_height + 1))
            return 0;
        return at(fixed(u), fixed(v));
    }

    std::uint32_t at(std::int64_t fu, std::int64_t fv) const {
        if (!(fu > 0 && fv > 0 && fu < (m_width + 1) * std::int64_t(kOne) &&
              fv < (m_height + 1) * std::int64_t(kOne)))
            return 0;
        const int x = int(fu >> 16) - 1, y = int(fv >> 16) - 1;
        const auto ax = std::uint32_t(fu >> 8) & 0xff, ay = std::uint32_t(fv >> 8) & 0xff;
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

    int width() const { return m_width; }
    int height() const { return m_height; }
    // A pixel of the picture; clear outside it.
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

// `count` device pixels along a line over which the source point moves evenly, from (u, v) by
// (du, dv) a pixel; out advances by `step` pixels.
void resampleLine(const Sampler& sample, std::uint32_t* out, std::ptrdiff_t step, int count, double u,
                  double v, double du, double dv) {
    const double uEnd = u + du * (count - 1), vEnd = v + dv * (count - 1);
    const double limit = Sampler::kFixedLimit;
    if (!(std::fabs(u) < limit && std::fabs(v) < limit && std::fabs(uEnd) < limit &&
          std::fabs(vEnd) < limit)) {
        for (int i = 0; i < count; ++i, out += step)
            *out = sample(u + du * i, v + dv * i);
        return;
    }
    std::int64_t fu = Sampler::fixed(u), fv = Sampler::fixed(v);
    const auto dfu = std::int64_t(std::llround(du * Sampler::kOne)),
               dfv = std::int64_t(std::llround(dv * Sampler::kOne));
    for (int i = 0; i < count; ++i, out += step, fu += dfu, fv += dfv)
        *out = sample.at(fu, fv);
}

// Above this many blended texels the column-by-column path keeps to resampleLine.
constexpr std::size_t kMaxColumnTexels = 1u << 22;

// The column case when each device column also shows a single column of the picture (no shear):
// the picture's columns are first blended across once per device column, then each device pixel
// blends two texels of that column, instead of four of the picture.
void resampleColumns(const Sampler& sample, std::uint32_t* out, std::ptrdiff_t rowStep, int outWidth,
                     int outHeight, const std::vector<double>& us, const std::vector<double>& vs,
                     const std::vector<double>& dvs) {
    const int height = sample.height();
    std::vector<std::uint32_t> column(std::size_t(height) + 2);
    for (int c = 0; c < outWidth; ++c) {
        const double u = us[c];
        if (!(u > -1 && u < sample.width() + 1))
            continue;
        const std::int64_t fu = Sampler::fixed(u);
        const int x = int(fu >> 16) - 1;
        const auto ax = std::uint32_t(fu >> 8) & 0xff;
        // column[j + 1] is row j of the blended column; rows -1 and height are clear.
        for (int j = 0; j < height; ++j)
            column[std::size_t(j) + 1] = blend(sample.texel(x, j), sample.texel(x + 1, j), ax);
        const double v = vs[c], dv = dvs[c];
        const double vEnd = v + dv * (outHeight - 1);
        if (!(std::fabs(v) < Sampler::kFixedLimit && std::fabs(vEnd) < Sampler::kFixedLimit))
            continue; // a column seen edge-on so closely that nothing of it fits the screen
        std::int64_t fv = Sampler::fixed(v);
        const auto dfv = std::int64_t(std::llround(dv * Sampler::kOne));
        std::uint32_t* pixel = out + c;
        for (int r = 0; r < outHeight; ++r, pixel += rowStep, fv += dfv) {
            if (!(fv > 0 && fv < std::int64_t(height + 1) << 16))
                continue;
            const auto y = std::size_t(fv >> 16); // row y - 1 of the picture, and the next
            *pixel = blend(column[y], column[y + 1], std::uint32_t(fv >> 8) & 0xff);
        }
    }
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
    const Sampler sample(cairo_image_surface_get_data(source), cairo_image_surface_get_stride(source), width,
                         height);
    auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(scratch));
    const std::ptrdiff_t rowStep = cairo_image_surface_get_stride(scratch) / 4;
    // A device point (x, y) comes from source pixel (x·m0 + y·m3 + m6, x·m1 + y·m4 + m7) / w, with
    // w = x·m2 + y·m5 + m8; w ≤ 0 means the point shows something behind the viewer. The scratch
    // surface starts out transparent, so what shows nothing is skipped.
    const auto& m = fromDevice->values();
    if (m[5] == 0 && m[3] == 0 && std::size_t(outWidth) * std::size_t(height) <= kMaxColumnTexels) {
        std::vector<double> us(outWidth, -2), vs(outWidth), dvs(outWidth);
        const double y = top + 0.5;
        for (int column = 0; column < outWidth; ++column) {
            const double x = left + column + 0.5, w = x * m[2] + m[8];
            if (!(w > 0))
                continue;
            const double r = 1 / w;
            us[column] = (x * m[0] + m[6]) * r;
            vs[column] = (x * m[1] + y * m[4] + m[7]) * r;
            dvs[column] = m[4] * r;
        }
        resampleColumns(sample, out, rowStep, outWidth, outHeight, us, vs, dvs);
    } else if (m[5] == 0) {
        const double y = top + 0.5;
        for (int column = 0; column < outWidth; ++column) {
            const double x = left + column + 0.5, w = x * m[2] + m[8];
            if (!(w > 0))
                continue;
            const double r = 1 / w;
            resampleLine(sample, out + column, rowStep, outHeight, (x * m[0] + y * m[3] + m[6]) * r,
                         (x * m[1] + y * m[4] + m[7]) * r, m[3] * r, m[4] * r);
        }
    } else if (m[2] == 0) {
        const double x = left + 0.5;
        for (int row = 0; row < outHeight; ++row) {
            const double y = top + row + 0.5, w = y * m[5] + m[8];
            if (!(w > 0))
                continue;
            const double r = 1 / w;
            resampleLine(sample, out + row * rowStep, 1, outWidth, (x * m[0] + y * m[3] + m[6]) * r,
                         (x * m[1] + y * m[4] + m[7]) * r, m[0] * r, m[1] * r);
        }
    } else {
        for (int row = 0; row < outHeight; ++row) {
            std::uint32_t* pixels = out + row * rowStep;
            const double y = top + row + 0.5, x = left + 0.5;
            double su = x * m[0] + y * m[3] + m[6];
            double sv = x * m[1] + y * m[4] + m[7];
            double sw = x * m[2] + y * m[5] + m[8];
            for (int column = 0; column < outWidth; ++column, su += m[0], sv += m[1], sw += m[2]) {
                if (sw > 0) {
                    const double r = 1 / sw;
                    pixels[column] = sample(su * r, sv * r);
                }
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
