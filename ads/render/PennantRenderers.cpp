#include "ads/render/PennantRenderers.h"

#include "ads/core/PennantAd.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/render/PennantOldSchoolSingleAdView.h"

void PennantRenderers::install(PennantEnvironment& environment) {
    environment.setViewMaker(PennantAd::TextAd, [](const gfx::Rect& frame) {
        return std::static_pointer_cast<PennantAdView>(std::make_shared<PennantOldSchoolSingleAdView>(frame));
    });
}
