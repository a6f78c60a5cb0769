#include "platform/graphics/Font.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/LayoutText.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <list>
#include <string>
#include <unordered_map>

namespace gfx {

namespace {

struct FaceName {
    std::string_view name;
    const char* family; // as fontconfig knows the phone's face; fonts.conf maps it to URW
    PangoWeight weight;
    PangoStyle style;
};

constexpr std::array kFaces{
    FaceName{"Helvetica", "Helvetica", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
    FaceName{"Helvetica-Bold", "Helvetica", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL},
    FaceName{"Helvetica-Oblique", "Helvetica", PANGO_WEIGHT_NORMAL, PANGO_STYLE_OBLIQUE},
    FaceName{"Helvetica-BoldOblique", "Helvetica", PANGO_WEIGHT_BOLD, PANGO_STYLE_OBLIQUE},
    FaceName{"Courier", "Courier", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
    FaceName{"Courier-Bold", "Courier", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL},
    FaceName{"Courier-Oblique", "Courier", PANGO_WEIGHT_NORMAL, PANGO_STYLE_OBLIQUE},
    FaceName{"Courier-BoldOblique", "Courier", PANGO_WEIGHT_BOLD, PANGO_STYLE_OBLIQUE},
    FaceName{"Times-Roman", "Times", PANGO_WEIGHT_NORMAL, PANGO_STYLE_NORMAL},
    FaceName{"Times-Bold", "Times", PANGO_WEIGHT_BOLD, PANGO_STYLE_NORMAL},
    FaceName{"Times-Italic", "Times", PANGO_WEIGHT_NORMAL, PANGO_STYLE_ITALIC},
    FaceName{"Times-BoldItalic", "Times", PANGO_WEIGHT_BOLD, PANGO_STYLE_ITALIC},
};

// The bundle's copy, or the source tree's when the bundle has none (a test run from a build dir).
std::string fontConfigPath() {
    if (auto path = core::Bundle::main().pathForResource("fonts.conf", {}, "fonts"))
        return *path;
    return PELMO_RESOURCES_DIR "/fonts/fonts.conf";
}

// One font map and Pango context for the process, with its own fontconfig configuration (the
// rule in the resources, then the system's), held by the font map, so the rule holds whatever GTK
// or WebKit later do with the global fontconfig state and nothing depends on environment variables
// being set before some library starts fontconfig. Created on first use, never destroyed.
struct TextSystem {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;

    TextSystem() {
        FcConfig* config = FcConfigCreate();
        const std::string path = fontConfigPath();
        if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) ||
            !FcConfigBuildFonts(config)) {
            std::fprintf(stderr, "Could not load the font configuration %s; using the system's.\n",
                         path.c_str());
            FcConfigDestroy(config);
            config = FcInitLoadConfigAndFonts();
        }
        // Also made the process's current configuration, before the font map exists: Pango would
        // otherwise load the system's configuration a second time (ours includes it), on a thread
        // the first layout waits for. Other users of fontconfig see the system's rules and the
        // three pinned faces.
        FcConfigSetCurrent(config);
        fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (!fontMap) // no FreeType backend: fall back to whatever Cairo offers
            fontMap = pango_cairo_font_map_new();
        if (PANGO_IS_FC_FONT_MAP(fontMap))
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
        FcConfigDestroy(config); // the font map holds its own reference

        context = pango_font_map_create_context(fontMap);
        // 72 dpi: a point is a pixel. Hinting off and unrounded metrics and glyph positions, so
        // a layout is the same at any scale or translation and a measurement is exactly what
        // is drawn.
        pango_cairo_context_set_resolution(context, 72);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
    }

    static TextSystem& shared() {
        static TextSystem* system = new TextSystem();
        return *system;
    }
};

struct LineBox {
    double left = 0;     // of the logical box, in layout coordinates
    double width = 0;    // logical width
    double originX = 0;  // the line's own origin relative to its logical left edge
    double baseline = 0; // from the layout's top
};

struct MeasureKey {
    std::string text;
    double width;
    double height;
    int mode;
    int maxLines;
    bool operator==(const MeasureKey&) const = default;
};

struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& k) const {
        std::size_t h = std::hash<std::string>()(k.text);
        auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(std::hash<double>()(k.width));
        mix(std::hash<double>()(k.height));
        mix(std::hash<int>()(k.mode));
        mix(std::hash<int>()(k.maxLines));
        return h;
    }
};

} // namespace

