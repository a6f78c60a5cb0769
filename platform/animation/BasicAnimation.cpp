/*
 * Resolves a basic animation's two ends and writes the blended value for its key path.
 * applyProgress uses the values given, derives a missing end with add or subtract, and reads the
 * value underneath from the builder only when an end cannot be derived.
 */
#include "platform/animation/BasicAnimation.h"

#include "platform/animation/PresentationBuilder.h"

namespace anim {

BasicAnimation::BasicAnimation(std::string keyPath) {
    // Goes through setKeyPath so that m_path is parsed from the start.
    setKeyPath(std::move(keyPath));
}

std::shared_ptr<BasicAnimation> BasicAnimation::create(std::string keyPath) {
    return std::shared_ptr<BasicAnimation>(new BasicAnimation(std::move(keyPath)));
}

std::shared_ptr<Animation> BasicAnimation::copy() const {
    return std::shared_ptr<BasicAnimation>(new BasicAnimation(*this));
}

void BasicAnimation::setKeyPath(std::string keyPath) {
    m_keyPath = std::move(keyPath);
    m_path = parseKeyPath(m_keyPath);
}

void BasicAnimation::applyProgress(double progress, PresentationBuilder& builder) const {
    if (m_path == KeyPath::Unknown || (!m_from && !m_to && !m_by))
        return;
    std::optional<AnimationValue> from, to;
    if (m_from && m_to) {
        from = m_from;
        to = m_to;
    } else if (m_from && m_by) {
        from = m_from;
        // If from and by are of different kinds, add gives nothing and the animation shows
        // nothing.
        to = add(*m_from, *m_by);
    } else if (m_by && m_to) {
        from = subtract(*m_to, *m_by);
        to = m_to;
    } else {
        const auto underneath = builder.current(m_path);
        if (!underneath)
            return;
        if (m_from) {
            from = m_from;
            to = underneath;
        } else if (m_to) {
            from = underneath;
            to = m_to;
        } else {
            from = underneath;
            // Example: underneath 100, by 30, progress 0.5 gives from 100 and to 130, so 115 is
            // shown.
            to = add(*underneath, *m_by);
        }
    }
    if (!from || !to)
        return;
    builder.set(m_path, interpolate(*from, *to, progress));
}

} // namespace anim
