/*
 * Builds sets by marking each listed character code below 256. The UTF-16 form drops higher codes;
 * the byte form takes each byte as its code.
 */
#include "json/CCharacterSet.h"

CCharacterSet CCharacterSet::fromCharacters(std::u16string_view characters) noexcept {
    CCharacterSet set;
    for (char16_t c : characters) {
        if (c < 256)
            set.m_members[c] = true;
    }
    return set;
}

CCharacterSet CCharacterSet::fromCharacters(std::string_view latin1) noexcept {
    CCharacterSet set;
    for (char c : latin1)
        set.m_members[static_cast<std::uint8_t>(c)] = true;
    return set;
}
