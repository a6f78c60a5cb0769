/*
 * Builds basic and keyframe animations, and a group holding them, from markup dictionaries.
 * Through optional diagnostics it reports each entry it skips and each present value it replaces
 * with a default. animationGroupFromArray walks the entries and picks the builder by the "t" code;
 * the builder reads the target and the values. The group then applies the shared timing keys to
 * the built animation and tracks the latest end time, which becomes the group's default duration
 * before the group's own properties are applied under the "ag" path. A Reader wraps one dictionary
 * together with its dotted path, so every report says where in the markup it arose.
 */
#include "ads/render/PennantFlexAnimations.h"

#include "ads/render/PennantFlexAdDictionaryParsing.h"
#include "ads/render/PennantFlexDiagnostics.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using Parsing = PennantFlexAdDictionaryParsing;
using Kind = PennantFlexFinding::Kind;

// Single precision, as the markup's numbers are read; beyond its range an infinity (a plain
// narrowing of such a double is undefined).
float narrow(double value) {
    // NaN passes through the cast unchanged. Example: 1e39 becomes +infinity and -1e39 becomes
    // -infinity.
    if (std::isnan(value) || std::abs(value) <= FLT_MAX)
        return static_cast<float>(value);
    return value > 0 ? HUGE_VALF : -HUGE_VALF;
}

// Paths are dotted from the root: join("", "a") is "a", and indexed("x", "a", 2) is "x.a[2]".
std::string join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string indexed(const std::string& path, std::string_view key, std::size_t index) {
    return join(path, key) + "[" + std::to_string(index) + "]";
}

// Reads the values of one markup dictionary, reporting those present but unreadable.
class Reader {
public:
    // The dictionary is held by reference, so a Reader must not outlive the dictionary it reads.
    // Diagnostics may be null, and then every report is dropped.
    Reader(const core::Dictionary& dictionary, PennantFlexDiagnostics* diagnostics, std::string path)
        : m_dictionary(dictionary), m_diagnostics(diagnostics), m_path(std::move(path)) {}

    const core::Value* find(std::string_view key) const { return m_dictionary.find(key); }
    // The text of a string value, or nothing.
    std::optional<std::string> string(std::string_view key) const {
        const core::Value* value = find(key);
        if (!value || !value->isString())
            return std::nullopt;
        return value->utf8();
    }

    float number(std::string_view key, float defaultValue) const {
        return read(key, Parsing::tryFloat(find(key)), defaultValue, "not a number");
    }
    bool boolean(std::string_view key, bool defaultValue) const {
        return read(key, Parsing::tryBool(find(key)), defaultValue, "not a boolean");
    }
    anim::FillMode fillMode(std::string_view key) const {
        return read(key, Parsing::tryFillMode(find(key)), Parsing::fillModeWithValue(nullptr, "r"),
                    "not a fill code");
    }
    anim::TimingFunction timingFunction(std::string_view key) const {
        return read(key, Parsing::tryTimingFunction(find(key)),
                    Parsing::timingFunctionWithValue(nullptr, "l"), "not a timing code");
    }

    void report(Kind kind, const std::string& path, std::string message) const {
        if (m_diagnostics)
            m_diagnostics->add(kind, path, std::move(message));
    }
    void skip(std::string message) const { report(Kind::Skipped, m_path, std::move(message)); }
    void defaulted(std::string_view key, std::string message) const {
        report(Kind::Defaulted, join(m_path, key), std::move(message));
    }
    const std::string& path() const { return m_path; }

private:
    // Only a key that is present but unreadable is reported; an absent key takes its default
    // silently, since markup may leave out any optional key.
    template <typename T>
    T read(std::string_view key, const std::optional<T>& read, T defaultValue, const char* why) const {
        if (read)
            return *read;
        if (find(key))
            defaulted(key, why);
        return defaultValue;
    }

    const core::Dictionary& m_dictionary;
    PennantFlexDiagnostics* m_diagnostics;
    std::string m_path;
};

// The animated property and the value type every entry needs.
struct Target {
    std::string keyPath;
    std::string valueType;
};

// Both keys are read before either is checked. A missing "kp" is reported ahead of a missing "vt",
// and either one drops the entry.
std::optional<Target> readTarget(const Reader& reader) {
    auto keyPath = reader.string("kp");
    auto valueType = reader.string("vt");
    if (!keyPath) {
        reader.skip("no string \"kp\" (key path)");
        return std::nullopt;
    }
    if (!valueType) {
        reader.skip("no string \"vt\" (value type)");
        return std::nullopt;
    }
    // An unknown type is only reported, not skipped: the entry still builds, but every typed value
    // then converts to nothing.
    if (!Parsing::isKnownValueType(*valueType))
        reader.defaulted("vt", "unknown value type \"" + *valueType + "\": the animation has no values");
    return Target{std::move(*keyPath), std::move(*valueType)};
}