// The shared part of a Font: its description, a reusable layout, metrics and recent
// measurements (banner layout measures the same few texts again and again).
class FontFace {
public:
    FontFace(std::string name, const FaceName& face, double size) : m_name(std::move(name)), m_size(size) {
        m_description = pango_font_description_new();
        pango_font_description_set_family_static(m_description, face.family);
        pango_font_description_set_weight(m_description, face.weight);
        pango_font_description_set_style(m_description, face.style);
        pango_font_description_set_absolute_size(m_description, size * PANGO_SCALE);
        m_layout = pango_layout_new(TextSystem::shared().context);
        pango_layout_set_font_description(m_layout, m_description);
        pango_layout_set_auto_dir(m_layout, FALSE);
    }
    ~FontFace() {
        g_object_unref(m_layout);
        pango_font_description_free(m_description);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& name() const { return m_name; }
    double size() const { return m_size; }
    PangoFontDescription* description() const { return m_description; }

    // Lays the text out for the box and keeps the lines that fit; the boxes of the kept lines
    // and the measured size come back. The layout stays set up for drawing those lines.
    Size layout(std::string_view text, Size box, LineBreak mode, int maxLines,
                std::vector<LineBox>* lines) const;
    Size measureCached(std::string_view text, Size box, LineBreak mode, int maxLines) const;
    // The text cut to what the box can show, as layout() hands it to Pango.
    std::string textForLayout(std::string_view text, Size box, int maxLines) const;

    double ascender() const {
        loadMetrics();
        return m_ascender;
    }
    double descender() const {
        loadMetrics();
        return m_descender;
    }
    double lineHeight() const {
        loadMetrics();
        return m_lineHeight;
    }

    PangoLayout* pangoLayout() const {
        loadMetrics();
        return m_layout;
    }

private:
    static constexpr std::size_t kCacheLimit = 256;

    // Loads the font itself on first need: a face made and replaced before anything is measured
    // or drawn with it (a control's default font, set over by its interface file) costs no font
    // loading. The line height then goes into the layout.
    void loadMetrics() const {
        if (m_metricsLoaded)
            return;
        m_metricsLoaded = true;
        PangoFontMetrics* metrics =
            pango_context_get_metrics(TextSystem::shared().context, m_description, nullptr);
        m_ascender = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
        m_descender = -pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
        // Lines are as far apart as the font asks (its line gap included, 1.2 em for the
        // Helvetica faces, as on the phone). Pango would otherwise stack lines at ascent +
        // descent only; the extra space is split above and below each line.
        int height = pango_font_metrics_get_height(metrics);
        if (height <= 0)
            height = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
        pango_font_metrics_unref(metrics);
        m_lineHeight = height / double(PANGO_SCALE);
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_line_height_new_absolute(height));
        pango_layout_set_attributes(m_layout, attributes);
        pango_attr_list_unref(attributes);
    }

    Size layoutBounded(const std::string& text, Size box, LineBreak mode, int maxLines,
                       std::vector<LineBox>* lines) const;

    std::string m_name;
    double m_size;
    PangoFontDescription* m_description;
    PangoLayout* m_layout;
    mutable bool m_metricsLoaded = false;
    mutable double m_ascender = 0, m_descender = 0, m_lineHeight = 0;
    mutable std::unordered_map<MeasureKey, Size, MeasureKeyHash> m_cache;
};

namespace {

bool widthConstrains(double width) {
    return std::isfinite(width) && width > 0;
}

PangoWrapMode wrapFor(LineBreak mode) {
    return mode == LineBreak::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR;
}

PangoEllipsizeMode ellipsizeFor(LineBreak mode) {
    switch (mode) {
    case LineBreak::TruncateHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreak::TruncateTail:
        return PANGO_ELLIPSIZE_END;
    case LineBreak::TruncateMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

// Walks the layout's lines, keeping those whose bottom is within the height (the first line is
// always kept) up to maxLines. Returns the bottom of the last kept line in Pango units.
int keepLines(PangoLayout* layout, double height, int maxLines, std::vector<LineBox>* lines, int* widest,
              int* kept) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int bottom = 0;
    *widest = 0;
    *kept = 0;
    const double limit = std::isfinite(height) && height > 0 ? height * PANGO_SCALE + 0.5 : INFINITY;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const int lineBottom = logical.y + logical.height;
        if (*kept > 0 && (lineBottom > limit || (maxLines > 0 && *kept >= maxLines)))
            break;
        bottom = lineBottom;
        *widest = std::max(*widest, logical.width);
        ++*kept;
        if (lines) {
            PangoRectangle own;
            pango_layout_line_get_extents(pango_layout_iter_get_line_readonly(iter), nullptr, &own);
            lines->push_back({logical.x / double(PANGO_SCALE), logical.width / double(PANGO_SCALE),
                              -own.x / double(PANGO_SCALE),
                              pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE)});
        }
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return bottom;
}

} // namespace

