#include "json/CJSONSerializer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr double kTwoTo53 = 9007199254740992.0;

// The escape written for an ASCII character, or nothing when it is written as it is. Besides the
// eight named escapes, NUL is escaped: zero bytes among the first four would make a reader take
// the text for UTF-16 or UTF-32.
struct AsciiEscapes {
    const char* text[128] = {};
    constexpr AsciiEscapes() {
        text[0x5C] = "\\\\"; // backslash
        text[0x22] = "\\\""; // quotation mark
        text[0x2F] = "\\/";  // solidus
        text[0x08] = "\\b";
        text[0x0C] = "\\f";
        text[0x0A] = "\\n";
        text[0x0D] = "\\r";
        text[0x09] = "\\t";
        text[0x00] = "\\u0000";
    }
};
constexpr AsciiEscapes kEscapes;

// The text being written, as 16-bit code units (Char = char16_t) or as UTF-8 (Char = char). Room
// is made first and then filled through a pointer, so writing a character is a store. The buffer
// is kept per thread between writes (unless it grew large), so a write costs no regrowth, only
// the copy of its result.
template <class Char> class Output {
public:
    Output() : m_text(scratch()) { m_text.resize(m_text.capacity()); }
    ~Output() {
        if (m_text.capacity() > kKeptCapacity)
            std::basic_string<Char>().swap(m_text);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    Char* room(std::size_t count) {
        if (m_text.size() - m_used < count)
            grow(count);
        return m_text.data() + m_used;
    }
    void advance(Char* end) { m_used = static_cast<std::size_t>(end - m_text.data()); }
    void put(Char c) {
        *room(1) = c;
        ++m_used;
    }
    void putAscii(std::string_view ascii) {
        Char* out = room(ascii.size());
        for (char c : ascii)
            *out++ = static_cast<Char>(c);
        advance(out);
    }
    std::basic_string_view<Char> text() const { return {m_text.data(), m_used}; }

private:
    static constexpr std::size_t kKeptCapacity = 1 << 20;
    static std::basic_string<Char>& scratch() {
        thread_local std::basic_string<Char> text;
        return text;
    }
    [[gnu::noinline]] void grow(std::size_t count) {
        m_text.resize(std::max(m_text.size() * 2, m_used + count + 256));
    }
    std::basic_string<Char>& m_text;
    std::size_t m_used = 0;
};

template <class Char> Char* putAscii(Char* out, const char* ascii) {
    while (*ascii)
        *out++ = static_cast<Char>(*ascii++);
    return out;
}

// Writes the plain ASCII characters at the start of [p, end) (none that needs an escape) and
// returns how many it wrote, looking at eight code units at a time. May store up to eight
// characters at out whatever it returns; the caller has made room for them.
template <class Char> std::size_t putPlainAscii(const char16_t* p, const char16_t* end, Char* out) {
    std::size_t done = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i solidus = _mm_set1_epi8('/');
    while (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Narrowed with unsigned saturation: exact for ASCII, and every other unit becomes a byte
        // from 0x80 up (negative as a signed byte) or 0, both below 0x20 when compared signed.
        const __m128i bytes = _mm_packus_epi16(units, units);
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(bytes, space), _mm_cmpeq_epi8(bytes, quote)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, solidus)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops)) & 0xFF;
        if constexpr (sizeof(Char) == 1)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
        if (mask) {
            const auto plain = static_cast<std::size_t>(__builtin_ctz(mask));
            return done + plain;
        }
        p += 8;
        out += 8;
        done += 8;
    }
#endif
    while (p < end && *p >= 0x20 && *p < 0x80 && !kEscapes.text[*p]) {
        *out++ = static_cast<Char>(*p++);
        ++done;
    }
    return done;
}

