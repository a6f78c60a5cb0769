#pragma once

#include "ads/core/PennantAdDelegate.h"
#include "ads/core/PennantFlexAdDelegate.h"
#include "ads/public/PennantDelegate.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Color.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gfx {
class Image;
}
class PennantEnvironment;
class PennantFlexAd;
class PennantMarkupAd;
class PennantURLDownload;

// The request parameters in insertion order (the ad network does not care about the order).
using PennantParams = std::vector<std::pair<std::string, std::string>>;

// One ad: its request (built from the host's delegate, the device, the application's information
// file, the location provider and the localizer), the answer, the ad's pictures, the impression
// pixels and, later, its clicks. The controller creates it, sets both delegates and sends
// request(); the ad then moves on by itself and reports exactly once, adDidLoad or
// adDidFailToLoad. Everything runs on the main run loop except the decoding of the answer.
class PennantAd : public PennantFlexAdDelegate, public std::enable_shared_from_this<PennantAd> {
public:
    enum class State {
        New,
        FetchingBrowserIcons,
        BrowserIconsReady,
        WaitingForAnswer,
        FetchingImages,
        DecodingMarkup,
        Ready,
        Failed,
        ClickInProgress,
    };
    enum Medium : int { TextAd = 0, ImageBanner = 1, SearchAd = 2 };

    // Bodies of ad answers and pictures larger than this fail the ad.
    static constexpr std::size_t MaxDownloadBytes = 8 * 1024 * 1024;

    // initWithAdFormat: 0 asks for a banner, anything else for a full-screen ad. The ad finds its
    // surroundings (hosts, caches, localizer, location, decoders) in the environment.
    static std::shared_ptr<PennantAd> create(std::shared_ptr<PennantEnvironment> environment, int format = 0);
    ~PennantAd() override;

    std::shared_ptr<PennantDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PennantDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<PennantAdDelegate> adDelegate() const { return m_adDelegate.lock(); }
    void setAdDelegate(std::weak_ptr<PennantAdDelegate> adDelegate) { m_adDelegate = std::move(adDelegate); }

    State state() const noexcept { return m_state; }
    int format() const noexcept { return m_format; }
    PennantEnvironment& environment() const noexcept { return *m_environment; }
    const std::shared_ptr<PennantEnvironment>& environmentPointer() const noexcept { return m_environment; }
    int medium() const noexcept { return m_medium; }
    bool readyForDisplay() const noexcept {
        return m_state == State::Ready || m_state == State::ClickInProgress;
    }

    const std::optional<std::string>& text() const noexcept { return m_text; }
    const std::optional<std::string>& action() const noexcept { return m_action; }
    const std::optional<std::string>& actionImageName() const noexcept { return m_actionImageName; }
    const std::optional<std::string>& jsonpUrl() const noexcept { return m_jsonpUrl; }
    const std::optional<std::string>& suggestionUrl() const noexcept { return m_suggestionUrl; }
    const std::optional<std::string>& searchPlaceholder() const noexcept { return m_searchPlaceholder; }
    const std::optional<std::string>& searchHelpURL() const noexcept { return m_searchHelpURL; }
    const std::optional<std::string>& userString() const noexcept { return m_userString; }
    const std::optional<std::string>& accountingPixelUrl() const noexcept { return m_accountingPixelUrl; }
    const std::optional<std::string>& trackingPixelUrl() const noexcept { return m_trackingPixelUrl; }
    bool accountingPixelLoaded() const noexcept { return m_accountingPixelLoaded; }
    const std::shared_ptr<gfx::Image>& userImage() const noexcept { return m_userImage; }
    const std::shared_ptr<gfx::Image>& actionImage() const noexcept { return m_actionImage; }
    const std::shared_ptr<PennantMarkupAd>& flexAd() const noexcept { return m_flexAd; }
    std::size_t activeDownloadCount() const noexcept { return m_activeDownloads.size(); }

    // Asked of the host delegate, with the client's defaults.
    gfx::Color backgroundColor() const;
    gfx::Color textColor() const;
    int spinnerStyle() const; // 2 grey, 1 white
    PennantParams userDemographicInfo() const;