namespace {

// The narrowest glyphs of the faces we use (an apostrophe, an i) are about a fifth of an em wide,
// so a line holds at most this many characters per em of its width.
constexpr double kCharactersPerEm = 5;
// Text is never drawn anywhere larger than the largest picture.
constexpr double kLargestExtent = Image::kMaxDimension;
// Whatever the box, at most this many characters (more than a screen holds), and code points on
// average per character (accented letters and emoji sequences take several; letters piled up
// with marks use the allowance of the others) and in all. Laying out this much takes a few
// milliseconds.
constexpr double kMostCharacters = 2048;
constexpr double kCodePointsPerCharacter = 4;
constexpr double kMostCodePoints = 4096;

} // namespace

std::string FontFace::textForLayout(std::string_view text, Size box, int maxLines) const {
    // What the box can show: as many lines as fit its height (the first always does) or
    // maxLines, each holding as many of the narrowest characters as fit its width. Anything
    // past that would only cost time to lay out. One character more lets truncation see that
    // the text goes on (cutting at the head or in the middle then shows the end of what was
    // kept, not of the whole text).
    const double width = widthConstrains(box.width) ? std::min(box.width, kLargestExtent) : kLargestExtent;
    const double height =
        std::isfinite(box.height) && box.height > 0 ? std::min(box.height, kLargestExtent) : kLargestExtent;
    const double perLine = std::floor(width / m_size * kCharactersPerEm) + 1;
    double lines = std::floor(height / lineHeight()) + 1;
    if (maxLines > 0)
        lines = std::min(lines, static_cast<double>(maxLines));
    const double characters = std::min(perLine * lines, kMostCharacters) + 1;
    const double codePoints = std::min(characters * kCodePointsPerCharacter, kMostCodePoints);
    return LayoutText::bounded(text, static_cast<std::size_t>(characters),
                               static_cast<std::size_t>(codePoints));
}

Size FontFace::layout(std::string_view text, Size box, LineBreak mode, int maxLines,
                      std::vector<LineBox>* lines) const {
    return layoutBounded(textForLayout(text, box, maxLines), box, mode, maxLines, lines);
}

