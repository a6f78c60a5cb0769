/*
 * Tests how PennantFlexAnimations turns a JSON array of animation entries, plus an optional
 * dictionary of group properties, into an animation group, and what it reports to
 * PennantFlexDiagnostics along the way. The helpers parse JSON text and build the group under the
 * path prefix "v[3]". They also flatten the findings into one string of kind and path, so a test
 * can compare a whole report at once. The cases cover the derived group duration, the timing and
 * fill codes, keyframe checks, entries left out with a reason, and values that fall back to
 * defaults.
 */
#include "ads/render/PennantFlexAnimations.h"
#include "ads/render/PennantFlexDiagnostics.h"
#include "platform/foundation/Data.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A parse failure is recorded as a test failure that shows the input, and an empty core::Value is
// returned so the test can still run on.
core::Value parse(const std::string& json) {
    auto value = CJSONDeserializer::deserializer()->deserialize(core::Data::fromString(json));
    EXPECT_TRUE(value.has_value()) << json;
    return value.value_or(core::Value());
}

std::shared_ptr<anim::AnimationGroup> group(const std::string& entries, const std::string& properties = {},
                                            PennantFlexDiagnostics* diagnostics = nullptr) {
    const core::Value list = parse(entries);
    // An empty properties string means no group properties. A parsed value that is not a
    // dictionary is also passed on as nullptr.
    const core::Value props = properties.empty() ? core::Value() : parse(properties);
    // "v[3]" is the prefix every finding path starts with, so expected paths read "v[3].a[0]" for
    // the first entry and "v[3].ag.d" for the group duration.
    return PennantFlexAnimations::animationGroupFromArray(
        list.array(), props.isDictionary() ? &props.dictionary() : nullptr, diagnostics, "v[3]");
}

std::string findings(const PennantFlexDiagnostics& diagnostics) {
    std::string out;
    for (const auto& finding : diagnostics.findings()) {
        // Any kind other than Skipped prints as "defaulted". Each finding ends in "; ", so a
        // report with no findings is the empty string.
        out += finding.kind == PennantFlexFinding::Kind::Skipped ? "skipped " : "defaulted ";
        out += finding.path + "; ";
    }
    return out;
}

TEST(FlexAnimations, GroupDurationDefaultsToTheLongestEnd) {
    struct Case {
        const char* entries;
        double duration;
    } cases[] = {
        // (begin + offset + duration × repeats) ÷ speed: 2 and 0.75.
        {R"([{"t": "B", "kp": "opacity", "vt": "F", "d": 1, "rc": 2},
             {"t": "B", "kp": "opacity", "vt": "F", "bt": 1, "d": 0.5, "s": 2}])",
         2},
        {R"([{"t": "B", "kp": "opacity", "vt": "F"}])", 0.25},
        {R"([{"t": "B", "kp": "opacity", "vt": "F", "bt": 0.5, "to": 0.25, "d": "1"}])", 1.75},
        // A run of no length repeated for ever has no end; the next entry's end replaces it.
        {R"([{"t": "B", "kp": "opacity", "vt": "F", "d": 0, "rc": "1e999"},
             {"t": "B", "kp": "opacity", "vt": "F", "d": 0.5}])",
         0.5},
        // ... and when it comes last it wins, leaving the group to its engine default.
        {R"([{"t": "B", "kp": "opacity", "vt": "F", "d": 3},
             {"t": "B", "kp": "opacity", "vt": "F", "d": 0, "rc": "1e999"}])",
         0},
        // Held in single precision.
        {R"([{"t": "B", "kp": "opacity", "vt": "F", "d": 0.1}])", static_cast<double>(0.1f)},
    };
    // Worked cases: an entry without "d" lasts 0.25. For (0.5 + 0.25 + 1) ÷ 1 = 1.75, the duration
    // is given as the string "1" and still reads as 1. The string "1e999" overflows to an infinite
    // repeat count.
    for (const auto& c : cases) {
        const auto built = group(c.entries);
        ASSERT_TRUE(built) << c.entries;
        // An exact comparison holds because each expected value is either exact in single
        // precision or is itself taken from 0.1f.
        EXPECT_EQ(built->duration(), c.duration) << c.entries;
    }
    // Given explicitly, the group's duration is the markup's.
    EXPECT_EQ(group(cases[0].entries, R"({"d": 5})")->duration(), 5);
}

