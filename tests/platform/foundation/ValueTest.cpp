/*
 * Tests core::Value and core::String: building dictionaries from pairs, booleans as their own
 * kind, copying and deep equality, and strict conversion between UTF-16 and UTF-8.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

using core::Dictionary;
using core::String;
using core::Value;

TEST(Value, RepeatedKeyKeepsLastValue) {
    // fromPairs keeps one entry per key, with the later value replacing the earlier one, so a maps
    // to 3.
    auto d = Dictionary::fromPairs({{String(u"a"), Value(1)}, {String(u"b"), Value(2)}, {String(u"a"), Value(3)}});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.find("a")->number(), 3.0);
    EXPECT_EQ(d.find("b")->number(), 2.0);
    EXPECT_EQ(d.find("c"), nullptr);
}

TEST(Value, BooleanIsItsOwnKindButReadsAsNumber) {
    Value yes = Value::boolean(true);
    EXPECT_TRUE(yes.isBoolean());
    EXPECT_FALSE(yes.isNumber());
    EXPECT_EQ(yes.number(), 1.0);
    // Equality compares the kind as well as the number, so true is not equal to 1.
    EXPECT_NE(yes, Value(1));
    EXPECT_EQ(Value::boolean(false).number(), 0.0);
}

TEST(Value, CopiesShareAndCompareDeeply) {
    Value::Array items{Value(String(u"x")), Value::null(), Value(Dictionary{{"k", Value(1.5)}})};
    Value a(items);
    Value b = a;
    Value c(Value::Array{Value(String(u"x")), Value(), Value(Dictionary{{"k", Value(1.5)}})});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a[2]["k"].number(), 1.5);
    // Indexing past the end gives a null value instead of failing.
    EXPECT_TRUE(a[7].isNull());
    Value moved = std::move(b);
    EXPECT_EQ(moved, a);
}

TEST(String, KeepsLoneSurrogatesAndConvertsExactly) {
    String s(u"a\xD834z");
    EXPECT_EQ(s.size(), 3u);
    // A lone surrogate counts as one unit and is replaced in the UTF-8 output rather than dropped.
    EXPECT_EQ(s.utf8(), "a\xEF\xBF\xBDz");
    EXPECT_EQ(String::fromUtf8("\xF0\x9D\x84\x9E")->view(), u"\xD834\xDD1E");
    EXPECT_FALSE(String::fromUtf8("\xC0\xAF").has_value());  // overlong
    EXPECT_FALSE(String::fromUtf8("\xED\xA0\x80").has_value());  // encoded surrogate
    EXPECT_EQ(String::fromUtf8("h\xC3\xA9")->utf8(), "h\xC3\xA9");
}
