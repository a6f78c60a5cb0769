/*
 * Tests percent escaping, URL parsing and resolution, and date formatting. PercentEscaping keeps
 * unreserved and reserved ASCII, escapes every other byte with uppercase hex, and unescape
 * reverses it while rejecting broken escapes. Url::parse splits the scheme, authority, path, query
 * and fragment, and rejects spaces, control characters, bad ports, bad escapes, disallowed
 * characters and non-ASCII text. resolve applies relative references to a base, and fileUrl and
 * filePath turn local paths into URLs and back. DateFormatter renders pattern letters in a chosen
 * zone or the one set by TZ.
 */
#include "platform/foundation/Date.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/Url.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <ctime>
#include <limits>

using core::Date;
using core::DateFormatter;
using core::PercentEscaping;
using core::Url;

// Each pair is checked in both directions: escapeAscii turns in into out and unescape turns out
// back into in. Every case, including an embedded NUL and UTF-8 bytes, is therefore a round trip.
TEST(PercentEscaping, AsciiRuleTable) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"AZaz09-_.!~*'();/?:@&=+$,", "AZaz09-_.!~*'();/?:@&=+$,"},
        {"cheap & fast", "cheap%20&%20fast"},
        {"\"#%<>[\\]^`{|}", "%22%23%25%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
        {std::string("\x01\t\n\x7f", 4), "%01%09%0A%7F"},
        {std::string("a\0b", 3), "a%00b"},
        {"d[coord]", "d%5Bcoord%5D"},
        {"caf\xC3\xA9", "caf%C3%A9"},  // outside ASCII: one escape per UTF-8 byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEscaping::escapeAscii(c.in), c.out) << c.in;
        EXPECT_EQ(PercentEscaping::unescape(c.out), c.in) << c.out;
    }
    // escapeComponent also escapes &, =, /, ? and #, which escapeAscii keeps, so the result can
    // sit inside a single query value; ~ is still kept.
    EXPECT_EQ(PercentEscaping::escapeComponent("a b&c=d/e?f#g~"), "a%20b%26c%3Dd%2Fe%3Ff%23g~");
}

// A % must be followed by two hex digits; %%41 fails because the first % is followed by another %.
// Plus becomes a space only when the second argument is true.
TEST(PercentEscaping, UnescapeRejectsBrokenEscapes) {
    for (const char* bad : {"%", "%4", "a%zz", "%%41", "100%"})
        EXPECT_FALSE(PercentEscaping::unescape(bad).has_value()) << bad;
    EXPECT_EQ(PercentEscaping::unescape("%41%6a+b"), "Aj+b");
    EXPECT_EQ(PercentEscaping::unescape("%41%6a+b", true), "Aj b");
}

TEST(Url, ParsesComponents) {
    // The accessors give the scheme in lowercase and the IPv6 host without brackets, yet
    // absoluteString returns the text exactly as given, uppercase HTTP included.
    auto url = Url::parse("HTTP://user:pw@[::1]:8080/a/b%20c?x=1&y#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->userInfo(), "user:pw");
    EXPECT_EQ(url->host(), "::1");
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->path(), "/a/b%20c");
    EXPECT_EQ(url->decodedPath(), "/a/b c");
    EXPECT_EQ(url->query(), "x=1&y");
    EXPECT_EQ(url->fragment(), "frag");
    EXPECT_EQ(url->absoluteString(), "HTTP://user:pw@[::1]:8080/a/b%20c?x=1&y#frag");

    auto plain = Url::parse("http://example.com");
    ASSERT_TRUE(plain);
    // Absent parts differ from empty ones: no path gives an empty string and no query gives
    // nullopt, but a bare ? gives an empty query.
    EXPECT_EQ(plain->path(), "");
    EXPECT_FALSE(plain->port());
    EXPECT_FALSE(plain->query());
    EXPECT_EQ(Url::parse("http://h/?")->query(), "");
    // Without //, everything after the scheme is path and there is no host.
    EXPECT_EQ(Url::parse("tel:555-1234")->path(), "555-1234");
    EXPECT_FALSE(Url::parse("tel:555-1234")->host());
}

TEST(Url, RejectsMalformedText) {
    const char* bad[] = {"",
                         " ",
                         "http://exa mple.com/",
                         "http://example.com/ ",
                         "http://example.com/\n",
                         "http://example.com:99999/",
                         "http://example.com:80a/",
                         "http://example.com/%zz",
                         "http://example.com/100%",
                         "http://example.com/a\"b",
                         "http://example.com/{x}",
                         "http://example.com/#a#b",
                         "http://ex\x01" "ample.com/",
                         "http://example.com/caf\xC3\xA9"};
    for (const char* text : bad)
        EXPECT_FALSE(Url::parse(text).has_value()) << text;
    // The length argument keeps the NUL inside the string, which the C-string cases above cannot
    // carry.
    std::string withNul("http://a/\0b", 11);
    EXPECT_FALSE(Url::parse(withNul).has_value());
}

