#include "ads/render/PennantImageView.h"

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

namespace {
// Quarter turns, in single precision so that an arc ending on a split angle computed from them
// ends exactly there (a hair past it would sweep a whole circle instead of nothing).
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalvesPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;
} // namespace

PennantImageView::PennantImageView(const gfx::Rect& frame, std::shared_ptr<gfx::Image> image)
    : PennantTouchRecordingView(frame), m_image(std::move(image)) {
    setBackgroundColor(gfx::Color::clear());
}

void PennantImageView::setImage(std::shared_ptr<gfx::Image> image) {
    m_image = std::move(image);
    setNeedsDisplay();
}

void PennantImageView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const gfx::Rect b = bounds();
    if (!m_beveled) {
        if (m_image)
            context.drawImage(*m_image, b);
        return;
    }
    const double bw = m_bevelWidth;
    const double L = b.x + bw, T = b.y + bw, Rr = b.x + b.width - bw, Bb = b.y + b.height - bw;
    const double R = bw + m_bevelRadius;
    context.saveState();
    context.beginPath();
    context.moveTo(L, T + R);
    context.addArcToPoint(L, Bb, L + R, Bb, R);
    context.addArcToPoint(Rr, Bb, Rr, Bb - R, R);
    context.addArcToPoint(Rr, T, Rr - R, T, R);
    context.addArcToPoint(L, T, L, T + R, R);
    context.clip();
    if (m_image)
        context.drawImage(*m_image, {L, T, b.width - 2 * bw, b.height - 2 * bw});
    context.restoreState();
    drawBevel(context);
}

void PennantImageView::drawBevel(gfx::Context& context) const {
    const gfx::Rect b = bounds();
    const double bw = m_bevelWidth, br = m_bevelRadius;
    const double Lx = b.x + bw / 2, Ty = b.y + bw / 2, Rx = b.x + b.width - bw / 2,
                 By = b.y + b.height - bw / 2;
    const double Lc = Lx + br, Tc = Ty + br, Rc = Rx - br, Bc = By - br;
    const float m = m_bevelCornerMeetingPoint;
    const float a1 = (1 - m) * kThreeHalvesPi + m * kTwoPi;
    const float a2 = (1 - m) * kHalfPi + m * kPi;
    const gfx::Point topRight(Rc, Tc), bottomLeft(Lc, Bc);

    context.setLineWidth(bw);
    // Left edge, top-left corner, top edge and the first part of the top-right corner.
    context.setStrokeColor(m_bevelDarkColor);
    context.beginPath();
    context.moveTo(Lx, Bc);
    context.addArcToPoint(Lx, Ty, Lc, Ty, br);
    context.addArc(topRight, br, kThreeHalvesPi, a1, true);
    context.strokePath();
    // The rest of the top-right corner, the right edge, the bottom-right corner, the bottom edge
    // and the first part of the bottom-left corner.
    context.setStrokeColor(m_bevelLightColor);
    context.beginPath();
    context.addArc(topRight, br, a1, kTwoPi, true);
    context.addArcToPoint(Rx, By, Rc, By, br);
    context.addArc(bottomLeft, br, kHalfPi, a2, true);
    context.strokePath();
    // The rest of the bottom-left corner.
    context.setStrokeColor(m_bevelDarkColor);
    context.beginPath();
    context.addArc(bottomLeft, br, a2, kPi, true);
    context.strokePath();
}
