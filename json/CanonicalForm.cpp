/*
 * Builds a single-line ASCII text of a value for exact comparison. append walks the value
 * recursively, sending strings and keys to appendString and numbers to appendNumber, all writing
 * into the one std::string that canonicalForm creates and returns. Unlike the serializer, nothing
 * here throws: non-finite numbers become words.
 */
#include "json/CanonicalForm.h"

#include <charconv>
#include <cmath>

namespace json {
namespace {

void appendString(std::string& out, std::u16string_view text) {
    static const char digits[] = "0123456789abcdef";
    out.push_back('"');
    for (char16_t c : text) {
        switch (c) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case 0x08:
            out += "\\b";
            break;
        case 0x0C:
            out += "\\f";
            break;
        case 0x0A:
            out += "\\n";
            break;
        case 0x0D:
            out += "\\r";
            break;
        case 0x09:
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c > 0x7E) {
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.push_back(digits[(c >> shift) & 0xF]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
}

// NaN and the infinities come out as the words nan, inf and -inf rather than failing.
void appendNumber(std::string& out, double number) {
    if (std::isnan(number)) {
        out += "nan";
        return;
    }
    if (std::isinf(number)) {
        out += number > 0 ? "inf" : "-inf";
        return;
    }
    char buffer[64];
    // Integral values under 2^53 convert to long long exactly, so 3.0 prints as 3; larger or
    // fractional ones take the shortest round-trip form and keep its plus sign, as in 1e+300.
    if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
        // The long long path would drop the sign of negative zero, so it is written here.
        if (number == 0 && std::signbit(number)) {
            out += "-0";
            return;
        }
        auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        out.append(buffer, result.ptr);
        return;
    }
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

// Arrays and objects put a comma only between members, so an empty array gives [] and an empty
// object gives {}.
void append(std::string& out, const core::Value& value) {
    switch (value.kind()) {
    case core::Value::Kind::Null:
        out += "null";
        break;
    case core::Value::Kind::Boolean:
        out += value.boolean() ? "true" : "false";
        break;
    case core::Value::Kind::Number:
        appendNumber(out, value.number());
        break;
    case core::Value::Kind::String:
        appendString(out, value.string().view());
        break;
    case core::Value::Kind::Array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value.array()) {
            if (!first)
                out.push_back(',');
            first = false;
            append(out, element);
        }
        out.push_back(']');
        break;
    }
    case core::Value::Kind::Dictionary: {
        // Dictionaries keep their keys in code-unit order already.
        out.push_back('{');
        bool first = true;
        for (const auto& [key, element] : value.dictionary()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendString(out, key.view());
            out.push_back(':');
            append(out, element);
        }
        out.push_back('}');
        break;
    }
    }
}

} // namespace

std::string canonicalForm(const core::Value& value) {
    std::string out;
    append(out, value);
    return out;
}

} // namespace json
