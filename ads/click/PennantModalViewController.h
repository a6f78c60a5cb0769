#pragma once

#include "platform/geometry/Geometry.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class View;
class Window;
} // namespace ui

// The common base of the full-screen landing screens a banner tap opens (the browser, the canvas
// and the search screen). It shows its view in a window of its own above the application's key
// window: an opening transition starts from the tapped banner (1: a dark backdrop expands from the
// banner to the whole screen; 2: a picture of the banner moves to the top of its window), then the
// window fades in. Dismissal plays the same steps backwards and gives the key window back.
//
// At most one landing screen is on screen; onScreenModalViewController() names it. A screen
// presented while another is up takes over: it skips the opening transition, returns to the
// first one's previous key window, and once faded in tells the first one to leave at once.
//
// The creator owns the screen; while presenting, the screen also keeps itself alive until the end
// of the current event. From presentation to clean-up it holds a landing cover token. Main thread
// only.
class PennantModalViewController : public ui::ViewController {
public:
    enum Transition { None = 0, BackgroundExpand = 1, AdMoveToTop = 2 };

    static constexpr const char* kBackgroundExpandAnimation = "PennantModalBackgroundExpand";
    static constexpr const char* kAdMoveToTopAnimation = "PennantModalAdMoveToTop";
    static constexpr const char* kFadeInAnimation = "LandingPageFadeIn";
    static constexpr const char* kFadeOutAnimation = "LandingPageFadeOut";
    static constexpr const char* kBackgroundShrinkAnimation = "PennantModalBackgroundShrink";
    static constexpr double kBackgroundDuration = 0.4;
    static constexpr double kFadeDuration = 0.4;

    ~PennantModalViewController() override;

    // Presents the screen from the tapped banner with the transition asked for (any value other
    // than 1 or 2 shows no transition). One screen is presented once.
    void commandeerScreenFromAdView(std::shared_ptr<ui::View> adView, int animation);
    // Dismisses the screen: fades out when its window is key, otherwise (a newer screen has taken
    // over, or it has not faded in yet) removes it at once.
    void relinquishScreen();
    bool isKeyWindow() const;
    const std::shared_ptr<ui::Window>& previousKeyWindow() const noexcept { return m_previousKeyWindow; }

    // The landing screen on screen now, if any (not owned).
    static std::shared_ptr<PennantModalViewController> onScreenModalViewController();

    // For subclasses: fill the view, whose bounds are given; react to the screen's appearing and
    // leaving; the orientations the screen allows (all by default).
    virtual void loadViewWithBounds(const gfx::Rect& bounds);
    virtual void landingPageDidAppear() {}
    virtual void landingPageDidDisappear() {}
    virtual bool shouldAutorotateToInterfaceOrientation(int orientation);

    // The view animations' did-stop callbacks, in the order they come: the opening transition's
    // end (starts the fade-in), the fade-in's, the fade-out's, and the closing transition's end
    // (the clean-up). Their arguments are not used.
    virtual void adStartAnimationDidStopWithAnimationID(const std::string& animationID, bool finished,
                                                        const std::shared_ptr<void>& context);
    virtual void fadeInDidStop(const std::string& animationID, bool finished,
                               const std::shared_ptr<void>& context);
    virtual void fadeOutDidStop(const std::string& animationID, bool finished,
                                const std::shared_ptr<void>& context);
    virtual void adFinishAnimationDidStopWithAnimationID(const std::string& animationID, bool finished,
                                                         const std::shared_ptr<void>& context);

    // What the presentation holds (empty before it and after the clean-up).
    const std::shared_ptr<ui::View>& adView() const noexcept { return m_adView; }
    const std::shared_ptr<ui::Window>& modalWindow() const noexcept { return m_modalWindow; }
    int transitionAnimation() const noexcept { return m_transitionAnimation; }
    std::shared_ptr<ui::View> background() const { return m_background.lock(); }
    const std::shared_ptr<ui::ImageView>& screenshotOfAd() const noexcept { return m_screenshotOfAd; }

    // The banner picture's move: when the banner's window has exactly one subview of the given
    // bounds size, whether that subview (rather than the window) holds the picture. A hidden
    // status bar has size 0 by 0.
    static bool movesInsideOnlySubview(gfx::Size statusBar, gfx::Size subview,
                                       const gfx::Rect& applicationFrame);
    // Where the picture goes: the top of the window, below the status bar when the window holds
    // the picture and the bar is shown (its thickness in either orientation).
    static gfx::Rect moveToTopTarget(gfx::Size statusBar, bool containerIsWindow, double windowWidth,
                                     double bannerHeight);
    // A banner 480 points down moves in 0.8 s; one at the top in no time.
    static double moveDuration(double startY) { return startY / 480 * 0.8; }

protected:
    PennantModalViewController() = default;

private:
    using Handler = void (PennantModalViewController::*)(const std::string&, bool,
                                                         const std::shared_ptr<void>&);
    // Sets the open animation block's did-stop callback to `handler`, bound weakly.
    void setDidStop(Handler handler);
    std::shared_ptr<PennantModalViewController> self();
    void startBackgroundExpand();
    void startAdMoveToTop();
    void fadeInNow();
    // The banner's frame in the coordinates of `view` (null: the banner's window).
    gfx::Rect bannerFrameIn(const ui::View* view) const;
    // Makes the window that was key before this screen key again, when it is still shown.
    void giveBackKeyWindow();
    // Takes everything down without telling anyone (the clean-up's steps).
    void cleanUp();

    std::shared_ptr<ui::View> m_adView;
    std::shared_ptr<ui::Window> m_previousKeyWindow;
    std::shared_ptr<ui::Window> m_modalWindow;
    int m_transitionAnimation = None;
    std::weak_ptr<ui::View> m_background; // the banner's window holds it
    std::shared_ptr<ui::ImageView> m_screenshotOfAd;
    // Keeps the application covered while the screen is up.
    std::shared_ptr<void> m_cover;
    bool m_presented = false;
    bool m_relinquishing = false;
};
