/*
 * Shows a landing screen in a window of its own above the application and plays its opening and
 * closing transitions. commandeerScreenFromAdView records the window to return to, builds the
 * modal window and picks a transition, or goes straight to the fade-in. Each animation's did-stop
 * callback starts the next step. The opening transition leads to
 * adStartAnimationDidStopWithAnimationID, which starts the fade-in, and the fade-in leads to
 * fadeInDidStop. relinquishScreen leads to fadeOutDidStop, then the closing transition, then
 * adFinishAnimationDidStopWithAnimationID and cleanUp. Two process-wide weak slots are shared by
 * every instance: onScreen() and fadingIn(). Each instance clears a slot in cleanUp only while
 * that slot names the instance.
 */
#include "ads/click/PennantModalViewController.h"

#include "ads/core/PennantLandingCover.h"
#include "platform/controls/ImageView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/geometry/Color.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// The landing screen that finished its fade-in last. It is weak, so the owner alone decides its
// lifetime. The slot is allocated once and never freed, so it stays usable during static
// destruction.
std::weak_ptr<PennantModalViewController>& onScreen() {
    static auto* controller = new std::weak_ptr<PennantModalViewController>();
    return *controller;
}

// The screen whose window is fading in, key already but not on screen yet.
std::weak_ptr<PennantModalViewController>& fadingIn() {
    static auto* controller = new std::weak_ptr<PennantModalViewController>();
    return *controller;
}

// True only for a non-null window that is among the application's windows, compared by pointer
// identity; a window removed meanwhile reads false.
bool isShown(const std::shared_ptr<ui::Window>& window) {
    const auto windows = ui::Application::shared().windows();
    return window && std::find(windows.begin(), windows.end(), window) != windows.end();
}

// A hidden bar reports 0 by 0, and callers treat any nonzero side as a shown bar.
gfx::Size statusBarSize() {
    const auto& application = ui::Application::shared();
    if (application.isStatusBarHidden())
        return {0, 0};
    return application.statusBarFrame().size();
}

} // namespace

PennantModalViewController::~PennantModalViewController() {
    // Released while still up (its owner made a newer one): take it all down so that no backdrop,
    // hidden banner or window is left behind, and give the key window back.
    if (isKeyWindow())
        giveBackKeyWindow();
    // Runs after giveBackKeyWindow because cleanUp resets m_modalWindow, after which isKeyWindow()
    // would read false and the key window would not be handed back.
    cleanUp();
}

// Null when nothing has faded in yet, or when the screen last recorded has been destroyed or
// cleaned up.
std::shared_ptr<PennantModalViewController> PennantModalViewController::onScreenModalViewController() {
    return onScreen().lock();
}

// shared_from_this requires that a shared_ptr owns this object, so self() cannot be used in the
// destructor; cleanUp, which the destructor runs, never calls it.
std::shared_ptr<PennantModalViewController> PennantModalViewController::self() {
    return std::static_pointer_cast<PennantModalViewController>(shared_from_this());
}

// The base fills nothing; subclasses build their views here, once the view is already in the modal
// window.
void PennantModalViewController::loadViewWithBounds(const gfx::Rect& /*bounds*/) {}

bool PennantModalViewController::shouldAutorotateToInterfaceOrientation(int /*orientation*/) {
    return true;
}

// False before presentation and after clean-up, when m_modalWindow is null.
bool PennantModalViewController::isKeyWindow() const {
    return m_modalWindow && ui::Application::shared().keyWindow() == m_modalWindow;
}

// The subview counts as filling the screen when the bar's sides plus its own reach the application
// frame's sides, within 1 point. With a hidden bar and a 320 by 480 frame, a 320 by 480 subview
// gives 801 > 800, so true; a 320 by 460 one gives 781, so false.
bool PennantModalViewController::movesInsideOnlySubview(gfx::Size statusBar, gfx::Size subview,
                                                        const gfx::Rect& applicationFrame) {
    return statusBar.width + statusBar.height + subview.width + subview.height + 1.0 >
           applicationFrame.width + applicationFrame.height;
}

gfx::Rect PennantModalViewController::moveToTopTarget(gfx::Size statusBar, bool containerIsWindow,
                                                      double windowWidth, double bannerHeight) {
    const bool statusBarShown = statusBar.width > 0 || statusBar.height > 0;
    // The smaller side is the bar's thickness whatever the orientation: 320 by 20 and 20 by 480
    // both give 20. A window of width 320 that holds the picture then gets {0, 20, 320,
    // bannerHeight}; a subview holding it gets top 0.
    const double top = containerIsWindow && statusBarShown ? std::min(statusBar.width, statusBar.height) : 0;
    return {0, top, windowWidth, bannerHeight};
}

