#pragma once

#include <memory>

class PennantAdView;

// What the ad and its controller need of a markup ad's decoder, which lives in the rendering
// module: the view that shows the built ad. The controller shows it like any other ad view,
// keeping the size the ad was decoded for.
class PennantMarkupAd {
public:
    virtual ~PennantMarkupAd() = default;
    // Null until the tree is built, and when it never will be.
    virtual std::shared_ptr<PennantAdView> containerAdView() const = 0;
};
