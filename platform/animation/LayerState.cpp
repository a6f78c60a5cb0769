/*
 * Reads a layer state's property under a parsed key path. Plain properties come straight from the
 * fields. Scale and rotation sub-paths come from decomposing the transform into scales and a
 * quaternion, which is turned into Euler angles. Translation sub-paths read the transform's m41,
 * m42 and m43 entries.
 */
#include "platform/animation/LayerState.h"

#include <cmath>

namespace anim {

namespace {

struct TransformParts {
    double scale[3] = {1, 1, 1};
    double rotation[3] = {0, 0, 0};
};

// Scale and rotation (as the angles about x, then y, then z, the order in which the sub-paths
// are applied) of a transform.
TransformParts partsOf(const Transform3D& t) {
    // A transform that does not decompose reports unit scale and no rotation.
    TransformParts parts;
    const auto d = t.decompose();
    if (!d)
        return parts;
    for (int i = 0; i < 3; ++i)
        parts.scale[i] = d->scale[i];
    const auto [x, y, z, w] = d->quaternion;
    // These are rotation-matrix entries of the quaternion. For (0, 0, sin(θ/2), cos(θ/2)), m12 =
    // sin θ and m11 = cos θ, so the z angle is θ and the x and y angles are 0. The asin argument
    // is clamped so that rounding just past ±1 cannot give NaN.
    const double m11 = 1 - 2 * (y * y + z * z), m12 = 2 * (x * y + z * w), m13 = 2 * (x * z - y * w);
    const double m23 = 2 * (y * z + x * w), m33 = 1 - 2 * (x * x + y * y);
    parts.rotation[0] = std::atan2(m23, m33);
    parts.rotation[1] = std::asin(std::clamp(-m13, -1.0, 1.0));
    parts.rotation[2] = std::atan2(m12, m11);
    return parts;
}

} // namespace

std::optional<AnimationValue> LayerState::value(KeyPath keyPath) const {
    switch (keyPath) {
    case KeyPath::Unknown:
        return std::nullopt;
    case KeyPath::Position:
        return position;
    case KeyPath::PositionX:
        return position.x;
    case KeyPath::PositionY:
        return position.y;
    case KeyPath::Bounds:
        return bounds;
    case KeyPath::BoundsOrigin:
        return bounds.origin();
    case KeyPath::BoundsSize:
        return bounds.size();
    case KeyPath::BoundsWidth:
        return bounds.width;
    case KeyPath::BoundsHeight:
        return bounds.height;
    case KeyPath::AnchorPoint:
        return anchorPoint;
    case KeyPath::Opacity:
        return opacity;
    case KeyPath::BackgroundColor:
        return backgroundColor;
    case KeyPath::Transform:
        return transform;
    case KeyPath::TransformScale: {
        const auto p = partsOf(transform);
        // Reports the mean of the three scales: scales (1, 2, 3) read as 2.
        return (p.scale[0] + p.scale[1] + p.scale[2]) / 3;
    }
    case KeyPath::TransformScaleX:
    case KeyPath::TransformScaleY:
    case KeyPath::TransformScaleZ:
        return partsOf(transform)
            .scale[static_cast<int>(keyPath) - static_cast<int>(KeyPath::TransformScaleX)];
    case KeyPath::TransformRotationX:
    case KeyPath::TransformRotationY:
    case KeyPath::TransformRotationZ:
        return partsOf(transform)
            .rotation[static_cast<int>(keyPath) - static_cast<int>(KeyPath::TransformRotationX)];
    case KeyPath::TransformTranslation:
        return Size{transform.m41(), transform.m42()};
    case KeyPath::TransformTranslationX:
        return transform.m41();
    case KeyPath::TransformTranslationY:
        return transform.m42();
    case KeyPath::TransformTranslationZ:
        return transform.m43();
    case KeyPath::Hidden:
        // Hidden reads as 0 or 1, which falls on either side of the 0.5 threshold
        // PresentationBuilder::set applies.
        return hidden ? 1.0 : 0.0;
    case KeyPath::ZPosition:
        return zPosition;
    }
    return std::nullopt;
}

} // namespace anim
