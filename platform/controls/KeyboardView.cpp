/*
 * Lays out and paints the keyboard's keys and turns touches on them into key names. The
 * constructor builds three letter rows and a bottom row of 123, space and return. Each key gets a
 * visible face and a larger target rectangle used for hit-testing. The targets tile the whole
 * view, so every point hits some key. The key under the first touch is shown as pressed, and
 * lifting over a key passes its name to the handler. Drawing reads the pressed name, the shift
 * flag and the search-return flag, each set through a setter that redraws only on a change.
 */
#include "platform/controls/KeyboardView.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/Touch.h"

#include <cctype>

namespace ui {

namespace {

constexpr double kWidth = 320;
constexpr double kHeight = 216;
// Four rows at a 54-point pitch span exactly the view's 216-point height.
constexpr double kRowPitch = 54;
constexpr double kKeyTop = 12;
constexpr double kKeyHeight = 39;
// A 32-point pitch with 26-point faces leaves 3 points on each side of a face; ten letters at that
// pitch fill the 320-point width.
constexpr double kLetterPitch = 32;
constexpr double kLetterWidth = 26;
constexpr double kCornerRadius = 5;

struct RowSpec {
    const char* letters;
    double firstX; // left edge of the first letter's cell
};

gfx::Color mix(gfx::Color a, gfx::Color b, double t) {
    // Per-channel linear blend including alpha: t of 0 gives a, and t of 1 gives b.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool isLetter(const std::string& name) {
    return name.size() == 1 && std::islower(static_cast<unsigned char>(name[0]));
}

bool isDarkKey(const std::string& name) {
    return name == "shift" || name == "delete" || name == "123" || name == "return";
}

const gfx::Font& letterFont() {
    static const gfx::Font font = gfx::Font::systemFont(22);
    return font;
}

const gfx::Font& labelFont() {
    static const gfx::Font font = gfx::Font::boldSystemFont(15);
    return font;
}

void drawCentred(gfx::Context& context, const gfx::Font& font, const std::string& text,
                 const gfx::Rect& rect) {
    const gfx::Size size = font.measure(text);
    // The text's measured size is centred on the rectangle's midpoint.
    font.drawAtPoint(context, text, {rect.midX() - size.width / 2, rect.midY() - size.height / 2});
}

} // namespace

std::shared_ptr<KeyboardView> KeyboardView::create() {
    return std::make_shared<KeyboardView>();
}

KeyboardView::KeyboardView() : View({0, 0, kWidth, kHeight}) {
    // The first-letter offsets step in by half a pitch (16), then leave room on the left for shift
    // (48).
    const RowSpec letterRows[] = {{"qwertyuiop", 0}, {"asdfghjkl", 16}, {"zxcvbnm", 48}};
    std::vector<std::vector<Key>> rows(4);
    for (int row = 0; row < 3; ++row) {
        const double y = kKeyTop + row * kRowPitch;
        if (row == 2)
            rows[row].push_back({"shift", {4, y, 38, kKeyHeight}, {}});
        const char* letters = letterRows[row].letters;
        for (int i = 0; letters[i]; ++i) {
            // Worked examples: q is at x 3, p at 291 (ending at 317), a at 19, z at 51, and m at
            // 243 (ending at 269), leaving room for delete at 278 to 316.
            const double x = letterRows[row].firstX + i * kLetterPitch + (kLetterPitch - kLetterWidth) / 2;
            rows[row].push_back({std::string(1, letters[i]), {x, y, kLetterWidth, kKeyHeight}, {}});
        }
        if (row == 2)
            rows[row].push_back({"delete", {kWidth - 42, y, 38, kKeyHeight}, {}});
    }
    // The bottom row's faces start at 12 + 162 = 174 and are 39 tall.
    const double bottom = kKeyTop + 3 * kRowPitch;
    rows[3] = {{"123", {4, bottom, 74, kKeyHeight}, {}},
               {"space", {84, bottom, 152, kKeyHeight}, {}},
               {"return", {kWidth - 78, bottom, 74, kKeyHeight}, {}}};

    // A touch anywhere on the keyboard hits a key: each takes its row's height and half the
    // gap to its neighbours (the outer keys reach the edges).
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double top = static_cast<double>(row) * kRowPitch;
        // Target tops are 0, 54, 108 and 162; the last row takes the remaining 216 - 162 = 54.
        const double height = row + 1 == rows.size() ? kHeight - top : kRowPitch;
        auto& keys = rows[row];
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // Each boundary falls midway between neighbouring faces: q (3 to 29) and w (35 to 61)
            // meet at 32, and shift (4 to 42) and z (51 to 77) meet at 46.5.
            const double left = i == 0 ? 0 : (keys[i - 1].face.maxX() + keys[i].face.minX()) / 2;
            const double right =
                i + 1 == keys.size() ? kWidth : (keys[i].face.maxX() + keys[i + 1].face.minX()) / 2;
            keys[i].target = {left, top, right - left, height};
            m_keys.push_back(keys[i]);
        }
    }
}

