/*
 * Draws a row as either white or the blue gradient, depending on two flags: selected, which the
 * table sets, and highlighted, which follows a finger on the cell. updateLook keeps the label
 * colour in step with these flags and asks for a redraw. When a touch ends inside the cell, the
 * cell passes the tap to the TableView holding it.
 */
#include "platform/controls/TableViewCell.h"

#include "platform/controls/TableView.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Gradient.h"
#include "platform/ui/Touch.h"

namespace ui {

namespace {
// The phone's selection blue, lighter at the top.
constexpr gfx::Color kSelectionTop = gfx::Color::rgba(0.02, 0.55, 0.96);
constexpr gfx::Color kSelectionBottom = gfx::Color::rgba(0.0, 0.37, 0.90);
constexpr gfx::Color kSeparator = gfx::Color::gray(0.878);
} // namespace

std::shared_ptr<TableViewCell> TableViewCell::create(std::string reuseIdentifier) {
    return std::make_shared<TableViewCell>(std::move(reuseIdentifier));
}

TableViewCell::TableViewCell(std::string reuseIdentifier)
    : View({0, 0, 320, TableView::kRowHeight}), m_reuseIdentifier(std::move(reuseIdentifier)),
      m_textLabel(Label::create()) {
    m_textLabel->setFont(gfx::Font::boldSystemFont(20));
    m_textLabel->setBackgroundColor(std::nullopt);
    addSubview(m_textLabel);
    // Lays the label out at once, so a new cell has a usable geometry before any table frames it.
    layoutSubviews();
}

void TableViewCell::setSelected(bool selected) {
    // Unchanged values cause no redraw.
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateLook();
}

void TableViewCell::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    updateLook();
}

void TableViewCell::prepareForReuse() {
    // The flags are set directly, so the look is refreshed even if both were already clear.
    m_selected = false;
    m_highlighted = false;
    updateLook();
}

void TableViewCell::updateLook() {
    m_textLabel->setTextColor(m_selected || m_highlighted ? gfx::Color::white() : gfx::Color::black());
    setNeedsDisplay();
}

void TableViewCell::layoutSubviews() {
    const gfx::Rect b = bounds();
    // The separator takes the bottom point.
    m_textLabel->setFrame(
        {kTextInset, 0, std::max(0.0, b.width - 2 * kTextInset), std::max(0.0, b.height - 1)});
}

void TableViewCell::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    const gfx::Rect content{0, 0, b.width, std::max(0.0, b.height - 1)};
    if (m_selected || m_highlighted) {
        context.saveState();
        // The gradient spans the whole context, so it is clipped to the content and leaves the
        // separator line.
        context.clipToRect(content);
        context.drawLinearGradient(gfx::Gradient::twoStop(kSelectionTop, kSelectionBottom), {0, 0},
                                   {0, content.height});
        context.restoreState();
    } else {
        context.setFillColor(gfx::Color::white());
        context.fillRect(content);
    }
    context.setFillColor(kSeparator);
    context.fillRect({0, content.height, b.width, b.height - content.height});
}

bool TableViewCell::touchIsInside(const TouchSet& touches) const {
    if (touches.empty())
        return false;
    const gfx::Point p = touches.front()->locationInView(this);
    const gfx::Rect b = bounds();
    // A half-open test: a point exactly on maxX or maxY is outside.
    return p.x >= b.x && p.y >= b.y && p.x < b.maxX() && p.y < b.maxY();
}

void TableViewCell::touchesBegan(const TouchSet& /*touches*/, const Event& /*event*/) {
    setHighlighted(true);
}

void TableViewCell::touchesMoved(const TouchSet& touches, const Event& /*event*/) {
    setHighlighted(touchIsInside(touches));
}

void TableViewCell::touchesEnded(const TouchSet& touches, const Event& /*event*/) {
    // cellWasTapped may make the table reload and drop this cell, so it is kept alive here.
    auto protector = shared_from_this();
    setHighlighted(false);
    if (!touchIsInside(touches))
        return;
    // Taps on a cell whose superview is not a TableView only clear the highlight.
    if (auto table = std::dynamic_pointer_cast<TableView>(superview()))
        table->cellWasTapped(*this);
}

void TableViewCell::touchesCancelled(const TouchSet& /*touches*/, const Event& /*event*/) {
    setHighlighted(false);
}

} // namespace ui
