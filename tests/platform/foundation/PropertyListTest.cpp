/*
 * Tests PropertyList::read on two text formats. One is XML property lists. The other is strings
 * tables of key = value; pairs, also read as UTF-16 with a byte-order mark. The XML writer is
 * tested by a round trip. Each format has one test of accepted input and one table of damaged
 * inputs that must yield no value. plist wraps a body in the XML header, doctype and plist
 * element; nested builds array nesting of a given depth to probe kMaxDepth.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

using core::Data;
using core::Dictionary;
using core::PropertyList;
using core::String;
using core::Value;

namespace {

// The text goes in as raw bytes, so UTF-16 and invalid byte sequences reach the reader unchanged.
std::optional<Value> readText(std::string_view text) { return PropertyList::read(Data::fromString(text)); }

std::string plist(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"x.dtd\">\n<plist version=\"1.0\">" +
           std::string(body) + "</plist>";
}

// nested(3) gives three opening array tags followed by three closing ones, one level per array,
// inside the plist wrapper.
std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<array>";
    for (int i = 0; i < depth; ++i)
        s += "</array>";
    return plist(s);
}

} // namespace

TEST(PropertyList, ReadsEveryXmlKind) {
    auto value = readText(plist(R"(
      <dict>
        <key>CFBundleIdentifier</key><string>com.pelmo.soundboard</string>
        <key>escaped</key><string>a &lt;b&gt; &amp; &#233;</string>
        <key>empty</key><string/>
        <key>count</key><integer>-42</integer>
        <key>hex</key><integer>0x10</integer>
        <key>ratio</key><real>2.5e1</real>
        <key>yes</key><true/>
        <key>no</key><false/>
        <key>when</key><date>2009-06-09T07:05:03Z</date>
        <key>blob</key><data>
          aGVs
          bG8=
        </data>
        <key>list</key><array><integer>1</integer><dict/></array>
        <key>count</key><integer>7</integer>
      </dict>)"));
    ASSERT_TRUE(value);
    const Value& v = *value;
    EXPECT_EQ(v["CFBundleIdentifier"].utf8(), "com.pelmo.soundboard");
    // Named entities and the numeric character reference are expanded, the latter to its UTF-8
    // bytes.
    EXPECT_EQ(v["escaped"].utf8(), "a <b> & \xC3\xA9");
    EXPECT_TRUE(v["empty"].isString());
    EXPECT_EQ(v["count"], Value(7));  // a repeated key keeps its last value
    // The "0x10" text is read as hexadecimal, giving 16.
    EXPECT_EQ(v["hex"], Value(16));
    EXPECT_EQ(v["ratio"], Value(25.0));
    EXPECT_EQ(v["yes"], Value::boolean(true));
    EXPECT_EQ(v["no"], Value::boolean(false));
    // The date element comes back equal to a plain number of seconds since 1970, 1244531103.0.
    EXPECT_EQ(v["when"], Value(1244531103.0));
    // The whitespace and line break inside the data element are dropped, and utf8() of the value
    // gives the joined text.
    EXPECT_EQ(v["blob"].utf8(), "aGVsbG8=");
    ASSERT_EQ(v["list"].array().size(), 2u);
    EXPECT_TRUE(v["list"][1].isDictionary());
}

TEST(PropertyList, RejectsDamagedXml) {
    const std::string cases[] = {
        plist("<dict><key>a</key><string>b</string>"),  // truncated
        "<?xml version=\"1.0\"?><plist><string>x</str",
        "<dict><key>a</key><string>b</string></dict>",   // wrong root
        "<html><body/></html>",
        plist(""),                                        // nothing inside
        plist("<string>a</string><string>b</string>"),  // two roots
        plist("<dict><key>a</key></dict>"),              // key without value
        plist("<dict><string>a</string></dict>"),        // value without key
        plist("<dict><key>a</key><key>b</key><true/></dict>"),
        plist("<array><key>a</key></array>"),
        plist("<integer>12abc</integer>"),
        plist("<integer></integer>"),
        plist("<integer>--1</integer>"),
        plist("<real>one</real>"),
        plist("<date>yesterday</date>"),
        plist("<data>!!!</data>"),
        plist("<true>yes</true>"),
        plist("<string><b>x</b></string>"),
        plist("<unknown/>"),
        plist("loose text<string>x</string>"),
        plist("<string>bad &entity; here</string>"),
        plist("<string>\xC3\x28</string>"),               // invalid UTF-8
        nested(PropertyList::kMaxDepth + 1),
    };
    for (const auto& text : cases)
        EXPECT_FALSE(readText(text).has_value()) << text;
    // One level under kMaxDepth reads, while one level over it, in the table above, is rejected.
    EXPECT_TRUE(readText(nested(PropertyList::kMaxDepth - 1)).has_value());
}

TEST(PropertyList, ReadsStringsTables) {
    // Keys may be unquoted, as with Ok, and a lone "self"; entry maps a key to itself. Both
    // comment styles are skipped, and the later "Cancel" replaces the earlier one, leaving 5
    // distinct keys from 6 entries.
    auto value = readText(R"(
        /* Buttons */
        "Cancel" = "Abbrechen";
        "Call %@?" = "%@ anrufen?";  // a format
        Ok = "OK";
        "esc" = "q\" b\\ n\n t\t r\r u\U00e9 pair\UD834\UDD1E";
        "self";
        "Cancel" = "Nein";
    )");
    ASSERT_TRUE(value && value->isDictionary());
    const Value& v = *value;
    EXPECT_EQ(v.dictionary().size(), 5u);
    EXPECT_EQ(v["Cancel"].utf8(), "Nein");
    EXPECT_EQ(v["Call %@?"].utf8(), "%@ anrufen?");
    EXPECT_EQ(v["Ok"].utf8(), "OK");
    // \U takes four hex digits forming one UTF-16 unit, and two such escapes forming a surrogate
    // pair join into a single character outside the basic plane.
    EXPECT_EQ(v["esc"].string(), String(u"q\" b\\ n\n t\t r\r u\u00e9 pair\U0001D11E"));
    EXPECT_EQ(v["self"].utf8(), "self");

    // Empty text and comments alone are an empty table; braces are allowed around it.
    EXPECT_EQ(readText(""), Value(Dictionary{}));
    EXPECT_EQ(readText("// nothing\n/* here */"), Value(Dictionary{}));
    EXPECT_EQ(readText("{ a = b; }"), Value(Dictionary{{"a", Value::fromUtf8("b")}}));

    // The same table as UTF-16 with a byte-order mark.
    std::string utf16le("\xFF\xFE", 2);
    for (char c : std::string("\"k\" = \"v\";")) {
        utf16le += c;
        utf16le += '\0';
    }
    EXPECT_EQ(readText(utf16le), Value(Dictionary{{"k", Value::fromUtf8("v")}}));
}