const KeyboardView::Key* KeyboardView::keyNamed(std::string_view name) const {
    for (const auto& key : m_keys) {
        if (key.name == name)
            return &key;
    }
    return nullptr;
}

const KeyboardView::Key* KeyboardView::keyAt(gfx::Point point) const {
    // Keys are tried in row order, and the first target containing the point wins.
    for (const auto& key : m_keys) {
        if (key.target.contains(point))
            return &key;
    }
    return nullptr;
}

void KeyboardView::setShifted(bool shifted) {
    if (shifted == m_shifted)
        return;
    m_shifted = shifted;
    setNeedsDisplay();
}

void KeyboardView::setSearchReturnKey(bool search) {
    if (search == m_searchReturn)
        return;
    m_searchReturn = search;
    setNeedsDisplay();
}

void KeyboardView::setPressed(const Key* key) {
    // A null key clears the pressed name. The comparison is by name, so only a real change
    // redraws.
    std::string name = key ? key->name : std::string();
    if (name == m_pressed)
        return;
    m_pressed = std::move(name);
    setNeedsDisplay();
}

void KeyboardView::touchesBegan(const TouchSet& touches, const Event& /*event*/) {
    // Only the first touch is used; sliding onto another key moves the pressed look with it.
    setPressed(keyAt(touches.front()->locationInView(this)));
}

void KeyboardView::touchesMoved(const TouchSet& touches, const Event& /*event*/) {
    setPressed(keyAt(touches.front()->locationInView(this)));
}

void KeyboardView::touchesEnded(const TouchSet& touches, const Event& /*event*/) {
    // The key is chosen where the finger lifts, not where it went down; lifting outside every
    // target types nothing.
    const Key* key = keyAt(touches.front()->locationInView(this));
    setPressed(nullptr);
    if (!key)
        return;
    // The handler may take the keyboard down.
    auto protector = shared_from_this();
    // The name and the handler are copied before the call, so the call does not depend on m_keys
    // or m_handler while it runs.
    const std::string name = key->name;
    if (auto handler = m_handler)
        handler(name);
}

void KeyboardView::touchesCancelled(const TouchSet& /*touches*/, const Event& /*event*/) {
    setPressed(nullptr);
}

void KeyboardView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    // A vertical grey gradient fills the background, then a one-point dark line runs along the top
    // edge.
    context.drawLinearGradient(
        gfx::Gradient::twoStop(gfx::Color::rgba(0.68, 0.71, 0.76), gfx::Color::rgba(0.47, 0.51, 0.57)),
        {0, 0}, {0, b.height}, {true, true});
    context.setFillColor(gfx::Color::rgba(0.22, 0.24, 0.28));
    context.fillRect({0, 0, b.width, 1});
    for (const auto& key : m_keys)
        drawKey(context, key);
}

