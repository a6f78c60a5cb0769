/*
 * Turns property changes made between beginAnimations and commitAnimations into layer animations.
 * Blocks nest on a stack; View setters call willChange before changing the layer, which records
 * the old value in the innermost block, and commit animates each recorded property from that value
 * to the layer's current model value. A shared Completion counts every animation of one block, so
 * its did-stop callback runs once, after the last of them stops. A flip transition captures the
 * container's picture when set and again at commit, and an invisible clock animation ends it.
 */
#include "platform/ui/ViewAnimation.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/animation/FlipTransition.h"
#include "platform/animation/Layer.h"
#include "platform/animation/MediaClock.h"
#include "platform/animation/Transaction.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/View.h"

#include <vector>

namespace ui {

namespace {

struct Change {
    // Held weakly so a view destroyed before the commit is skipped.
    std::weak_ptr<View> view;
    std::string keyPath;
    anim::AnimationValue from;
};

struct Block {
    std::string name;
    std::shared_ptr<void> context;
    double duration = 0.2;
    double delay = 0;
    ViewAnimation::Curve curve = ViewAnimation::Curve::EaseInOut;
    bool fromCurrentState = false;
    ViewAnimation::DidStop didStop;
    ViewAnimation::Transition transition = ViewAnimation::Transition::None;
    std::shared_ptr<View> transitionView;
    std::shared_ptr<gfx::Image> transitionFrom;
    std::vector<Change> changes;
};

// Blocks nest; changes go to the innermost, as on the phone.
std::vector<Block>& blocks() {
    // Allocated and never freed, so the stack is still usable while static objects are being
    // destroyed.
    static std::vector<Block>* stack = new std::vector<Block>();
    return *stack;
}

bool& animationsEnabled() {
    static bool enabled = true;
    return enabled;
}

anim::TimingFunction timing(ViewAnimation::Curve curve) {
    switch (curve) {
    case ViewAnimation::Curve::EaseIn: return anim::TimingFunction::easeIn();
    case ViewAnimation::Curve::EaseOut: return anim::TimingFunction::easeOut();
    case ViewAnimation::Curve::Linear: return anim::TimingFunction::linear();
    // EaseInOut and any unlisted curve map to ease-in-ease-out.
    default: return anim::TimingFunction::easeInEaseOut();
    }
}

// Counts the block's animations down to its single did-stop call.
struct Completion {
    std::string name;
    std::shared_ptr<void> context;
    ViewAnimation::DidStop didStop;
    int pending = 0;
    bool allFinished = true;

