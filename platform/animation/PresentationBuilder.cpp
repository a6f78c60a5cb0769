/*
 * Accumulates animated values over a copy of a layer's model state. set writes whole properties
 * straight into that state and ignores values of the wrong kind. Transform sub-paths are stored
 * instead in separate scale, rotation and translation arrays, and set marks that components are in
 * use. current reads from those arrays or from the state, so an animation sees the value left by
 * the ones applied before it. result builds a local transform from the components and applies it
 * before the state's own transform.
 */
#include "platform/animation/PresentationBuilder.h"

#include <algorithm>
#include <cmath>

namespace anim {

namespace {

// Gives the offset within a group of X, Y and Z enumerators declared consecutively. For example,
// TransformRotationY minus TransformRotationX is 1.
int axis(KeyPath k, KeyPath first) {
    return static_cast<int>(k) - static_cast<int>(first);
}

} // namespace

// Sub-paths read the builder's component arrays rather than a decomposition of the state's
// transform.
std::optional<AnimationValue> PresentationBuilder::current(KeyPath keyPath) const {
    switch (keyPath) {
    case KeyPath::TransformScale:
        return (m_scale[0] + m_scale[1] + m_scale[2]) / 3;
    case KeyPath::TransformScaleX:
    case KeyPath::TransformScaleY:
    case KeyPath::TransformScaleZ:
        return m_scale[axis(keyPath, KeyPath::TransformScaleX)];
    case KeyPath::TransformRotationX:
    case KeyPath::TransformRotationY:
    case KeyPath::TransformRotationZ:
        return m_rotation[axis(keyPath, KeyPath::TransformRotationX)];
    case KeyPath::TransformTranslation:
        return Size{m_translation[0], m_translation[1]};
    case KeyPath::TransformTranslationX:
    case KeyPath::TransformTranslationY:
    case KeyPath::TransformTranslationZ:
        return m_translation[axis(keyPath, KeyPath::TransformTranslationX)];
    default:
        return m_state.value(keyPath);
    }
}

void PresentationBuilder::set(KeyPath keyPath, const AnimationValue& value) {
    // Each pointer is null unless the variant holds that kind. A case whose kind does not match
    // leaves the state untouched, so a Point sent to Opacity does nothing.
    const double* number = std::get_if<double>(&value);
    const Point* point = std::get_if<Point>(&value);
    const Size* size = std::get_if<Size>(&value);
    switch (keyPath) {
    case KeyPath::Unknown:
        break;
    case KeyPath::Position:
        if (point)
            m_state.position = *point;
        break;
    case KeyPath::PositionX:
        if (number)
            m_state.position.x = *number;
        break;
    case KeyPath::PositionY:
        if (number)
            m_state.position.y = *number;
        break;
    case KeyPath::Bounds:
        if (auto* rect = std::get_if<Rect>(&value))
            m_state.bounds = *rect;
        break;
    case KeyPath::BoundsOrigin:
        // Replaces the origin and keeps the current size.
        if (point)
            m_state.bounds = Rect(*point, m_state.bounds.size());
        break;
    case KeyPath::BoundsSize:
        if (size)
            m_state.bounds = Rect(m_state.bounds.origin(), *size);
        break;
    case KeyPath::BoundsWidth:
        if (number)
            m_state.bounds.width = *number;
        break;
    case KeyPath::BoundsHeight:
        if (number)
            m_state.bounds.height = *number;
        break;
    case KeyPath::AnchorPoint:
        if (point)
            m_state.anchorPoint = *point;
        break;
    case KeyPath::Opacity:
        // Overshooting curves may leave [0, 1]; the compositor can only blend within it.
        if (number)
            m_state.opacity = std::clamp(std::isnan(*number) ? 1.0 : *number, 0.0, 1.0);
        break;
    case KeyPath::BackgroundColor:
        if (auto* color = std::get_if<Color>(&value))
            m_state.backgroundColor = *color;
        break;
    case KeyPath::Transform:
        if (auto* transform = std::get_if<Transform3D>(&value))
            m_state.transform = *transform;
        break;
    case KeyPath::TransformScale:
        if (number) {
            // A uniform scale overwrites all three axes. A later single-axis scale can still
            // override one of them.
            m_scale[0] = m_scale[1] = m_scale[2] = *number;
            m_hasComponents = true;
        }
        break;
    case KeyPath::TransformScaleX:
    case KeyPath::TransformScaleY:
    case KeyPath::TransformScaleZ:
        if (number) {
            m_scale[axis(keyPath, KeyPath::TransformScaleX)] = *number;
            m_hasComponents = true;
        }
        break;
    case KeyPath::TransformRotationX:
    case KeyPath::TransformRotationY:
    case KeyPath::TransformRotationZ:
        if (number) {
            m_rotation[axis(keyPath, KeyPath::TransformRotationX)] = *number;
            m_hasComponents = true;
        }
        break;
    case KeyPath::TransformTranslation:
        // A Size is checked before a Point. Either kind sets x and y and leaves the z translation
        // as it was.
        if (size) {
            m_translation[0] = size->width;
            m_translation[1] = size->height;
            m_hasComponents = true;
        } else if (point) {
            m_translation[0] = point->x;
            m_translation[1] = point->y;
            m_hasComponents = true;
        }
        break;
    case KeyPath::TransformTranslationX:
    case KeyPath::TransformTranslationY:
    case KeyPath::TransformTranslationZ:
        if (number) {
            m_translation[axis(keyPath, KeyPath::TransformTranslationX)] = *number;
            m_hasComponents = true;
        }
        break;
    case KeyPath::Hidden:
        if (number)
            m_state.hidden = *number >= 0.5;
        break;
    case KeyPath::ZPosition:
        if (number)
            m_state.zPosition = *number;
        break;
    }
}

LayerState PresentationBuilder::result() const {
    // With no components set, the state is returned with its transform exactly as set or modelled.
    if (!m_hasComponents)
        return m_state;
    LayerState state = m_state;
    // The order is scale, then rotation about x, y and z, then translation, with concat applying
    // its first argument first. Zero angles are skipped because they would add identity matrices.
    Transform3D local = Transform3D::makeScale(m_scale[0], m_scale[1], m_scale[2]);
    if (m_rotation[0] != 0)
        local = Transform3D::concat(local, Transform3D::makeRotation(m_rotation[0], 1, 0, 0));
    if (m_rotation[1] != 0)
        local = Transform3D::concat(local, Transform3D::makeRotation(m_rotation[1], 0, 1, 0));
    if (m_rotation[2] != 0)
        local = Transform3D::concat(local, Transform3D::makeRotation(m_rotation[2], 0, 0, 1));
    local = Transform3D::concat(
        local, Transform3D::makeTranslation(m_translation[0], m_translation[1], m_translation[2]));
    // The component transform is applied first, then the state's own transform.
    state.transform = Transform3D::concat(local, m_state.transform);
    return state;
}

} // namespace anim