void KeyboardView::drawKey(gfx::Context& context, const Key& key) const {
    const bool pressed = key.name == m_pressed;
    // Search styling is checked first and so wins over the dark-key look; a lit shift fails the
    // !lit test and keeps the light face.
    const bool search = key.name == "return" && m_searchReturn;
    const bool lit = key.name == "shift" && m_shifted;
    gfx::Color top = gfx::Color::gray(0.99);
    gfx::Color bottom = gfx::Color::gray(0.86);
    gfx::Color ink = gfx::Color::black();
    if (search) {
        top = gfx::Color::rgba(0.38, 0.58, 0.96);
        bottom = gfx::Color::rgba(0.13, 0.36, 0.86);
        ink = gfx::Color::white();
    } else if (isDarkKey(key.name) && !lit) {
        top = gfx::Color::rgba(0.58, 0.62, 0.69);
        bottom = gfx::Color::rgba(0.44, 0.48, 0.55);
        ink = gfx::Color::white();
    }
    // Pressing darkens whichever colours were chosen by 25 percent toward black.
    if (pressed) {
        top = mix(top, gfx::Color::black(), 0.25);
        bottom = mix(bottom, gfx::Color::black(), 0.25);
    }

    // A dark edge under each key, then its face.
    context.beginPath();
    // The same rounded shape, one point lower, is filled first, so a dark one-point edge shows
    // under the face.
    context.addRoundedRect(key.face.offset(0, 1), kCornerRadius);
    context.setFillColor(gfx::Color::rgba(0.15, 0.17, 0.2, 0.7));
    context.fillPath();
    context.saveState();
    context.beginPath();
    context.addRoundedRect(key.face, kCornerRadius);
    context.clip();
    context.drawLinearGradient(gfx::Gradient::twoStop(top, bottom), {0, key.face.minY()},
                               {0, key.face.maxY()}, {true, true});
    context.restoreState();

    context.setFillColor(ink);
    context.setStrokeColor(ink);
    if (isLetter(key.name)) {
        std::string letter = key.name;
        // Letter labels follow the shift flag, uppercasing every letter while shift is on.
        if (m_shifted)
            letter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
        drawCentred(context, letterFont(), letter, key.face);
    } else if (key.name == "space") {
        // The space label uses a mid grey instead of the key's ink.
        context.setFillColor(gfx::Color::gray(0.35));
        drawCentred(context, labelFont(), "space", key.face);
    } else if (key.name == "123") {
        drawCentred(context, labelFont(), "123", key.face);
    } else if (key.name == "return") {
        drawCentred(context, labelFont(), search ? "Search" : "return", key.face);
    } else if (key.name == "shift") {
        // An outlined arrow pointing up.
        const double cx = key.face.midX();
        const double cy = key.face.midY();
        context.beginPath();
        // The arrow's tip is 9 points above centre, its head 18 points wide, and its stem 8 points
        // wide reaching 8 points below centre.
        context.moveTo(cx, cy - 9);
        context.addLineTo(cx + 9, cy + 1);
        context.addLineTo(cx + 4, cy + 1);
        context.addLineTo(cx + 4, cy + 8);
        context.addLineTo(cx - 4, cy + 8);
        context.addLineTo(cx - 4, cy + 1);
        context.addLineTo(cx - 9, cy + 1);
        context.closePath();
        context.setLineWidth(1.5);
        context.setLineJoin(gfx::LineJoin::Round);
        // A lit shift draws the arrow filled; otherwise it is only outlined.
        if (lit)
            context.fillPath();
        else
            context.strokePath();
    } else if (key.name == "delete") {
        // A tag pointing left with a cross in it.
        const double cx = key.face.midX() + 2;
        // The centre is moved 2 points right. The tag runs from its point at cx - 12 to a square
        // end at cx + 10 and is 14 points tall, with a small cross inside it.
        const double cy = key.face.midY();
        context.beginPath();
        context.moveTo(cx - 12, cy);
        context.addLineTo(cx - 5, cy - 7);
        context.addLineTo(cx + 10, cy - 7);
        context.addLineTo(cx + 10, cy + 7);
        context.addLineTo(cx - 5, cy + 7);
        context.closePath();
        context.setLineWidth(1.5);
        context.setLineJoin(gfx::LineJoin::Round);
        context.strokePath();
        context.beginPath();
        context.moveTo(cx - 2, cy - 3);
        context.addLineTo(cx + 5, cy + 3);
        context.moveTo(cx + 5, cy - 3);
        context.addLineTo(cx - 2, cy + 3);
        context.setLineCap(gfx::LineCap::Round);
        context.strokePath();
    }
}

} // namespace ui
