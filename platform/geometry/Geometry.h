#pragma once

#include <algorithm>
#include <cmath>

// Small value types for positions, sizes, rectangles and affine transforms. Coordinates are
// points with y growing downwards; one point is one pixel at scale 1.
namespace gfx {

struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}

    friend constexpr Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double width_, double height_) : width(width_), height(height_) {}

    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// A rectangle given by its origin (the corner with the smallest coordinates when the size is
// positive) and its size. The helpers treat a rectangle with a negative width or height as its
// standardized form, as the phone's geometry functions do.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr Rect() = default;
    constexpr Rect(double x_, double y_, double width_, double height_)
        : x(x_), y(y_), width(width_), height(height_) {}
    constexpr Rect(Point origin, Size size)
        : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

    constexpr Point origin() const { return {x, y}; }
    constexpr Size size() const { return {width, height}; }

    constexpr double minX() const { return width < 0 ? x + width : x; }
    constexpr double maxX() const { return width < 0 ? x : x + width; }
    constexpr double midX() const { return x + width / 2; }
    constexpr double minY() const { return height < 0 ? y + height : y; }
    constexpr double maxY() const { return height < 0 ? y : y + height; }
    constexpr double midY() const { return y + height / 2; }
    constexpr Point center() const { return {midX(), midY()}; }

    // Same area with a non-negative width and height.
    constexpr Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    // A rectangle with no area (zero width or height).
    constexpr bool isEmpty() const { return width == 0 || height == 0; }

    // Shrinks by dx on the left and right and dy on the top and bottom (grows when negative).
    // Insetting past its own size gives the empty Rect().
    constexpr Rect inset(double dx, double dy) const {
        Rect r = standardized();
        r.x += dx;
        r.y += dy;
        r.width -= 2 * dx;
        r.height -= 2 * dy;
        if (r.width < 0 || r.height < 0)
            return {};
        return r;
    }
    constexpr Rect offset(double dx, double dy) const { return {x + dx, y + dy, width, height}; }

    // The common area of both rectangles; an empty Rect() when they do not overlap.
    constexpr Rect intersection(const Rect& other) const {
        const double left = std::max(minX(), other.minX());
        const double top = std::max(minY(), other.minY());
        const double right = std::min(maxX(), other.maxX());
        const double bottom = std::min(maxY(), other.maxY());
        if (right <= left || bottom <= top)
            return {};
        return {left, top, right - left, bottom - top};
    }
    constexpr bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

    // The smallest rectangle holding both; an empty rectangle does not take part.
    constexpr Rect unionWith(const Rect& other) const {
        if (isEmpty())
            return other.standardized();
        if (other.isEmpty())
            return standardized();
        const double left = std::min(minX(), other.minX());
        const double top = std::min(minY(), other.minY());
        return {left, top, std::max(maxX(), other.maxX()) - left, std::max(maxY(), other.maxY()) - top};
    }

    // Half-open: the left and top edges belong to the rectangle, the right and bottom ones do not.
    constexpr bool contains(Point p) const {
        return !isEmpty() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr bool contains(const Rect& other) const {
        return !isEmpty() && !other.isEmpty() && other.minX() >= minX() && other.maxX() <= maxX() &&
               other.minY() >= minY() && other.maxY() <= maxY();
    }

    // The smallest rectangle with whole-number edges that holds this one.
    Rect integral() const {
        if (isEmpty())
            return standardized();
        const double left = std::floor(minX());
        const double top = std::floor(minY());
        return {left, top, std::ceil(maxX()) - left, std::ceil(maxY()) - top};
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty (the row-vector convention of the phone's 2-D
// transforms, so matrices written for it carry over unchanged).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static constexpr AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Positive angles (radians) turn +x towards +y: clockwise on a y-down screen.
    static AffineTransform makeRotation(double angle) {
        const double s = std::sin(angle), co = std::cos(angle);
        return {co, s, -s, co, 0, 0};
    }

    constexpr bool isIdentity() const { return *this == AffineTransform(); }

    // first applied, then second.
    static constexpr AffineTransform concat(const AffineTransform& first, const AffineTransform& second) {
        return {first.a * second.a + first.b * second.c,
                first.a * second.b + first.b * second.d,
                first.c * second.a + first.d * second.c,
                first.c * second.b + first.d * second.d,
                first.tx * second.a + first.ty * second.c + second.tx,
                first.tx * second.b + first.ty * second.d + second.ty};
    }
    // These prepend the operation, as the phone's transform helpers do: the result maps a point
    // by the new operation first, then by this transform.
    constexpr AffineTransform translated(double x, double y) const {
        return concat(makeTranslation(x, y), *this);
    }
    constexpr AffineTransform scaled(double sx, double sy) const { return concat(makeScale(sx, sy), *this); }
    AffineTransform rotated(double angle) const { return concat(makeRotation(angle), *this); }

    constexpr double determinant() const { return a * d - b * c; }
    constexpr bool isInvertible() const { return determinant() != 0; }
    // The inverse; a singular transform is returned unchanged.
    constexpr AffineTransform inverted() const {
        const double det = determinant();
        if (det == 0)
            return *this;
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    constexpr Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // A size is a vector: the translation does not apply.
    constexpr Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    constexpr Rect apply(const Rect& r) const {
        const Rect s = r.standardized();
        const Point p[4] = {apply(Point{s.minX(), s.minY()}), apply(Point{s.maxX(), s.minY()}),
                            apply(Point{s.minX(), s.maxY()}), apply(Point{s.maxX(), s.maxY()})};
        double left = p[0].x, right = p[0].x, top = p[0].y, bottom = p[0].y;
        for (const Point& q : p) {
            left = std::min(left, q.x);
            right = std::max(right, q.x);
            top = std::min(top, q.y);
            bottom = std::max(bottom, q.y);
        }
        return {left, top, right - left, bottom - top};
    }

    friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace gfx
