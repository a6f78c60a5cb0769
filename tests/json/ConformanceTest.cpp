// Runs every file of a public JSON parser conformance suite through the reader: none may crash,
// hang or leak; every file a strict parser must accept is accepted unless our grammar rejects it
// on purpose; and whatever was read is written back and read again to an equal value.

#include "json/CJSONDeserializer.h"
#include "json/CJSONSerializer.h"
#include "json/CanonicalForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Files a strict parser accepts that our grammar rejects on purpose, with the reason.
const std::map<std::string, std::string> kRejectedOnPurpose = {
    {"y_number_0e+1.json", "a plus sign is not a number character: the number ends before it"},
    {"y_number_real_capital_e_pos_exp.json",
     "a plus sign is not a number character: the number ends before it"},
    {"y_number_real_pos_exponent.json", "a plus sign is not a number character: the number ends before it"},
    {"y_object_extreme_numbers.json", "a plus sign is not a number character: the number ends before it"},
};

// Files a strict parser rejects that our lenient grammar must reject too, with the reason.
const std::map<std::string, std::string> kMustBeRejected = {
    {"n_number_minus_infinity.json", "only the number run \"-\" is converted; \"Infinity\" is left over"},
    {"n_number_-NaN.json", "only the number run \"-\" is converted; \"NaN\" is left over"},
    {"n_number_infinity.json", "no value starts with a letter"},
    {"n_number_NaN.json", "no value starts with a letter"},
};

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool holdsNonFiniteNumber(const core::Value& value) {
    switch (value.kind()) {
    case core::Value::Kind::Number:
        return !std::isfinite(value.number());
    case core::Value::Kind::Array:
        for (const auto& element : value.array())
            if (holdsNonFiniteNumber(element))
                return true;
        return false;
    case core::Value::Kind::Dictionary:
        for (const auto& [key, element] : value.dictionary())
            if (holdsNonFiniteNumber(element))
                return true;
        return false;
    default:
        return false;
    }
}

TEST(Conformance, EveryFileOfTheSuite) {
    const fs::path directory = fs::path(PELMO_SHARED_TESTDATA) / "jsontestsuite" / "test_parsing";
    ASSERT_TRUE(fs::is_directory(directory)) << directory;
    std::set<std::string> rejectedOnPurposeSeen;
    std::set<std::string> mustBeRejectedSeen;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        const core::Data data = core::Data::fromString(readFile(entry.path()));
        core::Error error;
        auto value = CJSONDeserializer().deserialize(data, &error);
        // The dictionary front end sees every file too; it must simply come back.
        (void)CJSONDeserializer().deserializeAsDictionary(data);

        if (name.starts_with("y_")) {
            if (kRejectedOnPurpose.contains(name)) {
                EXPECT_FALSE(value) << "now accepted: drop it from the list";
                rejectedOnPurposeSeen.insert(name);
            } else {
                EXPECT_TRUE(value) << "error " << error.code << ": " << error.description.value_or("");
            }
        }
        if (kMustBeRejected.contains(name)) {
            EXPECT_FALSE(value) << "read as " << json::canonicalForm(*value);
            mustBeRejectedSeen.insert(name);
        }
        if (!value)
            continue;

        // Written back and read again, the value is the same. Infinities have no JSON form.
        if (holdsNonFiniteNumber(*value)) {
            EXPECT_THROW(CJSONSerializer().serializeObject(*value), CJSONSerializerException);
            EXPECT_THROW(CJSONSerializer().serializeObjectAsUtf8(*value), CJSONSerializerException);
            continue;
        }
        const std::string written = CJSONSerializer().serializeObject(*value).utf8();
        // The direct UTF-8 output gives the same bytes as the 16-bit text converted.
        EXPECT_EQ(CJSONSerializer().serializeObjectAsUtf8(*value), written);
        auto back = CJSONDeserializer().deserialize(core::Data::fromString(written));
        ASSERT_TRUE(back) << written;
        EXPECT_EQ(json::canonicalForm(*back), json::canonicalForm(*value));
        EXPECT_TRUE(*back == *value);
    }
    EXPECT_GT(files, 300);
    EXPECT_EQ(rejectedOnPurposeSeen.size(), kRejectedOnPurpose.size());
    EXPECT_EQ(mustBeRejectedSeen.size(), kMustBeRejected.size());
}

} // namespace
