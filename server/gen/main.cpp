// Draws the demo catalog's icons and pictures with Cairo: simple white symbols on rounded,
// softly shaded squares. Usage: pennant-catalog-images <catalog>/static/iphone
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 1, as Cairo's rgb calls take them; tile lightens and darkens them by
// fixed amounts.
struct Rgb {
    double r, g, b;
};

using Symbol = std::function<void(cairo_t*)>; // draws in a unit square, white

// Adds a closed rounded rectangle as a sub-path of its own, with corners traced clockwise from the
// top right. new_sub_path keeps the first arc from being joined by a line to any current point, so
// callers such as appGrid can add several and fill them at once.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The tile is inset half a pixel so its 1-pixel outline falls on pixel centres, and its corner
// radius is 22% of the side (6.16 px for 28). The gradient runs from the colour raised by 0.18 per
// channel, capped at 1, down to 80% of it; fill_preserve keeps the path for the 25% black outline.
void tile(cairo_t* cr, double size, Rgb colour) {
    roundedRect(cr, 0.5, 0.5, size - 1, size - 1, size * 0.22);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, size);
    cairo_pattern_add_color_stop_rgb(shade, 0, std::fmin(1, colour.r + 0.18), std::fmin(1, colour.g + 0.18),
                                     std::fmin(1, colour.b + 0.18));
    cairo_pattern_add_color_stop_rgb(shade, 1, colour.r * 0.8, colour.g * 0.8, colour.b * 0.8);
    cairo_set_source(cr, shade);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Folders are created first. A failed write is only reported on stderr and never changes main's
// exit status; each written path is printed on stdout.
void write(cairo_surface_t* surface, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    if (cairo_surface_write_to_png(surface, file.c_str()) != CAIRO_STATUS_SUCCESS)
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
    else
        std::printf("%s\n", file.c_str());
}

// The symbol's unit square maps onto the central 64% of the tile, inset 18% on each side. For 28
// pixels it starts at 5.04 and spans 17.92 pixels, so a symbol line width of 0.08 comes to about
// 1.4 pixels.
void icon(const std::filesystem::path& file, int size, Rgb colour, const Symbol& symbol) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    tile(cr, size, colour);
    // save and restore keep the symbol's scale and white source from reaching anything drawn
    // afterwards.
    cairo_save(cr);
    cairo_translate(cr, size * 0.18, size * 0.18);
    cairo_scale(cr, size * 0.64, size * 0.64);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    symbol(cr);
    cairo_restore(cr);
    cairo_destroy(cr);
    write(surface, file);
    cairo_surface_destroy(surface);
}

// Toolbar arrows have no tile: they sit on the browser's toolbar.
void arrow(const std::filesystem::path& file, int size, bool forward, bool enabled) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size, size);
    // Drawing happens in a unit square; for the back arrow, translating by 1 and then mirroring
    // maps x to 1 − x, so the same right-pointing triangle points left.
    if (!forward) {
        cairo_translate(cr, 1, 0);
        cairo_scale(cr, -1, 1);
    }
    cairo_move_to(cr, 0.28, 0.15);
    cairo_line_to(cr, 0.80, 0.50);
    cairo_line_to(cr, 0.28, 0.85);
    cairo_close_path(cr);
    // Disabled arrows differ only in opacity: a fill of 0.35 instead of 1, and an outline of 0.12
    // instead of 0.35.
    cairo_set_source_rgba(cr, 1, 1, 1, enabled ? 1.0 : 0.35);
    cairo_fill_preserve(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The width is in unit space: 0.06 of 24 pixels is about 1.4 pixels.
    cairo_set_line_width(cr, 0.06);
    cairo_set_source_rgba(cr, 0, 0, 0, enabled ? 0.35 : 0.12);
    cairo_stroke(cr);
    cairo_destroy(cr);
    write(surface, file);
    cairo_surface_destroy(surface);
}

