#pragma once

#include "platform/geometry/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {

class Context;
class FontFace;

// How text that does not fit its width is broken into lines, or cut.
enum class LineBreak {
    WordWrap,      // at word boundaries; a word longer than the width breaks between characters
    CharacterWrap, // between any two characters
    Clip,          // as WordWrap; what does not fit the height is left out
    TruncateHead,  // as WordWrap, and the last line that fits is cut with "…" at its start
    TruncateTail,  // ... at its end
    TruncateMiddle // ... in its middle
};

enum class TextAlignment { Left, Center, Right };

// A typeface at a size in points (one point is one pixel at 72 dpi). Text is UTF-8.
//
// Known names: "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique" (and
// the Courier and Times faces of the same kinds), resolved to the URW base-35 fonts through the
// fontconfig rule shipped in the resources, so text lays out the same on every machine. The
// system font is Helvetica.
//
// Measuring and drawing share one layout (hinting off, unrounded glyph positions) so a measured
// size is exactly what is drawn. Sizes are rounded up to whole points. Main thread only.
class Font {
public:
    // nullopt for an unknown name or a size that is not positive and finite; sizes above
    // kMaximumSize are taken as kMaximumSize.
    static std::optional<Font> named(std::string_view name, double size);
    static Font systemFont(double size);
    // The named face, or the system font for a name not known here (a size that is not positive
    // and finite gives the system font size).
    static Font namedOrSystemFont(std::string_view name, double size);
    static Font boldSystemFont(double size);
    // The phone's standard sizes: labels and the system font.
    static constexpr double kLabelFontSize = 17.0;
    static constexpr double kSystemFontSize = 14.0;
    // Larger sizes are taken as this one (four screens tall). Past a few thousand points
    // FreeType's fixed-point scaling goes wrong, and far past it a face fails and stays broken,
    // at every size, for the rest of the process.
    static constexpr double kMaximumSize = 2000.0;

    const std::string& name() const;
    double pointSize() const;
    Font withSize(double size) const;

    // Metrics in points: ascender above the baseline (positive), descender below it (negative,
    // as on the phone), and the height of a line (the distance between two baselines, which
    // includes the font's line gap; a measured line is this high).
    double ascender() const;
    double descender() const;
    double lineHeight() const;

    // The size of text laid out in a box of the given size: lines are broken to fit the width
    // (a width that is not positive, or infinite, means no wrapping) and only the lines that fit
    // whole into the height are measured, though the first line always is. maxLines > 0 limits
    // the number of lines further. Empty text measures (0, 0).
    Size measure(std::string_view text, Size constrained, LineBreak mode = LineBreak::WordWrap,
                 int maxLines = 0) const;
    // One line, never broken.
    Size measure(std::string_view text) const;

    // Draws the lines that measure() keeps for rect's size, from rect's top, aligned within its
    // width, in the context's fill colour. Returns the measured size.
    Size drawInRect(Context& context, std::string_view text, const Rect& rect,
                    LineBreak mode = LineBreak::WordWrap, TextAlignment alignment = TextAlignment::Left,
                    int maxLines = 0) const;
    // One unbroken line with its top-left corner at point. Returns its size.
    Size drawAtPoint(Context& context, std::string_view text, Point point) const;

    // The family fontconfig resolved this face to (for diagnostics and tests).
    std::string resolvedFamily() const;
    // What measuring or drawing the text in a box of this size hands to the layout engine: the
    // text cut after what the box can show, each character cut to a few dozen code points (so
    // any text lays out in a few milliseconds), invalid UTF-8 and NULs replaced by U+FFFD.
    std::string textForLayout(std::string_view text, Size constrained, int maxLines = 0) const;

    friend bool operator==(const Font& a, const Font& b);

private:
    explicit Font(std::shared_ptr<const FontFace> face) : m_face(std::move(face)) {}
    std::shared_ptr<const FontFace> m_face;
};

} // namespace gfx