Size FontFace::layoutBounded(const std::string& text, Size box, LineBreak mode, int maxLines,
                             std::vector<LineBox>* lines) const {
    if (lines)
        lines->clear();
    if (text.empty())
        return {};
    loadMetrics();
    pango_layout_set_ellipsize(m_layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(m_layout, -1);
    pango_layout_set_wrap(m_layout, wrapFor(mode));
    pango_layout_set_width(m_layout, widthConstrains(box.width) ? pango_units_from_double(box.width) : -1);
    // Valid UTF-8 without NULs (textForLayout replaced them), which Pango would refuse.
    pango_layout_set_text(m_layout, text.data(), static_cast<int>(text.size()));

    int widest = 0, kept = 0;
    int bottom = keepLines(m_layout, box.height, maxLines, nullptr, &widest, &kept);
    const PangoEllipsizeMode ellipsize = ellipsizeFor(mode);
    const bool truncate = ellipsize != PANGO_ELLIPSIZE_NONE && widthConstrains(box.width) &&
                          kept < pango_layout_get_line_count(m_layout);
    if (truncate) {
        // Lines were left out: the last kept one gets the ellipsis (Pango cuts a layout to a
        // height by ellipsizing its last visible line).
        pango_layout_set_ellipsize(m_layout, ellipsize);
        pango_layout_set_height(m_layout, bottom);
    }
    if (lines || truncate)
        bottom = keepLines(m_layout, box.height, maxLines, lines, &widest, &kept);
    return {std::ceil(widest / double(PANGO_SCALE) - 1e-6), std::ceil(bottom / double(PANGO_SCALE) - 1e-6)};
}

Size FontFace::measureCached(std::string_view text, Size box, LineBreak mode, int maxLines) const {
    // Keyed by what is laid out, so a huge text costs no more memory than what the box shows.
    MeasureKey key{textForLayout(text, box, maxLines), box.width, box.height, static_cast<int>(mode),
                   maxLines};
    if (auto it = m_cache.find(key); it != m_cache.end())
        return it->second;
    const Size size = layoutBounded(key.text, box, mode, maxLines, nullptr);
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    m_cache.emplace(std::move(key), size);
    return size;
}

// ---- Font

std::optional<Font> Font::named(std::string_view name, double size) {
    if (!std::isfinite(size) || size <= 0)
        return std::nullopt;
    size = std::min(size, kMaximumSize);
    for (const FaceName& face : kFaces) {
        if (face.name == name) {
            // Faces are shared per name and size: a view that asks for its font on every draw
            // keeps the same layout and measurement cache.
            static std::list<std::weak_ptr<const FontFace>> live;
            for (auto it = live.begin(); it != live.end();) {
                if (auto existing = it->lock()) {
                    if (existing->name() == name && existing->size() == size)
                        return Font(existing);
                    ++it;
                } else {
                    it = live.erase(it);
                }
            }
            auto created = std::make_shared<const FontFace>(std::string(name), face, size);
            live.push_front(created);
            return Font(created);
        }
    }
    return std::nullopt;
}

Font Font::systemFont(double size) {
    return *named("Helvetica", std::isfinite(size) && size > 0 ? size : kSystemFontSize);
}

Font Font::namedOrSystemFont(std::string_view name, double size) {
    if (auto font = named(name, size))
        return *font;
    return systemFont(size);
}

Font Font::boldSystemFont(double size) {
    return *named("Helvetica-Bold", std::isfinite(size) && size > 0 ? size : kSystemFontSize);
}

const std::string& Font::name() const {
    return m_face->name();
}
double Font::pointSize() const {
    return m_face->size();
}

Font Font::withSize(double size) const {
    if (auto font = named(name(), size))
        return *font;
    return *this;
}

double Font::ascender() const {
    return m_face->ascender();
}
double Font::descender() const {
    return m_face->descender();
}
double Font::lineHeight() const {
    return m_face->lineHeight();
}

Size Font::measure(std::string_view text, Size constrained, LineBreak mode, int maxLines) const {
    return m_face->measureCached(text, constrained, mode, maxLines);
}

Size Font::measure(std::string_view text) const {
    return m_face->measureCached(text, Size(INFINITY, INFINITY), LineBreak::Clip, 1);
}

Size Font::drawInRect(Context& context, std::string_view text, const Rect& rect, LineBreak mode,
                      TextAlignment alignment, int maxLines) const {
    std::vector<LineBox> lines;
    const Size size = m_face->layout(text, rect.size(), mode, maxLines, &lines);
    if (lines.empty() || context.m_state.singular)
        return size;
    cairo_t* cr = context.cairo();
    const double factor = alignment == TextAlignment::Center  ? 0.5
                          : alignment == TextAlignment::Right ? 1.0
                                                              : 0.0;
    // Without a width to align in, lines align against the widest one.
    const double boxWidth = widthConstrains(rect.width) ? rect.width : size.width;
    context.setSource(context.fillColor());
    cairo_path_t* path = cairo_copy_path(cr);
    PangoLayoutIter* iter = pango_layout_get_iter(m_face->pangoLayout());
    for (const LineBox& line : lines) {
        const double left = rect.x + factor * (boxWidth - line.width);
        cairo_new_path(cr);
        cairo_move_to(cr, left + line.originX, rect.y + line.baseline);
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
        if (!pango_layout_iter_next_line(iter))
            break;
    }
    pango_layout_iter_free(iter);
    cairo_new_path(cr);
    if (path->status == CAIRO_STATUS_SUCCESS)
        cairo_append_path(cr, path);
    cairo_path_destroy(path);
    return size;
}

Size Font::drawAtPoint(Context& context, std::string_view text, Point point) const {
    return drawInRect(context, text, Rect(point.x, point.y, INFINITY, INFINITY), LineBreak::Clip,
                      TextAlignment::Left, 1);
}

std::string Font::resolvedFamily() const {
    PangoFont* font = pango_font_map_load_font(TextSystem::shared().fontMap, TextSystem::shared().context,
                                               m_face->description());
    if (!font)
        return {};
    PangoFontDescription* described = pango_font_describe(font);
    std::string family =
        pango_font_description_get_family(described) ? pango_font_description_get_family(described) : "";
    pango_font_description_free(described);
    g_object_unref(font);
    return family;
}

std::string Font::textForLayout(std::string_view text, Size constrained, int maxLines) const {
    return m_face->textForLayout(text, constrained, maxLines);
}

bool operator==(const Font& a, const Font& b) {
    return a.name() == b.name() && a.pointSize() == b.pointSize();
}

} // namespace gfx
