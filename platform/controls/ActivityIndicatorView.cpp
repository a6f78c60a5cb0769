/*
 * Draws a spinner of twelve spokes whose brightest spoke advances one place per timer tick.
 * startAnimating and stopAnimating set m_animating and visibility, then call updateTimer, as does
 * a move to another window. updateTimer keeps a repeating timer only while the view animates and
 * sits in a window. Each tick advances m_step modulo 12 and asks for a redraw, and drawRect fades
 * every spoke by how far it lies behind the step.
 */
#include "platform/controls/ActivityIndicatorView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"

#include <cmath>

namespace ui {

namespace {
constexpr int kSpokes = 12;
// Twelve steps at a twelfth of a second each make one full turn per second.
constexpr double kStepInterval = 1.0 / 12.0;
} // namespace

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(Style style) {
    return std::make_shared<ActivityIndicatorView>(style);
}

ActivityIndicatorView::ActivityIndicatorView(Style style)
    : View(gfx::Rect({0, 0}, sizeForStyle(style))), m_style(style) {
    setOpaque(false);
    setUserInteractionEnabled(false);
    // Stays hidden until startAnimating.
    setHidden(true);
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (m_timer)
        m_timer->invalidate();
}

gfx::Size ActivityIndicatorView::sizeForStyle(Style style) {
    return style == Style::WhiteLarge ? gfx::Size(37, 37) : gfx::Size(20, 20);
}

void ActivityIndicatorView::setStyle(Style style) {
    m_style = style;
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    // While animating the view stays visible; the new setting only takes effect once it stops.
    if (!m_animating)
        setHidden(hides);
}

void ActivityIndicatorView::startAnimating() {
    if (m_animating)
        return;
    m_animating = true;
    setHidden(false);
    updateTimer();
}

void ActivityIndicatorView::stopAnimating() {
    if (!m_animating)
        return;
    m_animating = false;
    if (m_hidesWhenStopped)
        setHidden(true);
    updateTimer();
}

void ActivityIndicatorView::didMoveToWindow() {
    updateTimer();
}

void ActivityIndicatorView::updateTimer() {
    // Steps only while it animates on screen, so a spinner off screen costs nothing.
    bool wanted = m_animating && window();
    if (wanted && !m_timer) {
        // A weak reference stops the timer from keeping the view alive, and the destructor
        // invalidates it.
        std::weak_ptr<View> weakSelf = weak_from_this();
        m_timer = core::RunLoop::main().scheduleTimer(kStepInterval, true, [weakSelf](core::Timer&) {
            if (auto self = std::static_pointer_cast<ActivityIndicatorView>(weakSelf.lock())) {
                // Wraps from 11 back to 0.
                self->m_step = (self->m_step + 1) % kSpokes;
                self->setNeedsDisplay();
            }
        });
    } else if (!wanted && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void ActivityIndicatorView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    gfx::Rect b = bounds();
    // For 20 by 20 bounds: radius 10, inner 4.5, width 2.2, so each spoke runs from 4.5 to 8.9
    // from the centre, leaving room for the round cap.
    double radius = std::min(b.width, b.height) / 2;
    double inner = radius * 0.45;
    double width = radius * (m_style == Style::WhiteLarge ? 0.2 : 0.22);
    gfx::Color base = m_style == Style::Gray ? gfx::Color::gray(0.5) : gfx::Color::white();
    context.setLineWidth(width);
    context.setLineCap(gfx::LineCap::Round);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is brightest; those behind it fade.
        int age = (m_step - i + kSpokes) % kSpokes;
        double alpha = 1.0 - 0.75 * age / (kSpokes - 1);
        // Spoke 0 sits at -π/2, and each following spoke is 30 degrees further round.
        double angle = -M_PI / 2 + 2 * M_PI * i / kSpokes;
        context.beginPath();
        context.moveTo(b.midX() + inner * std::cos(angle), b.midY() + inner * std::sin(angle));
        context.addLineTo(b.midX() + (radius - width / 2) * std::cos(angle),
                          b.midY() + (radius - width / 2) * std::sin(angle));
        context.setStrokeColor(base.withAlpha(alpha));
        context.strokePath();
    }
}

} // namespace ui
