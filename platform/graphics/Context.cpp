#include "platform/graphics/Context.h"

#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

namespace {

double unit(double v) {
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Painting helpers that must not disturb the caller's path (the phone keeps it across them)
// take it aside and put it back. Cairo's save/restore does not cover the path, and the copy is
// in user space, so the keeper must outlive any save/restore pair in between.
class PathKeeper {
public:
    explicit PathKeeper(cairo_t* cr) : m_cr(cr), m_path(cairo_copy_path(cr)) { cairo_new_path(cr); }
    ~PathKeeper() {
        cairo_new_path(m_cr);
        if (m_path->status == CAIRO_STATUS_SUCCESS)
            cairo_append_path(m_cr, m_path);
        cairo_path_destroy(m_path);
    }
    PathKeeper(const PathKeeper&) = delete;
    PathKeeper& operator=(const PathKeeper&) = delete;

private:
    cairo_t* m_cr;
    cairo_path_t* m_path;
};

} // namespace

Context::Context(Image& image) : m_cr(cairo_create(image.surface())) {
    init();
    cairo_scale(m_cr, image.scale(), image.scale());
}

Context::Context(cairo_surface_t* surface) : m_cr(cairo_create(surface)) {
    init();
}

Context::Context(cairo_t* cr) : m_cr(cairo_reference(cr)) {
    init();
}

void Context::init() {
    // Everything we change is undone at the end, so a borrowed cairo_t is left as it was found.
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_set_line_width(m_cr, 1);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(m_cr, 10);
    cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_DEFAULT);
}

Context::~Context() {
    for (std::size_t i = 0; i < m_saved.size(); ++i)
        cairo_restore(m_cr);
    cairo_new_path(m_cr);
    cairo_restore(m_cr);
    cairo_destroy(m_cr);
}

// ---- State

void Context::saveState() {
    m_saved.push_back(m_state);
    cairo_save(m_cr);
}

void Context::restoreState() {
    // An unbalanced restore is ignored rather than undoing the constructor's own save.
    if (m_saved.empty())
        return;
    m_state = m_saved.back();
    m_saved.pop_back();
    cairo_restore(m_cr);
}

void Context::setFillColor(const Color& color) {
    m_state.fill = color;
}
void Context::setStrokeColor(const Color& color) {
    m_state.stroke = color;
}

void Context::setLineWidth(double width) {
    if (std::isfinite(width))
        cairo_set_line_width(m_cr, std::max(0.0, width));
}

double Context::lineWidth() const {
    return cairo_get_line_width(m_cr);
}

