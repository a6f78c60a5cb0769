#include "json/CJSONSerializer.h"

#include <charconv>
#include <cmath>

namespace {

const char* kindName(core::Value::Kind kind) {
    switch (kind) {
    case core::Value::Kind::Null:
        return "Null";
    case core::Value::Kind::Boolean:
        return "Boolean";
    case core::Value::Kind::Number:
        return "Number";
    case core::Value::Kind::String:
        return "String";
    case core::Value::Kind::Array:
        return "Array";
    case core::Value::Kind::Dictionary:
        return "Dictionary";
    }
    return "Unknown";
}

[[noreturn]] void cannotSerializeType(core::Value::Kind kind) {
    throw CJSONSerializerException(std::string("Cannot serialize data of type '") + kindName(kind) + "'");
}

[[noreturn]] void couldNotSerialize(const std::string& description) {
    throw CJSONSerializerException("Could not serialize object '" + description + "'");
}

void appendAscii(std::u16string& out, std::string_view text) {
    out.append(text.begin(), text.end());
}

core::String toString(const std::u16string& text) {
    return core::String(std::u16string_view(text));
}

constexpr double kTwoTo53 = 9007199254740992.0;

} // namespace

std::shared_ptr<CJSONSerializer> CJSONSerializer::serializer() {
    return std::make_shared<CJSONSerializer>();
}

std::string CJSONSerializer::numberText(double number) {
    if (!std::isfinite(number))
        couldNotSerialize(std::isnan(number) ? "nan" : number > 0 ? "inf" : "-inf");
    char buffer[64];
    if (number == std::trunc(number) && std::fabs(number) < kTwoTo53) {
        if (number == 0)
            return std::signbit(number) ? "-0" : "0";
        auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        return std::string(buffer, result.ptr);
    }
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string text(buffer, result.ptr);
    // The reader takes no plus sign in a number, so the exponent is written without it.
    if (auto plus = text.find('+'); plus != std::string::npos)
        text.erase(plus, 1);
    return text;
}

core::String CJSONSerializer::serializeObject(const core::Value& object) {
    std::u16string out;
    append(out, object);
    return toString(out);
}

core::String CJSONSerializer::serializeNull(const core::Value& null) {
    if (!null.isNull())
        cannotSerializeType(null.kind());
    return core::String(u"null");
}

core::String CJSONSerializer::serializeNumber(const core::Value& number) {
    std::u16string out;
    appendNumber(out, number);
    return toString(out);
}

core::String CJSONSerializer::serializeString(const core::String& string) {
    std::u16string out;
    appendString(out, string.view());
    return toString(out);
}

core::String CJSONSerializer::serializeArray(const core::Value::Array& array) {
    std::u16string out;
    appendArray(out, array);
    return toString(out);
}

core::String CJSONSerializer::serializeDictionary(const core::Dictionary& dictionary) {
    std::u16string out;
    appendDictionary(out, dictionary);
    return toString(out);
}

core::String CJSONSerializer::serializeData(const core::Data& data) {
    auto text = core::utf8ToUtf16(data.view());
    if (!text)
        couldNotSerialize("<" + std::to_string(data.size()) + " bytes of binary data>");
    std::u16string out;
    appendString(out, *text);
    return toString(out);
}

void CJSONSerializer::append(std::u16string& out, const core::Value& value) {
    switch (value.kind()) {
    case core::Value::Kind::Null:
        out.append(u"null");
        return;
    case core::Value::Kind::Boolean:
    case core::Value::Kind::Number:
        appendNumber(out, value);
        return;
    case core::Value::Kind::String:
        appendString(out, value.string().view());
        return;
    case core::Value::Kind::Array:
        appendArray(out, value.array());
        return;
    case core::Value::Kind::Dictionary:
        appendDictionary(out, value.dictionary());
        return;
    }
    cannotSerializeType(value.kind());
}

void CJSONSerializer::appendNumber(std::u16string& out, const core::Value& number) {
    if (number.isBoolean()) {
        out.append(number.boolean() ? u"true" : u"false");
        return;
    }
    if (!number.isNumber())
        cannotSerializeType(number.kind());
    const double value = number.number();
    if (!std::isfinite(value) || (value == 0 && std::signbit(value))) {
        appendAscii(out, numberText(value)); // throws for the non-finite; "-0"
        return;
    }
    char buffer[64];
    std::to_chars_result result;
    if (value == std::trunc(value) && std::fabs(value) < kTwoTo53)
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The reader takes no plus sign in a number, so an exponent is written without it.
    for (const char* c = buffer; c < result.ptr; ++c) {
        if (*c != '+')
            out.push_back(static_cast<char16_t>(*c));
    }
}

void CJSONSerializer::appendString(std::u16string& out, std::u16string_view text) {
    out.push_back(u'"');
    const char16_t* p = text.data();
    const char16_t* const end = p + text.size();
    const char16_t* run = p;
    for (; p < end; ++p) {
        const char16_t c = *p;
        const char* escape = nullptr;
        char hex[7];
        switch (c) {
        case u'\\':
            escape = "\\\\";
            break;
        case u'"':
            escape = "\\\"";
            break;
        case u'/':
            escape = "\\/";
            break;
        case 0x08:
            escape = "\\b";
            break;
        case 0x0C:
            escape = "\\f";
            break;
        case 0x0A:
            escape = "\\n";
            break;
        case 0x0D:
            escape = "\\r";
            break;
        case 0x09:
            escape = "\\t";
            break;
        case 0x0000:
            // Zero bytes among the first four would make a reader take the text for UTF-16 or
            // UTF-32, so a NUL is the one control character that is escaped.
            escape = "\\u0000";
            break;
        default:
            if (c >= 0xD800 && c <= 0xDFFF) {
                const bool pairedHigh = c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF;
                if (pairedHigh) {
                    ++p; // the pair is written as it is
                    continue;
                }
                static const char digits[] = "0123456789abcdef";
                hex[0] = '\\';
                hex[1] = 'u';
                for (int i = 0; i < 4; ++i)
                    hex[2 + i] = digits[(c >> (12 - 4 * i)) & 0xF];
                hex[6] = 0;
                escape = hex;
            }
            break;
        }
        if (escape) {
            out.append(run, p);
            appendAscii(out, escape);
            run = p + 1;
        }
    }
    out.append(run, end);
    out.push_back(u'"');
}

void CJSONSerializer::appendArray(std::u16string& out, const core::Value::Array& array) {
    out.push_back(u'[');
    bool first = true;
    for (const auto& element : array) {
        if (!first)
            out.push_back(u',');
        first = false;
        append(out, element);
    }
    out.push_back(u']');
}

void CJSONSerializer::appendDictionary(std::u16string& out, const core::Dictionary& dictionary) {
    out.push_back(u'{');
    bool first = true;
    for (const auto& [key, value] : dictionary) {
        if (!first)
            out.push_back(u',');
        first = false;
        appendString(out, key.view());
        out.push_back(u':');
        append(out, value);
    }
    out.push_back(u'}');
}
