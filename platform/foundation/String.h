#pragma once

#include "platform/foundation/RefCounted.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// An immutable text of 16-bit code units, as JSON texts are kept: it may hold lone surrogates.
// Copies share one block, so passing texts around costs a counter increment.
class String {
public:
    String() noexcept = default;
    String(std::u16string_view units);
    String(const char16_t* units) : String(std::u16string_view(units)) {}
    String(const std::u16string& units) : String(std::u16string_view(units)) {}
    // From UTF-8; invalid sequences become U+FFFD (use fromUtf8 to detect them).
    static String fromUtf8Lossy(std::string_view utf8);
    // From UTF-8, strictly: nothing when the bytes are not valid UTF-8.
    static std::optional<String> fromUtf8(std::string_view utf8);

    // Copies, moves and reads are inline: JSON decoding does millions of them.
    String(const String& other) noexcept : m_block(other.m_block) {
        if (m_block)
            m_block->retain();
    }
    String(String&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    String& operator=(const String& other) noexcept {
        if (other.m_block)
            other.m_block->retain();
        Block* old = m_block;
        m_block = other.m_block;
        release(old);
        return *this;
    }
    String& operator=(String&& other) noexcept {
        if (this != &other) {
            Block* old = m_block;
            m_block = other.m_block;
            other.m_block = nullptr;
            release(old);
        }
        return *this;
    }
    ~String() { release(m_block); }

    std::u16string_view view() const noexcept {
        return m_block ? std::u16string_view(m_block->units(), m_block->size) : std::u16string_view();
    }
    const char16_t* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return size() == 0; }
    char16_t operator[](std::size_t i) const noexcept { return view()[i]; }

    // UTF-8 form; a lone surrogate becomes U+FFFD since UTF-8 cannot carry it.
    std::string utf8() const;

    friend bool operator==(const String& a, const String& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const String& a, std::u16string_view b) noexcept { return a.view() == b; }
    // Ordered by code units, which is how canonical output sorts keys.
    friend std::strong_ordering operator<=>(const String& a, const String& b) noexcept {
        return a.view() <=> b.view();
    }

    // Builds a string whose buffer is filled in place by the caller (used by fast decoders).
    static String withBuffer(std::size_t size, const std::function<void(char16_t*)>& fill);
    // The same, for callers that already know the exact size and want no std::function call.
    static String uninitialized(std::size_t size, char16_t*& buffer);

private:
    struct Block : detail::RefCounted {
        std::size_t size;
        char16_t* units() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
    };
    static void release(Block* block) noexcept {
        if (block && block->release())
            destroy(block);
    }
    static void destroy(Block* block) noexcept;
    explicit String(Block* block) noexcept : m_block(block) {}
    Block* m_block = nullptr;
};

// Exact conversions between the two text forms.
std::string utf16ToUtf8(std::u16string_view units);  // lone surrogates become U+FFFD
std::u16string utf8ToUtf16Lossy(std::string_view utf8);
std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);  // strict
bool isValidUtf8(std::string_view bytes) noexcept;
// Appends one code point (at most U+10FFFF, not a surrogate) in UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

} // namespace core

template <> struct std::hash<core::String> {
    std::size_t operator()(const core::String& s) const noexcept {
        return std::hash<std::u16string_view>()(s.view());
    }
};
