#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gfx {

// Text as it is handed to text layout, cut so that laying it out takes little time whatever it
// holds. Shaping is slow enough per code point that a letter with a hundred thousand combining
// marks, or a megabyte of text, keeps the layout engine busy for seconds to minutes; nothing
// that long can be seen anyway.
//
// Characters are counted as the reader sees them: a base with its combining marks, joiners,
// variation selectors and skin-tone modifiers, or a pair of flag letters. The result is the
// text's first whole characters, at most maxCharacters of them and maxCodePoints code points in
// all, each character keeping at most maxCodePointsPerCharacter code points (the marks past
// that are left out). It is valid UTF-8: invalid bytes and NULs become U+FFFD, as
// g_utf8_make_valid() turns them.
struct LayoutText {
    // More combining marks than this on one letter cannot be told apart: they pile up over one
    // another. The longest emoji sequences have about a dozen code points.
    static constexpr std::size_t kMaxCodePointsPerCharacter = 32;

    static std::string bounded(std::string_view text, std::size_t maxCharacters, std::size_t maxCodePoints,
                               std::size_t maxCodePointsPerCharacter = kMaxCodePointsPerCharacter);
};

} // namespace gfx
