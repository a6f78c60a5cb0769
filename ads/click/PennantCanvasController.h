#pragma once

#include "ads/click/PennantModalViewController.h"
#include "platform/foundation/Url.h"

#include <memory>
#include <optional>
#include <string>

class PennantCanvasWebView;

// The canvas landing screen: the 320 by 295 canvas web view centred over the dark backdrop that
// expands from the tapped banner; once the screen is up, the backdrop turns fully opaque. It has no
// Done button: the page closes it through the bridge, or a first load that fails does. Portrait
// only.
class PennantCanvasController : public PennantModalViewController {
public:
    static constexpr const char* kDarkenAnimation = "DarkenBackground";
    static constexpr double kDarkenDuration = 0.5;
    static constexpr int kPortrait = 1;

    // `staticHost` serves the canvas page (the configuration's static-content host).
    static std::shared_ptr<PennantCanvasController> create(std::string staticHost);
    ~PennantCanvasController() override;

    // Opens the canvas for the ad's URL (its click's redirect) and title from the tapped banner.
    void presentCanvasFromView(std::shared_ptr<ui::View> banner, const std::optional<core::Url>& url,
                               const std::string& title);
    const std::shared_ptr<PennantCanvasWebView>& canvas() const noexcept { return m_canvas; }

    void loadViewWithBounds(const gfx::Rect& bounds) override;
    void landingPageDidAppear() override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) override;

private:
    explicit PennantCanvasController(std::string staticHost) : m_staticHost(std::move(staticHost)) {}

    std::string m_staticHost;
    std::shared_ptr<PennantCanvasWebView> m_canvas;
};
