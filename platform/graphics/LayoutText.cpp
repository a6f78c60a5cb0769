#include "platform/graphics/LayoutText.h"

#include <glib.h>

namespace gfx {

namespace {

constexpr gunichar kReplacement = 0xFFFD;
constexpr gunichar kZeroWidthJoiner = 0x200D;

bool isRegionalIndicator(gunichar c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isEmojiModifier(gunichar c) {
    return c >= 0x1F3FB && c <= 0x1F3FF;
}

// Reads one code point at p (n bytes left) and sets *length to the bytes it takes, or to 0 for
// an invalid or incomplete sequence or a NUL: those read as U+FFFD in place of one byte.
gunichar next(const char* p, std::size_t n, std::size_t* length) {
    const gunichar c = g_utf8_get_char_validated(p, static_cast<gssize>(n));
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || c == 0) {
        *length = 0;
        return kReplacement;
    }
    *length = static_cast<std::size_t>(g_utf8_next_char(p) - p);
    return c;
}

} // namespace

std::string LayoutText::bounded(std::string_view text, std::size_t maxCharacters, std::size_t maxCodePoints,
                                std::size_t maxCodePointsPerCharacter) {
    std::string out;
    std::size_t characters = 0;
    std::size_t codePoints = 0;     // kept, in all
    std::size_t inCharacter = 0;    // in the current character, kept or not
    std::size_t characterStart = 0; // where the current character begins in out
    bool afterJoiner = false;
    bool loneRegionalIndicator = false; // the current character is one flag letter so far
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        const gunichar c = next(text.data() + i, text.size() - i, &length);
        // What continues the character before it: marks and other zero-width characters (GLib
        // counts joiners, variation selectors and the vowels and finals of Hangul syllables
        // among them), whatever a zero-width joiner joins, skin tones, and a flag's second letter.
        const bool continues =
            characters > 0 && (g_unichar_ismark(c) || g_unichar_iszerowidth(c) || afterJoiner ||
                               isEmojiModifier(c) || (loneRegionalIndicator && isRegionalIndicator(c)));
        if (continues) {
            ++inCharacter;
            loneRegionalIndicator = false;
        } else {
            if (characters == maxCharacters || codePoints == maxCodePoints)
                break;
            ++characters;
            inCharacter = 1;
            characterStart = out.size();
            loneRegionalIndicator = isRegionalIndicator(c);
        }
        afterJoiner = c == kZeroWidthJoiner;
        if (inCharacter <= maxCodePointsPerCharacter) {
            if (codePoints == maxCodePoints) {
                out.resize(characterStart); // only whole characters
                break;
            }
            ++codePoints;
            if (length == 0) {
                char encoded[6];
                out.append(encoded, static_cast<std::size_t>(g_unichar_to_utf8(c, encoded)));
            } else {
                out.append(text.data() + i, length);
            }
        }
        i += length == 0 ? 1 : length;
    }
    return out;
}

} // namespace gfx
