#include "ads/render/PennantOldSchoolSingleAdView.h"

#include "ads/core/PennantAd.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantLocalizer.h"
#include "platform/controls/ImageView.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Touch.h"

#include <cmath>

namespace {

double degrees(double d) { return d * M_PI / 180.0; }

const gfx::Color kBevelDark = gfx::Color::gray(0.4, 1);
const gfx::Color kBevelLight = gfx::Color::gray(0.937, 1);

} // namespace

PennantOldSchoolSingleAdView::PennantOldSchoolSingleAdView(const gfx::Rect& frame) : PennantSingleAdView(frame) {}

void PennantOldSchoolSingleAdView::setAd(std::shared_ptr<PennantAd> ad) {
    PennantSingleAdView::setAd(std::move(ad));
    setActionIcon(this->ad() ? this->ad()->actionImage() : nullptr);
    setNeedsDisplay();
}

void PennantOldSchoolSingleAdView::setActionIcon(const std::shared_ptr<gfx::Image>& image) {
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
    if (!theAd || !theAd->readyForDisplay())
        return;
    if (!m_dateOfFirstRender)
        m_dateOfFirstRender = core::Date::now();
    const double W = bounds().width;
    const double H = bounds().height;

    if (theAd->medium() == PennantAd::ImageBanner) {
        if (theAd->userImage())
            context.drawImage(*theAd->userImage(), gfx::Point(0, 0));
        theAd->loadAccountingPixel();
    } else {
        drawShineBackgroundWithBaseColor(context, theAd->backgroundColor());
    }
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
    const double right = W - kActionIconRightMargin - actionWidth - kTextActionGap;
    const double width = right - left;

    const std::string text = theAd->text().value_or("");
    gfx::Font textFont = *gfx::Font::named("Helvetica-Bold", kTextFontSize);
    gfx::Size textSize = textFont.measure(text, {width, H}, gfx::LineBreak::WordWrap);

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
    const double top = (H - blockHeight) / 2;
    context.setFillColor(theAd->textColor());
    textFont.drawInRect(context, text, {left, top, textSize.width, textSize.height});
    if (withLabel && !label.empty())
        labelFont.drawInRect(context, label,
                             {right - labelSize.width, top + textSize.height + kTextLabelGap, labelSize.width,
                              labelSize.height});
}

void PennantOldSchoolSingleAdView::drawShineBackgroundWithBaseColor(gfx::Context& context, const gfx::Color& base) {
    const gfx::Rect b = bounds();
    context.setFillColor(gfx::Color::white());
    context.fillRect(b);
    context.drawLinearGradient(gfx::Gradient::twoStop(base.withAlpha(0.5), base), {b.width / 2, 0},
                               {b.width / 2, kShineEnd * b.height}, gfx::GradientOptions::fromBits(2));
}

gfx::Size PennantOldSchoolSingleAdView::sizeWithBevelsAndRoundedCornersForImage(const gfx::Image& image) {
    return {image.size().width + 1, image.size().height + 1};
}

void PennantOldSchoolSingleAdView::drawImageWithBevelsAndRoundedCorners(gfx::Context& context, const gfx::Image& image,
                                                                       gfx::Point point, double r) {
    const double x = point.x, y = point.y;
    const double w = image.size().width, h = image.size().height;

    // 1. The picture, clipped to its rounded rectangle.
    context.saveState();
    context.beginPath();
    context.addRoundedRect({x + 0.5, y + 0.5, w, h}, r + 0.5);
    context.clip();
    context.drawImage(image, gfx::Point(x, y));
    context.restoreState();

    // 2. The bevel, dark above and left, light below and right.
    const double L = x + 0.25, T = y + 0.25, R = x + w + 0.75, B = y + h + 0.75;
    context.setLineWidth(kBevelLineWidth);

    context.beginPath();
    context.moveTo(L, B - r);
    context.addLineTo(L, T + r);
    context.addArc({L + r, T + r}, r, degrees(180), degrees(270), true);
    context.addLineTo(R - r, T);
    context.addArc({R - r, T + r}, r, degrees(270), degrees(315), true);
    context.setStrokeColor(kBevelDark);
    context.strokePath();

    context.beginPath();
    context.addArc({R - r, T + r}, r, degrees(315), degrees(360), true);
    context.addLineTo(R, B - r);
    context.addArc({R - r, B - r}, r, degrees(0), degrees(90), true);
    context.addLineTo(L + r, B);
    context.addArc({L + r, B - r}, r, degrees(90), degrees(135), true);
    context.setStrokeColor(kBevelLight);
    context.strokePath();

    context.beginPath();
    context.addArc({L + r, B - r}, r, degrees(135), degrees(180), true);
    context.setStrokeColor(kBevelDark);
    context.strokePath();
}

gfx::Rect PennantOldSchoolSingleAdView::rectForTileImage(const gfx::Image& image, const gfx::Rect& parentContainer) {
    gfx::Size size = image.size();
    return {kTileImageLeft, (parentContainer.height - (size.height + 1)) / 2, size.width + 1, size.height + 1};
}

void PennantOldSchoolSingleAdView::drawTileImage(gfx::Context& context, const gfx::Image& image, const gfx::Rect& rect) {
    drawImageWithBevelsAndRoundedCorners(context, image, rect.origin(), kIconCornerRadius);
}

bool PennantOldSchoolSingleAdView::touchIsInSelf(const ui::Touch& touch) const {
    gfx::Point p = touch.locationInView(this);
    gfx::Rect b = bounds();
    return p.x >= 0 && p.y >= 0 && p.x < b.width && p.y < b.height;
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
    recordTouch(*touches.front(), false, this, timeIntervalSinceFirstRender(), m_storedTouches);
}

void PennantOldSchoolSingleAdView::touchesMoved(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    setTouched(touchIsInSelf(*touches.front()));
}

void PennantOldSchoolSingleAdView::touchesEnded(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    auto protector = shared_from_this();
    setTouched(false);
    recordTouch(*touches.front(), true, this, timeIntervalSinceFirstRender(), m_storedTouches);
    if (touchIsInSelf(*touches.front()))
        clickDidHappen();
}

void PennantOldSchoolSingleAdView::touchesCancelled(const ui::TouchSet& /*touches*/, const ui::Event& /*event*/) {
    setTouched(false);
}

void PennantOldSchoolSingleAdView::clickDidHappen() {
    auto theController = controller();
    core::Value::Array records;
    for (const auto& record : m_storedTouches)
        records.push_back(core::Value::fromUtf8(record));
    m_storedTouches.clear();
    if (theController)
        theController->clickWithData(*this, core::Dictionary{{"interactions", core::Value(std::move(records))}});
}
