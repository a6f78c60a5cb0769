#pragma once

#include "ads/render/PennantTouchRecordingView.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}

// A picture of a markup ad, scaled to fill the view, optionally inside a bevel: a rounded frame
// drawn dark along the top and left and light along the bottom and right, the two meeting at a
// chosen point of the top-right and bottom-left corners. Records its touches and passes them on.
class PennantImageView : public PennantTouchRecordingView<ui::View> {
public:
    explicit PennantImageView(const gfx::Rect& frame, std::shared_ptr<gfx::Image> image = {});
    std::string className() const override { return "PennantImageView"; }

    const std::shared_ptr<gfx::Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<gfx::Image> image);
    bool beveled() const { return m_beveled; }
    void setBeveled(bool beveled) { m_beveled = beveled; }
    float bevelRadius() const { return m_bevelRadius; }
    void setBevelRadius(float radius) { m_bevelRadius = radius; }
    float bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(float width) { m_bevelWidth = width; }
    // Where along the top-right and bottom-left corner arcs (0 start, 1 end) dark meets light.
    float bevelCornerMeetingPoint() const { return m_bevelCornerMeetingPoint; }
    void setBevelCornerMeetingPoint(float point) { m_bevelCornerMeetingPoint = point; }
    gfx::Color bevelDarkColor() const { return m_bevelDarkColor; }
    void setBevelDarkColor(gfx::Color color) { m_bevelDarkColor = color; }
    gfx::Color bevelLightColor() const { return m_bevelLightColor; }
    void setBevelLightColor(gfx::Color color) { m_bevelLightColor = color; }

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    void drawBevel(gfx::Context& context) const;

    std::shared_ptr<gfx::Image> m_image;
    bool m_beveled = false;
    float m_bevelRadius = 6.5f;
    float m_bevelWidth = 0.5f;
    float m_bevelCornerMeetingPoint = 0.5f;
    gfx::Color m_bevelDarkColor = gfx::Color::gray(0.4);
    gfx::Color m_bevelLightColor = gfx::Color::gray(0.937);
};