TEST(Url, ResolvesReferencesAgainstBase) {
    // Relative paths replace the last segment d;p, the query survives only for a fragment-only
    // reference, and .. stops at the root.
    auto base = *Url::parse("http://a/b/c/d;p?q");
    struct Case {
        const char *ref, *out;
    } cases[] = {
        {"g", "http://a/b/c/g"},     {"./g", "http://a/b/c/g"},   {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},        {"//g", "http://g"},         {"?y", "http://a/b/c/d;p?y"},
        {"#s", "http://a/b/c/d;p?q#s"}, {"../g", "http://a/b/g"}, {"../../../g", "http://a/g"},
        {"https://x/y", "https://x/y"},
    };
    for (const auto& c : cases) {
        auto resolved = base.resolve(c.ref);
        ASSERT_TRUE(resolved) << c.ref;
        EXPECT_EQ(resolved->absoluteString(), c.out) << c.ref;
    }
    EXPECT_FALSE(base.resolve("a b"));
    // A reference containing a space fails as it does in parse, and a base without a scheme cannot
    // resolve anything.
    EXPECT_FALSE(Url::parse("g", *Url::parse("/relative/base")));
}

TEST(Url, FileUrlsRoundTripOddNames) {
    // Space, %, # and ? in the file name are escaped so they are not read as an escape, a fragment
    // or a query; filePath decodes them back.
    auto url = Url::fileUrl("/tmp/a dir/%x#?.txt");
    EXPECT_TRUE(url.isFileUrl());
    EXPECT_EQ(url.absoluteString(), "file:///tmp/a%20dir/%25x%23%3F.txt");
    EXPECT_EQ(url.filePath(), "/tmp/a dir/%x#?.txt");
    EXPECT_FALSE(Url::parse("http://h/x")->filePath());
    // Only file URLs with an empty host give a local path.
    EXPECT_FALSE(Url::parse("file://otherhost/x")->filePath());
}

TEST(Url, QueryItemsDecode) {
    // The empty pair between && is skipped, and bad=%zz is dropped because its escape fails. A key
    // without = gets an empty value and an empty key is kept, which leaves four items.
    auto items = Url::queryItems("a=1&b=x+y%21&&flag&bad=%zz&=v");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (std::pair<std::string, std::string>{"a", "1"}));
    EXPECT_EQ(items[1], (std::pair<std::string, std::string>{"b", "x y!"}));
    EXPECT_EQ(items[2], (std::pair<std::string, std::string>{"flag", ""}));
    EXPECT_EQ(items[3], (std::pair<std::string, std::string>{"", "v"}));
}

// The same instant shifts with each zone: Tokyo at +9 gives 16:05, Los Angeles at -7 in June gives
// 00:05, and Honolulu at -10 moves the date back to June 8.
TEST(DateFormatter, PatternsInAGivenZone) {
    // 2009-06-09 07:05:03.25 UTC, a Tuesday.
    Date date(1244531103.25);
    struct Case {
        const char *pattern, *zone, *out;
    } cases[] = {
        {"yyyyMMdd", "UTC", "20090609"},
        {"yyyy-MM-dd HH:mm:ss.SSS", "UTC", "2009-06-09 07:05:03.250"},
        {"yy M d H m s", "UTC", "09 6 9 7 5 3"},
        {"EEE, d MMM yyyy h:mm a Z", "UTC", "Tue, 9 Jun 2009 7:05 AM +0000"},
        {"EEEE MMMM", "UTC", "Tuesday June"},
        {"'at' HH 'o''clock' ''", "UTC", "at 07 o'clock '"},
        {"yyyyMMdd HH ZZZZZ", "Asia/Tokyo", "20090609 16 +09:00"},
        {"yyyyMMdd HH", "America/Los_Angeles", "20090609 00"},
        {"yyyyMMdd", "Pacific/Honolulu", "20090608"},
    };
    for (const auto& c : cases) {
        DateFormatter formatter(c.pattern);
        formatter.setTimeZone(c.zone);
        EXPECT_EQ(formatter.format(date), c.out) << c.pattern << " in " << c.zone;
    }
    DateFormatter formatter("yyyy");
    // Neither 1e300 seconds nor NaN converts to a calendar date, so format returns an empty
    // string.
    EXPECT_EQ(formatter.format(Date(1e300)), "");
    EXPECT_EQ(formatter.format(Date(std::numeric_limits<double>::quiet_NaN())), "");
}

TEST(DateFormatter, LocalZoneFollowsTZ) {
    const char* old = g_getenv("TZ");
    std::string saved = old ? old : "";
    g_setenv("TZ", "Asia/Tokyo", TRUE);
    // tzset makes the C library read TZ again before the formatter uses the local zone; 17:00 UTC
    // plus nine hours is 02:00 on the next day.
    tzset();
    EXPECT_EQ(DateFormatter("yyyyMMdd HH").format(Date(1244566800)), "20090610 02");  // 17:00 UTC
    if (old)
        g_setenv("TZ", saved.c_str(), TRUE);
    else
        g_unsetenv("TZ");
}
