#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/String.h"
#include "json/CCharacterSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// A forward-moving cursor over an immutable buffer of bytes, with the primitives a grammar is
// built from: look at or consume a byte, match a fixed byte sequence, consume runs of bytes from
// a set, skip whitespace, read a number. Positions are byte offsets.
//
// Text outputs are optional (pass nullptr when only the cursor movement is wanted). A text output
// is an optional string because a consumed run that is not valid UTF-8 has no text: the operation
// still succeeds and moves, but the output is left empty. A failing operation never moves.
class CDataScanner {
public:
    // What the character primitives yield at the end of the buffer: outside the byte range, so no
    // test of the grammar ever accepts it, and scanCharacter(kEndCharacter) never matches.
    static constexpr char16_t kEndCharacter = 0xFFFF;

    CDataScanner();
    virtual ~CDataScanner();
    CDataScanner(const CDataScanner&) = delete;
    CDataScanner& operator=(const CDataScanner&) = delete;

    static std::shared_ptr<CDataScanner> scannerWithData(const core::Data& data);

    // Sets the scanned buffer and puts the cursor at its start. The same buffer again changes
    // nothing (the cursor stays); an empty Data leaves the scanner with no bytes.
    virtual void setData(const core::Data& data);
    const core::Data& data() const noexcept { return m_data; }

    const CCharacterSet& doubleCharacters() const noexcept { return m_doubleCharacters; }
    void setDoubleCharacters(const CCharacterSet& set) noexcept;

    std::size_t scanLocation() const noexcept { return static_cast<std::size_t>(m_current - m_start); }
    // Callers pass only offsets obtained from scanLocation() on the same buffer; anything past the
    // end is clamped to the end so that no later read can leave the buffer.
    void setScanLocation(std::size_t location) noexcept {
        m_current = location < m_length ? m_start + location : m_end;
    }
    bool isAtEnd() const noexcept { return scanLocation() >= m_length; }
    std::size_t length() const noexcept { return m_length; }

    // The byte at the cursor (0 to 255), or kEndCharacter at the end; does not move.
    char16_t currentCharacter() const noexcept { return m_current < m_end ? *m_current : kEndCharacter; }
    // Consumes the byte at the cursor when it equals `character`.
    bool scanCharacter(char16_t character) noexcept {
        if (m_current < m_end && *m_current == character) {
            ++m_current;
            return true;
        }
        return false;
    }
    // Consumes and returns the byte at the cursor; at the end it returns kEndCharacter and stays.
    char16_t scanCharacter() noexcept { return m_current < m_end ? *m_current++ : kEndCharacter; }

    // Matches the bytes of a zero-terminated string (up to its terminating zero).
    bool scanUTF8String(const char* bytes, std::optional<core::String>* intoString = nullptr);
    // The same with the UTF-8 bytes of a text; the output receives the text itself.
    bool scanString(const core::String& text, std::optional<core::String>* intoString = nullptr);
    // The longest run of bytes that are members of `set`; an empty run fails.
    bool scanCharactersFromSet(const CCharacterSet& set, std::optional<core::String>* intoString = nullptr);
    // The longest run of bytes that are not members of `set`; an empty run fails.
    bool scanUpToCharactersFromSet(const CCharacterSet& set,
                                   std::optional<core::String>* intoString = nullptr);
    // Moves to the first occurrence of the text's UTF-8 bytes (not past it); the search also stops
    // at a zero byte. Found at the cursor: succeeds with an empty text and does not move.
    bool scanUpToString(const core::String& text, std::optional<core::String>* intoString = nullptr);
    // A run of doubleCharacters read as a 64-bit float (see numberValue).
    bool scanNumber(double* number = nullptr);
    // Moves past the six C-locale whitespace bytes: space, tab, line feed, vertical tab, form feed,
    // carriage return. Bytes from 0x80 upwards are never whitespace.
    void skipWhitespace() noexcept {
        while (m_current < m_end && isWhitespace(*m_current))
            ++m_current;
    }
    // The bytes from the cursor to the end as text; nothing when they are not valid UTF-8.
    std::optional<core::String> remainingString() const;

    static bool isWhitespace(std::uint8_t byte) noexcept {
        return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
    }

    // The value of the longest leading part of [begin, end) that reads as a decimal float: an
    // optional '-', digits with at most one '.', at least one digit, then an exponent only when
    // complete ('e' or 'E', an optional '-', digits). Correctly rounded; too large gives an
    // infinity of the same sign, too small gives zero; no such leading part gives 0.
    static double numberValue(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
    // The same for a run of the default number characters (a faster path to the same answer).
    static double decimalPrefixValue(const std::uint8_t* begin, const std::uint8_t* end) noexcept;
    static const CCharacterSet& defaultDoubleCharacters() noexcept;

protected:
    static std::optional<core::String> textFromBytes(const std::uint8_t* begin, const std::uint8_t* end);
    // Where the run from the cursor of bytes that are (or are not) members of the set ends.
    const std::uint8_t* endOfRun(const CCharacterSet& set, bool members) const noexcept {
        const std::uint8_t* p = m_current;
        while (p < m_end && set.containsByte(*p) == members)
            ++p;
        return p;
    }
    // Moves the cursor to `end`, handing out the bytes passed as text; false for an empty run.
    bool consumeTextRun(const std::uint8_t* end, std::optional<core::String>* intoString);

    core::Data m_data;
    const std::uint8_t* m_start = nullptr;
    const std::uint8_t* m_end = nullptr;
    const std::uint8_t* m_current = nullptr;
    std::size_t m_length = 0;
    CCharacterSet m_doubleCharacters;
    bool m_doubleCharactersAreDefault = true; // lets the JSON scanner read numbers in one pass
};
