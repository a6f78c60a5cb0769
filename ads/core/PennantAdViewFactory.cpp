/*
 * Maps each ad medium to one view maker in a process-wide, mutex-guarded table; a later
 * registration for a medium replaces its maker.
 */
#include "ads/core/PennantAdView.h"

#include <map>
#include <mutex>

namespace {

struct Makers {
    std::mutex mutex;
    std::map<int, PennantAdViewFactory::Maker> byMedium;
};

Makers& makers() {
    static Makers* m = new Makers();
    return *m;
}

} // namespace

void PennantAdViewFactory::registerMaker(int medium, Maker maker) {
    auto& m = makers();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.byMedium[medium] = std::move(maker);
}

std::shared_ptr<PennantAdView> PennantAdViewFactory::make(int medium, const gfx::Rect& frame) {
    Maker maker;
    {
        auto& m = makers();
        std::lock_guard<std::mutex> lock(m.mutex);
        auto it = m.byMedium.find(medium);
        if (it == m.byMedium.end())
            return nullptr;
        // Copied so that the maker runs outside the lock and may itself register or make views.
        maker = it->second;
    }
    return maker(frame);
}
