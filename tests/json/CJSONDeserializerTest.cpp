#include "json/CJSONDeserializer.h"
#include "json/CJSONScanner.h"
#include "json/CanonicalForm.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

core::Data bytes(std::string_view text) {
    return core::Data::fromString(text);
}

// The exact description of every scanner code, checked on each failure the tables produce.
const std::map<int, std::string> kDescriptions = {
    {-1, "Could not scan dictionary. Dictionary that does not start with '{' character."},
    {-2, "Could not scan dictionary. Failed to scan a key."},
    {-3, "Could not scan dictionary. Key was not terminated with a ':' character."},
    {-4, "Could not scan dictionary. Failed to scan a value."},
    {-5, "Could not scan dictionary. Key value pairs not delimited with a ',' character."},
    {-7, "Could not scan array. Array not started by a '[' character."},
    {-8, "Could not scan array. Could not scan a value."},
    {-9, "Could not scan array. Array not terminated by a ']' character."},
    {-11, "Could not scan string constant. String not started by a '\"' character."},
    {-12, "Could not scan string constant. Unicode character could not be decoded."},
    {-13, "Could not scan string constant. Unknown escape code."},
    {-14, "Could not scan number constant."},
    {-15, "Could not scan value. No value starts at this character."},
    {-16, "Could not scan string constant. String not terminated by a '\"' character."},
};

// "error CODE" for a scanner error (its description checked on the way), "error deserializer
// CODE" for the front end's own, else the value in canonical form.
std::string outcome(const std::optional<core::Value>& value, const core::Error& error) {
    if (value)
        return json::canonicalForm(*value);
    if (error.domain == CJSONDeserializer::kErrorDomain) {
        EXPECT_FALSE(error.description);
        return "error deserializer " + std::to_string(error.code);
    }
    EXPECT_EQ(error.domain, "CJSONScannerErrorDomain");
    auto known = kDescriptions.find(error.code);
    if (known == kDescriptions.end())
        ADD_FAILURE() << "unknown code " << error.code;
    else
        EXPECT_EQ(error.description, known->second) << "code " << error.code;
    return "error " + std::to_string(error.code);
}

std::string deserialize(std::string_view text) {
    core::Error error;
    auto value = CJSONDeserializer().deserialize(bytes(text), &error);
    return outcome(value, error);
}

std::string deserializeAsDictionary(std::string_view text) {
    core::Error error;
    auto dictionary = CJSONDeserializer().deserializeAsDictionary(bytes(text), &error);
    return outcome(dictionary ? std::optional(core::Value(*dictionary)) : std::nullopt, error);
}

struct Case {
    std::string input;
    std::string expected;
};

std::string nested(int depth, char open, const std::string& inner, char close) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open == '{' ? "{\"k\":" : "[";
    s += inner;
    s += std::string(static_cast<std::size_t>(depth), close);
    return s;
}

