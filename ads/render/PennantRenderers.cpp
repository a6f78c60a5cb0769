/*
 * Registers the rendering makers with an environment. Text ads get the old-school single-ad view
 * and search ads the search view. A markup maker turns a markup dictionary into a flex ad whose
 * build runs later on the main loop.
 */
#include "ads/render/PennantRenderers.h"

#include "ads/core/PennantAd.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/render/PennantFlexAd.h"
#include "ads/render/PennantOldSchoolSingleAdView.h"
#include "ads/render/PennantSearchAdView.h"
#include "platform/foundation/RunLoop.h"

void PennantRenderers::install(PennantEnvironment& environment) {
    environment.setViewMaker(PennantAd::TextAd, [](const gfx::Rect& frame) {
        return std::static_pointer_cast<PennantAdView>(std::make_shared<PennantOldSchoolSingleAdView>(frame));
    });
    environment.setViewMaker(PennantAd::SearchAd, [](const gfx::Rect& frame) {
        return std::static_pointer_cast<PennantAdView>(std::make_shared<PennantSearchAdView>(frame));
    });
    environment.setMarkupMaker(
        [colors = environment.flexColors()](const core::Dictionary& markup,
                                            std::weak_ptr<PennantFlexAdDelegate> delegate,
                                            std::weak_ptr<PennantDelegate> host, gfx::Rect frame) {
            auto flexAd = PennantFlexAd::create(markup, std::move(delegate), std::move(host), frame, colors);
            // The ad hears the outcome on a later turn of the loop, once it holds the decoder.
            std::weak_ptr<PennantFlexAd> weak = flexAd;
            core::RunLoop::main().post([weak] {
                if (auto decoder = weak.lock())
                    decoder->buildFlexAd();
            });
            // The ad is returned before buildFlexAd runs, so the caller can store it first.
            return std::static_pointer_cast<PennantMarkupAd>(flexAd);
        });
}