void Context::setLineCap(LineCap cap) {
    cairo_set_line_cap(m_cr, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                             : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                      : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join) {
    cairo_set_line_join(m_cr, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                              : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
}

void Context::setAlpha(double alpha) {
    m_state.alpha = unit(alpha);
}

void Context::setShouldAntialias(bool antialias) {
    cairo_set_antialias(m_cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void Context::setSource(const Color& color) {
    cairo_set_source_rgba(m_cr, unit(color.r), unit(color.g), unit(color.b), unit(color.a) * m_state.alpha);
}

// ---- Transform
// A singular or non-finite transform would put the cairo_t into a permanent error state; on the
// phone it only makes later drawing invisible. So it is recorded in the saved state and every
// path and painting operation does nothing while it holds.

void Context::translate(double tx, double ty) {
    concat(AffineTransform::makeTranslation(tx, ty));
}
void Context::scale(double sx, double sy) {
    concat(AffineTransform::makeScale(sx, sy));
}
void Context::rotate(double angle) {
    if (!std::isfinite(angle)) {
        m_state.singular = true;
        return;
    }
    concat(AffineTransform::makeRotation(angle));
}

void Context::concat(const AffineTransform& t) {
    if (m_state.singular)
        return;
    if (!finite({t.a, t.b, t.c, t.d, t.tx, t.ty}) || !t.isInvertible()) {
        m_state.singular = true;
        cairo_new_path(m_cr);
        return;
    }
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_matrix_t product;
    cairo_matrix_t current;
    cairo_get_matrix(m_cr, &current);
    cairo_matrix_multiply(&product, &m, &current);
    if (cairo_matrix_invert(&product) != CAIRO_STATUS_SUCCESS) {
        // Invertible alone but degenerate in combination (underflow).
        m_state.singular = true;
        cairo_new_path(m_cr);
        return;
    }
    cairo_transform(m_cr, &m);
}

AffineTransform Context::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(m_cr, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// ---- Paths

void Context::beginPath() {
    cairo_new_path(m_cr);
}

void Context::moveTo(double x, double y) {
    if (!m_state.singular && finite({x, y}))
        cairo_move_to(m_cr, x, y);
}

void Context::addLineTo(double x, double y) {
    if (!m_state.singular && finite({x, y}))
        cairo_line_to(m_cr, x, y);
}

void Context::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    if (m_state.singular || !finite({center.x, center.y, radius, startAngle, endAngle}) || radius < 0)
        return;
    if (clockwise)
        cairo_arc(m_cr, center.x, center.y, radius, startAngle, endAngle);
    else
        cairo_arc_negative(m_cr, center.x, center.y, radius, startAngle, endAngle);
}

void Context::addArcToPoint(double x1, double y1, double x2, double y2, double radius) {
    if (m_state.singular || !finite({x1, y1, x2, y2, radius}) || radius < 0)
        return;
    if (!cairo_has_current_point(m_cr)) {
        cairo_move_to(m_cr, x1, y1);
        return;
    }
    double x0, y0;
    cairo_get_current_point(m_cr, &x0, &y0);
    // Unit vectors from the corner back to the current point and on to the second point.
    const double ux = x0 - x1, uy = y0 - y1, vx = x2 - x1, vy = y2 - y1;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (radius == 0 || lu == 0 || lv == 0) {
        cairo_line_to(m_cr, x1, y1);
        return;
    }
    const double ax = ux / lu, ay = uy / lu, bx = vx / lv, by = vy / lv;
    const double cosine = std::clamp(ax * bx + ay * by, -1.0, 1.0);
    const double cross = ax * by - ay * bx;
    // Straight on (angle π) or doubling back (angle 0): no circle touches both lines.
    if (std::abs(cross) < 1e-12 * (1 + std::abs(cosine))) {
        cairo_line_to(m_cr, x1, y1);
        return;
    }
    const double half = std::acos(cosine) / 2; // half the angle between the two lines at the corner
    const double tangentDistance = radius / std::tan(half);
    const double centerDistance = radius / std::sin(half);
    const double t1x = x1 + ax * tangentDistance, t1y = y1 + ay * tangentDistance;
    const double t2x = x1 + bx * tangentDistance, t2y = y1 + by * tangentDistance;
    double mx = ax + bx, my = ay + by;
    const double lm = std::hypot(mx, my);
    mx /= lm;
    my /= lm;
    const double cx = x1 + mx * centerDistance, cy = y1 + my * centerDistance;
    const double a1 = std::atan2(t1y - cy, t1x - cx);
    const double a2 = std::atan2(t2y - cy, t2x - cx);
    cairo_line_to(m_cr, t1x, t1y);
    // The path turns towards +y from +x (cross of incoming and outgoing directions positive)
    // exactly when the back vector a turns the other way to reach b.
    if (cross < 0)
        cairo_arc(m_cr, cx, cy, radius, a1, a2);
    else
        cairo_arc_negative(m_cr, cx, cy, radius, a1, a2);
}

void Context::addRect(const Rect& rect) {
    if (!m_state.singular && finite({rect.x, rect.y, rect.width, rect.height}))
        cairo_rectangle(m_cr, rect.x, rect.y, rect.width, rect.height);
}

void Context::addRoundedRect(const Rect& rect, double radius) {
    if (m_state.singular || !finite({rect.x, rect.y, rect.width, rect.height, radius}))
        return;
    const Rect r = rect.standardized();
    const double rad = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    if (rad == 0) {
        cairo_rectangle(m_cr, r.x, r.y, r.width, r.height);
        return;
    }
    constexpr double pi = std::numbers::pi;
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, r.minX() + rad, r.minY() + rad, rad, pi, 1.5 * pi);
    cairo_arc(m_cr, r.maxX() - rad, r.minY() + rad, rad, 1.5 * pi, 2 * pi);
    cairo_arc(m_cr, r.maxX() - rad, r.maxY() - rad, rad, 0, 0.5 * pi);
    cairo_arc(m_cr, r.minX() + rad, r.maxY() - rad, rad, 0.5 * pi, pi);
    cairo_close_path(m_cr);
}

void Context::closePath() {
    if (!m_state.singular)
        cairo_close_path(m_cr);
}

bool Context::hasCurrentPoint() const {
    return cairo_has_current_point(m_cr);
}

Point Context::currentPoint() const {
    double x = 0, y = 0;
    cairo_get_current_point(m_cr, &x, &y);
    return {x, y};
}

bool Context::isPathEmpty() const {
    cairo_path_t* path = cairo_copy_path(m_cr);
    const bool empty = path->status != CAIRO_STATUS_SUCCESS || path->num_data == 0;
    cairo_path_destroy(path);
    return empty;
}

// ---- Painting

void Context::fillPath() {
    if (m_state.singular) {
        cairo_new_path(m_cr);
        return;
    }
    setSource(m_state.fill);
    cairo_fill(m_cr);
}

void Context::strokePath() {
    if (m_state.singular) {
        cairo_new_path(m_cr);
        return;
    }
    setSource(m_state.stroke);
    cairo_stroke(m_cr);
}

void Context::clip() {
    if (m_state.singular) {
        cairo_new_path(m_cr);
        return;
    }
    cairo_clip(m_cr);
}

void Context::clipToRect(const Rect& rect) {
    if (m_state.singular)
        return;
    PathKeeper keep(m_cr);
    addRect(rect);
    cairo_clip(m_cr);
}

void Context::fillRect(const Rect& rect) {
    if (m_state.singular)
        return;
    PathKeeper keep(m_cr);
    addRect(rect);
    setSource(m_state.fill);
    cairo_fill(m_cr);
}

void Context::strokeRect(const Rect& rect) {
    if (m_state.singular)
        return;
    PathKeeper keep(m_cr);
    addRect(rect);
    setSource(m_state.stroke);
    cairo_stroke(m_cr);
}

void Context::clearRect(const Rect& rect) {
    if (m_state.singular)
        return;
    PathKeeper keep(m_cr);
    cairo_save(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    addRect(rect);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, GradientOptions options) {
    if (m_state.singular || gradient.colors.empty() || !finite({start.x, start.y, end.x, end.y}))
        return;
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return;

    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    const std::size_t n = gradient.colors.size();
    const bool ownLocations = gradient.locations.size() == n;
    for (std::size_t i = 0; i < n; ++i) {
        const double location =
            ownLocations ? gradient.locations[i] : (n == 1 ? 0.0 : double(i) / double(n - 1));
        const Color& c = gradient.colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, unit(location), unit(c.r), unit(c.g), unit(c.b),
                                          unit(c.a) * m_state.alpha);
    }
    // PAD continues the end colours both ways; what lies before the start point or after the
    // end point is then kept out by painting only the band between them (each side widened to
    // cover the whole clip when its option asks for it).
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);

    double x1, y1, x2, y2;
    cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
    double reach = length + 1;
    for (const Point corner : {Point{x1, y1}, Point{x2, y1}, Point{x1, y2}, Point{x2, y2}})
        reach = std::max(reach, std::hypot(corner.x - start.x, corner.y - start.y) + length + 1);
    const double ux = dx / length, uy = dy / length; // along the axis
    const double px = -uy, py = ux;                  // across it
    const double back = options.drawsBeforeStart ? reach : 0;
    const double forward = options.drawsAfterEnd ? reach : 0;
    const Point from{start.x - ux * back, start.y - uy * back};
    const Point to{end.x + ux * forward, end.y + uy * forward};

    PathKeeper keep(m_cr);
    cairo_move_to(m_cr, from.x + px * reach, from.y + py * reach);
    cairo_line_to(m_cr, to.x + px * reach, to.y + py * reach);
    cairo_line_to(m_cr, to.x - px * reach, to.y - py * reach);
    cairo_line_to(m_cr, from.x - px * reach, from.y - py * reach);
    cairo_close_path(m_cr);
    cairo_set_source(m_cr, pattern);
    cairo_fill(m_cr);
    cairo_pattern_destroy(pattern);
}

void Context::paintImage(const Image& image, const AffineTransform& t) {
    if (m_state.singular || image.pixelWidth() == 0 || image.pixelHeight() == 0 ||
        !finite({t.a, t.b, t.c, t.d, t.tx, t.ty}) || !t.isInvertible())
        return;
    PathKeeper keep(m_cr);
    cairo_save(m_cr);
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cr, &m);
    cairo_set_source_surface(m_cr, image.surface(), 0, 0);
    // Edge pixels continue outwards so a scaled picture keeps crisp edges instead of fading
    // into transparency; the rectangle below bounds it.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(m_cr, 0, 0, image.pixelWidth(), image.pixelHeight());
    cairo_clip(m_cr);
    cairo_paint_with_alpha(m_cr, m_state.alpha);
    cairo_restore(m_cr);
}

void Context::drawImage(const Image& image, const Rect& rect) {
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return;
    paintImage(image, AffineTransform(rect.width / image.pixelWidth(), 0, 0,
                                      rect.height / image.pixelHeight(), rect.x, rect.y));
}

void Context::drawImage(const Image& image, Point point) {
    drawImage(image, Rect(point, image.size()));
}

void Context::drawImageBottomUp(const Image& image, const Rect& rect) {
    if (image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return;
    paintImage(image, AffineTransform(rect.width / image.pixelWidth(), 0, 0,
                                      -rect.height / image.pixelHeight(), rect.x, rect.y + rect.height));
}

} // namespace gfx
