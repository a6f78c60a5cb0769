/*
 * Draws the ads that are not markup-driven and turns touches into clicks. drawRect does nothing
 * until the ad is ready, notes the first render, then paints either the image banner or the shaded
 * background. For a text ad it lays out the icon, wrapped text, optional label and action icon
 * between the left and right margins. Each touch start and end is recorded with the seconds since
 * that first render, and a lift inside the bounds hands the stored records to the controller as
 * the click's interactions.
 */
#include "ads/render/PennantOldSchoolSingleAdView.h"

#include "ads/core/PennantAd.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantTileImage.h"
#include "platform/controls/ImageView.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Touch.h"

PennantOldSchoolSingleAdView::PennantOldSchoolSingleAdView(const gfx::Rect& frame) : PennantSingleAdView(frame) {}

void PennantOldSchoolSingleAdView::setAd(std::shared_ptr<PennantAd> ad) {
    PennantSingleAdView::setAd(std::move(ad));
    // Each new ad replaces the action icon; with no ad the icon view is built with a null image
    // and zero size.
    setActionIcon(this->ad() ? this->ad()->actionImage() : nullptr);
    setNeedsDisplay();
}

void PennantOldSchoolSingleAdView::setActionIcon(const std::shared_ptr<gfx::Image>& image) {
    // The previous icon view is removed first, so only one icon view is kept as a subview.
    if (auto old = clickAnimationView())
        old->removeFromSuperview();
    gfx::Size size = image ? image->size() : gfx::Size();
    gfx::Rect b = bounds();
    auto iconView = ui::ImageView::create(
        gfx::Rect(b.width - kActionIconRightMargin - size.width, (b.height - size.height) / 2, size.width, size.height));
    iconView->setImage(image);
    addSubview(iconView);
    setClickAnimationView(iconView);
}

void PennantOldSchoolSingleAdView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    auto theAd = ad();
    // Nothing is drawn before the ad is ready, so the first-render date, and with it every touch
    // time, starts only at the first real drawing.
    if (!theAd || !theAd->readyForDisplay())
        return;
    noteFirstRender();
    const double W = bounds().width;
    const double H = bounds().height;

    if (theAd->medium() == PennantAd::ImageBanner) {
        if (theAd->userImage())
            context.drawImage(*theAd->userImage(), gfx::Point(0, 0));
        // Called on every draw of an image banner.
        theAd->loadAccountingPixel();
    } else {
        drawShineBackgroundWithBaseColor(context, theAd->backgroundColor());
    }
    // Only a text ad goes on past the background.
    if (theAd->medium() != PennantAd::TextAd)
        return;

    gfx::Size iconSize;
    if (const auto& icon = theAd->userImage()) {
        iconSize = sizeWithBevelsAndRoundedCornersForImage(*icon);
        drawImageWithBevelsAndRoundedCorners(context, *icon, {kIconLeftMargin, (H - iconSize.height) / 2},
                                             kIconCornerRadius);
    }
    const double actionWidth = theAd->actionImage() ? theAd->actionImage()->size().width : 0;
    const double left = iconSize.width + kIconLeftMargin + kIconTextGap;
    // Example: width 320, an icon 50 wide with bevels and an action icon 20 wide give left 62,
    // right 288 and a text width of 226.
    const double right = W - kActionIconRightMargin - actionWidth - kTextActionGap;
    const double width = right - left;

    const std::string text = theAd->text().value_or("");
    gfx::Font textFont = *gfx::Font::named("Helvetica-Bold", kTextFontSize);
    gfx::Size textSize = textFont.measure(text, {width, H}, gfx::LineBreak::WordWrap);

    // The label is drawn only when the wrapped text is at most 24 points tall.
    bool withLabel = textSize.height <= kGreatestTextHeightWithLabel;
    std::string label;
    gfx::Font labelFont = *gfx::Font::named("Helvetica", kLabelFontSize);
    gfx::Size labelSize;
    double blockHeight = textSize.height;
    if (withLabel) {
        label = theAd->environment().localizer().localizedStringForKey("");
        labelSize = labelFont.measure(label);
        blockHeight = textSize.height + kTextLabelGap + labelSize.height;
    }
    // Centres the text and label block vertically. Example: height 50, text 16 and label 11 make a
    // block of 31 and a top of 9.5.
    const double top = (H - blockHeight) / 2;
    context.setFillColor(theAd->textColor());
    textFont.drawInRect(context, text, {left, top, textSize.width, textSize.height});
    // The label goes below the text, right-aligned to the text column's right edge.
    if (withLabel && !label.empty())
        labelFont.drawInRect(context, label,
                             {right - labelSize.width, top + textSize.height + kTextLabelGap, labelSize.width,
                              labelSize.height});
}

