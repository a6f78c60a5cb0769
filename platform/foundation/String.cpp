/*
 * Builds reference-counted UTF-16 strings whose header and code units share one malloc block, and
 * converts text between UTF-8 and UTF-16. One UTF-8 decoder serves the lossy converter, the strict
 * converter and the validator. They differ only in what they do with a sequence it rejects: the
 * lossy one substitutes U+FFFD, the strict one gives up on the whole text, and the validator
 * answers false. Encoding back to UTF-8 replaces unpaired surrogates, so the output is always
 * well-formed.
 */
#include "platform/foundation/String.h"

#include "platform/foundation/RefCounted.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace core {

// An empty string owns no block, and buffer is set to null so callers can tell there is nothing to
// fill.
String String::uninitialized(std::size_t size, char16_t*& buffer) {
    if (size == 0) {
        buffer = nullptr;
        return String();
    }
    // The units sit directly after the Block header, which is where Block::units() points. The
    // header is built with placement new because malloc gives raw memory, and destroy() pairs this
    // with an explicit destructor call and free.
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size * sizeof(char16_t)));
    if (!block)
        throw std::bad_alloc();
    new (block) Block();
    block->size = size;
    buffer = block->units();
    return String(block);
}

String String::withBuffer(std::size_t size, const std::function<void(char16_t*)>& fill) {
    char16_t* buffer = nullptr;
    String s = uninitialized(size, buffer);
    if (buffer)
        fill(buffer);
    return s;
}

String::String(std::u16string_view units) {
    char16_t* buffer = nullptr;
    *this = uninitialized(units.size(), buffer);
    if (buffer)
        std::memcpy(buffer, units.data(), units.size() * sizeof(char16_t));
}

String String::fromUtf8Lossy(std::string_view utf8) { return String(utf8ToUtf16Lossy(utf8)); }

std::optional<String> String::fromUtf8(std::string_view utf8) {
    auto units = utf8ToUtf16(utf8);
    if (!units)
        return std::nullopt;
    return String(*units);
}

void String::destroy(Block* block) noexcept {
    block->~Block();
    std::free(block);
}

std::string String::utf8() const { return utf16ToUtf8(view()); }

namespace {

// Decodes one UTF-8 sequence at p (before end). Returns the code point, or -1 when invalid,
// and advances p past the sequence (by one byte when invalid).
long decodeUtf8(const unsigned char*& p, const unsigned char* end) noexcept {
    unsigned char c = *p;
    if (c < 0x80) {
        ++p;
        return c;
    }
    int extra;
    long cp;
    long min;
    // The lead byte fixes how many continuation bytes follow and the smallest code point that
    // length may encode; for example, C3 A9 gives extra 1 and cp 0x03, then (0x03 << 6) | 0x29 =
    // 0xE9.
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        ++p;
        return -1;
    }
    // The lead byte needs extra bytes after it, so with fewer than extra + 1 bytes left the
    // sequence is truncated.
    if (end - p <= extra) {
        ++p;
        return -1;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char cc = p[i];
        if ((cc & 0xC0) != 0x80) {
            ++p;
            return -1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and the
    // surrogate range, which UTF-8 must not encode.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++p;
        return -1;
    }
    p += extra + 1;
    return cp;
}

void appendUtf16(std::u16string& out, long cp) {
    // Above the BMP the value is split into a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
    // giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

} // namespace

std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned long cp = units[i];
        // A high surrogate joins only with an immediately following low surrogate; D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, static_cast<char32_t>(cp));
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string utf8ToUtf16Lossy(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    auto* end = p + utf8.size();
    while (p < end) {
        long cp = decodeUtf8(p, end);
        appendUtf16(out, cp < 0 ? 0xFFFD : cp);
    }
    return out;
}

std::optional<std::u16string> utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    auto* end = p + utf8.size();
    while (p < end) {
        long cp = decodeUtf8(p, end);
        if (cp < 0)
            return std::nullopt;
        appendUtf16(out, cp);
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) noexcept {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    auto* end = p + bytes.size();
    while (p < end) {
        // ASCII bytes skip the decoder call; any other byte must start a whole valid sequence.
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (decodeUtf8(p, end) < 0)
            return false;
    }
    return true;
}

} // namespace core
