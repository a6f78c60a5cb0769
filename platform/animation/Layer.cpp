/*
 * Holds a layer's model values, its place in the tree and its animation entries, and reports
 * changes to the shared Animator. Every model setter and tree edit ends in modelChanged, which
 * requests a frame. Adding an animation stores a copy in a new entry, enrolls it in the current
 * Transaction (or resolves its begin time at once), and asks the Animator to watch the layer.
 * Removals all go through detach, which marks the entry and queues a stop reported as unfinished.
 * presentation applies the committed entries, in the order they were added, to a
 * PresentationBuilder seeded with the model.
 */
#include "platform/animation/Layer.h"

#include "platform/animation/Animator.h"
#include "platform/animation/MediaClock.h"
#include "platform/animation/PresentationBuilder.h"
#include "platform/animation/Transaction.h"

#include <algorithm>

namespace anim {

std::shared_ptr<Layer> Layer::create() {
    return std::shared_ptr<Layer>(new Layer());
}

Layer::~Layer() {
    // Whoever waits for these animations (a view animation's completion, say) must still hear
    // that they ended.
    for (auto& entry : m_animations) {
        // The stopped flag means an entry's stop is queued at most once, whether the entry ends
        // here or in detach.
        entry->removed = true;
        if (!entry->stopped) {
            entry->stopped = true;
            Animator::shared().queueStop(entry, false);
        }
    }
    // Sublayers that are still held elsewhere outlive this layer and are left with no superlayer.
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer.reset();
}

bool Layer::isAncestorOrSelf(const Layer* layer) const {
    // Walks up the superlayer chain starting from this layer. shared_from_this relies on the layer
    // being owned by a shared_ptr, which create provides.
    for (auto current = shared_from_this(); current; current = current->superlayer())
        if (current.get() == layer)
            return true;
    return false;
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    insertSublayer(layer, m_sublayers.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    // A null layer is ignored. So is this layer or any of its ancestors, since inserting a layer's
    // own parent into it would form a cycle.
    if (!layer || isAncestorOrSelf(layer.get()))
        return;
    // Takes a copy because `layer` may refer to an element of a sublayer vector that the erase or
    // removeFromSuperlayer below alters.
    auto protector = layer;
    if (layer->superlayer().get() == this) {
        // Moving within this layer: the index counts the sublayers without it.
        m_sublayers.erase(std::find(m_sublayers.begin(), m_sublayers.end(), layer));
    } else {
        layer->removeFromSuperlayer();
    }
    // Moving A within [A, B, C] to index 2 first erases it, leaving [B, C], then inserts to give
    // [B, C, A]. Any index past the end is clamped, so the layer is appended.
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->m_superlayer = weak_from_this();
    modelChanged();
}

void Layer::removeFromSuperlayer() {
    auto parent = superlayer();
    if (!parent)
        return;
    // Keeps this layer alive while its parent's vector drops what may be the last strong reference
    // to it.
    auto protector = shared_from_this();
    auto& siblings = parent->m_sublayers;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), protector), siblings.end());
    m_superlayer.reset();
    parent->modelChanged();
}

void Layer::modelChanged() {
    Animator::shared().requestFrame();
}

void Layer::setModel(const LayerState& state) {
    m_model = state;
    modelChanged();
}

void Layer::setPosition(Point position) {
    m_model.position = position;
    modelChanged();
}

void Layer::setBounds(Rect bounds) {
    m_model.bounds = bounds;
    modelChanged();
}

void Layer::setAnchorPoint(Point anchorPoint) {
    m_model.anchorPoint = anchorPoint;
    modelChanged();
}

void Layer::setOpacity(double opacity) {
    m_model.opacity = opacity;
    modelChanged();
}

void Layer::setBackgroundColor(Color color) {
    m_model.backgroundColor = color;
    modelChanged();
}

void Layer::setTransform(const Transform3D& transform) {
    m_model.transform = transform;
    modelChanged();
}

void Layer::setHidden(bool hidden) {
    m_model.hidden = hidden;
    modelChanged();
}

void Layer::setZPosition(double z) {
    m_model.zPosition = z;
    modelChanged();
}

void Layer::setFrame(Rect frame) {
    // The frame is standardized first. With anchor point (0.5, 0.5), frame (10, 20, 100, 50) gives
    // position (60, 45) and bounds size 100 × 50, and the bounds' origin is left as it was.
    const Rect r = frame.standardized();
    m_model.bounds = Rect(m_model.bounds.origin(), r.size());
    m_model.position = {r.x + m_model.anchorPoint.x * r.width, r.y + m_model.anchorPoint.y * r.height};
    modelChanged();
}

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key) {
    if (!animation)
        return;
    auto protector = shared_from_this();
    // An existing entry with the same key is detached before the new one is added, so its stop is
    // reported as unfinished.
    if (!key.empty()) {
        auto it = std::find_if(m_animations.begin(), m_animations.end(),
                               [&](const auto& entry) { return entry->key == key; });
        if (it != m_animations.end())
            detach(*it);
    }
    auto entry = std::make_shared<AnimationEntry>();
    entry->key = key;
    entry->animation = animation->copy();
    m_animations.push_back(entry);
    // When no open transaction takes the entry, its begin time is resolved against the current
    // media time straight away.
    if (!Transaction::enroll(protector, entry))
        Transaction::resolve(*entry, currentMediaTime());
    Animator::shared().watch(protector);
}

// An entry already off the list returns at once, so detaching the same entry twice does nothing
// the second time.
void Layer::detach(std::shared_ptr<AnimationEntry> entry) {
    // Taken by value: callers pass elements of the list this erases from.
    auto it = std::find(m_animations.begin(), m_animations.end(), entry);
    if (it == m_animations.end())
        return;
    m_animations.erase(it);
    entry->removed = true;
    if (!entry->stopped) {
        entry->stopped = true;
        Animator::shared().queueStop(entry, false);
    }
    Animator::shared().animationsChanged();
    modelChanged();
}

void Layer::removeAnimation(const std::string& key) {
    if (key.empty())
        return;
    auto it = std::find_if(m_animations.begin(), m_animations.end(),
                           [&](const auto& entry) { return entry->key == key; });
    if (it != m_animations.end())
        detach(*it);
}

void Layer::removeAllAnimations() {
    // Iterates over a copy because detach erases from m_animations.
    const auto entries = m_animations;
    for (const auto& entry : entries)
        detach(entry);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
    if (key.empty())
        return nullptr;
    for (const auto& entry : m_animations)
        if (entry->key == key)
            return entry->animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : m_animations)
        if (!entry->key.empty())
            keys.push_back(entry->key);
    return keys;
}

LayerState Layer::presentation(double time) const {
    // With no animations the model is returned as is, and no builder is made.
    if (m_animations.empty())
        return m_model;
    PresentationBuilder builder(m_model);
    // Only committed entries take part. They are applied in the order they were added, so for a
    // property set as a whole, a later animation's value replaces an earlier one's.
    for (const auto& entry : m_animations)
        if (entry->committed)
            entry->animation->applyAt(time, builder);
    return builder.result();
}

LayerState Layer::presentation() const {
    return presentation(currentMediaTime());
}

} // namespace anim
