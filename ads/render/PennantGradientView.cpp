/*
 * Paints the gradient view: white over the whole bounds, then a two-stop gradient down the centre
 * line from the base colour at the initial alpha to the base colour as it is.
 */
#include "ads/render/PennantGradientView.h"

#include "platform/graphics/Context.h"

PennantGradientView::PennantGradientView(const gfx::Rect& frame, gfx::Color baseColor, float initialAlpha,
                                         float endPointY)
    : ui::View(frame), m_baseGradientColor(baseColor), m_initialAlpha(initialAlpha), m_endPointY(endPointY) {
    setOpaque(true);
}

void PennantGradientView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    const double w = bounds().width;
    const double h = bounds().height;
    gfx::Color top = m_baseGradientColor;
    // Only the start colour takes the initial alpha; the end keeps the base colour's own alpha.
    top.a = m_initialAlpha;
    context.setFillColor(gfx::Color::white());
    // The white fill lies under a translucent start colour and covers the whole view, as an opaque
    // view must.
    context.fillRect({0, 0, w, h});
    // The end colour carries on below the end point; nothing is painted above the start.
    context.drawLinearGradient(gfx::Gradient::twoStop(top, m_baseGradientColor), {w / 2, 0},
                               {w / 2, m_endPointY * h}, gfx::GradientOptions::fromBits(2));
}