TEST(CJSONDeserializer, ValueGrammar) {
    const Case cases[] = {
        // structure and its leniencies
        {"{}", "{}"},
        {" \t\n\v\f\r[ 1 , 2 ]", "[1,2]"},
        {"{\"b\":1,\"a\":[true,false,null],}", "{\"a\":[true,false,null],\"b\":1}"},
        {"[1,2,]", "[1,2]"},
        {"{ }", "{}"},
        {"[ ]", "[]"},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"[1]trailing garbage", "[1]"},
        {"{\"a\" 1}", "error -3"},
        {"{\"a\":1 \"b\":2}", "error -5"},
        {"{1:2}", "error -2"},
        {"{,}", "error -2"},
        {"{\"a\":1,,}", "error -2"},
        {"[,1]", "error -8"},
        {"[1 2]", "error -9"},
        {"[1", "error -9"},
        {"[", "error -8"},
        {"{", "error -2"},
        {"{\"a\":", "error -4"},
        // a value that is not there fails the enclosing rule: no pair is dropped silently
        {"{\"a\":x,\"b\":1}", "error -4"},
        {"{\"a\":tru}", "error -4"},
        {"[tru]", "error -8"},
        {"[truex]", "error -9"}, // the keyword needs nothing after it; the letter ends the array
        {"truex", "true"},
        {"tru", "error -15"},
        {"   ", "error -15"},
        {"/* no comments */ 1", "error -15"},
        {"'single'", "error -11"},
        {"]", "error -15"},
        // long runs of whitespace, and the bytes either side of the 0x09-0x0D range, which are not
        {std::string(17, ' ') + "\t\n\v\f\r" + std::string(12, ' ') + "[" + std::string(40, '\n') + "1]",
         "[1]"},
        {std::string(20, ' ') + "\x0E"
                                "1",
         "error -15"},
        {std::string(20, '\t') + "\x08"
                                 "1",
         "error -15"},
        // strings
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\\"\\\\/\\b\\f\\n\\r\\t\""},
        {"\"\\u00e9\"", "\"\\u00e9\""},
        {"\"\\uD834\\uDD1E\"", "\"\\ud834\\udd1e\""},
        {"\"\\ud800x\"", "\"\\ud800x\""}, // a lone surrogate stays a lone code unit
        {"\"\xF0\x9D\x84\x9E\"", "\"\\ud834\\udd1e\""},
        {"\"h\xC3\xA9llo w\xC3\xB6rld, a long enough run to cross sixteen bytes\"",
         "\"h\\u00e9llo w\\u00f6rld, a long enough run to cross sixteen bytes\""},
        {"\"raw\ttab and\nline feed\"", "\"raw\\ttab and\\nline feed\""},
        {std::string("\"nul\0byte\"", 10), "\"nul\\u0000byte\""},
        {"\"\\u12G4\"", "error -12"},
        {"[\"\\u12G4\"]", "error -8"},
        {"\"\\u12", "error -12"}, // cut short by the end of the buffer
        {"\"\\'\"", "error -13"},
        {"[\"\\'\"]", "error -8"},
        {"\"a\\", "error -13"},
        {"\"abc", "error -16"},
        {"\"abc\\n", "error -16"},
        {"[\"abc", "error -8"},
        {"\"\xFF\"", "error -12"},         // not UTF-8
        {"\"a\\n\xC3\"", "error -12"},     // truncated sequence after an escape
        {"\"\xED\xA0\x80\"", "error -12"}, // an encoded surrogate
        {"\"\xC0\xAF\"", "error -12"},     // overlong
        {"{\"\xFF\":1}", "error -2"},
        // numbers: every one a 64-bit float
        {"3", "3"},
        {"1.5e3", "1500"},
        {"-0", "-0"},
        {"007", "7"},
        {"-", "0"},
        {"--1", "0"},
        {"1.2.3", "1.2"},
        {"0.1", "0.1"},
        {"1e300", "1e+300"},
        {"1e999", "inf"},
        {"-1e999", "-inf"},
        {"1e-999", "0"},
        {"1e+5", "1"},
        {"[1e+5]", "error -9"},
        {"[-1E-2,12abc]", "error -9"},
        {"123456789012345678901234567890", "1.2345678901234568e+29"},
        {"9007199254740993", "9007199254740992"},
        {"1e23", "1e+23"},
        {"-0.0", "-0"},
        {"[-]", "[0]"},
        {"[1-2]", "[1]"}, // the rest of the run is consumed and ignored
        // Only the run of number characters is converted: no infinity or NaN is spelled out.
        {"-Infinity", "0"},
        {"[-Infinity]", "error -9"},
        {"[-NaN]", "error -9"},
        {"[-inf]", "error -9"},
        {"[-nan(123)]", "error -9"},
        {"{\"a\":-infinity}", "error -5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deserialize(c.input), c.expected) << "input: " << c.input;
}

TEST(CJSONDeserializer, NumbersAreCorrectlyRounded) {
    // Random decimals of every length and exponent, against the standard library's conversion.
    std::mt19937_64 random(20090609);
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int integerDigits = 1 + static_cast<int>(random() % 20); // a value starts with a digit or minus
        const int fractionDigits = static_cast<int>(random() % 21);
        for (int d = 0; d < integerDigits; ++d)
            text.push_back(static_cast<char>('0' + random() % 10));
        if (fractionDigits) {
            text.push_back('.');
            for (int d = 0; d < fractionDigits; ++d)
                text.push_back(static_cast<char>('0' + random() % 10));
        }
        if (random() % 2)
            text += "e" + std::to_string(static_cast<int>(random() % 80) - 40);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        auto value = CJSONDeserializer().deserialize(bytes("[" + text + "]"));
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(value->array().at(0).number(), expected) << text;
    }
}