// Must be called between beginAnimations and commitAnimations. A pointer to a virtual member
// dispatches virtually, so subclass overrides of the callbacks are called. If the controller is
// destroyed before the animation ends, the callback does nothing.
void PennantModalViewController::setDidStop(Handler handler) {
    std::weak_ptr<PennantModalViewController> weak = self();
    ui::ViewAnimation::setAnimationDidStop(
        [weak, handler](const std::string& name, bool finished, const std::shared_ptr<void>& context) {
            if (auto controller = weak.lock())
                ((*controller).*handler)(name, finished, context);
        });
}

// Converts from the banner's superview; a banner without a superview returns its frame
// unconverted.
gfx::Rect PennantModalViewController::bannerFrameIn(const ui::View* view) const {
    const gfx::Rect frame = m_adView->frame();
    auto superview = m_adView->superview();
    if (!superview)
        return frame;
    return view ? superview->convertRectToView(frame, view) : superview->convertRectToView(frame, nullptr);
}

void PennantModalViewController::commandeerScreenFromAdView(std::shared_ptr<ui::View> adView, int animation) {
    // m_presented is never reset, so a second call on the same instance only logs.
    if (m_presented) {
        core::Log::write("A landing screen is presented only once");
        return;
    }
    m_presented = true;
    // The caller may let go of us as soon as this returns; stay until the end of the current event.
    auto protector = self();
    // The posted closure does nothing; only its copy of protector matters, released when the run
    // loop runs it.
    core::RunLoop::main().post([protector] {});

    m_adView = std::move(adView);
    m_cover = PennantLandingCover::shared().cover();
    auto& application = ui::Application::shared();
    auto current = onScreenModalViewController();
    // A chain of landing screens always returns to the application's own window, also when the
    // key window is that of a screen still fading in (which is gone by the time this one leaves).
    auto opening = fadingIn().lock();
    // For example, screen A was opened over the application window W. Screen B, opened while A is
    // up, records W rather than A's window, so closing B returns to W.
    if (current)
        m_previousKeyWindow = current->previousKeyWindow();
    else if (opening && opening.get() != this && opening->isKeyWindow())
        m_previousKeyWindow = opening->previousKeyWindow();
    else
        m_previousKeyWindow = application.keyWindow();

    // The window spans the main screen, and the content view is added before loadViewWithBounds so
    // subclasses read its final bounds.
    m_modalWindow = ui::Window::create(ui::Screen::mainScreen().bounds());
    auto content = view();
    m_modalWindow->addSubview(content);
    loadViewWithBounds(content->bounds());

    // A takeover plays no transition. The banner move is kept only when the key window has exactly
    // one subview. Any other requested value is stored as is, and values other than 1 or 2 end in
    // fadeInNow below.
    if (current) {
        m_transitionAnimation = None;
    } else if (animation == AdMoveToTop) {
        auto keyWindow = application.keyWindow();
        m_transitionAnimation = keyWindow && keyWindow->subviews().size() == 1 ? AdMoveToTop : None;
    } else {
        m_transitionAnimation = animation;
    }

    // Both transitions start from the banner in its window; without one there is nothing to move.
    const bool bannerShown = m_adView && m_adView->window();
    // A requested transition whose banner is not in a window still fades in directly;
    // m_transitionAnimation keeps the requested value.
    if (m_transitionAnimation == BackgroundExpand && bannerShown)
        startBackgroundExpand();
    else if (m_transitionAnimation == AdMoveToTop && bannerShown)
        startAdMoveToTop();
    else
        fadeInNow();
}

// Calls the opening transition's callback itself, so the paths without a transition share the
// fade-in code.
void PennantModalViewController::fadeInNow() {
    adStartAnimationDidStopWithAnimationID(kFadeInAnimation, true, {});
}

// The backdrop starts on the banner's frame in window coordinates and grows to the application
// frame. Only the banner's window owns it, so fadeOutDidStop can later shrink it back.
void PennantModalViewController::startBackgroundExpand() {
    auto window = m_adView->window();
    auto background = ui::View::create(bannerFrameIn(nullptr));
    background->setBackgroundColor(gfx::Color::gray(0.2, 0.9));
    window->addSubview(background);
    // Held weakly: if the banner's window drops the backdrop, the lock in relinquishScreen and
    // cleanUp simply finds nothing.
    m_background = background;

    ui::ViewAnimation::beginAnimations(kBackgroundExpandAnimation);
    ui::ViewAnimation::setAnimationDuration(kBackgroundDuration);
    setDidStop(&PennantModalViewController::adStartAnimationDidStopWithAnimationID);
    background->setFrame(ui::Screen::mainScreen().applicationFrame());
    ui::ViewAnimation::commitAnimations();
}

