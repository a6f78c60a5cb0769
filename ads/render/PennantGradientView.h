#pragma once

#include "ads/render/PennantFlexAdViewProtocol.h"
#include "platform/ui/View.h"

// A vertical gradient of a markup ad over white: the base colour at `initialAlpha` at the top,
// turning into the full base colour at `endPointY` (a fraction of the height) and below. It takes
// no touches of its own and never reports a history.
class PennantGradientView : public ui::View, public PennantFlexAdViewProtocol {
public:
    PennantGradientView(const gfx::Rect& frame, gfx::Color baseColor, float initialAlpha, float endPointY);
    std::string className() const override { return "PennantGradientView"; }

    gfx::Color baseGradientColor() const { return m_baseGradientColor; }
    float initialAlpha() const { return m_initialAlpha; }
    float endPointY() const { return m_endPointY; }

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

    std::optional<core::Value> userInteractionHistory() const override { return std::nullopt; }
    void viewDidAppear() override { startAnimation(*this); }

private:
    gfx::Color m_baseGradientColor;
    float m_initialAlpha;
    float m_endPointY;
};
