#pragma once

#include "platform/animation/AnimationValue.h"
#include "platform/animation/KeyPath.h"

#include <optional>
#include <string_view>

namespace anim {

// The animatable properties of a layer: its model values, or what is on screen at some time
// (Layer::presentation).
struct LayerState {
    // Where the anchor point sits in the superlayer's coordinates.
    Point position;
    Rect bounds;
    // The point of the bounds (in unit coordinates) that sits at `position` and about which the
    // transform applies.
    Point anchorPoint{0.5, 0.5};
    double opacity = 1;
    Color backgroundColor = Color::clear();
    Transform3D transform;
    bool hidden = false;
    double zPosition = 0;

    // The layer's rectangle in its superlayer's coordinates, ignoring the transform.
    Rect frame() const {
        return {position.x - anchorPoint.x * bounds.width, position.y - anchorPoint.y * bounds.height,
                bounds.width, bounds.height};
    }

    // Maps a point of the layer's bounds coordinates into its superlayer's: the anchor point of
    // the bounds is moved to the origin, the transform applied there, and the result placed at
    // `position`. What a compositor concatenates down the tree.
    Transform3D transformToSuperlayer() const {
        const double ax = bounds.x + anchorPoint.x * bounds.width;
        const double ay = bounds.y + anchorPoint.y * bounds.height;
        return Transform3D::concat(Transform3D::concat(Transform3D::makeTranslation(-ax, -ay, 0), transform),
                                   Transform3D::makeTranslation(position.x, position.y, zPosition));
    }

    // The value under a key path; nothing for an unknown path. Sub-paths of the transform are
    // read from its decomposition (rotation.x/y/z as the Euler angles about x, then y, then z).
    std::optional<AnimationValue> value(std::string_view keyPath) const {
        return value(parseKeyPath(keyPath));
    }
    std::optional<AnimationValue> value(KeyPath keyPath) const;

    friend bool operator==(const LayerState&, const LayerState&) = default;
};

} // namespace anim
