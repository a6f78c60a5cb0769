/*
 * Tests the JSON writer for compact output, round trips through CJSONDeserializer, the per-kind
 * serialize methods and the exceptions it throws. Every whole-value case goes through the
 * serialize helper, which writes both by the direct UTF-8 path and by the String path and requires
 * the same bytes, so each expectation covers both outputs. The round-trip tests feed the output
 * back into the reader and compare values. This makes the writer's number syntax and escapes
 * something the reader must accept exactly.
 */
#include "json/CJSONSerializer.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Writes through both outputs, which must agree byte for byte, and answers the UTF-8 bytes.
std::string serialize(const core::Value& value) {
    // Each call uses a fresh serializer, so nothing carried inside a serializer can make the two
    // paths agree by accident.
    const std::string direct = CJSONSerializer().serializeObjectAsUtf8(value);
    EXPECT_EQ(direct, CJSONSerializer().serializeObject(value).utf8());
    return direct;
}

// Built from raw UTF-16 code units, so cases can hold unpaired surrogates and NULs that a UTF-8
// source cannot express.
core::Value text(std::u16string_view units) {
    return core::Value(units);
}

// Output carries no spaces, dictionary keys come out sorted ("b", "a" gives a first), and one
// value placed in an array three times is written in full each time.
TEST(CJSONSerializer, WritesCompactText) {
    const core::Value shared = core::Value::fromUtf8("same");
    const core::Value nested(core::Value::Array{
        core::Value(core::Dictionary{{"a", core::Value(core::Value::Array{core::Value(1), core::Value(2)})}}),
        core::Value(core::Dictionary{})});
    const struct {
        core::Value value;
        std::string expected;
    } cases[] = {
        {core::Value::null(), "null"},
        {core::Value::boolean(true), "true"},
        {core::Value::boolean(false), "false"},
        {core::Value(1), "1"}, // an ordinary number 1 is not a boolean
        {core::Value(-42), "-42"},
        {core::Value(1500.0), "1500"},
        {core::Value(0.1), "0.1"},
        {core::Value(-0.0), "-0"},
        {core::Value(1e300), "1e300"}, // no plus sign: the reader ends a number before one
        {core::Value(1.5e-7), "1.5e-07"},
        {core::Value(9007199254740992.0), "9007199254740992"},
        {core::Value(123456789012345678.0), "123456789012345680"},
        {text(u"a/b\"c\\d"), "\"a\\/b\\\"c\\\\d\""},
        {text(u"\\n"), "\"\\\\n\""}, // a backslash before a letter is doubled once, not twice
        {text(u"\r\n\t\b\f"), "\"\\r\\n\\t\\b\\f\""},
        {text(u"\u0001\u00e9\U0001D11E"), "\"\x01\xC3\xA9\xF0\x9D\x84\x9E\""}, // written as they are
        {text(u"x\xD800y\xDC00"), "\"x\\ud800y\\udc00\""}, // unpaired surrogates are escaped
        // and NUL: "\0:\0" written raw would start with zero bytes that read as UTF-16
        {text(std::u16string_view(u"\0:\0", 3)), "\"\\u0000:\\u0000\""},
        {core::Value(core::Value::Array{shared, shared, shared}), "[\"same\",\"same\",\"same\"]"},
        {core::Value(core::Value::Array{}), "[]"},
        {core::Value(core::Dictionary{}), "{}"},
        {core::Value(core::Dictionary{{"b", core::Value(2)}, {"a", core::Value::null()}}),
         "{\"a\":null,\"b\":2}"},
        {nested, "[{\"a\":[1,2]},{}]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serialize(c.value), c.expected);
}

// Edge doubles: the smallest subnormal, the largest finite value, values around 1e21 and 1e22, and
// a 17-digit literal that as a double becomes its nearest representable value. Each is written
// inside an array and must read back equal.
TEST(CJSONSerializer, EveryWrittenNumberReadsBackExactly) {
    const double numbers[] = {
        0.1,  1.0 / 3, -2.5e-300, 4.9e-324, 1.7976931348623157e308, 1e21, 1e22, 123.456, -9007199254740993.0,
        5e-7, 3.0e15};
    for (double n : numbers) {
        const std::string written = serialize(core::Value(core::Value::Array{core::Value(n)}));
        auto back = CJSONDeserializer().deserialize(core::Data::fromString(written));
        ASSERT_TRUE(back) << written;
        EXPECT_EQ(back->array().at(0).number(), n) << written;
    }
}

// Each character that leaves the plain ASCII run, at every place in texts long and short enough to
// be written eight code units at a time or one by one, reads back as it was.
TEST(CJSONSerializer, EveryCharacterAtEveryPlaceReadsBack) {
    // Covers the escaped ASCII characters, control-character bounds, UTF-8 length boundaries
    // (0x7F/0x80, 0x7FF/0x800, 0xFFFF), a valid pair, each lone surrogate and a reversed pair that
    // is two lone surrogates.
    const std::u16string specials[] = {u"\\",
                                       u"\"",
                                       u"/",
                                       u"\n",
                                       std::u16string(1, u'\0'),
                                       u"\u0001",
                                       u"\u001f",
                                       u" ",
                                       u"\u007f",
                                       u"\u0080",
                                       u"\u00e9",
                                       u"\u0100",
                                       u"\u07ff",
                                       u"\u0800",
                                       u"\u7fff",
                                       u"\u8000",
                                       u"\uffff",
                                       u"\U0001D11E",
                                       std::u16string(1, char16_t(0xD800)),
                                       std::u16string(1, char16_t(0xDFFF)),
                                       std::u16string{char16_t(0xDC00), char16_t(0xD800)}};
    // Lengths 7, 8 and 9 sit on either side of one group of eight, 17 crosses two groups, and 1
    // and 40 are the short and long extremes.
    for (std::size_t length : {1u, 7u, 8u, 9u, 17u, 40u}) {
        for (const auto& special : specials) {
            // The position runs up to length inclusive, so the special also lands at the very
            // start and after the last 'a': ten positions for a length of 9.
            for (std::size_t at = 0; at <= length; ++at) {
                std::u16string units(length, u'a');
                units.insert(at, special);
                // The same units serve as key and value, so key and string escaping are both
                // checked in one object.
                const core::Value value(
                    core::Dictionary::fromPairs({{core::String(units), core::Value(core::String(units))}}));
                const std::string written = serialize(value);
                auto back = CJSONDeserializer().deserialize(core::Data::fromString(written));
                ASSERT_TRUE(back) << written;
                EXPECT_TRUE(*back == value) << written;
            }
        }
    }
}

// serializeNumber writes a boolean as true rather than 1. serializeData decodes its UTF-8 bytes
// and escapes the newline. The dictionary's UTF-8 output keeps é as raw bytes.
TEST(CJSONSerializer, TypedOperations) {
    CJSONSerializer serializer;
    EXPECT_EQ(serializer.serializeNull().view(), u"null");
    EXPECT_EQ(serializer.serializeNumber(core::Value::boolean(true)).view(), u"true");
    EXPECT_EQ(serializer.serializeNumber(core::Value(2.5)).view(), u"2.5");
    EXPECT_EQ(serializer.serializeString(core::String(u"/")).view(), u"\"\\/\"");
    EXPECT_EQ(serializer.serializeArray({core::Value(1), core::Value::null()}).view(), u"[1,null]");
    EXPECT_EQ(serializer.serializeDictionary(core::Dictionary{{"k", core::Value(1)}}).view(), u"{\"k\":1}");
    EXPECT_EQ(serializer.serializeData(core::Data::fromString("caf\xC3\xA9\n")).view(), u"\"caf\u00e9\\n\"");
    EXPECT_EQ(serializer.serializeDictionaryAsUtf8(core::Dictionary{{"k\xC3\xA9", core::Value(1)}}),
              "{\"k\xC3\xA9\":1}");
}

TEST(CJSONSerializer, FailuresThrowWithTheirMessage) {
    const double inf = std::numeric_limits<double>::infinity();
    // Returns the exception text, or "no exception" when nothing is thrown, so a missing throw
    // shows as a mismatched string. Exceptions of any other type escape the lambda and fail the
    // test.
    auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const CJSONSerializerException& e) {
            return e.what();
        }
        return "no exception";
    };
    CJSONSerializer serializer;
    EXPECT_EQ(message([&] { serializer.serializeObject(core::Value(inf)); }),
              "Could not serialize object 'inf'");
    // An infinity inside an array is reported by its own text, not by the enclosing array.
    EXPECT_EQ(
        message([&] { serializer.serializeObject(core::Value(core::Value::Array{core::Value(-inf)})); }),
        "Could not serialize object '-inf'");
    EXPECT_EQ(message([&] { serializer.serializeNumber(core::Value(std::nan(""))); }),
              "Could not serialize object 'nan'");
    // Bytes that are not UTF-8 are reported by their count, not their content.
    EXPECT_EQ(message([&] { serializer.serializeData(core::Data::fromString("\xFF")); }),
              "Could not serialize object '<1 bytes of binary data>'");
    // A typed method handed a value of another kind throws with the value's kind name, even when,
    // as here, its text would look like a number.
    EXPECT_EQ(message([&] { serializer.serializeNumber(core::Value::fromUtf8("1")); }),
              "Cannot serialize data of type 'String'");
    EXPECT_EQ(message([&] { serializer.serializeNull(core::Value(0)); }),
              "Cannot serialize data of type 'Number'");
}

} // namespace