void globe(cairo_t* cr) {
    cairo_set_line_width(cr, 0.08);
    cairo_arc(cr, 0.5, 0.5, 0.44, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.5);
    // The x scale squeezes the circle into an ellipse 0.45 as wide. Stroking only after restore
    // keeps its line at the full 0.08, because Cairo takes the line width in the user space in
    // force at stroke time.
    cairo_scale(cr, 0.45, 1);
    cairo_arc(cr, 0, 0, 0.44, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_stroke(cr);
    // At 0.22 above and below the centre, the circle's chord spans about 0.12 to 0.88, so the
    // shorter lines from 0.14 to 0.86 stay inside the outline.
    cairo_move_to(cr, 0.06, 0.5);
    cairo_line_to(cr, 0.94, 0.5);
    cairo_move_to(cr, 0.14, 0.28);
    cairo_line_to(cr, 0.86, 0.28);
    cairo_move_to(cr, 0.14, 0.72);
    cairo_line_to(cr, 0.86, 0.72);
    cairo_stroke(cr);
}

// Draws a rounded frame, a rule across its upper part, a small dot above the rule and a zigzag
// below it, each stroked or filled before the next so the shapes never join.
void canvasFrame(cairo_t* cr) {
    cairo_set_line_width(cr, 0.09);
    roundedRect(cr, 0.06, 0.12, 0.88, 0.76, 0.1);
    cairo_stroke(cr);
    cairo_move_to(cr, 0.06, 0.34);
    cairo_line_to(cr, 0.94, 0.34);
    cairo_stroke(cr);
    cairo_arc(cr, 0.2, 0.23, 0.045, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_move_to(cr, 0.25, 0.74);
    cairo_line_to(cr, 0.42, 0.52);
    cairo_line_to(cr, 0.55, 0.66);
    cairo_line_to(cr, 0.64, 0.56);
    cairo_line_to(cr, 0.78, 0.74);
    cairo_stroke(cr);
}

void phone(cairo_t* cr) {
    // A handset lying diagonally: earpiece top left, mouthpiece bottom right.
    const double cx = 0.78, cy = 0.22, r = 0.56;
    cairo_set_line_width(cr, 0.17);
    // The handle is the arc of the circle around (0.78, 0.22) from 0.56π to 0.94π, which lies
    // below and to the left of that centre.
    cairo_arc(cr, cx, cy, r, 0.56 * kPi, 0.94 * kPi);
    cairo_stroke(cr);
    // Each end piece is drawn in a frame rotated about the arc centre, so its x axis runs along
    // the radius at that angle. A piece starts 0.39 out (r − 0.17) and extends 0.3; its side
    // offset is −0.02 at 0.5π and −0.2 at π.
    for (double angle : {0.5 * kPi, 1.0 * kPi}) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_rotate(cr, angle);
        roundedRect(cr, r - 0.17, angle < kPi ? -0.02 : -0.2, 0.3, 0.22, 0.08);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void person(cairo_t* cr) {
    // The body comes next: in a frame scaled to 0.42 by 0.44 about (0.5, 0.98), the arc from π to
    // 2π is the upper half of an ellipse reaching up to y 0.54. close_path after restore joins its
    // ends along the bottom before the fill.
    cairo_arc(cr, 0.5, 0.3, 0.2, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.98);
    cairo_scale(cr, 0.42, 0.44);
    cairo_arc(cr, 0, 0, 1, kPi, 2 * kPi);
    cairo_restore(cr);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Four 0.38 squares with 0.06 margins and a 0.12 gap, added as separate sub-paths and filled in
// one call.
void appGrid(cairo_t* cr) {
    for (double x : {0.06, 0.56})
        for (double y : {0.06, 0.56})
            roundedRect(cr, x, y, 0.38, 0.38, 0.09);
    cairo_fill(cr);
}

void musicNote(cairo_t* cr) {
    // Each head is an ellipse 1.3 times as wide as it is tall, tilted by −0.4 radians; the left
    // one sits lower (0.8) than the right (0.7). The exact double comparison holds because x comes
    // from the same literals.
    for (double x : {0.26, 0.74}) {
        cairo_save(cr);
        cairo_translate(cr, x, x == 0.26 ? 0.8 : 0.7);
        cairo_rotate(cr, -0.4);
        cairo_scale(cr, 1.3, 1);
        cairo_arc(cr, 0, 0, 0.12, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_fill(cr);
    }
    // The stems rise from the heads' right sides, and a thicker beam joins their tops, rising 0.1
    // from left to right.
    cairo_set_line_width(cr, 0.08);
    cairo_move_to(cr, 0.4, 0.78);
    cairo_line_to(cr, 0.4, 0.16);
    cairo_move_to(cr, 0.88, 0.68);
    cairo_line_to(cr, 0.88, 0.06);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.14);
    cairo_move_to(cr, 0.4, 0.18);
    cairo_line_to(cr, 0.88, 0.08);
    cairo_stroke(cr);
}

// The triangle is filled and then stroked along the same path, so the round joins set by icon give
// it rounded corners.
void play(cairo_t* cr) {
    cairo_move_to(cr, 0.22, 0.1);
    cairo_line_to(cr, 0.9, 0.5);
    cairo_line_to(cr, 0.22, 0.9);
    cairo_close_path(cr);
    cairo_set_line_width(cr, 0.08);
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

void speaker(cairo_t* cr) {
    cairo_move_to(cr, 0.04, 0.36);
    cairo_line_to(cr, 0.22, 0.36);
    cairo_line_to(cr, 0.46, 0.12);
    cairo_line_to(cr, 0.46, 0.88);
    cairo_line_to(cr, 0.22, 0.64);
    cairo_line_to(cr, 0.04, 0.64);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.08);
    // Two sound arcs of radius 0.2 and 0.36 span ±0.3π around (0.48, 0.5). Each fill or stroke
    // clears the path and its current point, so no line joins an arc to the last point drawn.
    for (double r : {0.2, 0.36}) {
        cairo_arc(cr, 0.48, 0.5, r, -0.3 * kPi, 0.3 * kPi);
        cairo_stroke(cr);
    }
}

void star(cairo_t* cr) {
    // Ten points alternate between an outer radius of 0.48 and an inner one of 0.2, π/5 apart,
    // starting straight up. The first (i = 0) moves to (0.5, 0.05) and the rest draw lines; the
    // centre sits 0.03 below the square's middle.
    for (int i = 0; i < 10; ++i) {
        double r = i % 2 ? 0.2 : 0.48;
        double a = -kPi / 2 + i * kPi / 5;
        double x = 0.5 + r * std::cos(a), y = 0.53 + r * std::sin(a);
        i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

void magnifier(cairo_t* cr) {
    cairo_set_line_width(cr, 0.12);
    cairo_arc(cr, 0.4, 0.4, 0.28, 0, 2 * kPi);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.18);
    cairo_move_to(cr, 0.62, 0.62);
    // The handle starts just beyond the ring, whose rim on this diagonal lies near 0.6 (0.4 +
    // 0.28/√2).
    cairo_line_to(cr, 0.9, 0.9);
    cairo_stroke(cr);
}

// Sets the face and size on every call, so callers can mix weights, then draws with (x, y) as the
// left end of the baseline.
void text(cairo_t* cr, const char* words, double size, bool bold, double x, double y) {
    cairo_select_font_face(cr, "Nimbus Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, words);
}

// Paints a 320 by 48 banner: a diagonal orange-to-red gradient, a 14% white gloss over the top 24
// rows, a speaker tile at (6, 6), then the title and the tagline.
void banner(const std::filesystem::path& file) {
    const int w = 320, h = 48;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.95, 0.45, 0.15);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.80, 0.16, 0.38);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // A glossy upper half, as banners of the time liked to have.
    cairo_rectangle(cr, 0, 0, w, h / 2.0);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.14);
    cairo_fill(cr);

    cairo_save(cr);
    cairo_translate(cr, 6, 6);
    tile(cr, 36, {0.2, 0.2, 0.3});
    // This repeats icon's layout by hand for 36 pixels: the symbol square starts 6.48 in and spans
    // 23.04 pixels. Unlike icon, it sets no round line join.
    cairo_translate(cr, 36 * 0.18, 36 * 0.18);
    cairo_scale(cr, 36 * 0.64, 36 * 0.64);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    speaker(cr);
    cairo_restore(cr);

    // The title is drawn twice: first in 30% black, one pixel right and down, as a shadow, then in
    // white on top.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    text(cr, "Pelmo Pro", 19, true, 51, 23);
    cairo_set_source_rgb(cr, 1, 1, 1);
    text(cr, "Pelmo Pro", 19, true, 50, 22);
    text(cr, "Sixteen more sounds. Tap to listen!", 11.5, false, 50, 39);
    cairo_destroy(cr);
    write(surface, file);
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output root, is taken; every file goes under it in img, browser or
    // pictures, and the exit status is 0 even when a file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <catalog>/static/iphone\n", argv[0]);
        return 2;
    }
    std::filesystem::path root = argv[1];
    const Rgb blue{0.20, 0.45, 0.85}, teal{0.10, 0.60, 0.60}, green{0.20, 0.65, 0.30},
        orange{0.93, 0.55, 0.15}, purple{0.55, 0.30, 0.75}, pink{0.85, 0.25, 0.50}, red{0.82, 0.22, 0.20},
        slate{0.35, 0.40, 0.50};

    // Action icons, named like the actions they stand for.
    const int action = 28;
    icon(root / "img/url.png", action, blue, globe);
    icon(root / "img/canvas.png", action, teal, canvasFrame);
    icon(root / "img/call.png", action, green, phone);
    icon(root / "img/contact.png", action, orange, person);
    icon(root / "img/app.png", action, purple, appGrid);
    icon(root / "img/itunes.png", action, pink, musicNote);
    icon(root / "img/video.png", action, red, play);

    // The in-ad browser's toolbar.
    for (bool forward : {false, true}) {
        // Writes back.png, back_disable.png, forward.png and forward_disable.png, all at 24
        // pixels.
        std::string name = forward ? "forward" : "back";
        arrow(root / ("browser/" + name + ".png"), 24, forward, true);
        arrow(root / ("browser/" + name + "_disable.png"), 24, forward, false);
    }

    // The ads' own pictures.
    const int picture = 38;
    icon(root / "pictures/icon-pelmo.png", picture, orange, speaker);
    icon(root / "pictures/icon-live.png", picture, teal, star);
    icon(root / "pictures/icon-call.png", picture, green, phone);
    icon(root / "pictures/icon-contact.png", picture, slate, person);
    icon(root / "pictures/icon-app.png", picture, purple, appGrid);
    icon(root / "pictures/icon-itunes.png", picture, pink, musicNote);
    icon(root / "pictures/icon-video.png", picture, red, play);
    icon(root / "pictures/search-tile.png", picture, blue, magnifier);
    // The same symbol is drawn at 36 and 64 pixels; the tile radius and the symbol scale follow
    // the size.
    icon(root / "pictures/flex-logo.png", 36, orange, speaker);
    icon(root / "pictures/contact-logo.png", 64, slate, speaker);
    // Markup ads: the carousel's pages, the keyframe ad's travelling note, the play button.
    icon(root / "pictures/flex-page-sounds.png", 40, orange, speaker);
    icon(root / "pictures/flex-page-music.png", 40, pink, musicNote);
    icon(root / "pictures/flex-page-stars.png", 40, teal, star);
    icon(root / "pictures/flex-note.png", 30, purple, musicNote);
    icon(root / "pictures/flex-play.png", 32, red, play);
    banner(root / "pictures/banner-pelmo.png");
    return 0;
}
