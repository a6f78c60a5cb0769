/*
 * Checks that NumberText prints doubles in fixed notation exactly as C-locale printf does, and
 * parses only plain decimal text, whatever the process locale is. The last test switches to a
 * decimal-comma locale through DecimalCommaLocale and is skipped when none is installed.
 */
#include "platform/foundation/NumberText.h"

#include "tests/platform/foundation/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using core::NumberText;

namespace {

struct FixedCase {
    double value;
    int decimals;
};

// printf in the C locale is the reference for every case.
std::string cLocalePrintf(double value, int decimals) {
    // 400 bytes fit the widest case: -DBL_MAX in %.6f has 309 integer digits plus a sign, a point
    // and six decimals.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// 2.5 and 3.5 with no decimals print as "2" and "4" under printf's round-half-to-even. -0.0 and
// -0.0000004 check that the minus sign survives a result of zero ("-0.000000"), and 5e-324 is the
// smallest subnormal double.
const FixedCase kFixedCases[] = {
    {52.52, 6},        {-13.405, 6}, {0, 6},      {-0.0, 6},  {-0.0000004, 6},
    {0.0000005, 6},    {2.5, 0},     {3.5, 0},    {-0.4, 0},  {1234567.891, 6},
    {1.7e9 + 0.25, 6}, {1e300, 6},   {5e-324, 6}, {0.125, 2}, {123.456, 1},
};

TEST(NumberTextTest, FixedMatchesCLocalePrintf) {
    for (const auto& c : kFixedCases)
        EXPECT_EQ(NumberText::fixed(c.value, c.decimals), cLocalePrintf(c.value, c.decimals))
            << c.value << " with " << c.decimals << " decimals";
    // Without a decimals argument six places are used; infinities and NaN are spelled in lowercase
    // as printf's %f spells them.
    EXPECT_EQ(NumberText::fixed(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(NumberText::fixed(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(NumberText::fixed(std::nan("")), "nan");
    EXPECT_EQ(NumberText::fixed(-std::numeric_limits<double>::max(), 6),
              cLocalePrintf(-std::numeric_limits<double>::max(), 6));
}

// Only an optional leading minus, digits, a point and an exponent are accepted: no spaces, plus
// sign, hex, comma or special values. An exponent that overflows, as in "1e999", is also rejected.
TEST(NumberTextTest, ParseTakesPlainDecimalNumbersOnly) {
    EXPECT_EQ(NumberText::parse("52.520000"), 52.52);
    EXPECT_EQ(NumberText::parse("-13.405"), -13.405);
    EXPECT_EQ(NumberText::parse(".5"), 0.5);
    EXPECT_EQ(NumberText::parse("7"), 7.0);
    EXPECT_EQ(NumberText::parse("1e3"), 1000.0);
    for (const char* bad : {"", "-", ".", "52,52", " 1", "1 ", "+1", "1.2.3", "0x10", "inf", "nan", "-inf",
                            "infinity", "1e999", "1e", "--1", "1,"})
        EXPECT_FALSE(NumberText::parse(bad).has_value()) << '"' << bad << '"';
}

TEST(NumberTextTest, UnaffectedByADecimalCommaLocale) {
    DecimalCommaLocale locale;
    PELMO_REQUIRE_DECIMAL_COMMA(locale);
    char localized[32];
    std::snprintf(localized, sizeof localized, "%f", 52.52);
    ASSERT_STREQ(localized, "52,520000"); // the locale is in effect
    // fixed and parse keep the point even though printf, just checked, now writes a comma.
    EXPECT_EQ(NumberText::fixed(52.52), "52.520000");
    EXPECT_EQ(NumberText::fixed(-0.5, 1), "-0.5");
    EXPECT_EQ(NumberText::parse("52.52"), 52.52);
    EXPECT_FALSE(NumberText::parse("52,52").has_value());
}

} // namespace
