#include "ads/click/PennantCanvasWebView.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Arguments = std::map<std::string, std::string>;

TEST(PennantCanvasWebView, QueryStringArguments) {
    struct Case {
        const char* query;
        Arguments arguments;
    } cases[] = {
        {"url=a%3Db&x", {{"url", "a=b"}}},
        {"=v&k=", {{"k", ""}}},
        {"", {}},
        {"&&a=1&", {{"a", "1"}}},
        // The value runs to the end of the piece, further '=' included; '+' is not a space.
        {"a=b=c&d=x+y%20z", {{"a", "b=c"}, {"d", "x+y z"}}},
        // A later key replaces an earlier one, also when spelled with escapes.
        {"k=1&k=2&%6B=3", {{"k", "3"}}},
        // Broken escapes and bytes outside ASCII skip their piece only, whichever side they are on.
        {"a=%zz&b=%4&c=%&d=ok", {{"d", "ok"}}},
        {"%G1=x&e=%C3%A9&f=%7F", {{"f", "\x7F"}}},
        {"k%=1&k=2", {{"k", "2"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PennantCanvasWebView::dictionaryWithQueryString(c.query), c.arguments) << c.query;
}

} // namespace