// A typed value, reporting one that is present but unreadable as a known type.
std::optional<anim::AnimationValue> typedValue(const Reader& reader, const std::string& valueType,
                                               const core::Value* value, const std::string& path,
                                               Parsing::DefaultProvider provider) {
    // The report is limited to known types with a present value, since readTarget has already
    // reported an unknown type and a null value simply means the key is absent. valueOfType then
    // supplies the provider's default.
    if (value && Parsing::isKnownValueType(valueType) && !Parsing::tryValueOfType(valueType, value))
        reader.report(Kind::Defaulted, path, "not a value of type \"" + valueType + "\"");
    return Parsing::valueOfType(valueType, value, provider);
}

// Why key times cannot be used with `count` values, or nothing when they can.
std::optional<std::string> keyTimesProblem(const core::Value& keyTimes) {
    // Checks run in this order: array, every element numeric, non-empty, first exactly 0 and last
    // exactly 1 after narrowing to float. Whether the count matches the values is left to the
    // caller.
    if (!keyTimes.isArray())
        return "\"kt\" is not an array";
    const auto& times = keyTimes.array();
    for (const auto& time : times) {
        if (!time.isNumeric())
            return "\"kt\" holds something other than numbers";
    }
    if (times.empty())
        return "\"kt\" is empty";
    if (narrow(times.front().number()) != 0.0f)
        return "\"kt\" does not start at 0";
    if (narrow(times.back().number()) != 1.0f)
        return "\"kt\" does not end at 1";
    return std::nullopt;
}

std::optional<std::string> timingsProblem(const core::Value& timings) {
    // Codes are only checked to be strings here. An unknown code is later reported and replaced by
    // linear, so it is no reason to skip the entry.
    if (!timings.isArray())
        return "\"tfs\" is not an array";
    for (const auto& code : timings.array()) {
        if (!code.isString())
            return "\"tfs\" holds something other than timing codes";
    }
    return std::nullopt;
}

// The timing every animation and the group share, in the order the markup's authors rely on.
void applyTiming(anim::Animation& animation, const Reader& reader, float defaultDuration) {
    // Each present but unreadable key is reported as defaulted at the entry's path plus the key,
    // for example "a[0].d".
    animation.setBeginTime(reader.number("bt", 0));
    animation.setTimeOffset(reader.number("to", 0));
    animation.setRepeatCount(reader.number("rc", 1));
    animation.setDuration(reader.number("d", defaultDuration));
    animation.setAutoreverses(reader.boolean("ar", false));
    animation.setRemovedOnCompletion(reader.boolean("roc", true));
    animation.setFillMode(reader.fillMode("fm"));
    animation.setSpeed(reader.number("s", 1));
}

constexpr float kDefaultDuration = 0.25f;

} // namespace

std::optional<anim::AnimationValue>
PennantFlexAnimations::defaultAnimationFromValueWithValueType(std::string_view type) {
    // Every start default is the zero of its kind.
    return PennantFlexAdDictionaryParsing::zeroValueOfType(type);
}

std::optional<anim::AnimationValue>
PennantFlexAnimations::defaultAnimationToValueWithValueType(std::string_view type) {
    // Only floats differ from the start default, so a float animation without "tv" runs from 0 to
    // 1, while other kinds default to their zero at both ends.
    if (type == "F")
        return anim::AnimationValue(1.0);
    return defaultAnimationFromValueWithValueType(type);
}

std::shared_ptr<anim::BasicAnimation> PennantFlexAnimations::basicAnimationFromDictionary(
    const core::Dictionary& entry, PennantFlexDiagnostics* diagnostics, const std::string& path) {
    const Reader reader(entry, diagnostics, path);
    const auto target = readTarget(reader);
    if (!target)
        return nullptr;
    auto animation = anim::BasicAnimation::create(target->keyPath);
    // From and to values fall back separately: a missing "fv" takes the zero and a missing "tv"
    // takes the end default.
    animation->setFromValue(typedValue(reader, target->valueType, reader.find("fv"), join(path, "fv"),
                                       defaultAnimationFromValueWithValueType));
    animation->setToValue(typedValue(reader, target->valueType, reader.find("tv"), join(path, "tv"),
                                     defaultAnimationToValueWithValueType));
    // The shared timing keys are not read here; animationGroupFromArray applies them once this
    // returns.
    animation->setTimingFunction(reader.timingFunction("tf"));
    return animation;
}

