#pragma once

#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"

#include <optional>
#include <string>

class PennantAd;

// What an ad tells its controller. Every ad reports its outcome exactly once, through
// adDidLoad or adDidFailToLoad; clicks report through clickDidSucceed or clickDidFail.
class PennantAdDelegate {
public:
    virtual ~PennantAdDelegate() = default;

    // The size the banner's ad view will have (a markup ad is laid out in it).
    virtual gfx::Size adSize() = 0;
    virtual void adDidFailToLoad(PennantAd& ad) = 0;
    virtual void adDidLoad(PennantAd& ad) = 0;
    // The click answer, or nothing when it could not be decoded.
    virtual void clickDidSucceed(PennantAd& ad, const std::optional<core::Dictionary>& response) = 0;
    virtual void clickDidFail(PennantAd& ad) = 0;
    // Optional: a search ad was tapped.
    virtual void displaySearchWithAd(PennantAd& ad, const std::optional<std::string>& placeholderText,
                                     const std::optional<std::string>& webpageURL) {
        (void)ad;
        (void)placeholderText;
        (void)webpageURL;
    }
};
