#pragma once

#include "platform/animation/AnimationValue.h"
#include "platform/animation/KeyPath.h"
#include "platform/animation/LayerState.h"

#include <optional>

namespace anim {

// Builds what a layer shows at one instant: starts from the model values and takes the values
// its animations give, in the order the animations were added, a later one overriding an earlier
// one on the same property. Sub-paths of "transform" (scale, rotation, translation) act on top
// of the transform underneath (the model's, or a "transform" animation's): the layer is scaled,
// then turned about x, y and z, then translated, and then the underlying transform applies.
class PresentationBuilder {
public:
    explicit PresentationBuilder(const LayerState& model) : m_state(model) {}

    // The value an animation starts from or returns to when it gives no explicit one: what the
    // earlier animations and the model make of the property. A transform sub-path starts from
    // its neutral value (scale 1, angle 0, translation 0), since it acts on top of the transform.
    std::optional<AnimationValue> current(KeyPath keyPath) const;
    // Applies a value; one of a kind the property does not take is ignored.
    void set(KeyPath keyPath, const AnimationValue& value);
    LayerState result() const;

private:
    LayerState m_state;
    double m_scale[3] = {1, 1, 1};
    double m_rotation[3] = {0, 0, 0};
    double m_translation[3] = {0, 0, 0};
    bool m_hasComponents = false;
};

} // namespace anim
