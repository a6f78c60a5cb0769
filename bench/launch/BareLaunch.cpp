// The reference for the launch benchmark: the least a program can do to show the soundboard's
// screen headless. It draws the same sixteen titled buttons on the same background with Cairo and
// Pango alone and writes the picture as a PNG, then exits.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>

namespace {

struct Rgb {
    double r, g, b;
};

// Splits a 0xRRGGBB value into three channels scaled to 0..1, as Cairo's rgb calls expect; for
// example 0x80 in the middle byte gives 128 / 255, about 0.502, for green. Bits above the low 24
// are ignored.
Rgb hex(unsigned value) {
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// Adds a closed rounded-rectangle sub-path as four quarter arcs, clockwise from the top-right
// corner. Each cairo_arc draws a straight line from the previous arc's end, which forms the sides.
// cairo_new_sub_path keeps the first arc from joining a point left over from earlier drawing. The
// arcs overlap if r is more than half of w or h.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const char* titles[16] = {"Dorvik",  "Tessal", "Wimber",  "Quorrel", "Lanmoor", "Fennix",
                              "Harnel",  "Plovey", "Kestrin", "Ondle",   "Brimsel", "Tovath",
                              "Mernock", "Silvo",  "Pardle",  "Vantry"};
    // One pair of gradient colors (top, bottom) per row of four buttons, picked by i / 4 below.
    const unsigned faces[4][2] = {
        {0xe64a19, 0xbf360c}, {0xffd54f, 0xfbc02d}, {0x388e3c, 0x2e7d32}, {0x1e88e5, 0x1565c0}};

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 480);
    cairo_t* cr = cairo_create(surface);
    const Rgb background = hex(0x1e2230);
    cairo_set_source_rgb(cr, background.r, background.g, background.b);
    cairo_paint(cr);

    PangoLayout* layout = pango_cairo_create_layout(cr);
    // At 72 dpi a point is one pixel, so the 14 pt font is 14 px tall.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 72);
    PangoFontDescription* font = pango_font_description_from_string("Helvetica Bold 14");
    pango_layout_set_font_description(layout, font);

    for (int i = 0; i < 16; ++i) {
        // Four columns on a 77 px by 117 px pitch: each button is 69 x 109 with an 8 px gap. For
        // example, i = 5 is column 1, row 1, so x = 87 and y = 127. The last button ends at 310,
        // 470, inside the 320 x 480 surface.
        const double x = 10 + (i % 4) * 77, y = 10 + (i / 4) * 117, w = 69, h = 109;
        const Rgb top = hex(faces[i / 4][0]), bottom = hex(faces[i / 4][1]);
        cairo_pattern_t* face = cairo_pattern_create_linear(0, y, 0, y + h);
        cairo_pattern_add_color_stop_rgb(face, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(face, 1, bottom.r, bottom.g, bottom.b);
        // The half-pixel offset and the 1 px shrink put the 1 px stroke on pixel centres inside
        // the w x h box.
        roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 14);
        cairo_set_source(cr, face);
        // Keeps the path so that the stroke below outlines the same shape.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(face);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);

        pango_layout_set_text(layout, titles[i], -1);
        int tw = 0, th = 0;
        pango_layout_get_pixel_size(layout, &tw, &th);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // Centres the text's pixel box in the button.
        cairo_move_to(cr, x + (w - tw) / 2, y + (h - th) / 2);
        pango_cairo_show_layout(cr, layout);
    }

    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    // The context is destroyed before writing. The surface is freed on both outcomes before the
    // status is checked.
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
