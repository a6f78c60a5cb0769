#include "platform/animation/Animator.h"

#include "platform/animation/AnimationEntry.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace anim {

namespace {

bool isRunning(const AnimationEntry& entry) {
    return !entry.removed && entry.committed && !entry.stopped;
}

} // namespace

Animator& Animator::shared() {
    static Animator* animator = new Animator();
    return *animator;
}

bool Animator::isAnimating() const {
    for (const auto& weak : m_layers)
        if (auto layer = weak.lock())
            for (const auto& entry : layer->m_animations)
                if (isRunning(*entry))
                    return true;
    return false;
}

bool Animator::isTicking() const {
    return m_timer && m_timer->isValid();
}

bool Animator::needsTicks() const {
    return m_frameRequested || !m_queue.empty() || isAnimating();
}

void Animator::ensureTicking() {
    if (isTicking() || !needsTicks())
        return;
    m_timer = core::RunLoop::main().scheduleTimer(
        kFrameInterval, true, [](core::Timer&) { Animator::shared().tick(core::RunLoop::main().now()); });
}

void Animator::watch(const std::shared_ptr<Layer>& layer) {
    const bool known =
        std::any_of(m_layers.begin(), m_layers.end(), [&](const auto& weak) { return weak.lock() == layer; });
    if (!known)
        m_layers.push_back(layer);
    ensureTicking();
}

void Animator::requestFrame() {
    m_frameRequested = true;
    ensureTicking();
}

void Animator::setFrameCallback(std::function<void(double)> callback) {
    m_frameCallback = std::move(callback);
}

void Animator::queue(std::function<void()> call) {
    m_queue.push_back(std::move(call));
    ensureTicking();
}

void Animator::queueStop(const std::shared_ptr<AnimationEntry>& entry, bool finished) {
    queue([entry, finished] { Animator::shared().deliverStop(entry, finished); });
}

void Animator::deliverStop(const std::shared_ptr<AnimationEntry>& entry, bool finished) {
    const auto animation = entry->animation;
    if (auto delegate = animation->delegate())
        delegate->animationDidStop(animation, finished);
    if (const auto handler = animation->stopHandler())
        handler(animation, finished);
    for (const auto& group : std::exchange(entry->completions, {})) {
        if (--group->pending == 0 && group->committed)
            if (auto block = std::exchange(group->block, nullptr))
                block();
    }
}

void Animator::tick(double now) {
    // Anything that calls back may add or remove animations, layers, or this frame's callback:
    // work on copies and hold what is being called.
    bool produceFrame = std::exchange(m_frameRequested, false) || isAnimating();

    for (auto& call : std::exchange(m_queue, {}))
        call();

    const auto layers = m_layers;
    for (const auto& weak : layers) {
        auto layer = weak.lock();
        if (!layer)
            continue;
        const auto entries = layer->m_animations;
        for (const auto& entry : entries) {
            if (!isRunning(*entry))
                continue;
            const auto animation = entry->animation;
            if (!entry->started && now >= animation->beginTime()) {
                entry->started = true;
                if (auto delegate = animation->delegate())
                    delegate->animationDidStart(animation);
            }
            if (isRunning(*entry) && now >= animation->endTime()) {
                entry->stopped = true;
                produceFrame = true;
                if (animation->removedOnCompletion()) {
                    auto& list = layer->m_animations;
                    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
                    entry->removed = true;
                }
                deliverStop(entry, true);
            }
        }
    }

    // Layers gone, or with nothing left to run, need no more watching until they get a new one.
    std::erase_if(m_layers, [](const std::weak_ptr<Layer>& weak) {
        auto layer = weak.lock();
        return !layer || std::none_of(layer->m_animations.begin(), layer->m_animations.end(),
                                      [](const auto& entry) { return !entry->stopped && !entry->removed; });
    });

    if (produceFrame && m_frameCallback) {
        const auto callback = m_frameCallback;
        callback(now);
    }

    if (!needsTicks() && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    } else {
        ensureTicking();
    }
}

} // namespace anim
