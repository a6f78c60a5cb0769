#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A set of characters as the byte scanner consults it: the scanner tests raw bytes, each taken
// as the character with the same code (0 to 255), so only that range is kept. Characters above
// 255 are never members, which is what the scanner's byte-wise tests need.
class CCharacterSet {
public:
    CCharacterSet() = default;
    // The set of the characters in `characters` (those above 255 are left out).
    static CCharacterSet fromCharacters(std::u16string_view characters) noexcept;
    static CCharacterSet fromCharacters(std::string_view latin1) noexcept;

    bool contains(char16_t character) const noexcept { return character < 256 && m_members[character]; }
    // The same test for a raw byte, used in the scanner's inner loops.
    bool containsByte(std::uint8_t byte) const noexcept { return m_members[byte]; }

    friend bool operator==(const CCharacterSet&, const CCharacterSet&) = default;

private:
    std::array<bool, 256> m_members{};
};
