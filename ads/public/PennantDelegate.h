#pragma once

#include "platform/foundation/Date.h"
#include "platform/geometry/Color.h"
#include "platform/location/Location.h"

#include <optional>
#include <string>

class PennantView;

// The answer of a host operation where "not answered" and "answered with nothing" lead to
// different behaviour: the outer optional is empty when the host does not answer, the inner one
// when it answers with nothing.
template <class T> using PennantAnswer = std::optional<std::optional<T>>;

// The contract between the host application and the ad client. `publisherId` is required; every
// other operation has a default that means "not answered" (for texts, colours and dates an
// empty optional, which is treated exactly like an answer of nothing; for yes/no questions NO).
// The client holds its delegate weakly and never keeps it alive.
class PennantDelegate {
public:
    virtual ~PennantDelegate() = default;

    // Identifies the publisher in every ad request. Nothing here still sends a request, with an
    // empty query, as the ad network expects to see the failure on its side.
    virtual std::optional<std::string> publisherId() = 0;

    // The banner's first ad has loaded / has failed.
    virtual void didReceiveAd(PennantView& view) { (void)view; }
    virtual void didFailToReceiveAd(PennantView& view) { (void)view; }

    // Colours of the banner; nothing means the client's own default.
    virtual std::optional<gfx::Color> adBackgroundColor() { return std::nullopt; }
    virtual std::optional<gfx::Color> primaryTextColor() { return std::nullopt; }
    virtual std::optional<gfx::Color> secondaryTextColor() { return std::nullopt; }
    virtual bool useGraySpinner() { return false; }

    // Location: only when the host allows it. `location` not answered means the client's own
    // location provider is used; answered with nothing means no location is sent at all.
    virtual bool mayAskForLocation() { return false; }
    virtual PennantAnswer<geo::Location> location() { return std::nullopt; }

    // Test mode, and the action the test ad should have.
    virtual bool useTestAd() { return false; }
    virtual std::optional<std::string> testAdAction() { return std::nullopt; }

    // Demographics and targeting; nothing leaves the parameter out.
    virtual std::optional<std::string> postalCode() { return std::nullopt; }
    virtual std::optional<std::string> areaCode() { return std::nullopt; }
    virtual std::optional<core::Date> dateOfBirth() { return std::nullopt; }
    virtual std::optional<std::string> gender() { return std::nullopt; }
    virtual std::optional<std::string> keywords() { return std::nullopt; }
    virtual std::optional<std::string> searchString() { return std::nullopt; }

    // The in-ad browser's bars.
    virtual std::optional<int> embeddedWebViewBarStyle() { return std::nullopt; }
    virtual std::optional<gfx::Color> embeddedWebViewTintColor() { return std::nullopt; }

    // Declared for hosts that want them; the client never sends these.
    virtual void willPresentModalCanvas() {}
    virtual void willPresentWebView() {}
    virtual void didDismissModalCanvas() {}
    virtual void didDismissWebView() {}

    // Not part of the published list: a request endpoint to use instead of the configured one.
    virtual std::optional<std::string> adserverEndpoint() { return std::nullopt; }
};
