/*
 * Checks WebView::scriptStringLiteral, which turns any text into a quoted script string, first by
 * its exact output for each kind of escape and then by running the literals in a real page and
 * reading them back. kHostile holds texts that try to close the literal, the script element or the
 * line, along with control, separator, empty and multi-byte text; each must come back unchanged
 * and set no window.injected.
 */
#include "tests/platform/web/WebTestSupport.h"

namespace {

using namespace webtest;
using web::WebView;

const char* const kHostile[] = {
    "'); window.injected=1; ('",
    "\"); window.injected=1; (\"",
    "back\\slash \\\" \\' \\",
    "lines\nand\r\nreturns\r",
    "separators \xE2\x80\xA8 and \xE2\x80\xA9",
    "</script><script>window.injected=1</script>",
    "</SCRIPT >",
    "controls \x01\x02\x1f\x7f and tab\t",
    "",
    "unicode: caf\xC3\xA9 \xF0\x9F\x98\x80",
};

TEST(ScriptStringLiteralTest, EscapesEverythingThatCouldEndOrBreakTheLiteral) {
    EXPECT_EQ(WebView::scriptStringLiteral("plain"), "\"plain\"");
    EXPECT_EQ(WebView::scriptStringLiteral("a\"b'c\\d"), "\"a\\\"b\\'c\\\\d\"");
    EXPECT_EQ(WebView::scriptStringLiteral("a\nb\rc"), "\"a\\nb\\rc\"");
    // The two separators are escaped because script source treats them as line ends.
    EXPECT_EQ(WebView::scriptStringLiteral("\xE2\x80\xA8\xE2\x80\xA9"), "\"\\u2028\\u2029\"");
    EXPECT_EQ(WebView::scriptStringLiteral(std::string("\x00\x1f", 2)), "\"\\u0000\\u001F\"");
    // The '<' is escaped, so no '</' sequence can end an enclosing script element, whatever case
    // follows.
    EXPECT_EQ(WebView::scriptStringLiteral("</Script>"), "\"\\u003C/Script>\"");
    // A byte that is not valid UTF-8 becomes the replacement character.
    EXPECT_EQ(WebView::scriptStringLiteral("a\xFF"), "\"a\\uFFFD\"");
    for (const char* text : kHostile) {
        const auto literal = WebView::scriptStringLiteral(text);
        EXPECT_EQ(literal.find('\n'), std::string::npos) << text;
        EXPECT_EQ(literal.find("</"), std::string::npos) << text;
    }
}

TEST_F(WebViewTest, ScriptLiteralsRoundTripThroughThePageAndRunNothing) {
    server.route("/page", html("<title>T</title>"));
    ASSERT_TRUE(load(server.url("/page")));
    for (const char* text : kHostile) {
        const auto literal = WebView::scriptStringLiteral(text);
        // Reading the value back must give the original bytes, so every escape decodes to exactly
        // what it replaced.
        EXPECT_EQ(evaluate("window.value = " + literal + "; window.value"), text) << literal;
        EXPECT_EQ(evaluate("document.title = " + literal + "; 'set'"), "set") << literal;
    }
    EXPECT_EQ(evaluate("typeof window.injected"), "undefined");
}

} // namespace