TEST(PropertyList, RejectsDamagedStringsTables) {
    const char* cases[] = {
        "\"a\" = \"b\"",          // no semicolon
        "\"a\" = \"b",            // unterminated quote
        "\"a\" \"b\";",           // no equals sign
        "\"a\" = ;",              // no value
        "= \"b\";",               // no key
        "\"a\" = \"b\"; /* open", // unterminated comment
        "\"a\" = \"\\U12\";",     // short escape
        "\"a\" = \"b\"; }",
        "{ \"a\" = \"b\";",
        "\xC3\x28 = x;",          // invalid UTF-8
        "(\"a\", \"b\")",         // another form
    };
    for (const char* text : cases)
        EXPECT_FALSE(readText(text).has_value()) << text;
    // UTF-16 input needs an even byte count after the mark; here one byte is left over, so the
    // read fails.
    EXPECT_FALSE(readText(std::string("\xFF\xFE\x41", 3)));  // odd UTF-16 length
}

TEST(PropertyList, WriterRoundTrips) {
    Value original(Dictionary{
        {"text", Value::fromUtf8("<a & b> \xC3\xA9")},
        {"int", Value(-3)},
        {"real", Value(0.1)},
        {"flag", Value::boolean(true)},
        {"gone", Value::null()},
        {"list", Value(Value::Array{Value::fromUtf8("x"), Value(Value::Array{}), Value(Dictionary{})})},
    });
    // writeXml returns an empty result on failure, as the null root at the end shows.
    auto xml = PropertyList::writeXml(original);
    ASSERT_TRUE(xml);
    auto back = PropertyList::read(Data::fromString(*xml));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dictionary().size(), 5u);  // the null is left out
    EXPECT_EQ((*back)["text"], original["text"]);
    // 0.1 comes back as exactly the same double, so reals are written with enough digits to
    // round-trip.
    EXPECT_EQ((*back)["real"], Value(0.1));
    EXPECT_EQ((*back)["list"], original["list"]);
    // A null root has no XML form, so writing it fails instead of producing an empty plist.
    EXPECT_FALSE(PropertyList::writeXml(Value::null()));
}
