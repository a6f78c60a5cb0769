/*
 * Turns key path text into its KeyPath enumerator by scanning a fixed table of names, so an
 * animation parses its path once and later work switches on the enumerator. Matching is exact and
 * case-sensitive. Any text not in the table, including the empty string, yields Unknown.
 */
#include "platform/animation/KeyPath.h"

#include <utility>

namespace anim {

KeyPath parseKeyPath(std::string_view text) {
    // Both "transform.rotation" and "transform.rotation.z" map to TransformRotationZ, so a plain
    // rotation turns about z.
    static constexpr std::pair<std::string_view, KeyPath> table[] = {
        {"position", KeyPath::Position},
        {"position.x", KeyPath::PositionX},
        {"position.y", KeyPath::PositionY},
        {"bounds", KeyPath::Bounds},
        {"bounds.origin", KeyPath::BoundsOrigin},
        {"bounds.size", KeyPath::BoundsSize},
        {"bounds.size.width", KeyPath::BoundsWidth},
        {"bounds.size.height", KeyPath::BoundsHeight},
        {"anchorPoint", KeyPath::AnchorPoint},
        {"opacity", KeyPath::Opacity},
        {"backgroundColor", KeyPath::BackgroundColor},
        {"transform", KeyPath::Transform},
        {"transform.scale", KeyPath::TransformScale},
        {"transform.scale.x", KeyPath::TransformScaleX},
        {"transform.scale.y", KeyPath::TransformScaleY},
        {"transform.scale.z", KeyPath::TransformScaleZ},
        {"transform.rotation", KeyPath::TransformRotationZ},
        {"transform.rotation.x", KeyPath::TransformRotationX},
        {"transform.rotation.y", KeyPath::TransformRotationY},
        {"transform.rotation.z", KeyPath::TransformRotationZ},
        {"transform.translation", KeyPath::TransformTranslation},
        {"transform.translation.x", KeyPath::TransformTranslationX},
        {"transform.translation.y", KeyPath::TransformTranslationY},
        {"transform.translation.z", KeyPath::TransformTranslationZ},
        {"hidden", KeyPath::Hidden},
        {"zPosition", KeyPath::ZPosition},
    };
    for (const auto& [name, path] : table)
        if (name == text)
            return path;
    // Unknown paths are skipped by KeyframeAnimation::applyProgress, and LayerState::value returns
    // nothing for them.
    return KeyPath::Unknown;
}

} // namespace anim