TEST(FlexAnimations, ReadsTimingAndFillCodesOfEntriesAndGroup) {
    // Booleans are read from several spellings: "yes" and true give true, while 0 and "no" give
    // false.
    const auto built = group(R"([{"t": "B", "kp": "position", "vt": "P", "fv": [1, 2], "tf": "io", "fm": "fb",
                                  "ar": "yes", "roc": 0, "rc": 3, "s": 0.5, "to": 0.125, "bt": 0.25},
                                 {"t": "B", "kp": "opacity", "vt": "F", "tf": "IO", "fm": "x"}])",
                             R"({"fm": "f", "ar": true, "roc": "no", "rc": 2, "s": 4, "bt": 1, "to": 0.5})");
    ASSERT_TRUE(built);
    ASSERT_EQ(built->animations().size(), 2u);
    const auto& first = static_cast<const anim::BasicAnimation&>(*built->animations()[0]);
    // The entry code "io" gives ease-in-ease-out, and "fb" gives FillMode::Both.
    EXPECT_EQ(first.timingFunction(), anim::TimingFunction::easeInEaseOut());
    EXPECT_EQ(first.fillMode(), anim::FillMode::Both);
    EXPECT_TRUE(first.autoreverses());
    EXPECT_FALSE(first.removedOnCompletion());
    EXPECT_EQ(first.repeatCount(), 3);
    EXPECT_EQ(first.speed(), 0.5);
    EXPECT_EQ(first.timeOffset(), 0.125);
    EXPECT_EQ(first.beginTime(), 0.25);
    // No "d" on the entry, so it takes the 0.25 default, held as a float.
    EXPECT_EQ(first.duration(), static_cast<double>(0.25f));
    EXPECT_EQ(first.fromValue(), anim::AnimationValue(gfx::Point(1, 2)));
    // With only "fv" given, the point entry's toValue is a default gfx::Point.
    EXPECT_EQ(first.toValue(), anim::AnimationValue(gfx::Point()));
    // Unknown codes (they are case-sensitive) give linear and removed.
    const auto& second = static_cast<const anim::BasicAnimation&>(*built->animations()[1]);
    EXPECT_EQ(second.timingFunction(), anim::TimingFunction::linear());
    EXPECT_EQ(second.fillMode(), anim::FillMode::Removed);
    // A float entry with neither "fv" nor "tv" runs from 0 to 1.
    EXPECT_EQ(second.fromValue(), anim::AnimationValue(0.0));
    EXPECT_EQ(second.toValue(), anim::AnimationValue(1.0));
    EXPECT_TRUE(second.autoreverses() == false && second.removedOnCompletion() && second.repeatCount() == 1);

    // The group's "fm": "f" reads as Forwards, and each of its other properties is taken as given.
    EXPECT_EQ(built->fillMode(), anim::FillMode::Forwards);
    EXPECT_TRUE(built->autoreverses());
    EXPECT_FALSE(built->removedOnCompletion());
    EXPECT_EQ(built->repeatCount(), 2);
    EXPECT_EQ(built->speed(), 4);
    EXPECT_EQ(built->beginTime(), 1);
    EXPECT_EQ(built->timeOffset(), 0.5);
}

TEST(FlexAnimations, BuildsKeyframesWithKeyTimesAndSegmentTimings) {
    PennantFlexDiagnostics diagnostics;
    // "vs" has three values and "tfs" has two timing functions, one for each gap between values.
    // "junk" is not a rect, and "zz" is not a timing code.
    const auto built =
        group(R"([{"t": "K", "kp": "bounds", "vt": "R", "vs": [[0, 0, 10, 10], "junk", [0, 0, 30, 30]],
                                  "kt": [0, 0.3, 1], "tfs": ["i", "zz"]}])",
              {}, &diagnostics);
    ASSERT_TRUE(built);
    const auto& keyframes = static_cast<const anim::KeyframeAnimation&>(*built->animations()[0]);
    EXPECT_EQ(keyframes.keyPath(), "bounds");
    const std::vector<anim::AnimationValue> values{gfx::Rect(0, 0, 10, 10), gfx::Rect(),
                                                   gfx::Rect(0, 0, 30, 30)};
    // The unreadable middle value becomes an empty gfx::Rect rather than dropping the keyframe.
    EXPECT_EQ(keyframes.values(), values);
    EXPECT_EQ(keyframes.keyTimes(), (std::vector<double>{0, 0.3, 1}));
    EXPECT_EQ(
        keyframes.timingFunctions(),
        (std::vector<anim::TimingFunction>{anim::TimingFunction::easeIn(), anim::TimingFunction::linear()}));
    // Defaulted items are reported by entry (".a[i]"), key and index within the array.
    EXPECT_EQ(findings(diagnostics), "defaulted v[3].a[0].vs[1]; defaulted v[3].a[0].tfs[1]; ");

    // An unknown value type keeps the entry but gives it no values.
    const auto untyped = group(R"([{"t": "K", "kp": "opacity", "vt": "Q", "vs": [1, 2]},
                                   {"t": "B", "kp": "opacity", "vt": "Q"}])");
    ASSERT_TRUE(untyped);
    EXPECT_TRUE(static_cast<const anim::KeyframeAnimation&>(*untyped->animations()[0]).values().empty());
    const auto& basic = static_cast<const anim::BasicAnimation&>(*untyped->animations()[1]);
    // An empty AnimationValue tests false, so neither fromValue nor toValue is set.
    EXPECT_FALSE(basic.fromValue() || basic.toValue());
}

