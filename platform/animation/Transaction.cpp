/*
 * Keeps one process-wide stack of open transaction levels: begin() pushes a level and commit()
 * pops it. Setters write only the innermost level, while getters search from the innermost level
 * outwards, so a nested level inherits whatever it leaves unset. enroll() fills in an animation's
 * missing duration and timing function from the stack, ties the animation to each level's
 * completion group, and queues it on the innermost level. Queued entries move outwards on inner
 * commits and have their begin times resolved together at the outermost commit.
 */
#include "platform/animation/Transaction.h"

#include "platform/animation/AnimationEntry.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Layer.h"
#include "platform/animation/MediaClock.h"

#include <utility>
#include <vector>

namespace anim {

namespace {

// An unset optional means "inherit from the outer level". For timingFunction, an engaged outer
// optional holding an empty inner one means "explicitly none": it stops the outward search and
// yields nullopt.
struct Level {
    std::optional<double> duration;
    std::optional<std::optional<TimingFunction>> timingFunction;
    std::optional<bool> disableActions;
    std::shared_ptr<CompletionGroup> completion;
    // Entries waiting for the outermost commit (inner levels hand theirs outwards).
    std::vector<std::pair<std::weak_ptr<Layer>, std::shared_ptr<AnimationEntry>>> entries;
};

std::vector<Level>& levels() {
    // The stack is allocated once and never deleted, so it is never destroyed during static
    // destruction at exit.
    static std::vector<Level>* stack = new std::vector<Level>();
    return *stack;
}

} // namespace

void Transaction::begin() {
    levels().emplace_back();
}

void Transaction::commit() {
    auto& stack = levels();
    if (stack.empty())
        return;
    // The level is moved out before pop_back so its entries and group survive the pop.
    Level level = std::move(stack.back());
    stack.pop_back();
    // A nested commit only hands its entries outwards; their begin times stay unresolved until the
    // outermost commit.
    if (!stack.empty()) {
        auto& outer = stack.back().entries;
        outer.insert(outer.end(), level.entries.begin(), level.entries.end());
    } else {
        // A single `now` is shared by every entry, so they all start together. Entries that were
        // removed, or whose layer is gone, are left unresolved.
        const double now = currentMediaTime();
        for (auto& [layer, entry] : level.entries)
            if (!entry->removed && layer.lock())
                resolve(*entry, now);
    }
    // When no animation is pending, the block is queued for the animator rather than run here.
    // std::exchange clears the block so that it runs at most once.
    if (level.completion) {
        level.completion->committed = true;
        if (level.completion->pending == 0) {
            auto group = level.completion;
            Animator::shared().queue([group] {
                if (auto block = std::exchange(group->block, nullptr))
                    block();
            });
        }
    }
    // This is reached for nested commits too, since their entries were only moved outwards.
    if (!level.entries.empty())
        Animator::shared().animationsChanged();
}

bool Transaction::isActive() {
    return !levels().empty();
}

// For example, with the outer level set to 0.5 and the inner level unset, the result is 0.5. With
// nothing set anywhere, the result is 0.
double Transaction::animationDuration() {
    const auto& stack = levels();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->duration)
            return *it->duration;
    return 0;
}

void Transaction::setAnimationDuration(double seconds) {
    if (!levels().empty())
        levels().back().duration = seconds;
}

std::optional<TimingFunction> Transaction::animationTimingFunction() {
    const auto& stack = levels();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->timingFunction)
            return *it->timingFunction;
    return std::nullopt;
}

void Transaction::setAnimationTimingFunction(std::optional<TimingFunction> function) {
    if (!levels().empty())
        levels().back().timingFunction = function;
}

bool Transaction::disableActions() {
    const auto& stack = levels();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->disableActions)
            return *it->disableActions;
    return false;
}

void Transaction::setDisableActions(bool disable) {
    if (!levels().empty())
        levels().back().disableActions = disable;
}

void Transaction::setCompletionBlock(std::function<void()> block) {
    if (levels().empty())
        return;
    auto& level = levels().back();
    // A group with nothing pending is simply dropped, and its block goes with it.
    if (level.completion && level.completion->pending > 0) {
        // Animations added before this call still hold the old group; a new one waits only for
        // what comes after, and the old block is replaced, not run.
        level.completion->block = nullptr;
        level.completion->committed = true;
    }
    level.completion = std::make_shared<CompletionGroup>();
    level.completion->block = std::move(block);
}

bool Transaction::enroll(const std::shared_ptr<Layer>& layer, const std::shared_ptr<AnimationEntry>& entry) {
    auto& stack = levels();
    if (stack.empty())
        return false;
    Animation& animation = *entry->animation;
    // A non-positive duration counts as "none of its own"; it is replaced only when the
    // transaction supplies a positive one.
    if (animation.duration() <= 0) {
        if (double duration = animationDuration(); duration > 0)
            animation.setDuration(duration);
    }
    if (!animation.timingFunction())
        animation.setTimingFunction(animationTimingFunction());
    // The levels are walked outermost first. Every level with a block counts this entry as
    // pending, and the entry keeps a reference to each group it counts towards.
    for (auto& level : stack) {
        if (level.completion && level.completion->block) {
            ++level.completion->pending;
            entry->completions.push_back(level.completion);
        }
    }
    stack.back().entries.emplace_back(layer, entry);
    return true;
}

void Transaction::resolve(AnimationEntry& entry, double now) {
    // A begin time of 0 means "unset"; an explicit begin time is kept as is.
    if (entry.animation->beginTime() == 0)
        entry.animation->setBeginTime(now);
    entry.committed = true;
}

} // namespace anim
