/*
 * Drives the shared animation clock. Layers register through watch. animationsChanged,
 * requestFrame and queue set a flag or queue a call, then call ensureTicking, which chooses
 * between a repeating frame-rate timer, a single wake-up at nextChange, or no timer. Each tick
 * runs the queued calls, delivers start and stop for every layer's running entries, forgets layers
 * with nothing live, calls the frame callback when the picture may differ, and then reschedules
 * itself.
 */
#include "platform/animation/Animator.h"

#include "platform/animation/AnimationEntry.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace anim {

namespace {

// An entry counts from the commit of its transaction until its stop is delivered or queued or it
// leaves the layer.
bool isRunning(const AnimationEntry& entry) {
    return !entry.removed && entry.committed && !entry.stopped;
}

} // namespace

Animator& Animator::shared() {
    // Allocated once and never freed, so the timer callbacks that reach it through shared() always
    // find it.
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

double Animator::nextChange(double now) const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& weak : m_layers) {
        auto layer = weak.lock();
        if (!layer)
            continue;
        for (const auto& entry : layer->m_animations) {
            if (!isRunning(*entry))
                continue;
            const Animation& animation = *entry->animation;
            // A waiting entry reports its begin time and a still one its end time; any entry
            // already playing returns now at once, since nothing can come earlier.
            if (now < animation.beginTime())
                next = std::min(next, animation.beginTime());
            else if (animation.isStill())
                next = std::min(next, animation.endTime());
            else
                return now;
        }
    }
    return next;
}

bool Animator::needsTicks(double now) const {
    // nextChange(now) <= now also holds when a begin or end time has just passed, so the tick that
    // delivers that start or stop runs at once.
    return m_frameRequested || m_changePending || !m_queue.empty() || nextChange(now) <= now;
}

void Animator::ensureTicking() {
    auto& loop = core::RunLoop::main();
    const double now = loop.now();
    if (needsTicks(now)) {
        // A frame-rate timer makes a pending wake-up redundant.
        if (m_wakeUp) {
            m_wakeUp->invalidate();
            m_wakeUp.reset();
        }
        if (!isTicking())
            m_timer = loop.scheduleTimer(kFrameInterval, true, [](core::Timer&) {
                Animator::shared().tick(core::RunLoop::main().now());
            });
        return;
    }
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    const double next = nextChange(now);
    // Keeps an armed wake-up for the same time instead of scheduling it again on every call.
    if (m_wakeUp && m_wakeUp->isValid() && m_wakeUpTime == next)
        return;
    if (m_wakeUp) {
        m_wakeUp->invalidate();
        m_wakeUp.reset();
    }
    // An infinite next change means nothing will ever begin or end, so no timer is left running.
    if (!std::isfinite(next))
        return;
    m_wakeUpTime = next;
    m_wakeUp = loop.scheduleTimer(next - now, false, [](core::Timer&) {
        Animator& animator = Animator::shared();
        // Dropped before ticking, so the ensureTicking at the end of the tick schedules afresh.
        animator.m_wakeUp.reset();
        animator.tick(core::RunLoop::main().now());
    });
}

void Animator::animationsChanged() {
    m_changePending = true;
    ensureTicking();
}

void Animator::watch(const std::shared_ptr<Layer>& layer) {
    const bool known =
        std::any_of(m_layers.begin(), m_layers.end(), [&](const auto& weak) { return weak.lock() == layer; });
    if (!known)
        m_layers.push_back(layer);
    animationsChanged();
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
    // Holds the entry by shared pointer, so it outlives removal from its layer's list until the
    // next tick delivers the stop.
    queue([entry, finished] { Animator::shared().deliverStop(entry, finished); });
}

void Animator::deliverStop(const std::shared_ptr<AnimationEntry>& entry, bool finished) {
    const auto animation = entry->animation;
    if (auto delegate = animation->delegate())
        delegate->animationDidStop(animation, finished);
    if (const auto handler = animation->stopHandler())
        handler(animation, finished);
    // The list is emptied as it is read, so a second delivery for the same entry cannot count a
    // group down twice. The block runs only when the last pending animation stops after the
    // group's transaction has committed, and it is exchanged out so it runs at most once.
    for (const auto& group : std::exchange(entry->completions, {})) {
        if (--group->pending == 0 && group->committed)
            if (auto block = std::exchange(group->block, nullptr))
                block();
    }
}

void Animator::tick(double now) {
    // Anything that calls back may add or remove animations, layers, or this frame's callback:
    // work on copies and hold what is being called.
    bool produceFrame = std::exchange(m_frameRequested, false);
    bool changed = std::exchange(m_changePending, false);

    // Queued stops run first, before this tick's own starts and stops.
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
                changed = true;
                if (auto delegate = animation->delegate())
                    delegate->animationDidStart(animation);
            }
            // Checked again because animationDidStart may have stopped or removed the entry. An
            // entry whose end time has also passed gets its start and its stop in the same tick.
            if (isRunning(*entry) && now >= animation->endTime()) {
                entry->stopped = true;
                changed = true;
                if (animation->removedOnCompletion()) {
                    auto& list = layer->m_animations;
                    // Erased from the layer's live list while the loop keeps walking its own copy.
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

    // A frame while animations move, and one more after they stop moving to show where they
    // came to rest.
    const bool changing = nextChange(now) <= now;
    m_presentationChanged = changed || changing || m_wasChanging;
    m_wasChanging = changing;
    if ((produceFrame || m_presentationChanged) && m_frameCallback) {
        // Copied so that a callback which replaces itself through setFrameCallback still runs to
        // its end.
        const auto callback = m_frameCallback;
        callback(now);
    }
    // Runs after the flags are cleared and finished entries are dropped, so the clock falls back
    // to a wake-up, or to no timer, once nothing moves.
    ensureTicking();
}

} // namespace anim
