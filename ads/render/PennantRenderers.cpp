#include "ads/core/PennantAd.h"
#include "ads/core/PennantAdView.h"
#include "ads/render/PennantOldSchoolSingleAdView.h"

namespace {

// Makes the rendering module's views known to the banner controller when the module is linked
// in (the library is linked whole, so this object is always part of the program).
struct Registrar {
    Registrar() {
        PennantAdViewFactory::registerMaker(PennantAd::TextAd, [](const gfx::Rect& frame) {
            return std::static_pointer_cast<PennantAdView>(std::make_shared<PennantOldSchoolSingleAdView>(frame));
        });
    }
};
const Registrar registrar;

} // namespace
