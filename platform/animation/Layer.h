#pragma once

#include "platform/animation/Animation.h"
#include "platform/animation/AnimationEntry.h"
#include "platform/animation/AnimationValue.h"
#include "platform/animation/LayerState.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace anim {

// A node of the layer tree: model values of the animatable properties, sublayers, and the
// animations running on it. The compositor draws each layer from presentation(time), the model
// values with the animations of that instant applied. Model changes do not animate by
// themselves; callers add explicit animations. Main thread only.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> create();
    virtual ~Layer();

    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Tree. Adding a layer takes it from its current superlayer first; adding the layer itself
    // or one of its ancestors (which would make a cycle) is ignored.
    std::shared_ptr<Layer> superlayer() const { return m_superlayer.lock(); }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    // index past the end appends.
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void removeFromSuperlayer();

    // Model values.
    const LayerState& model() const { return m_model; }
    void setModel(const LayerState& state);
    Point position() const { return m_model.position; }
    void setPosition(Point position);
    Rect bounds() const { return m_model.bounds; }
    void setBounds(Rect bounds);
    Point anchorPoint() const { return m_model.anchorPoint; }
    void setAnchorPoint(Point anchorPoint);
    double opacity() const { return m_model.opacity; }
    void setOpacity(double opacity);
    Color backgroundColor() const { return m_model.backgroundColor; }
    void setBackgroundColor(Color color);
    const Transform3D& transform() const { return m_model.transform; }
    void setTransform(const Transform3D& transform);
    bool isHidden() const { return m_model.hidden; }
    void setHidden(bool hidden);
    double zPosition() const { return m_model.zPosition; }
    void setZPosition(double z);
    // The rectangle in the superlayer's coordinates, ignoring the transform. Setting it moves
    // the position (keeping the anchor point) and sets the bounds' size, as a view's frame does.
    Rect frame() const { return m_model.frame(); }
    void setFrame(Rect frame);

    // Animations. The layer keeps a copy of the animation (later changes to the caller's object
    // have no effect); a begin time of 0 is resolved to the time the adding transaction commits
    // (at once outside an explicit Transaction). A key already in use replaces that animation,
    // whose delegate is told it stopped unfinished; an empty key adds one that only
    // removeAllAnimations removes.
    void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key = {});
    // The property returns to its model value; the delegate is told finished = false unless the
    // animation had already finished (one kept by removedOnCompletion = false).
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    // The layer's copy, or nothing.
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    // Keys of the animations added with one, in the order they were added.
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !m_animations.empty(); }

    // What the layer shows at a media time (default: now).
    LayerState presentation(double time) const;
    LayerState presentation() const;
    std::optional<AnimationValue> presentationValue(std::string_view keyPath, double time) const {
        return presentation(time).value(keyPath);
    }
    std::optional<AnimationValue> presentationValue(std::string_view keyPath) const {
        return presentation().value(keyPath);
    }

protected:
    Layer() = default;

private:
    friend class Animator;
    friend class Transaction;

    void modelChanged();
    // Takes the entry off the layer and queues its stop notification (unfinished).
    void detach(std::shared_ptr<AnimationEntry> entry);
    bool isAncestorOrSelf(const Layer* layer) const;

    LayerState m_model;
    std::weak_ptr<Layer> m_superlayer;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    std::vector<std::shared_ptr<AnimationEntry>> m_animations;
};

} // namespace anim