    // The request half.
    void request();
    // The parameters; nothing when the host gives no publisher identifier.
    std::optional<PennantParams> buildParams() const;
    static std::string queryStringFromDictionary(const PennantParams& params);
    void requestAdFromServer();
    // `mayResend` false for a request the server counts (a click), which is sent once at most.
    void addDownload(const std::string& url, std::optional<std::string> identifier,
                     std::optional<core::Data> data, bool mayResend = true);
    void loadBrowserIcons();
    void browserIconsDidFinishLoading();
    std::string description() const;

    // The response half.
    void downloadDidSucceed(PennantURLDownload& download);
    void downloadDidFail(PennantURLDownload& download);
    void loadAdWithData(const core::Data& data);
    void didFinishParsingAdData(const std::optional<core::Dictionary>& answer);
    void requestDidSucceed();
    void requestDidFail();
    void flexAdDidLoad(PennantFlexAd& flexAd) override;
    void flexAdDidFailLoadWithError(PennantFlexAd& flexAd, const core::Error& error) override;

    // Fires the impression pixels, at most once per ad (the banner views call it when they first
    // draw the ad).
    void loadAccountingPixel();
    void accountingPixelDownloadDidSucceed(PennantURLDownload& download);
    void accountingPixelDownloadDidFail(PennantURLDownload& download);

    // The click half: reports a tap to the ad's click URL, a GET without data, a POST of the
    // data as JSON with it. Only a loaded ad can be clicked.
    void click() { clickWithData(std::nullopt); }
    void clickWithData(const std::optional<core::Dictionary>& data);
    // The click download's outcome (while a click is in progress).
    void performClickWithData(const core::Data& data);
    void clickDidSucceedWithResponse(const std::optional<core::Dictionary>& response);
    void clickDidFail();

private:
    PennantAd(std::shared_ptr<PennantEnvironment> environment, int format)
        : m_environment(std::move(environment)), m_format(format) {}
    void removeDownload(PennantURLDownload& download);
    void cancelAllDownloads();
    void finishDownload(PennantURLDownload& download);
    void startFlexAd(const core::Dictionary& markup);
    // Hands a picture's bytes to the decoding worker; pictureDidDecode takes the result.
    // `url` is where the bytes came from, for the failure notice.
    void decodePicture(const std::string& identifier, const core::Data& data, const std::string& url);
    // The action icon read from the image cache off the main thread: null when its file no
    // longer decodes, and the icon is then fetched from the network.
    void cachedIconDidLoad(std::shared_ptr<gfx::Image> image);
    void downloadActionIcon();
    void pictureDidDecode(const std::string& identifier, std::shared_ptr<gfx::Image> image,
                          const std::string& url);

    std::shared_ptr<PennantEnvironment> m_environment;
    std::weak_ptr<PennantDelegate> m_delegate;
    std::weak_ptr<PennantAdDelegate> m_adDelegate;
    State m_state = State::New;
    std::vector<std::shared_ptr<PennantURLDownload>> m_activeDownloads;
    // Pictures handed to the decoding worker and not back yet.
    int m_pendingDecodes = 0;
    int m_format = 0;
    int m_medium = TextAd;
    std::optional<std::string> m_text;
    std::optional<std::string> m_action;
    std::optional<std::string> m_actionImageName;
    std::optional<std::string> m_jsonpUrl;
    std::optional<std::string> m_suggestionUrl;
    std::optional<std::string> m_searchPlaceholder;
    std::optional<std::string> m_searchHelpURL;
    bool m_accountingPixelLoaded = false;
    std::optional<std::string> m_accountingPixelUrl;
    std::optional<std::string> m_trackingPixelUrl;
    std::optional<std::string> m_userString;
    std::shared_ptr<gfx::Image> m_userImage;
    std::shared_ptr<gfx::Image> m_actionImage;
    std::shared_ptr<PennantMarkupAd> m_flexAd;
    // Where the ad request went, for the log line when its answer is unusable.
    std::string m_requestURL;
};