// Each entry the tests expect to be left out for the reason shown is put first, ahead of a valid
// keyframe entry. The key times need as many numbers as there are values, from 0 to 1. "tfs" needs
// one fewer entry than there are values, and "t" is case-sensitive.
TEST(FlexAnimations, LeavesOutEntriesThatDoNotAgreeAndSaysWhy) {
    struct Case {
        const char* entry;
        const char* why;
    } cases[] = {
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1, 0], "kt": [0, 0.5, 0.9]})", "not end at 1"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1, 0], "kt": [0.1, 0.5, 1]})", "not start at 0"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [], "kt": []})", "empty"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1, 0], "kt": [0, 1]})",
         "2 entries for 3 values"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1, 0], "kt": [0, "0.5", 1]})",
         "other than numbers"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1, 0], "kt": "0 0.5 1"})", "not an array"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1, 0], "tfs": ["l", "l", "l"]})",
         "3 entries for 3"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1], "tfs": []})", "0 entries for 2"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1, 0], "tfs": ["l", 1]})", "other than timing"},
        {R"({"t": "K", "kp": "opacity", "vt": "F", "vs": {"0": 1}})", "no array \"vs\""},
        {R"({"t": "K", "vt": "F", "vs": [0, 1]})", "no string \"kp\""},
        {R"({"t": "B", "kp": "opacity", "vt": 1})", "no string \"vt\""},
        {R"({"t": "X", "kp": "opacity", "vt": "F"})", "unknown animation kind \"X\""},
        {R"({"t": "b", "kp": "opacity", "vt": "F"})", "unknown animation kind \"b\""},
        {R"({"kp": "opacity", "vt": "F"})", "no string \"t\""},
        {R"(["B"])", "not a dictionary"},
    };
    // Key times compared in single precision still start at 0 and end at 1.
    const char* valid =
        R"({"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1, 0], "kt": [1e-50, 0.5, 1.00000001],
                            "tfs": ["l", "o"]})";
    // The valid entry passes because 1e-50 and 1.00000001 round to 0 and 1 in single precision,
    // and it has two timing functions for three values.
    for (const auto& c : cases) {
        PennantFlexDiagnostics diagnostics;
        const auto built = group(std::string("[") + c.entry + ", " + valid + "]", {}, &diagnostics);
        ASSERT_TRUE(built) << c.entry;
        EXPECT_EQ(built->animations().size(), 1u) << c.entry;
        // Exactly one finding is expected: the Skipped one for the bad first entry, with its
        // reason in the message.
        ASSERT_EQ(diagnostics.findings().size(), 1u) << c.entry << ": " << findings(diagnostics);
        const auto& finding = diagnostics.findings()[0];
        EXPECT_EQ(finding.kind, PennantFlexFinding::Kind::Skipped);
        EXPECT_EQ(finding.path, "v[3].a[0]");
        EXPECT_NE(finding.message.find(c.why), std::string::npos) << finding.message;
    }
}

// A number, a keyframe entry whose key times are empty, and an unknown kind "Z" are each skipped
// in turn. With nothing left, the result is nullptr, as for an empty array.
TEST(FlexAnimations, AGroupOfNothingIsNoAnimation) {
    PennantFlexDiagnostics diagnostics;
    EXPECT_EQ(group(R"([1, {"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1], "kt": []}, {"t": "Z"}])", {},
                    &diagnostics),
              nullptr);
    EXPECT_EQ(findings(diagnostics), "skipped v[3].a[0]; skipped v[3].a[1]; skipped v[3].a[2]; ");
    EXPECT_EQ(group("[]"), nullptr);
}

TEST(FlexAnimations, ReportsUnreadableValuesThatFellBack) {
    PennantFlexDiagnostics diagnostics;
    const auto built = group(R"([{"t": "B", "kp": "bounds", "vt": "R", "fv": [1, 2, 3], "tv": "1,2,3,4",
                                  "d": [1], "fm": "x", "tf": 2, "ar": null, "s": "2"}])",
                             R"({"d": {}, "rc": "3"})", &diagnostics);
    ASSERT_TRUE(built);
    // Strings that hold numbers, as the entry's "s": "2" and the group's "rc": "3", are read as
    // numbers and raise no finding.
    EXPECT_EQ(findings(diagnostics),
              "defaulted v[3].a[0].fv; defaulted v[3].a[0].tv; defaulted v[3].a[0].tf; "
              "defaulted v[3].a[0].d; defaulted v[3].a[0].ar; defaulted v[3].a[0].fm; "
              "defaulted v[3].ag.d; ");
    // The entry ends at 0.25 ÷ 2; the unreadable group duration takes that default.
    EXPECT_EQ(built->duration(), 0.125);
    EXPECT_EQ(built->repeatCount(), 3);
}

} // namespace
