#pragma once

#include "ads/render/PennantOldSchoolSingleAdView.h"

#include <memory>

namespace ui {
class ImageView;
}

// A search ad: a banner that looks like a search field, with the ad's icon as a tile at the left,
// a search bar tinted in the ad's colour holding the ad's text as its placeholder, and the small
// label at the right. The picture is composed once, when the ad is set, and drawn as one image.
// A tap opens the search screen through the ad's controller rather than reporting a click; the
// touches are recorded as on the text banner but never sent from here.
class PennantSearchAdView : public PennantOldSchoolSingleAdView {
public:
    static constexpr double kLabelFontSize = 9.5;
    static constexpr double kLabelMaxWidth = 40.0;
    static constexpr double kLabelRightMargin = 4.0;
    // The label is drawn in a box this many times its measured height, centred on that height.
    static constexpr double kLabelBoxFactor = 2.2;

    explicit PennantSearchAdView(const gfx::Rect& frame);
    std::string className() const override { return "PennantSearchAdView"; }

    void setAd(std::shared_ptr<PennantAd> ad) override;
    // A search banner has no action icon, and so nothing that pulses on a click.
    void setActionIcon(const std::shared_ptr<gfx::Image>& image) override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void clickDidHappen() override;

    // The composed picture's view (not a subview: only drawRect shows it); null before an ad.
    const std::shared_ptr<ui::ImageView>& searchAdImage() const noexcept { return m_searchAdImage; }

    // Where the parts go in bounds of the given size: the label measured at (lw, lh), the icon
    // of the given size (none: zero).
    struct Layout {
        gfx::Rect label;
        gfx::Rect icon;
        gfx::Rect searchBar;
    };
    static Layout layout(gfx::Size bounds, gfx::Size labelSize, const gfx::Image* icon);

private:
    void composePicture();

    std::shared_ptr<ui::ImageView> m_searchAdImage;
};