std::shared_ptr<anim::KeyframeAnimation> PennantFlexAnimations::keyframeAnimationFromDictionary(
    const core::Dictionary& entry, PennantFlexDiagnostics* diagnostics, const std::string& path) {
    const Reader reader(entry, diagnostics, path);
    const auto target = readTarget(reader);
    if (!target)
        return nullptr;
    const core::Value* values = reader.find("vs");
    if (!values || !values->isArray()) {
        reader.skip("no array \"vs\" (values)");
        return nullptr;
    }
    const std::size_t count = values->array().size();
    const core::Value* keyTimes = reader.find("kt");
    // Both optional arrays are checked for shape before their lengths are compared with the
    // values, so a malformed array is reported for its shape rather than for its length.
    if (keyTimes) {
        if (auto problem = keyTimesProblem(*keyTimes)) {
            reader.skip(std::move(*problem));
            return nullptr;
        }
    }
    const core::Value* timings = reader.find("tfs");
    if (timings) {
        if (auto problem = timingsProblem(*timings)) {
            reader.skip(std::move(*problem));
            return nullptr;
        }
    }
    if (keyTimes && keyTimes->array().size() != count) {
        reader.skip("\"kt\" has " + std::to_string(keyTimes->array().size()) + " entries for " +
                    std::to_string(count) + " values");
        return nullptr;
    }
    // Timing functions sit between keyframes, so n values need n - 1 codes: 3 values take 3 key
    // times and 2 timing codes. An empty "vs" with an empty "tfs" is rejected, since 0 + 1 is not
    // 0.
    if (timings && timings->array().size() + 1 != count) {
        reader.skip("\"tfs\" has " + std::to_string(timings->array().size()) + " entries for " +
                    std::to_string(count) + " values (one fewer is needed)");
        return nullptr;
    }

    std::vector<anim::AnimationValue> converted;
    converted.reserve(count);
    // With a known type every element yields a value, and an unreadable one takes the end default,
    // so the count stays in line with the key times. Only an unknown type leaves the list short,
    // in that case empty.
    for (std::size_t i = 0; i < count; ++i) {
        if (auto value = typedValue(reader, target->valueType, &values->array()[i], indexed(path, "vs", i),
                                    defaultAnimationToValueWithValueType))
            converted.push_back(std::move(*value));
    }
    auto animation = anim::KeyframeAnimation::create(target->keyPath);
    animation->setValues(std::move(converted));
    if (keyTimes) {
        std::vector<double> times;
        times.reserve(count);
        for (const auto& time : keyTimes->array())
            times.push_back(time.number());
        animation->setKeyTimes(std::move(times));
    }
    if (timings) {
        std::vector<anim::TimingFunction> functions;
        functions.reserve(timings->array().size());
        for (std::size_t i = 0; i < timings->array().size(); ++i) {
            const core::Value& code = timings->array()[i];
            const auto function = Parsing::tryTimingFunction(&code);
            if (!function)
                reader.report(Kind::Defaulted, indexed(path, "tfs", i), "not a timing code: linear");
            // An unknown code ends up linear either way, because the same code passed to
            // timingFunctionWithValue is unreadable there too and its default is "l".
            functions.push_back(function.value_or(Parsing::timingFunctionWithValue(&code, "l")));
        }
        animation->setTimingFunctions(std::move(functions));
    }
    return animation;
}

std::shared_ptr<anim::AnimationGroup>
PennantFlexAnimations::animationGroupFromArray(const core::Value::Array& entries,
                                               const core::Dictionary* properties,
                                               PennantFlexDiagnostics* diagnostics, const std::string& path) {
    std::vector<std::shared_ptr<anim::Animation>> animations;
    // Kept in single precision, as the group's duration is read.
    float longestEnd = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string entryPath = indexed(path, "a", i);
        const core::Value& entry = entries[i];
        const auto report = [&](std::string message) {
            if (diagnostics)
                diagnostics->add(Kind::Skipped, entryPath, std::move(message));
        };
        if (!entry.isDictionary()) {
            report("not a dictionary");
            continue;
        }
        const core::Value* kind = entry.dictionary().find("t");
        if (!kind || !kind->isString()) {
            report("no string \"t\" (animation kind)");
            continue;
        }
        std::shared_ptr<anim::Animation> animation;
        if (kind->string().view() == u"B")
            animation = basicAnimationFromDictionary(entry.dictionary(), diagnostics, entryPath);
        else if (kind->string().view() == u"K")
            animation = keyframeAnimationFromDictionary(entry.dictionary(), diagnostics, entryPath);
        else
            report("unknown animation kind \"" + kind->utf8() + "\"");
        // A builder that returned nothing has already reported why, and so has an unknown kind
        // above, so no second report is made.
        if (!animation)
            continue;
        // Timing is applied to the built animation so that the end computed below sees its final
        // begin time, offset, duration, repeat count and speed.
        applyTiming(*animation, Reader(entry.dictionary(), diagnostics, entryPath), kDefaultDuration);

        // The end in the group's clock. Example: with bt 0.5, to 0, the default d 0.25, rc 2 and s
        // 1, the end is (0.5 + 0 + 0.25 * 2) / 1 = 1.0.
        const double end = (animation->beginTime() + animation->timeOffset() +
                            animation->duration() * animation->repeatCount()) /
                           animation->speed();
        // A NaN on either side takes the new end, so a NaN end lasts only until the next built
        // entry replaces it. Otherwise only a later or equal end replaces the longest.
        if (std::isnan(longestEnd) || std::isnan(end) || longestEnd <= end)
            longestEnd = narrow(end);
        animations.push_back(std::move(animation));
    }
    // No group is built when nothing is left in it; each skipped entry has already been reported.
    if (animations.empty())
        return nullptr;

    auto group = anim::AnimationGroup::create(std::move(animations));
    // Without group properties every timing key takes its default, so the group lasts as long as
    // its longest child.
    static const core::Dictionary kNoProperties;
    applyTiming(*group, Reader(properties ? *properties : kNoProperties, diagnostics, join(path, "ag")),
                longestEnd);
    return group;
}
