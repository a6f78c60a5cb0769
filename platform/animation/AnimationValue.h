#pragma once

#include "platform/animation/Transform3D.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <optional>
#include <variant>

namespace anim {

// The engine shares the plain geometry and colour types of the graphics module (header-only
// value types), so views and the compositor pass them through unchanged.
using Point = gfx::Point;
using Size = gfx::Size;
using Rect = gfx::Rect;
using Color = gfx::Color;

// What a key path animates: a number, a point, a size, a rectangle, a colour or a 3-D transform.
// A 2-D affine transform (markup gives a layer's "transform" as six values as well as sixteen)
// animates as the 3-D transform Transform3D::makeAffine makes of it.
using AnimationValue = std::variant<double, Point, Size, Rect, Color, Transform3D>;

// The value a fraction t of the way from `from` to `to` (t may leave [0, 1] for overshooting
// curves). Numbers, geometry and colours blend component by component (colours with straight
// alpha); transforms are taken apart (Transform3D::interpolate). Values of different kinds do
// not blend: the result switches from one to the other half way.
AnimationValue interpolate(const AnimationValue& from, const AnimationValue& to, double t);

// a + b for the "by" form of a basic animation: component sums, transforms concatenated (b
// applied after a). Nothing for values of different kinds.
std::optional<AnimationValue> add(const AnimationValue& a, const AnimationValue& b);

// a − b, the inverse of add (for a transform: a followed by the inverse of b). Nothing for
// values of different kinds or a transform b that cannot be inverted.
std::optional<AnimationValue> subtract(const AnimationValue& a, const AnimationValue& b);

// How far apart two values are, for keyframes paced at an even speed: the Euclidean distance of
// their components; transforms by their translations. Nothing for values of different kinds.
std::optional<double> distance(const AnimationValue& a, const AnimationValue& b);

} // namespace anim