TEST(CJSONScanner, BothNumberPathsAgree) {
    // The value rule reads a number in one pass; the number rule goes through the byte scanner.
    // Both must end at the same place with the same value, whatever follows the number. (Inputs are separated
    // by spaces.)
    std::istringstream inputs("0 -0 - --1 1.2.3 1e5 1E-5 1e 1e- 1e+5 1.e5 -.5 007 1e999 -1e999 1e-999 "
                              "-Infinity -inf -NaN -nan(123) -infinity1 1-2 9007199254740993 1.5,2 -1] "
                              "123456789012345678901234567890e-10 -e5 0x10 1e5e3");
    for (std::string input; inputs >> input;) {
        const core::Data data = bytes(input);
        auto fast = CJSONScanner::scannerWithData(data);
        auto slow = CJSONScanner::scannerWithData(data);
        core::Value value;
        ASSERT_TRUE(fast->scanJSONObject(&value)) << input;
        double number = -1;
        ASSERT_TRUE(slow->scanJSONNumberConstant(&number)) << input;
        ASSERT_TRUE(value.isNumber()) << input;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value.number()), std::bit_cast<std::uint64_t>(number))
            << input;
        EXPECT_EQ(fast->scanLocation(), slow->scanLocation()) << input;
    }
}

TEST(CJSONDeserializer, DictionaryFrontEnd) {
    const Case cases[] = {
        {"", "error deserializer -1"},
        {"{}", "{}"},
        {" {}", "error -1"}, // no whitespace before the brace
        {"{}\x01\xFF anything", "{}"},
        {"[1]", "error -1"},
        {"{\"a\":\"\\q\"}", "error -4"}, // the outermost failing rule's code reaches the caller
        {"\xEF\xBB\xBF{}", "error -1"},  // a byte-order mark is not looked for
    };
    for (const auto& c : cases)
        EXPECT_EQ(deserializeAsDictionary(c.input), c.expected) << "input: " << c.input;
    EXPECT_EQ(deserialize(""), "error deserializer -1");
    EXPECT_EQ(deserialize("\xEF\xBB\xBF{}"), "error -15");
}

TEST(CJSONDeserializer, ReadsUtf16AndUtf32Buffers) {
    auto encode = [](std::u32string_view text, int unitSize, bool bigEndian) {
        std::string out;
        for (char32_t c : text) {
            std::u32string units;
            if (unitSize == 2 && c >= 0x10000)
                units = {char32_t(0xD800 + ((c - 0x10000) >> 10)),
                         char32_t(0xDC00 + ((c - 0x10000) & 0x3FF))};
            else
                units = {c};
            for (char32_t u : units) {
                for (int i = 0; i < unitSize; ++i) {
                    const int shift = bigEndian ? 8 * (unitSize - 1 - i) : 8 * i;
                    out.push_back(static_cast<char>((u >> shift) & 0xFF));
                }
            }
        }
        return out;
    };
    const std::u32string text = U"{\"k\u00e9\":[\"\U0001D11E\"]}";
    const std::string expected = "{\"k\\u00e9\":[\"\\ud834\\udd1e\"]}";
    EXPECT_EQ(deserializeAsDictionary("{\"k\xC3\xA9\":[\"\xF0\x9D\x84\x9E\"]}"), expected); // the UTF-8 form
    for (int unitSize : {2, 4}) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << unitSize << (bigEndian ? " BE" : " LE"));
            EXPECT_EQ(deserializeAsDictionary(encode(text, unitSize, bigEndian)), expected);
            EXPECT_EQ(deserialize(encode(U"[1]", unitSize, bigEndian)), "[1]");
        }
    }
    // A buffer that looks like UTF-16 but does not decode leaves nothing to scan.
    std::string lone = encode(U"[\"", 2, false) + std::string("\x00\xD8", 2) + encode(U"\"]", 2, false);
    EXPECT_EQ(deserialize(lone), "error -15");
    EXPECT_EQ(deserializeAsDictionary(encode(U"{}", 2, false) + "x"), "error -1"); // odd length
    // Short buffers are never converted.
    EXPECT_EQ(deserialize(std::string("1\0", 2)), "1");
}

TEST(CJSONDeserializer, NestingIsLimited) {
    const int limit = CJSONScanner::kMaximumDepth;
    EXPECT_EQ(deserialize(nested(limit, '[', "1", ']')), nested(limit, '[', "1", ']'));
    EXPECT_EQ(deserialize(nested(limit + 1, '[', "1", ']')), "error -8");
    EXPECT_EQ(deserialize(nested(limit, '{', "1", '}')), nested(limit, '{', "1", '}'));
    EXPECT_EQ(deserialize(nested(limit + 1, '{', "1", '}')), "error -4");
    EXPECT_EQ(deserializeAsDictionary(nested(limit + 1, '{', "1", '}')), "error -4");
    // Far deeper input fails just as cleanly, without recursing that deep.
    EXPECT_EQ(deserialize(std::string(1000000, '[')), "error -8");
}

