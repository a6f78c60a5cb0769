#pragma once

#include "ads/core/PennantFlexAdDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

class PennantAd;
class PennantAdView;
class PennantAnswerDecoder;
class PennantConfiguration;
class PennantDelegate;
class PennantFlexColors;
class PennantMarkupAd;
class PennantSearchScreens;
class PennantImageCache;
class PennantLocalizer;
class PennantLocationManager;
class PennantServerNotice;
class PennantView;

// Everything an ad needs from around it: where the ad network is, the caches, the localizer, the
// location provider and the answer decoder, plus the makers of what the core cannot build itself
// (the single-ad views and the markup decoder live in the renderer, the landing screens in the
// click-through module). The banner makes one, the
// controller hands it to every ad it creates, and the ad reaches its surroundings only through
// it. Tests build their own over a fresh container. Main thread only.
class PennantEnvironment {
public:
    // Makes the single-ad view for an ad kind ("medium": 0 text ad, 1 image banner, 2 search ad).
    using ViewMaker = std::function<std::shared_ptr<PennantAdView>(const gfx::Rect& frame)>;
    // Opens what a click answer leads to, once the banner is back from its click animation.
    using ClickDispatcher = std::function<void(PennantAd& ad, const std::optional<core::Dictionary>& response,
                                               PennantView& banner)>;
    // Makes the markup decoder for an answer that carries markup. It must report through the
    // delegate later on the run loop, never from inside the call.
    using MarkupMaker = std::function<std::shared_ptr<PennantMarkupAd>(
        const core::Dictionary& markup, std::weak_ptr<PennantFlexAdDelegate> delegate,
        std::weak_ptr<PennantDelegate> pennantDelegate, gfx::Rect frame)>;

    // Fresh services whose files live under the current container, and no makers; the hosts are
    // those of `configuration` when one is given.
    static std::shared_ptr<PennantEnvironment>
    create(std::shared_ptr<PennantConfiguration> configuration = {});
    // The process's own environment, made on first use and never destroyed; the single-instance
    // accessors (sharedCache, sharedLocalizer, sharedManager) answer its parts.
    static const std::shared_ptr<PennantEnvironment>& shared();
    // The process environment's configuration, which the host may set before anything else of the
    // ad client exists (no cache or localizer is made for it).
    static PennantConfiguration& sharedConfiguration();
    // The same services and makers, for a banner to add its own makers to.
    std::shared_ptr<PennantEnvironment> copy() const;

    PennantConfiguration& configuration() const { return *m_configuration; }
    const std::shared_ptr<PennantConfiguration>& configurationPointer() const { return m_configuration; }
    PennantImageCache& imageCache() const { return *m_imageCache; }
    PennantLocalizer& localizer() const { return *m_localizer; }
    PennantLocationManager& locationManager() const { return *m_locationManager; }
    PennantAnswerDecoder& answerDecoder() const { return *m_answerDecoder; }
    PennantServerNotice& serverNotice() const { return *m_serverNotice; }
    // The markup ads' default colours, fixed by the first markup ad that needs each.
    const std::shared_ptr<PennantFlexColors>& flexColors() const { return m_flexColors; }

    void setViewMaker(int medium, ViewMaker maker);
    // Nothing when no maker serves the kind.
    std::shared_ptr<PennantAdView> makeAdView(int medium, const gfx::Rect& frame) const;

    void setMarkupMaker(MarkupMaker maker) { m_markupMaker = std::move(maker); }
    // Empty when none is set: a markup answer then fails its ad cleanly.
    const MarkupMaker& markupMaker() const { return m_markupMaker; }

    void setClickDispatcher(ClickDispatcher dispatcher) { m_clickDispatcher = std::move(dispatcher); }
    // Empty when none is set: a click answer then only ends the click animation.
    const ClickDispatcher& clickDispatcher() const { return m_clickDispatcher; }

    void setSearchScreens(std::shared_ptr<PennantSearchScreens> screens) {
        m_searchScreens = std::move(screens);
    }
    // Null when none is set: a tapped search banner then opens nothing.
    const std::shared_ptr<PennantSearchScreens>& searchScreens() const { return m_searchScreens; }

private:
    PennantEnvironment() = default;

    std::shared_ptr<PennantConfiguration> m_configuration;
    std::shared_ptr<PennantImageCache> m_imageCache;
    std::shared_ptr<PennantLocalizer> m_localizer;
    std::shared_ptr<PennantLocationManager> m_locationManager;
    std::shared_ptr<PennantAnswerDecoder> m_answerDecoder;
    std::shared_ptr<PennantServerNotice> m_serverNotice;
    std::shared_ptr<PennantFlexColors> m_flexColors;
    std::map<int, ViewMaker> m_viewMakers;
    MarkupMaker m_markupMaker;
    ClickDispatcher m_clickDispatcher;
    std::shared_ptr<PennantSearchScreens> m_searchScreens;
};