    void stopped(bool finished) {
        // One interrupted animation makes the whole block report unfinished.
        allFinished = allFinished && finished;
        if (--pending == 0 && didStop) {
            // Moved out before the call, so it can run at most once.
            auto callback = std::move(didStop);
            callback(name, allFinished, context);
        }
    }
};

} // namespace

void ViewAnimation::beginAnimations(std::string name, std::shared_ptr<void> context) {
    Block block;
    block.name = std::move(name);
    block.context = std::move(context);
    // A nested begin opens a new innermost block; the outer one waits on the stack.
    blocks().push_back(std::move(block));
}

// With animations disabled, willChange records nothing and changes apply at once.
bool ViewAnimation::isRecording() { return !blocks().empty() && animationsEnabled(); }

void ViewAnimation::setAnimationDuration(double seconds) {
    // Settings reach only the innermost block and are ignored when none is open.
    if (!blocks().empty())
        blocks().back().duration = seconds;
}

void ViewAnimation::setAnimationDelay(double seconds) {
    if (!blocks().empty())
        blocks().back().delay = seconds;
}

void ViewAnimation::setAnimationCurve(Curve curve) {
    if (!blocks().empty())
        blocks().back().curve = curve;
}

void ViewAnimation::setAnimationBeginsFromCurrentState(bool fromCurrent) {
    if (!blocks().empty())
        blocks().back().fromCurrentState = fromCurrent;
}

void ViewAnimation::setAnimationDidStop(DidStop callback) {
    if (!blocks().empty())
        blocks().back().didStop = std::move(callback);
}

void ViewAnimation::setAnimationsEnabled(bool enabled) { animationsEnabled() = enabled; }
bool ViewAnimation::areAnimationsEnabled() { return animationsEnabled(); }

void ViewAnimation::setAnimationTransition(Transition transition, const std::shared_ptr<View>& container,
                                           bool /*cache*/) {
    // The cache flag is ignored.
    if (blocks().empty() || !container)
        return;
    Block& block = blocks().back();
    block.transition = transition;
    block.transitionView = container;
    // The picture is always cached: the old content is gone by the time the flip shows it.
    block.transitionFrom = transition == Transition::None ? nullptr
                                                          : Compositor::shared().renderView(*container,
                                                                                           Compositor::shared().scale());
}

void ViewAnimation::willChange(View& view, const char* keyPath) {
    if (!isRecording())
        return;
    Block& block = blocks().back();
    for (const auto& change : block.changes) {
        // Example: setFrame then setCenter both record position for the same view; the first old
        // value stays.
        if (change.keyPath == keyPath && change.view.lock().get() == &view)
            return;  // the first old value is where the animation starts
    }
    auto& layer = view.layer();
    std::optional<anim::AnimationValue> from =
        block.fromCurrentState ? layer.presentation(anim::currentMediaTime()).value(keyPath) : layer.model().value(keyPath);
    if (from)
        block.changes.push_back({view.weak_from_this(), keyPath, *from});
}

void ViewAnimation::commitAnimations() {
    if (blocks().empty())
        return;
    // Only the innermost block commits, so its animations start now, separately from any outer
    // block.
    Block block = std::move(blocks().back());
    blocks().pop_back();

    auto completion = std::make_shared<Completion>();
    completion->name = block.name;
    completion->context = block.context;
    completion->didStop = block.didStop;

    // A block of no duration applies its changes at once (the layer engine would read a duration
    // of 0 as its default length); its did-stop still comes on a later turn, as below.
    if (block.duration <= 0) {
        block.changes.clear();
        block.transitionFrom.reset();
    }

    anim::Transaction::begin();
    auto add = [&](View& view, std::shared_ptr<anim::Animation> animation, const std::string& key) {
        // Each animation registers with the shared completion before it is added, so pending never
        // reaches zero early.
        animation->setDuration(block.duration);
        animation->setTimingFunction(timing(block.curve));
        if (block.delay > 0)
            animation->setBeginTime(anim::currentMediaTime() + block.delay);
        ++completion->pending;
        animation->setStopHandler([completion](const std::shared_ptr<anim::Animation>&, bool finished) {
            completion->stopped(finished);
        });
        view.layer().addAnimation(animation, key);
    };
    for (const auto& change : block.changes) {
        auto view = change.view.lock();
        if (!view)
            continue;
        auto to = view->layer().model().value(change.keyPath);
        // Example: alpha set to 0.5 and then back to 1.0 ends where it began, so no animation is
        // made.
        if (!to || *to == change.from)
            continue;
        auto animation = anim::BasicAnimation::create(change.keyPath);
        animation->setFromValue(change.from);
        animation->setToValue(*to);
        add(*view, animation, change.keyPath);
    }
    anim::Transaction::commit();

    // A zero duration cleared the captured picture above, so no transition starts.
    if (block.transitionView && block.transitionFrom) {
        View& container = *block.transitionView;
        // Rendered from model values, so the picture shows the final state rather than the frame
        // on screen.
        auto to = Compositor::shared().renderView(container, Compositor::shared().scale(), Compositor::Values::Model);
        anim::FlipTransition flip;
        flip.direction = block.transition == Transition::FlipFromLeft ? anim::FlipTransition::Direction::FromLeft
                                                                      : anim::FlipTransition::Direction::FromRight;
        flip.timing = timing(block.curve);
        container.beginTransition(block.transitionFrom, to, flip, anim::currentMediaTime(), block.duration);
        // The transition's clock: an animation of nothing visible that lasts as long as the flip.
        auto clock = anim::BasicAnimation::create("zPosition");
        clock->setFromValue(container.layer().zPosition());
        clock->setToValue(container.layer().zPosition());
        std::weak_ptr<View> weakContainer = block.transitionView;
        ++completion->pending;
        clock->setDuration(block.duration);
        clock->setStopHandler([completion, weakContainer](const std::shared_ptr<anim::Animation>&, bool finished) {
            // The container may be gone by the time the clock stops.
            if (auto c = weakContainer.lock())
                c->endTransition();
            completion->stopped(finished);
        });
        container.layer().addAnimation(clock, "ViewTransition");
    }

    if (completion->pending == 0 && completion->didStop) {
        // Nothing to animate: the block is over at once, but the callback still comes later,
        // never from inside commit.
        core::RunLoop::main().post([completion] {
            // Raised first so that stopped brings pending back to zero and calls did-stop with
            // finished true.
            ++completion->pending;
            completion->stopped(true);
        });
    }
}

} // namespace ui
