#pragma once

#include "platform/geometry/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace gfx {

// A plane-to-plane perspective map (a homography), in the row-vector convention of
// AffineTransform: a point [x y 1] is multiplied on the left, [X Y W] = [x y 1] · M, and the
// result is (X / W, Y / W). The third column holds the perspective terms; W is the depth at which
// the point is seen, so points with W ≤ 0 lie behind the viewer and are never shown.
class ProjectiveTransform {
public:
    // Identity.
    constexpr ProjectiveTransform() = default;
    // Nine values row by row.
    explicit constexpr ProjectiveTransform(const std::array<double, 9>& values) : m(values) {}
    explicit constexpr ProjectiveTransform(const AffineTransform& t)
        : m{t.a, t.b, 0, t.c, t.d, 0, t.tx, t.ty, 1} {}

    // first applied, then second.
    static constexpr ProjectiveTransform concat(const ProjectiveTransform& first,
                                                const ProjectiveTransform& second) {
        ProjectiveTransform r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i * 3 + j] = first.at(i, 0) * second.at(0, j) + first.at(i, 1) * second.at(1, j) +
                                 first.at(i, 2) * second.at(2, j);
        return r;
    }

    constexpr double at(int row, int column) const { return m[row * 3 + column]; }
    constexpr const std::array<double, 9>& values() const { return m; }

    // No perspective: an affine transform says it all.
    constexpr bool isAffine() const { return m[2] == 0 && m[5] == 0 && m[8] == 1; }
    constexpr AffineTransform toAffine() const { return {m[0], m[1], m[3], m[4], m[6], m[7]}; }

    // The depth term W of a point.
    constexpr double depth(Point p) const { return p.x * m[2] + p.y * m[5] + m[8]; }
    // The mapped point; nothing for a point at or behind the viewer (W ≤ 0) or one that maps
    // beyond any finite coordinate.
    std::optional<Point> apply(Point p) const {
        const double w = depth(p);
        if (!(w > 0))
            return std::nullopt;
        Point r{(p.x * m[0] + p.y * m[3] + m[6]) / w, (p.x * m[1] + p.y * m[4] + m[7]) / w};
        if (!std::isfinite(r.x) || !std::isfinite(r.y))
            return std::nullopt;
        return r;
    }

    // Nothing when the matrix is singular (the plane collapses onto a line) or not finite.
    std::optional<ProjectiveTransform> inverted() const {
        const double c00 = at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1);
        const double c01 = at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2);
        const double c02 = at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0);
        const double det = at(0, 0) * c00 + at(0, 1) * c01 + at(0, 2) * c02;
        if (det == 0 || !std::isfinite(det))
            return std::nullopt;
        ProjectiveTransform r(
            {c00, at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2), at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1), c01,
             at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0), at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2), c02,
             at(0, 1) * at(2, 0) - at(0, 0) * at(2, 1), at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)});
        for (double& v : r.m)
            v /= det;
        return r;
    }

    // The corners of the part of the rectangle seen in front of the viewer (W ≥ minDepth), in
    // order around it, before mapping. Empty when none of it is.
    std::vector<Point> visiblePolygon(const Rect& rect, double minDepth = 1e-6) const {
        const Rect s = rect.standardized();
        const Point corners[4] = {
            {s.minX(), s.minY()}, {s.maxX(), s.minY()}, {s.maxX(), s.maxY()}, {s.minX(), s.maxY()}};
        std::vector<Point> out;
        for (int i = 0; i < 4; ++i) {
            const Point a = corners[i], b = corners[(i + 1) % 4];
            const double wa = depth(a) - minDepth, wb = depth(b) - minDepth;
            if (wa >= 0)
                out.push_back(a);
            if ((wa >= 0) != (wb >= 0)) {
                const double t = wa / (wa - wb);
                out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            }
        }
        return out;
    }

    // The bounding box of what is seen of the mapped rectangle (empty when nothing is).
    Rect apply(const Rect& rect) const {
        double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        for (const Point& p : visiblePolygon(rect)) {
            const auto q = apply(p);
            if (!q)
                continue;
            left = std::min(left, q->x);
            right = std::max(right, q->x);
            top = std::min(top, q->y);
            bottom = std::max(bottom, q->y);
        }
        if (!(left <= right) || !(top <= bottom))
            return {};
        return {left, top, right - left, bottom - top};
    }

    friend constexpr bool operator==(const ProjectiveTransform&, const ProjectiveTransform&) = default;

private:
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

} // namespace gfx
