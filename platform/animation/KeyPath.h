#pragma once

#include <string_view>

namespace anim {

// The layer properties an animation can address, parsed once from its key path text.
enum class KeyPath {
    Unknown,
    Position,              // "position" (point)
    PositionX,             // "position.x"
    PositionY,             // "position.y"
    Bounds,                // "bounds" (rectangle)
    BoundsOrigin,          // "bounds.origin" (point)
    BoundsSize,            // "bounds.size" (size)
    BoundsWidth,           // "bounds.size.width"
    BoundsHeight,          // "bounds.size.height"
    AnchorPoint,           // "anchorPoint" (point)
    Opacity,               // "opacity"
    BackgroundColor,       // "backgroundColor" (colour)
    Transform,             // "transform" (3-D transform)
    TransformScale,        // "transform.scale": x, y and z alike
    TransformScaleX,       // "transform.scale.x"
    TransformScaleY,       // "transform.scale.y"
    TransformScaleZ,       // "transform.scale.z"
    TransformRotationX,    // "transform.rotation.x" (radians)
    TransformRotationY,    // "transform.rotation.y"
    TransformRotationZ,    // "transform.rotation.z", also "transform.rotation"
    TransformTranslation,  // "transform.translation" (size or point: x and y)
    TransformTranslationX, // "transform.translation.x"
    TransformTranslationY, // "transform.translation.y"
    TransformTranslationZ, // "transform.translation.z"
    Hidden,                // "hidden": a number, hidden from 0.5 up, so it switches rather than blends
    ZPosition,             // "zPosition"
};

KeyPath parseKeyPath(std::string_view text);

// The sub-paths of "transform" that act on top of the layer's transform.
inline bool isTransformComponent(KeyPath k) {
    return k >= KeyPath::TransformScale && k <= KeyPath::TransformTranslationZ;
}

} // namespace anim
