/*
 * Builds environments and keeps the process-wide one. `shared()` is built over the same
 * configuration object that `sharedConfiguration` returns, so hosts set before its first use apply
 * to it. The single-instance accessors of cache, localizer and location manager all answer the
 * shared environment's parts.
 */
#include "ads/core/PennantEnvironment.h"

#include "ads/core/PennantAdView.h"
#include "ads/core/PennantAnswerDecoder.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantFlexColors.h"
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantLocationManager.h"
#include "ads/core/PennantServerNotice.h"

std::shared_ptr<PennantEnvironment>
PennantEnvironment::create(std::shared_ptr<PennantConfiguration> configuration) {
    std::shared_ptr<PennantEnvironment> environment(new PennantEnvironment());
    environment->m_configuration =
        configuration ? std::move(configuration) : std::make_shared<PennantConfiguration>();
    environment->m_imageCache = std::make_shared<PennantImageCache>();
    // The localizer shares the configuration object, so later host changes reach it.
    environment->m_localizer = std::make_shared<PennantLocalizer>(environment->m_configuration);
    environment->m_locationManager = std::make_shared<PennantLocationManager>();
    environment->m_answerDecoder = std::make_shared<PennantAnswerDecoder>();
    environment->m_serverNotice = std::make_shared<PennantServerNotice>();
    environment->m_flexColors = std::make_shared<PennantFlexColors>();
    return environment;
}

namespace {

const std::shared_ptr<PennantConfiguration>& processConfiguration() {
    // Allocated and never freed, so the reference stays valid even while static objects are
    // destroyed at exit.
    static const auto* configuration =
        new std::shared_ptr<PennantConfiguration>(std::make_shared<PennantConfiguration>());
    return *configuration;
}

} // namespace

const std::shared_ptr<PennantEnvironment>& PennantEnvironment::shared() {
    static const auto* environment = new std::shared_ptr<PennantEnvironment>(create(processConfiguration()));
    return *environment;
}

PennantConfiguration& PennantEnvironment::sharedConfiguration() {
    return *processConfiguration();
}

std::shared_ptr<PennantEnvironment> PennantEnvironment::copy() const {
    // The implicit copy shares every service and copies the maker map and functions, so makers set
    // on the copy leave the original unchanged.
    return std::shared_ptr<PennantEnvironment>(new PennantEnvironment(*this));
}

void PennantEnvironment::setViewMaker(int medium, ViewMaker maker) {
    m_viewMakers[medium] = std::move(maker);
}

std::shared_ptr<PennantAdView> PennantEnvironment::makeAdView(int medium, const gfx::Rect& frame) const {
    auto it = m_viewMakers.find(medium);
    // A registered maker may itself still answer null.
    return it == m_viewMakers.end() ? nullptr : it->second(frame);
}

PennantImageCache& PennantImageCache::sharedCache() {
    return PennantEnvironment::shared()->imageCache();
}

PennantLocalizer& PennantLocalizer::sharedLocalizer() {
    return PennantEnvironment::shared()->localizer();
}

PennantLocationManager& PennantLocationManager::sharedManager() {
    return PennantEnvironment::shared()->locationManager();
}
