/*
 * Tests LayoutText::bounded, which cuts UTF-8 text to at most a number of characters and a number
 * of code points. Characters here are whole clusters: a letter with its marks, emoji joined by ZWJ
 * or a skin tone, flag pairs and jamo syllables. The first test checks exact results from a table.
 * The second cuts one mixed text, full of bad sequences, at many limits and checks only that the
 * result is valid UTF-8 and within bounds.
 */
#include "platform/graphics/LayoutText.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace gfx {
namespace {

// Returns the empty string when times is zero or negative.
std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const std::string kAcute = "\xCC\x81";           // U+0301, combining
const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

TEST(LayoutText, KeepsWholeCharactersWithinTheLimits) {
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // man ZWJ woman ZWJ girl
    const std::string thumbsUpMedium = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    const std::string france = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
    const std::string germany = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    const std::string hangulGak = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"; // L V T jamo: one syllable
    const struct {
        const char* what;
        std::string text;
        std::size_t characters, codePoints;
        std::string expected;
    } cases[] = {
        {"short text is left alone", "Shoes, 20% off", 100, 100, "Shoes, 20% off"},
        {"cut after the characters", "abcdef", 3, 100, "abc"},
        {"cut by the code points", "abcdef", 100, 4, "abcd"},
        {"nothing allowed", "abc", 0, 0, ""},
        {"marks stay with their letter", "e" + kAcute + "x", 1, 100, "e" + kAcute},
        {"a pile of marks is thinned", "a" + repeat(kAcute, 100000) + "bc", 2, 100,
         "a" + repeat(kAcute, 31) + "b"},
        {"a character that does not fit whole is left out", "ab" + kAcute + kAcute, 100, 3, "a"},
        {"emoji joined by ZWJ are one character", family + "x", 1, 100, family},
        {"a skin tone stays with its emoji", thumbsUpMedium + "x", 1, 100, thumbsUpMedium},
        {"flags are letter pairs", france + germany, 1, 100, france},
        {"a Hangul syllable from jamo", hangulGak + "x", 1, 100, hangulGak},
        {"invalid bytes and NULs become U+FFFD",
         std::string("a\xff"
                     "b\0c\xe2\x82",
                     7),
         100, 100, "a" + kReplacement + "b" + kReplacement + "c" + kReplacement + kReplacement},
        {"a leading mark is a character of its own", kAcute + "ab", 2, 100, kAcute + "a"},
    };
    // The limits apply together. In the case of the character that does not fit whole, "b" and its
    // two marks are 3 code points, and after "a" that makes 4, over the limit of 3, so the whole
    // cluster is dropped rather than split.
    for (const auto& c : cases)
        EXPECT_EQ(LayoutText::bounded(c.text, c.characters, c.codePoints), c.expected) << c.what;
}

TEST(LayoutText, AnyCutIsValidUtf8AndBoundedWhateverTheInput) {
    // Marks, joiners, flags, invalid and truncated sequences, in one text cut at every length.
    const std::string text = "a" + repeat(kAcute, 40) + "\xE2\x80\x8D\xE2\x80\x8D" +
                             "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xAB" + "\xC3" + "b\xED\xA0\x80" +
                             repeat("\xE2\x80\x8B", 50) + "z\xF0\x9F";
    for (std::size_t characters = 0; characters <= 20; ++characters) {
        for (std::size_t codePoints : {std::size_t(1), std::size_t(5), std::size_t(40), std::size_t(1000)}) {
            // The fourth argument caps the code points kept for each character; the bound checked
            // below relies on that with characters · 8.
            const std::string cut = LayoutText::bounded(text, characters, codePoints, 8);
            EXPECT_TRUE(g_utf8_validate(cut.data(), static_cast<gssize>(cut.size()), nullptr))
                << characters << " " << codePoints;
            EXPECT_LE(static_cast<std::size_t>(g_utf8_strlen(cut.data(), static_cast<gssize>(cut.size()))),
                      std::min(codePoints, characters * 8));
        }
    }
    // A megabyte of marks on one letter keeps the letter and the first of its marks.
    const std::string pile = "a" + repeat(kAcute, 500000);
    // Without a fourth argument, each character keeps at most 32 code points: the letter and 31
    // marks, well under the 1000 allowed.
    EXPECT_EQ(LayoutText::bounded(pile, 10, 1000), "a" + repeat(kAcute, 31));
}

} // namespace
} // namespace gfx