void PennantModalViewController::startAdMoveToTop() {
    auto window = m_adView->window();
    const gfx::Size statusBar = statusBarSize();
    std::shared_ptr<ui::View> container = window;
    if (window->subviews().size() == 1) {
        const auto& only = window->subviews().front();
        if (movesInsideOnlySubview(statusBar, only->bounds().size(),
                                   ui::Screen::mainScreen().applicationFrame()))
            container = only;
    }

    // A rendered picture moves instead of the banner itself; the banner is hidden meanwhile and
    // shown again in cleanUp.
    auto picture = ui::Compositor::shared().renderView(*m_adView);
    m_screenshotOfAd = ui::ImageView::create(std::move(picture));
    const gfx::Rect start = bannerFrameIn(container.get());
    m_screenshotOfAd->setFrame(start);
    container->addSubview(m_screenshotOfAd);
    m_adView->setHidden(true);

    const gfx::Rect target =
        moveToTopTarget(statusBar, container == window, window->bounds().width, m_adView->bounds().height);
    // A banner already at the target has nothing to animate and fades in at once.
    if (start == target) {
        fadeInNow();
        return;
    }
    ui::ViewAnimation::beginAnimations(kAdMoveToTopAnimation);
    ui::ViewAnimation::setAnimationBeginsFromCurrentState(true);
    ui::ViewAnimation::setAnimationCurve(ui::ViewAnimation::Curve::EaseIn);
    // The duration grows with the distance from the top: a banner starting at y = 240 takes 240 /
    // 480 * 0.8 = 0.4 s.
    ui::ViewAnimation::setAnimationDuration(moveDuration(start.y));
    setDidStop(&PennantModalViewController::adStartAnimationDidStopWithAnimationID);
    m_screenshotOfAd->setFrame(target);
    ui::ViewAnimation::commitAnimations();
}

void PennantModalViewController::adStartAnimationDidStopWithAnimationID(
    const std::string& /*animationID*/, bool /*finished*/, const std::shared_ptr<void>& /*context*/) {
    // Dismissed before the opening transition ended: nothing left to show.
    if (!m_modalWindow || m_relinquishing)
        return;
    // Alpha goes to 0 before the window becomes key and visible, so it never shows at full opacity
    // before the fade.
    m_modalWindow->setAlpha(0);
    m_modalWindow->makeKeyAndVisible();
    // Marked while the window is key but not yet recorded as on screen. A screen presented during
    // this fade reads the mark to find the application's window.
    fadingIn() = self();
    ui::ViewAnimation::beginAnimations(kFadeInAnimation);
    ui::ViewAnimation::setAnimationDuration(kFadeDuration);
    setDidStop(&PennantModalViewController::fadeInDidStop);
    m_modalWindow->setAlpha(1.0);
    ui::ViewAnimation::commitAnimations();
}

void PennantModalViewController::fadeInDidStop(const std::string& /*animationID*/, bool /*finished*/,
                                               const std::shared_ptr<void>& /*context*/) {
    if (!m_modalWindow || m_relinquishing)
        return;
    auto protector = self();
    // Cleared only while it still names this screen; a newer screen may have replaced it.
    if (fadingIn().lock() == protector)
        fadingIn().reset();
    // Our window is now key, so the previous screen takes the immediate path in relinquishScreen.
    if (auto previous = onScreenModalViewController(); previous && previous.get() != this)
        previous->relinquishScreen(); // no longer key: it leaves at once
    // Set after the previous screen's clean-up, which clears the slot while it still names that
    // screen.
    onScreen() = protector;
    landingPageDidAppear();
}

