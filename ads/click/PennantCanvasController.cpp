/*
 * Builds and presents the canvas screen. presentCanvasFromView creates the canvas web view, points
 * its dismissal back at this controller, starts its load and then takes over the screen from the
 * banner. After that, loadViewWithBounds places the canvas in the controller's view. The canvas
 * holds only a weak link to the controller, which the destructor cuts.
 */
#include "ads/click/PennantCanvasController.h"

#include "ads/click/PennantCanvasWebView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<PennantCanvasController> PennantCanvasController::create(std::string staticHost) {
    return std::shared_ptr<PennantCanvasController>(new PennantCanvasController(std::move(staticHost)));
}

PennantCanvasController::~PennantCanvasController() {
    // The page may still be loading: it must close nobody any more.
    if (m_canvas)
        m_canvas->setController({});
}

void PennantCanvasController::presentCanvasFromView(std::shared_ptr<ui::View> banner,
                                                    const std::optional<core::Url>& url,
                                                    const std::string& title) {
    // Centred by the application frame's size; its origin is not added.
    const auto area = ui::Screen::mainScreen().applicationFrame().size();
    const double width = PennantCanvasWebView::kWidth;
    const double height = PennantCanvasWebView::kHeight;
    // For a 320 by 480 frame the canvas lands at (0, 92.5); a frame smaller than 320 by 295 gives
    // negative offsets.
    m_canvas = PennantCanvasWebView::create(
        {(area.width - width) / 2, (area.height - height) / 2, width, height}, m_staticHost);
    m_canvas->setController(std::static_pointer_cast<PennantModalViewController>(shared_from_this()));
    m_canvas->setDismissSelector(&PennantModalViewController::relinquishScreen);
    m_canvas->setCanvasUrl(url);
    m_canvas->setCanvasTitle(title);
    m_canvas->startLoadingCanvas();
    commandeerScreenFromAdView(std::move(banner), BackgroundExpand);
}

void PennantCanvasController::loadViewWithBounds(const gfx::Rect& /*bounds*/) {
    // Nothing is added when this is called before a canvas exists.
    if (m_canvas)
        view()->addSubview(m_canvas);
}

void PennantCanvasController::landingPageDidAppear() {
    auto backdrop = background();
    if (!backdrop)
        return;
    ui::ViewAnimation::beginAnimations(kDarkenAnimation);
    ui::ViewAnimation::setAnimationDuration(kDarkenDuration);
    // Keeps the backdrop's colour, or dark grey when it has none, and animates only its alpha up
    // to 1 over half a second.
    backdrop->setBackgroundColor(backdrop->backgroundColor().value_or(gfx::Color::gray(0.2)).withAlpha(1.0));
    ui::ViewAnimation::commitAnimations();
}

bool PennantCanvasController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return orientation == kPortrait;
}
