/*
 * Exercises the byte scanner that reads a data buffer through a cursor: the end sentinel, decimal
 * number runs, fixed strings, character-set runs and whitespace. Each test builds a fresh scanner
 * with scannerOn, calls one family of scan methods and checks both the result and scanLocation.
 * Where the cursor stops is part of each method's contract: a failed match leaves it in place, and
 * a number run can move it past the bytes actually converted.
 */
#include "json/CDataScanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Converts text to the byte buffer the scanner reads. Every location checked below is a byte
// offset into it.
core::Data bytes(std::string_view text) {
    return core::Data::fromString(text);
}

std::shared_ptr<CDataScanner> scannerOn(std::string_view text) {
    return CDataScanner::scannerWithData(bytes(text));
}

TEST(CDataScanner, EmptyBufferIsAtEndAndScansNothing) {
    auto scanner = scannerOn("");
    EXPECT_TRUE(scanner->isAtEnd());
    scanner->skipWhitespace();
    EXPECT_EQ(scanner->scanLocation(), 0u);
    EXPECT_FALSE(scanner->scanNumber());
    EXPECT_FALSE(scanner->scanCharactersFromSet(CCharacterSet::fromCharacters(std::string_view("abc"))));
    // At the end the character primitives yield a value no grammar test accepts, and never move.
    EXPECT_EQ(scanner->currentCharacter(), CDataScanner::kEndCharacter);
    EXPECT_EQ(scanner->scanCharacter(), CDataScanner::kEndCharacter);
    // The sentinel cannot be matched as a character, so a grammar asking for it at the end fails
    // instead of looping.
    EXPECT_FALSE(scanner->scanCharacter(CDataScanner::kEndCharacter));
    EXPECT_EQ(scanner->scanLocation(), 0u);
}

// The expected location marks where the run of number characters ends. This can lie beyond what
// converts: "1.2.3" gives 1.2 but stops at 5, and "1e+5" gives 1 and stops at 2, before the plus.
TEST(CDataScanner, ScanNumberReadsTheLongestLeadingDecimal) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string input;
        double value;
        std::size_t location; // where the run of number characters ends
    };
    const Case cases[] = {
        {"1e+5", 1, 2}, // plus is no number character: the exponent is incomplete
        {"12abc", 12, 2},
        {"1.2.3", 1.2, 5},
        {"-", 0, 1},
        {"--5", 0, 3},
        {"1e", 1, 2},
        {"1e-", 1, 3},
        {".5", 0.5, 2},
        {"5.", 5, 2},
        {"0012", 12, 4},
        {"1.5e3", 1500, 5},
        {"2E-2x", 0.02, 4},
        {"0.1", 0.1, 3},
        {"1e400", inf, 5},
        {"-1e400", -inf, 6},
        {"1e-400", 0, 6},
        {"4.9e-324", 4.9e-324, 8},
        {"17976931348623159" + std::string(292, '0'), inf, 309},
        {"0.000" + std::string(400, '0') + "1", 0, 406},
        {"9007199254740993", 9007199254740992.0, 16}, // correctly rounded (ties to even)
    };
    // Each case needs a fresh scanner because a successful scan moves the cursor.
    for (const auto& c : cases) {
        auto scanner = scannerOn(c.input);
        // Preset to a value no case expects, so a scan that reports success without writing is
        // caught.
        double value = -42;
        ASSERT_TRUE(scanner->scanNumber(&value)) << c.input;
        EXPECT_EQ(value, c.value) << c.input;
        EXPECT_EQ(scanner->scanLocation(), c.location) << c.input;
    }
    // Underflow keeps the sign, as rounding would.
    auto scanner = scannerOn("-1e-400");
    // Starts positive, so only a written negative zero passes the signbit check.
    double value = 1;
    ASSERT_TRUE(scanner->scanNumber(&value));
    EXPECT_TRUE(value == 0 && std::signbit(value));
}

// Replacing the number characters changes which bytes the run takes. With '+' added, all three
// bytes of "+12" are consumed (isAtEnd), yet the value is 0.
TEST(CDataScanner, ScanNumberUsesTheDoubleCharacters) {
    auto scanner = scannerOn("+12");
    EXPECT_FALSE(scanner->scanNumber());
    scanner->setDoubleCharacters(CCharacterSet::fromCharacters(std::string_view("+0123456789")));
    double value = -1;
    ASSERT_TRUE(scanner->scanNumber(&value));
    EXPECT_EQ(value, 0); // a run that does not start like a decimal number reads as 0
    EXPECT_TRUE(scanner->isAtEnd());
}