TEST(CJSONDeserializer, ManyDistinctKeysReadBackRight) {
    // More keys than the decoder's cache of short keys has room for, repeated across objects.
    std::string object = "{";
    for (int i = 0; i < 600; ++i)
        object += (i ? ",\"" : "\"") + std::string(i % 7, 'x') + "k" + std::to_string(i) +
                  "\":" + std::to_string(i);
    object += "}";
    auto value = CJSONDeserializer().deserialize(bytes("[" + object + "," + object + "]"));
    ASSERT_TRUE(value);
    for (const auto& element : value->array()) {
        ASSERT_EQ(element.dictionary().size(), 600u);
        for (int i = 0; i < 600; ++i)
            EXPECT_EQ(element[std::string(i % 7, 'x') + "k" + std::to_string(i)].number(), i);
    }
}

TEST(CJSONDeserializer, ValuesDecodedOnAWorkerAreReleasedOnAnotherThread) {
    // As the ad client does: decode on a new thread, hand the value over, release it elsewhere.
    const std::string text = "[" + nested(3, '[', "[1,2]", ']') + ",{\"a\":[[3],[4,5]],\"b\":{\"c\":[]}}]";
    std::vector<core::Value> values;
    for (int round = 0; round < 20; ++round) {
        std::thread worker([&] {
            for (int i = 0; i < 50; ++i)
                values.push_back(*CJSONDeserializer().deserialize(bytes(text)));
        });
        worker.join();
        std::thread releaser([&] { values.erase(values.begin(), values.begin() + 25); });
        releaser.join();
    }
    ASSERT_EQ(values.size(), 500u);
    for (const auto& value : values)
        EXPECT_EQ(json::canonicalForm(value), json::canonicalForm(values.front()));
}

TEST(CJSONDeserializer, ErrorOutputIsOptionalAndUntouchedOnSuccess) {
    CJSONDeserializer deserializer;
    EXPECT_FALSE(deserializer.deserialize(bytes("[")));
    EXPECT_FALSE(deserializer.deserializeAsDictionary(core::Data()));
    core::Error error("untouched", 7);
    ASSERT_TRUE(deserializer.deserialize(bytes("[1]"), &error));
    EXPECT_EQ(error, core::Error("untouched", 7));
}

TEST(CJSONDeserializer, ValuesKeepTheirKinds) {
    auto value = CJSONDeserializer().deserialize(bytes("[true, 1, \"1\", null, 2.5]"));
    ASSERT_TRUE(value);
    const auto& items = value->array();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(items[0].isBoolean());
    EXPECT_EQ(items[0].number(), 1.0); // a boolean reads as 1 where a number is asked for
    EXPECT_TRUE(items[1].isNumber());
    EXPECT_NE(items[0], items[1]);
    EXPECT_TRUE(items[2].isString());
    EXPECT_TRUE(items[3].isNull());
    EXPECT_EQ(items[4].number(), 2.5);
}

TEST(CJSONScanner, RulesPutTheCursorBackOnFailure) {
    auto scanner = CJSONScanner::scannerWithData(bytes("  \"ab\\q\""));
    core::String text(u"stale");
    core::Error error;
    EXPECT_FALSE(scanner->scanJSONStringConstant(&text, &error));
    EXPECT_EQ(error.code, -13);
    EXPECT_EQ(scanner->scanLocation(), 0u); // before the whitespace the rule skipped
    EXPECT_EQ(text.view(), u"stale");

    scanner = CJSONScanner::scannerWithData(bytes("x"));
    EXPECT_FALSE(scanner->scanJSONArray(nullptr, &error));
    EXPECT_EQ(error.code, -7);
    EXPECT_FALSE(scanner->scanJSONNumberConstant(nullptr, &error));
    EXPECT_EQ(error.code, -14);
    EXPECT_EQ(scanner->scanLocation(), 0u);

    scanner = CJSONScanner::scannerWithData(bytes("{\"a\":[1,2}"));
    EXPECT_FALSE(scanner->scanJSONDictionary(nullptr, &error));
    EXPECT_EQ(error.code, -4);
    EXPECT_EQ(scanner->scanLocation(), 0u);
    // The scanner is usable again afterwards.
    scanner = CJSONScanner::scannerWithData(bytes("ab\\\"cd"));
    std::optional<core::String> run;
    ASSERT_TRUE(scanner->scanNotQuoteCharactersIntoString(&run));
    EXPECT_EQ(run->view(), u"ab");
    EXPECT_FALSE(scanner->scanNotQuoteCharactersIntoString(&run));
    EXPECT_EQ(scanner->scanLocation(), 2u);
}

} // namespace
