#include "ads/click/PennantClickHandlers.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantViewInternal.h"
#include "ads/public/PennantView.h"
#include "ads/render/PennantRenderers.h"

// The host's banners share the process's hosts, caches, localizer and location provider, and
// draw their ads with this module's views; their clicks open what the click-through module opens.
std::shared_ptr<PennantView> PennantView::requestAdWithDelegate(std::weak_ptr<PennantDelegate> delegate) {
    auto environment = PennantEnvironment::shared()->copy();
    PennantRenderers::install(*environment);
    PennantClickHandlers::install(*environment);
    return PennantViewInternal::create(std::move(delegate), std::move(environment));
}