// A partial match ("tru" against "true") fails without moving the cursor. A full match stops right
// after the matched bytes, leaving 'x' current.
TEST(CDataScanner, MatchingFixedBytes) {
    auto scanner = scannerOn("tru");
    std::optional<core::String> text;
    EXPECT_FALSE(scanner->scanUTF8String("true", &text));
    EXPECT_EQ(scanner->scanLocation(), 0u);
    EXPECT_FALSE(text);

    scanner = scannerOn("truex");
    ASSERT_TRUE(scanner->scanUTF8String("true", &text));
    EXPECT_EQ(text->view(), u"true");
    EXPECT_EQ(scanner->scanLocation(), 4u);
    EXPECT_EQ(scanner->currentCharacter(), u'x');

    // The cursor counts bytes: 'h' is one byte and é two in UTF-8, so matching "hé" ends at 3.
    scanner = scannerOn("h\xC3\xA9llo");
    ASSERT_TRUE(scanner->scanString(core::String(u"h\u00e9"), &text));
    EXPECT_EQ(text->view(), u"h\u00e9");
    EXPECT_EQ(scanner->scanLocation(), 3u);
}

TEST(CDataScanner, ScanCharacterMatchesBytesOnly) {
    auto scanner = scannerOn(std::string("\0A", 2));
    // Values above 0xFF never match, so this fails even though the byte at the cursor is zero. The
    // next call with 0 does match it.
    EXPECT_FALSE(scanner->scanCharacter(0x100)); // beyond a byte: never matches, not even a zero byte
    EXPECT_TRUE(scanner->scanCharacter(0));
    EXPECT_FALSE(scanner->scanCharacter(u'B'));
    EXPECT_EQ(scanner->scanCharacter(), u'A');
    EXPECT_TRUE(scanner->isAtEnd());
}

// The search from location 1 finds the next "ab" at 3 and returns "bc". A search that finds
// nothing leaves the cursor where it was.
TEST(CDataScanner, ScanUpToString) {
    auto scanner = scannerOn("abcabc");
    std::optional<core::String> text;
    ASSERT_TRUE(scanner->scanUpToString(core::String(u"abc"), &text)); // at the cursor: empty, no move
    EXPECT_EQ(text->view(), u"");
    EXPECT_EQ(scanner->scanLocation(), 0u);
    scanner->setScanLocation(1);
    ASSERT_TRUE(scanner->scanUpToString(core::String(u"ab"), &text));
    EXPECT_EQ(text->view(), u"bc");
    EXPECT_EQ(scanner->scanLocation(), 3u); // at the occurrence, not after it
    EXPECT_FALSE(scanner->scanUpToString(core::String(u"x")));
    EXPECT_EQ(scanner->scanLocation(), 3u);

    scanner = scannerOn(std::string("a\0b", 3));
    EXPECT_FALSE(scanner->scanUpToString(core::String(u"b"))); // the search stops at a zero byte
}

// "ab" is taken as a run of set members, then "xx" up to the next member, reaching 4. At 'a',
// itself a member, scanUpTo has nothing to take and fails.
TEST(CDataScanner, RunsFromCharacterSets) {
    const auto letters = CCharacterSet::fromCharacters(std::string_view("abc"));
    auto scanner = scannerOn("abxxa");
    std::optional<core::String> text;
    ASSERT_TRUE(scanner->scanCharactersFromSet(letters, &text));
    EXPECT_EQ(text->view(), u"ab");
    ASSERT_TRUE(scanner->scanUpToCharactersFromSet(letters, &text));
    EXPECT_EQ(text->view(), u"xx");
    EXPECT_FALSE(scanner->scanUpToCharactersFromSet(letters));
    EXPECT_EQ(scanner->scanLocation(), 4u);

    // A run that is not UTF-8 is consumed but has no text.
    scanner = scannerOn("\xFF\xFEz");
    // Pre-filled so the assertion shows the output is reset to empty, not left alone, when the two
    // bytes are consumed.
    text = core::String(u"stale");
    ASSERT_TRUE(
        scanner->scanUpToCharactersFromSet(CCharacterSet::fromCharacters(std::string_view("z")), &text));
    EXPECT_FALSE(text);
    EXPECT_EQ(scanner->scanLocation(), 2u);
    EXPECT_EQ(scanner->remainingString()->view(), u"z");
    scanner->setScanLocation(0);
    // From offset 0 the remaining bytes start with FF FE, which do not decode, so no string is
    // returned.
    EXPECT_FALSE(scanner->remainingString());
}

// Only space, tab, LF, VT, FF and CR are skipped. The two-byte no-break space leaves the cursor at
// 0, and a buffer of spaces alone is skipped to the end.
TEST(CDataScanner, WhitespaceIsTheSixCLocaleBytes) {
    auto scanner = scannerOn(" \t\n\v\f\rx");
    scanner->skipWhitespace();
    EXPECT_EQ(scanner->currentCharacter(), u'x');

    scanner = scannerOn("\xC2\xA0x"); // no-break space is not whitespace
    scanner->skipWhitespace();
    EXPECT_EQ(scanner->scanLocation(), 0u);

    scanner = scannerOn("  ");
    scanner->skipWhitespace();
    EXPECT_TRUE(scanner->isAtEnd());
}

} // namespace