void PennantOldSchoolSingleAdView::drawShineBackgroundWithBaseColor(gfx::Context& context, const gfx::Color& base) {
    const gfx::Rect b = bounds();
    context.setFillColor(gfx::Color::white());
    context.fillRect(b);
    // The half-alpha start shows the white beneath it. With a height of 50 the gradient ends at
    // 21.875.
    context.drawLinearGradient(gfx::Gradient::twoStop(base.withAlpha(0.5), base), {b.width / 2, 0},
                               {b.width / 2, kShineEnd * b.height}, gfx::GradientOptions::fromBits(2));
}

gfx::Size PennantOldSchoolSingleAdView::sizeWithBevelsAndRoundedCornersForImage(const gfx::Image& image) {
    // The tile-image helpers only forward to PennantTileImage.
    return PennantTileImage::sizeWithBevelsAndRoundedCornersForImage(image);
}

void PennantOldSchoolSingleAdView::drawImageWithBevelsAndRoundedCorners(gfx::Context& context,
                                                                        const gfx::Image& image,
                                                                        gfx::Point point, double radius) {
    PennantTileImage::drawImageWithBevelsAndRoundedCorners(context, image, point, radius);
}

gfx::Rect PennantOldSchoolSingleAdView::rectForTileImage(const gfx::Image& image, const gfx::Rect& parentContainer) {
    return PennantTileImage::rectForTileImage(image, parentContainer);
}

void PennantOldSchoolSingleAdView::drawTileImage(gfx::Context& context, const gfx::Image& image, const gfx::Rect& rect) {
    PennantTileImage::drawTileImage(context, image, rect);
}

bool PennantOldSchoolSingleAdView::touchIsInSelf(const ui::Touch& touch) const {
    gfx::Point p = touch.locationInView(this);
    gfx::Rect b = bounds();
    // Half-open bounds: a touch exactly on the right or bottom edge counts as outside.
    return p.x >= 0 && p.y >= 0 && p.x < b.width && p.y < b.height;
}

void PennantOldSchoolSingleAdView::noteFirstRender() {
    if (!m_dateOfFirstRender)
        m_dateOfFirstRender = core::Date::now();
}

double PennantOldSchoolSingleAdView::timeIntervalSinceFirstRender() const {
    if (!m_dateOfFirstRender)
        return 0;
    return core::Date::now().timeIntervalSince(*m_dateOfFirstRender);
}

void PennantOldSchoolSingleAdView::touchesBegan(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    setTouched(true);
    // Only the first touch of the set is recorded.
    recordTouch(*touches.front(), false, this, timeIntervalSinceFirstRender(), m_storedTouches);
}

void PennantOldSchoolSingleAdView::touchesMoved(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    // The highlight follows the touch in and out of the bounds.
    setTouched(touchIsInSelf(*touches.front()));
}

void PennantOldSchoolSingleAdView::touchesEnded(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    // Keeps the view alive through the controller's click handling.
    auto protector = shared_from_this();
    setTouched(false);
    // The lift is recorded before the click, so the click's data includes it.
    recordTouch(*touches.front(), true, this, timeIntervalSinceFirstRender(), m_storedTouches);
    if (touchIsInSelf(*touches.front()))
        clickDidHappen();
}

void PennantOldSchoolSingleAdView::touchesCancelled(const ui::TouchSet& /*touches*/, const ui::Event& /*event*/) {
    // A cancel only clears the highlight: nothing is recorded and no click is made.
    setTouched(false);
}

void PennantOldSchoolSingleAdView::clickDidHappen() {
    auto theController = controller();
    core::Value::Array records;
    for (const auto& record : m_storedTouches)
        records.push_back(core::Value::fromUtf8(record));
    // The list is emptied even without a controller, so each click carries only the touches since
    // the previous click.
    m_storedTouches.clear();
    if (theController)
        theController->clickWithData(*this, core::Dictionary{{"interactions", core::Value(std::move(records))}});
}
