/*
 * Checks net's header helpers: names match without regard to case and the first matching header
 * wins, while only token names and single-line values pass validation.
 */
#include "platform/net/Header.h"

#include <gtest/gtest.h>

namespace {

TEST(Header, NamesMatchWithoutCaseAndTheFirstRepeatWins) {
    net::Headers headers{{"X-Thing", "one"}, {"USER-AGENT", "agent"}, {"x-thing", "two"}};
    EXPECT_EQ(net::findHeader(headers, "user-agent"), "agent");
    EXPECT_EQ(net::findHeader(headers, "X-THING"), "one");
    // A prefix of a header name does not count as a match.
    EXPECT_EQ(net::findHeader(headers, "X-Thin"), std::nullopt);
}

TEST(Header, OnlyTokensAndSingleLineValuesCanBeSent) {
    EXPECT_TRUE(net::isValidHeaderName("X-PENNANT-ISU"));
    for (const char* name : {"", "Bad Name", "Bad:Name", "Bad\r\nName", "N\xC3\xA4me"})
        EXPECT_FALSE(net::isValidHeaderName(name)) << name;
    EXPECT_TRUE(net::isValidHeaderValue("Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_0 like Mac OS X)"));
    EXPECT_TRUE(net::isValidHeaderValue(""));
    // The length-3 string_view keeps the embedded NUL, which a plain C string would cut short.
    for (std::string_view value :
         {std::string_view("a\r\nX-Evil: 1"), std::string_view("a\nb"), std::string_view("a\0b", 3)})
        EXPECT_FALSE(net::isValidHeaderValue(value));
}

} // namespace
