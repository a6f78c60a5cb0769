#pragma once

#include "ads/core/PennantFlexAdDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"

#include <functional>
#include <memory>

class PennantDelegate;
class PennantFlexAd; // the markup decoder, defined by the renderer

// The seam between the ad and the markup decoder, which lives in the renderer (the ad knows
// nothing of views). The renderer installs a maker at start-up; the ad calls it for an answer that
// carries markup. The maker must report through the delegate later on the run loop, never from
// inside the call. With no maker installed a markup answer fails cleanly.
class PennantFlexAdFactory {
public:
    using Maker = std::function<std::shared_ptr<PennantFlexAd>(
        const core::Dictionary& markup, std::weak_ptr<PennantFlexAdDelegate> delegate,
        std::weak_ptr<PennantDelegate> pennantDelegate, gfx::Rect frame)>;

    static void install(Maker maker) { slot() = std::move(maker); }
    static const Maker& installed() { return slot(); }

private:
    static Maker& slot() {
        static Maker* maker = new Maker();
        return *maker;
    }
};
