#pragma once

#include "ads/render/PennantSingleAdView.h"
#include "platform/foundation/Date.h"
#include "platform/geometry/Color.h"

#include <optional>

namespace gfx {
class Context;
class Image;
}

// Draws the ads that are not markup-driven: the text ad (icon, text, the small label, action
// icon on a shaded background) and the image banner (one picture filling the banner). Its
// bevelled-image drawing is shared with the search bar.
class PennantOldSchoolSingleAdView : public PennantSingleAdView {
public:
    static constexpr double kIconLeftMargin = 4.0;
    static constexpr double kIconCornerRadius = 6.5;
    static constexpr double kIconTextGap = 8.0;
    static constexpr double kActionIconRightMargin = 4.0;
    static constexpr double kTextActionGap = 8.0;
    static constexpr double kTextFontSize = 13.0;
    static constexpr double kLabelFontSize = 9.5;
    static constexpr double kGreatestTextHeightWithLabel = 24.0;
    static constexpr double kTextLabelGap = 4.0;
    static constexpr double kShineEnd = 0.4375;
    static constexpr double kBevelLineWidth = 0.5;
    static constexpr double kTileImageLeft = 6.0;

    explicit PennantOldSchoolSingleAdView(const gfx::Rect& frame);
    std::string className() const override { return "PennantOldSchoolSingleAdView"; }

    void setAd(std::shared_ptr<PennantAd> ad) override;
    virtual void setActionIcon(const std::shared_ptr<gfx::Image>& image);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void drawShineBackgroundWithBaseColor(gfx::Context& context, const gfx::Color& base);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    bool touchIsInSelf(const ui::Touch& touch) const;
    double timeIntervalSinceFirstRender() const;
    virtual void clickDidHappen();

    const std::vector<std::string>& storedTouches() const { return m_storedTouches; }
    const std::optional<core::Date>& dateOfFirstRender() const { return m_dateOfFirstRender; }

    // Shared drawing of an image with rounded corners and a bevel.
    static gfx::Size sizeWithBevelsAndRoundedCornersForImage(const gfx::Image& image);
    static void drawImageWithBevelsAndRoundedCorners(gfx::Context& context, const gfx::Image& image, gfx::Point point,
                                                     double radius);
    static gfx::Rect rectForTileImage(const gfx::Image& image, const gfx::Rect& parentContainer);
    static void drawTileImage(gfx::Context& context, const gfx::Image& image, const gfx::Rect& rect);

protected:
    // Sets the date of the first render, unless it is already set.
    void noteFirstRender();

private:
    std::optional<core::Date> m_dateOfFirstRender;
    std::vector<std::string> m_storedTouches;
};
