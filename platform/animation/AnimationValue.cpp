/*
 * Implements arithmetic on animation values. Each public function first checks that both values
 * hold the same alternative, then uses std::visit with one of the functor sets below, whose
 * overloads work component by component for each kind. interpolate does the blending for a basic
 * animation, add and subtract derive the missing end of its by forms, and distance measures how
 * far apart two values are.
 */
#include "platform/animation/AnimationValue.h"

#include <cmath>

namespace anim {

namespace {

// No clamping: a=10 and b=20 give 12.5 at t=0.25 and 22 at t=1.2, which lets overshooting curves
// pass the end value.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// Blend, Sum and Distance always receive two values of one kind, because the callers compare the
// variant indices first, so they need only same-type overloads.
struct Blend {
    double t;
    AnimationValue operator()(double a, double b) const { return lerp(a, b, t); }
    AnimationValue operator()(Point a, Point b) const { return Point{lerp(a.x, b.x, t), lerp(a.y, b.y, t)}; }
    AnimationValue operator()(Size a, Size b) const {
        return Size{lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
    }
    AnimationValue operator()(const Rect& a, const Rect& b) const {
        return Rect{lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.width, b.width, t),
                    lerp(a.height, b.height, t)};
    }
    AnimationValue operator()(const Color& a, const Color& b) const {
        return Color{lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
    }
    AnimationValue operator()(const Transform3D& a, const Transform3D& b) const {
        return Transform3D::interpolate(a, b, t);
    }
};

struct Sum {
    std::optional<AnimationValue> operator()(double a, double b) const { return a + b; }
    // Points use the + of the geometry type; the other kinds spell out their sums.
    std::optional<AnimationValue> operator()(Point a, Point b) const { return a + b; }
    std::optional<AnimationValue> operator()(Size a, Size b) const {
        return Size{a.width + b.width, a.height + b.height};
    }
    std::optional<AnimationValue> operator()(const Rect& a, const Rect& b) const {
        return Rect{a.x + b.x, a.y + b.y, a.width + b.width, a.height + b.height};
    }
    std::optional<AnimationValue> operator()(const Color& a, const Color& b) const {
        return Color{a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
    }
    std::optional<AnimationValue> operator()(const Transform3D& a, const Transform3D& b) const {
        return Transform3D::concat(a, b);
    }
};

// Transforms are handled by the caller (they negate by inversion).
struct Negate {
    AnimationValue operator()(double a) const { return -a; }
    AnimationValue operator()(Point a) const { return Point{-a.x, -a.y}; }
    AnimationValue operator()(Size a) const { return Size{-a.width, -a.height}; }
    AnimationValue operator()(const Rect& a) const { return Rect{-a.x, -a.y, -a.width, -a.height}; }
    AnimationValue operator()(const Color& a) const { return Color{-a.r, -a.g, -a.b, -a.a}; }
    // Returning the transform unchanged does no harm, because subtract takes the inverse path for
    // transforms before it visits Negate.
    AnimationValue operator()(const Transform3D& a) const { return a; }
};

struct Distance {
    double operator()(double a, double b) const { return std::fabs(b - a); }
    // Example: (0,0) to (3,4) gives 5.
    double operator()(Point a, Point b) const { return std::hypot(b.x - a.x, b.y - a.y); }
    double operator()(Size a, Size b) const { return std::hypot(b.width - a.width, b.height - a.height); }
    double operator()(const Rect& a, const Rect& b) const {
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                         (b.width - a.width) * (b.width - a.width) +
                         (b.height - a.height) * (b.height - a.height));
    }
    double operator()(const Color& a, const Color& b) const {
        return std::sqrt((b.r - a.r) * (b.r - a.r) + (b.g - a.g) * (b.g - a.g) + (b.b - a.b) * (b.b - a.b) +
                         (b.a - a.a) * (b.a - a.a));
    }
    double operator()(const Transform3D& a, const Transform3D& b) const {
        // Only m41 to m43 count, so two transforms that differ only in rotation or scale are 0
        // apart.
        const double dx = b.m41() - a.m41(), dy = b.m42() - a.m42(), dz = b.m43() - a.m43();
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

} // namespace

AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t) {
    // With different kinds, t=0.3 keeps from, and t=0.5 or above gives to.
    if (from.index() != to.index())
        return t < 0.5 ? from : to;
    return std::visit(
        [&](const auto& a) -> AnimationValue {
            using T = std::decay_t<decltype(a)>;
            // std::get cannot throw here because the indices were checked equal above.
            return Blend{t}(a, std::get<T>(to));
        },
        from);
}

std::optional<AnimationValue> add(const AnimationValue& a, const AnimationValue& b) {
    if (a.index() != b.index())
        return std::nullopt;
    return std::visit(
        [&](const auto& x) -> std::optional<AnimationValue> {
            using T = std::decay_t<decltype(x)>;
            return Sum{}(x, std::get<T>(b));
        },
        a);
}

std::optional<AnimationValue> subtract(const AnimationValue& a, const AnimationValue& b) {
    if (a.index() != b.index())
        return std::nullopt;
    // A transform cannot be negated component by component, so a − b becomes a concatenated with
    // the inverse of b; a b with no inverse gives nothing.
    if (auto* t = std::get_if<Transform3D>(&b)) {
        auto inverse = t->inverted();
        if (!inverse)
            return std::nullopt;
        return Transform3D::concat(std::get<Transform3D>(a), *inverse);
    }
    // Other kinds compute a + (−b). Example: to 100 and by 30 give 100 + (−30) = 70, the from
    // value of a by+to animation.
    const AnimationValue negated = std::visit(Negate{}, b);
    return add(a, negated);
}

std::optional<double> distance(const AnimationValue& a, const AnimationValue& b) {
    if (a.index() != b.index())
        return std::nullopt;
    return std::visit(
        [&](const auto& x) -> std::optional<double> {
            using T = std::decay_t<decltype(x)>;
            return Distance{}(x, std::get<T>(b));
        },
        a);
}

} // namespace anim