template <class Char> class Writer {
public:
    Output<Char> out;

    void value(const core::Value& value) {
        switch (value.kind()) {
        case core::Value::Kind::Null:
            out.putAscii("null");
            return;
        case core::Value::Kind::Boolean:
        case core::Value::Kind::Number:
            number(value);
            return;
        case core::Value::Kind::String:
            string(value.string().view());
            return;
        case core::Value::Kind::Array:
            array(value.array());
            return;
        case core::Value::Kind::Dictionary:
            dictionary(value.dictionary());
            return;
        }
        cannotSerializeType(value.kind());
    }

    void number(const core::Value& number) {
        if (number.isBoolean()) {
            out.putAscii(number.boolean() ? "true" : "false");
            return;
        }
        if (!number.isNumber())
            cannotSerializeType(number.kind());
        const double value = number.number();
        if (!std::isfinite(value) || (value == 0 && std::signbit(value))) {
            out.putAscii(CJSONSerializer::numberText(value)); // throws for the non-finite; "-0"
            return;
        }
        // Digits go straight into the output when it is bytes, through a buffer otherwise.
        constexpr std::size_t kLongest = 32; // "-2.2250738585072014e-308" and the like
        char buffer[kLongest];
        Char* const to = out.room(kLongest);
        char* const first = sizeof(Char) == 1 ? reinterpret_cast<char*>(to) : buffer;
        std::to_chars_result result;
        // Integral below 2^53 (the cast is exact there): plain digits.
        if (std::fabs(value) < kTwoTo53 && static_cast<double>(static_cast<long long>(value)) == value)
            result = std::to_chars(first, first + kLongest, static_cast<long long>(value));
        else
            result = std::to_chars(first, first + kLongest, value);
        // The reader takes no plus sign in a number, so an exponent is written without it.
        Char* end = to;
        if constexpr (sizeof(Char) == 1) {
            end = to + (result.ptr - first);
            // An exponent is among the last five characters ("e+308").
            for (char* c = std::max(first, result.ptr - 5); c + 1 < result.ptr; ++c) {
                if (c[0] == 'e' && c[1] == '+') {
                    std::memmove(c + 1, c + 2, static_cast<std::size_t>(result.ptr - (c + 2)));
                    --end;
                    break;
                }
            }
        } else {
            for (const char* c = buffer; c < result.ptr; ++c) {
                if (*c != '+')
                    *end++ = static_cast<Char>(*c);
            }
        }
        out.advance(end);
    }

    // Other characters, control characters and non-ASCII included, are written as they are, except
    // the escapes above and an unpaired surrogate, which has no UTF-8 form and is written as a \u
    // escape in both outputs so that they carry the same text.
    void string(std::u16string_view text) {
        const char16_t* p = text.data();
        const char16_t* const end = p + text.size();
        // At most six characters for a code unit (a \u escape, or three UTF-8 bytes), plus quotes.
        Char* to = out.room(6 * text.size() + 2);
        *to++ = Char('"');
        while (p < end) {
            const std::size_t plain = putPlainAscii(p, end, to);
            p += plain;
            to += plain;
            if (p == end)
                break;
            const char16_t c = *p++;
            if (c < 0x80) {
                if (const char* escape = kEscapes.text[c])
                    to = putAscii(to, escape);
                else
                    *to++ = static_cast<Char>(c);
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                    const char16_t low = *p++;
                    if constexpr (sizeof(Char) == 1) {
                        const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (low - 0xDC00);
                        *to++ = static_cast<char>(0xF0 | (cp >> 18));
                        *to++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                        *to++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                        *to++ = static_cast<char>(0x80 | (cp & 0x3F));
                    } else {
                        *to++ = c;
                        *to++ = low;
                    }
                } else {
                    static const char digits[] = "0123456789abcdef";
                    *to++ = Char('\\');
                    *to++ = Char('u');
                    for (int i = 0; i < 4; ++i)
                        *to++ = static_cast<Char>(digits[(c >> (12 - 4 * i)) & 0xF]);
                }
            } else if constexpr (sizeof(Char) == 1) {
                if (c < 0x800) {
                    *to++ = static_cast<char>(0xC0 | (c >> 6));
                    *to++ = static_cast<char>(0x80 | (c & 0x3F));
                } else {
                    *to++ = static_cast<char>(0xE0 | (c >> 12));
                    *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                    *to++ = static_cast<char>(0x80 | (c & 0x3F));
                }
            } else {
                *to++ = c;
            }
        }
        *to++ = Char('"');
        out.advance(to);
    }

    void array(const core::Value::Array& array) {
        out.put(Char('['));
        bool first = true;
        for (const auto& element : array) {
            if (!first)
                out.put(Char(','));
            first = false;
            value(element);
        }
        out.put(Char(']'));
    }

    void dictionary(const core::Dictionary& dictionary) {
        out.put(Char('{'));
        bool first = true;
        for (const auto& [key, item] : dictionary) {
            if (!first)
                out.put(Char(','));
            first = false;
            string(key.view());
            out.put(Char(':'));
            value(item);
        }
        out.put(Char('}'));
    }
};

template <class Char, class Write> std::basic_string<Char> written(Write write) {
    Writer<Char> writer;
    write(writer);
    return std::basic_string<Char>(writer.out.text());
}

template <class Write> core::String writtenText(Write write) {
    Writer<char16_t> writer;
    write(writer);
    return core::String(writer.out.text());
}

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
    return writtenText([&](auto& w) { w.value(object); });
}

core::String CJSONSerializer::serializeNull(const core::Value& null) {
    if (!null.isNull())
        cannotSerializeType(null.kind());
    return core::String(u"null");
}

core::String CJSONSerializer::serializeNumber(const core::Value& number) {
    return writtenText([&](auto& w) { w.number(number); });
}

core::String CJSONSerializer::serializeString(const core::String& string) {
    return writtenText([&](auto& w) { w.string(string.view()); });
}

core::String CJSONSerializer::serializeArray(const core::Value::Array& array) {
    return writtenText([&](auto& w) { w.array(array); });
}

core::String CJSONSerializer::serializeDictionary(const core::Dictionary& dictionary) {
    return writtenText([&](auto& w) { w.dictionary(dictionary); });
}

core::String CJSONSerializer::serializeData(const core::Data& data) {
    auto units = core::utf8ToUtf16(data.view());
    if (!units)
        couldNotSerialize("<" + std::to_string(data.size()) + " bytes of binary data>");
    return writtenText([&](auto& w) { w.string(*units); });
}

std::string CJSONSerializer::serializeObjectAsUtf8(const core::Value& object) {
    return written<char>([&](auto& w) { w.value(object); });
}

std::string CJSONSerializer::serializeDictionaryAsUtf8(const core::Dictionary& dictionary) {
    return written<char>([&](auto& w) { w.dictionary(dictionary); });
}