void PennantModalViewController::relinquishScreen() {
    // Told twice (its own dismissal and a newer screen), or never shown: the first one counts.
    if (!m_modalWindow || m_relinquishing)
        return;
    // Set before anything else, so any pending adStart or fadeIn callback for this screen returns
    // without acting.
    m_relinquishing = true;
    auto protector = self();
    if (isKeyWindow()) {
        ui::ViewAnimation::beginAnimations(kFadeOutAnimation);
        ui::ViewAnimation::setAnimationDuration(kFadeDuration);
        setDidStop(&PennantModalViewController::fadeOutDidStop);
        m_modalWindow->setAlpha(0);
        ui::ViewAnimation::commitAnimations();
        // This runs outside the animation block, so the backdrop takes the view's frame at once.
        // The shrink in fadeOutDidStop then starts from there.
        if (auto background = m_background.lock())
            background->setFrame(view()->frame());
        return;
    }
    // Without the key there is no fade and no closing transition. The view goes, cleanUp runs
    // through the finish callback, and the subclass is told last.
    view()->removeFromSuperview();
    adFinishAnimationDidStopWithAnimationID({}, true, {});
    landingPageDidDisappear();
}

void PennantModalViewController::fadeOutDidStop(const std::string& /*animationID*/, bool /*finished*/,
                                                const std::shared_ptr<void>& /*context*/) {
    // Nothing to do once cleanUp has already emptied the screen.
    if (!m_modalWindow)
        return;
    auto protector = self();
    view()->removeFromSuperview();
    landingPageDidDisappear();
    // The key goes back before the closing transition, so the application is key while the
    // backdrop or picture returns to the banner.
    giveBackKeyWindow();

    // The backdrop shrinks back onto the banner after an expand; otherwise the picture moves back
    // after a move-to-top; with neither, clean-up runs at once.
    if (auto background = m_background.lock(); background && m_adView) {
        ui::ViewAnimation::beginAnimations(kBackgroundShrinkAnimation);
        ui::ViewAnimation::setAnimationDuration(kBackgroundDuration);
        setDidStop(&PennantModalViewController::adFinishAnimationDidStopWithAnimationID);
        background->setFrame(bannerFrameIn(nullptr));
        ui::ViewAnimation::commitAnimations();
    } else if (auto container = m_screenshotOfAd ? m_screenshotOfAd->superview() : nullptr;
               container && m_adView) {
        const gfx::Rect end = bannerFrameIn(container.get());
        ui::ViewAnimation::beginAnimations(kAdMoveToTopAnimation);
        ui::ViewAnimation::setAnimationCurve(ui::ViewAnimation::Curve::EaseOut);
        // The duration comes from the banner's end position, so a banner that has not moved
        // returns in the same time it left.
        ui::ViewAnimation::setAnimationDuration(moveDuration(end.y));
        setDidStop(&PennantModalViewController::adFinishAnimationDidStopWithAnimationID);
        m_screenshotOfAd->setFrame(end);
        ui::ViewAnimation::commitAnimations();
    } else {
        adFinishAnimationDidStopWithAnimationID(kFadeOutAnimation, true, {});
    }
}

void PennantModalViewController::giveBackKeyWindow() {
    if (isShown(m_previousKeyWindow)) {
        m_previousKeyWindow->makeKeyAndVisible();
        return;
    }
    // That window has gone meanwhile (an alert that was up, say): ours leaves now, and the key
    // passes to the topmost window left.
    if (m_modalWindow)
        ui::Application::shared().removeWindow(m_modalWindow.get());
}

// Holds a strong reference to itself while cleanUp releases the presentation's parts.
void PennantModalViewController::adFinishAnimationDidStopWithAnimationID(
    const std::string& /*animationID*/, bool /*finished*/, const std::shared_ptr<void>& /*context*/) {
    auto protector = self();
    cleanUp();
}

// Every step checks or resets its own member, so a second run after clean-up, such as the
// destructor's, changes nothing.
void PennantModalViewController::cleanUp() {
    if (auto background = m_background.lock())
        background->removeFromSuperview();
    m_background.reset();
    if (m_screenshotOfAd) {
        m_screenshotOfAd->removeFromSuperview();
        m_screenshotOfAd.reset();
    }
    if (m_adView) {
        // Shows the banner again after startAdMoveToTop hid it.
        m_adView->setHidden(false);
        m_adView.reset();
    }
    if (m_modalWindow) {
        m_modalWindow->removeFromSuperview();
        // Taken out of the application's window list as well as its superview.
        ui::Application::shared().removeWindow(m_modalWindow.get());
        m_modalWindow.reset();
    }
    m_previousKeyWindow.reset();
    // In the destructor the weak reference has already expired, so only a live one is compared.
    if (auto current = onScreen().lock(); current && current.get() == this)
        onScreen().reset();
    if (auto opening = fadingIn().lock(); opening && opening.get() == this)
        fadingIn().reset();
    m_cover.reset();
}
