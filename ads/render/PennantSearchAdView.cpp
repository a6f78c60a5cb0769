/*
 * Shows a search ad as one pre-composed image. setAd runs composePicture, which measures the
 * label, asks layout for the rects of the parts, and renders the tile background, the tinted
 * search bar and the label into one image held in an image view. drawRect only paints that image.
 * A tap opens the search screen through the ad's delegate.
 */
#include "ads/render/PennantSearchAdView.h"

#include "ads/click/PennantSearchBar.h"
#include "ads/core/PennantAd.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantTileImage.h"
#include "platform/controls/ImageView.h"
#include "platform/controls/SearchBar.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"

#include <algorithm>

PennantSearchAdView::PennantSearchAdView(const gfx::Rect& frame) : PennantOldSchoolSingleAdView(frame) {}

void PennantSearchAdView::setAd(std::shared_ptr<PennantAd> ad) {
    // The base stores the ad first, so ad() already returns the new one when the picture is
    // composed.
    PennantOldSchoolSingleAdView::setAd(std::move(ad));
    composePicture();
    setNeedsDisplay();
}

void PennantSearchAdView::setActionIcon(const std::shared_ptr<gfx::Image>& /*image*/) {}

PennantSearchAdView::Layout PennantSearchAdView::layout(gfx::Size bounds, gfx::Size labelSize,
                                                        const gfx::Image* icon) {
    Layout parts;
    const double W = bounds.width, H = bounds.height;
    // Example for a 320 by 50 banner and a 30 by 12 label: the label box is (286, 19, 30, 26.4).
    // Without an icon the bar is (0, 0, 286, 50). With an icon ending at x 50 the bar is (50, 0,
    // 236, 50). The bar width floors at 0 when the icon and label fill the banner.
    parts.label = {W - kLabelRightMargin - labelSize.width, (H - labelSize.height) / 2, labelSize.width,
                   kLabelBoxFactor * labelSize.height};
    if (icon)
        parts.icon = PennantTileImage::rectForTileImage(*icon, {0, 0, W, H});
    const double x = icon ? parts.icon.x + parts.icon.width : 0;
    parts.searchBar = {x, 0, std::max(0.0, W - x - labelSize.width - kLabelRightMargin), H};
    return parts;
}

void PennantSearchAdView::composePicture() {
    // The old picture is dropped first, so with no ad nothing stale is drawn.
    m_searchAdImage.reset();
    auto theAd = ad();
    if (!theAd)
        return;
    const gfx::Rect b = bounds();
    const std::string label = theAd->environment().localizer().localizedStringForKey("");
    const gfx::Font labelFont = *gfx::Font::named("Helvetica", kLabelFontSize);
    // The label wraps by words within at most 40 points of width and the banner's height.
    const gfx::Size labelSize =
        labelFont.measure(label, {kLabelMaxWidth, b.height}, gfx::LineBreak::WordWrap);
    const auto& icon = theAd->userImage();
    const Layout parts = layout(b.size(), labelSize, icon.get());

    // The platform's bar, tinted and holding the ad's text, pictured at its own size.
    auto searchBar = ui::SearchBar::create(parts.searchBar);
    searchBar->setTintColor(theAd->backgroundColor());
    searchBar->setPlaceholder(theAd->text().value_or(""));
    // The bar is pictured at its own frame size and later drawn into its layout rect.
    auto barPicture = ui::Compositor::shared().renderView(*searchBar);
    // Its background across the whole banner, with the icon's tile.
    auto tileView = PennantSearchBar::tileImageViewWithFrame(b, icon, *searchBar);
    // The bar is released only after the tile view has been built from it.
    searchBar.reset();

    // Drawing goes back to front at scale 1: the tile background, then the bar, then the label on
    // top.
    auto picture = gfx::Image::render(b.size(), 1, [&](gfx::Context& context) {
        if (auto tilePicture = ui::Compositor::shared().renderView(*tileView))
            context.drawImage(*tilePicture, gfx::Point(0, 0));
        // A render that gave no picture is skipped rather than drawn.
        if (barPicture)
            context.drawImage(*barPicture, parts.searchBar);
        context.setFillColor(theAd->textColor());
        labelFont.drawInRect(context, label, parts.label);
    });
    m_searchAdImage = ui::ImageView::create(gfx::Rect(0, 0, b.width, b.height));
    m_searchAdImage->setImage(std::move(picture));
}

void PennantSearchAdView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    // Every draw notes the render; the picture is painted only once an ad has composed it.
    noteFirstRender();
    if (m_searchAdImage)
        m_searchAdImage->drawRect(context, rect);
    // Unlike the text banner, this does not wait for the ad to be ready.
    if (auto theAd = ad())
        theAd->loadAccountingPixel();
}

void PennantSearchAdView::clickDidHappen() {
    auto theAd = ad();
    // With no ad or no delegate, a tap does nothing.
    if (!theAd)
        return;
    auto controller = theAd->adDelegate();
    if (!controller)
        return;
    // The touch records stay: the search screen's click is sent without them.
    const auto& placeholder = theAd->searchPlaceholder() ? theAd->searchPlaceholder() : theAd->text();
    controller->displaySearchWithAd(*theAd, placeholder, theAd->searchHelpURL());
}
