#pragma once

#include "platform/animation/AnimationGroup.h"
#include "platform/animation/AnimationValue.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/KeyframeAnimation.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class PennantFlexDiagnostics;

// Builds the animations of a flex ad element from its markup: the list of animation entries
// ("a") becomes one group, timed by the group properties ("ag"). Entries that cannot be built are
// left out; single values that cannot be read take their defaults.
//
// With a diagnostics collector, every entry left out is reported as Skipped and every value that
// was present but unreadable as Defaulted. Paths are relative to `path` (the element's own, as
// "v[2]"): entries are "<path>.a[1]", group properties "<path>.ag.d"; with an empty path they
// start at "a[1]" and "ag.d".
class PennantFlexAnimations {
public:
    PennantFlexAnimations() = delete;

    // A from-to animation; nothing unless "kp" and "vt" are strings. Timing (begin time,
    // duration, ...) is left to the group builder.
    static std::shared_ptr<anim::BasicAnimation>
    basicAnimationFromDictionary(const core::Dictionary& entry, PennantFlexDiagnostics* diagnostics = nullptr,
                                 const std::string& path = {});
    // A keyframe animation; nothing when the key path, value type, values, key times and segment
    // timings do not agree.
    static std::shared_ptr<anim::KeyframeAnimation>
    keyframeAnimationFromDictionary(const core::Dictionary& entry,
                                    PennantFlexDiagnostics* diagnostics = nullptr,
                                    const std::string& path = {});

    // Start and end defaults of a value type: 0 and 1 for numbers, zero geometry, identity
    // transforms; nothing for an unknown type code.
    static std::optional<anim::AnimationValue> defaultAnimationFromValueWithValueType(std::string_view type);
    static std::optional<anim::AnimationValue> defaultAnimationToValueWithValueType(std::string_view type);

    // The group of the animations that could be built, or null when none could.
    static std::shared_ptr<anim::AnimationGroup>
    animationGroupFromArray(const core::Value::Array& entries, const core::Dictionary* properties,
                            PennantFlexDiagnostics* diagnostics = nullptr, const std::string& path = {});
};
