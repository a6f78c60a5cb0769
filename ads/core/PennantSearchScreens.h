#pragma once

#include "platform/geometry/Color.h"

#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}
class PennantAd;
class PennantView;

// Opens the search screen for a tapped search banner and closes it when the search's click fails.
// The click-through module provides it; the controller reaches it through the environment. It
// keeps the last search screen it opened.
class PennantSearchScreens {
public:
    // How the screen is to look, as the controller sets it up from the ad and the banner.
    struct Settings {
        double searchBarHeight = 0;
        std::shared_ptr<gfx::Image> tileImage;
        std::optional<gfx::Color> tintColor;
        std::optional<std::string> placeholderText;
        std::optional<std::string> webpageURL;
    };

    virtual ~PennantSearchScreens() = default;
    // Lets the previous search screen go, makes a new one and presents it from the banner.
    virtual void displaySearch(const std::shared_ptr<PennantAd>& ad, const Settings& settings,
                               const std::shared_ptr<PennantView>& banner) = 0;
    // The current search screen, if any, gives up the screen.
    virtual void relinquishSearchScreen() = 0;
};
