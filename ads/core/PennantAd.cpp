/*
 * Drives one ad from request to display and through its clicks as a state machine held in m_state:
 * New, then FetchingBrowserIcons, BrowserIconsReady and WaitingForAnswer, then FetchingImages or
 * DecodingMarkup, ending in Ready or Failed, with ClickInProgress returning to Ready. Every
 * download funnels into downloadDidSucceed or downloadDidFail, which route by the current state.
 * Image and answer decoding runs on the environment's answer decoder and comes back through weak
 * references, counted in m_pendingDecodes. A loading step completes only when both
 * m_activeDownloads is empty and m_pendingDecodes is zero. The host (m_delegate) supplies colours
 * and request parameters, and the controller (m_adDelegate) hears once whether the ad loaded.
 */
#include "ads/core/PennantAd.h"

#include "ads/core/PennantAnswerDecoder.h"
#include "ads/core/PennantAppData.h"
#include "ads/core/PennantBrowserIcons.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantDevice.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantLocationManager.h"
#include "ads/core/PennantMarkupAd.h"
#include "ads/core/PennantServerNotice.h"
#include "ads/core/PennantURLDownload.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "json/CJSONDeserializer.h"
#include "json/CJSONSerializer.h"

#include <algorithm>
#include <cstdio>

namespace {

// Sent unchanged as the "v" parameter of every ad request built by buildParams.
constexpr const char* RequestVersion = "20090609-iSDK-0762fd079afcce70";

// A text value of the answer; other kinds count as absent, since every reader expects text.
std::optional<std::string> textFor(const core::Dictionary& answer, std::string_view key) {
    const core::Value* value = answer.find(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->utf8();
}

// Formats an address with %p into a fixed buffer; snprintf truncates rather than overflows, and
// description uses the result to tell ads apart.
std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

} // namespace

std::shared_ptr<PennantAd> PennantAd::create(std::shared_ptr<PennantEnvironment> environment, int format) {
    // Owned by a shared_ptr from the start, so the shared_from_this and weak_from_this calls used
    // throughout work from the first call.
    return std::shared_ptr<PennantAd>(new PennantAd(std::move(environment), format));
}

PennantAd::~PennantAd() {
    // Only the ad's own downloads are cancelled; accounting pixels are not in m_activeDownloads
    // and hold the ad alive themselves, so the ad is never destroyed while one runs.
    cancelAllDownloads();
}

gfx::Color PennantAd::backgroundColor() const {
    // A live host that returns a colour wins; with no host or no colour the fixed colour below is
    // used.
    if (auto host = m_delegate.lock())
        if (auto color = host->adBackgroundColor())
            return *color;
    // The phone kept these components in single precision; so do we, for identical pixels.
    return gfx::Color(static_cast<double>(0.443f), static_cast<double>(0.514f), static_cast<double>(0.631f),
                      1);
}

gfx::Color PennantAd::textColor() const {
    if (auto host = m_delegate.lock())
        if (auto color = host->primaryTextColor())
            return *color;
    return gfx::Color::white();
}

int PennantAd::spinnerStyle() const {
    auto host = m_delegate.lock();
    // Gives 2 only when a live host asks for a gray spinner, and 1 otherwise, including when the
    // host is gone.
    return host && host->useGraySpinner() ? 2 : 1;
}

// ---------------------------------------------------------------------------------------------
// Request

void PennantAd::request() {
    // Only a fresh ad requests; a second call in any later state does nothing, so each ad fetches
    // at most once.
    if (m_state != State::New)
        return;
    m_environment->localizer().downloadResourcesIfNecessary();
    loadBrowserIcons();
}

void PennantAd::loadBrowserIcons() {
    // The state is set before any download starts, because downloadDidSucceed and pictureDidDecode
    // route by it.
    m_state = State::FetchingBrowserIcons;
    const std::string base = m_environment->configuration().staticHost();
    bool started = false;
    for (const auto name : PennantBrowserIcons::names) {
        // Icons already cached are skipped; each missing one gets a download whose identifier is
        // the icon name, later used as its cache key.
        if (m_environment->imageCache().imageIsInCache(name))
            continue;
        addDownload(base + "/static/iphone/browser/" + std::string(name) + ".png", std::string(name),
                    std::nullopt);
        started = true;
    }
    // With every icon cached no callback would ever arrive, so the next step is taken here
    // directly.
    if (!started)
        browserIconsDidFinishLoading();
}

void PennantAd::browserIconsDidFinishLoading() {
    m_state = State::BrowserIconsReady;
    requestAdFromServer();
}

// Pairs come in a fixed order: location, postal code, area code, gender, date of birth. A host
// that is gone gives an empty list.
PennantParams PennantAd::userDemographicInfo() const {
    PennantParams info;
    auto host = m_delegate.lock();
    if (!host)
        return info;
    if (host->mayAskForLocation()) {
        // The host's answer has two levels: an empty outer value means the host has no say and the
        // location manager is asked; an empty inner value means the host says there is no
        // location, so none is sent.
        if (const auto answer = host->location()) {
            // The host speaks for the location, even when it says there is none.
            if (*answer)
                info.emplace_back("d[coord]", PennantLocationManager::stringForLocation(**answer));
        } else {
            auto& provider = m_environment->locationManager();
            if (provider.locationServicesEnabled())
                provider.updateIfAppropriate();
            const auto text = provider.locationString();
            const auto date = provider.lastUpdated();
            // Text and update date are needed together; a location without a timestamp is left out
            // entirely, and the timestamp is seconds since 1970.
            if (text && date) {
                info.emplace_back("d[coord]", *text);
                info.emplace_back("d[coord_timestamp]", core::NumberText::fixed(date->secondsSince1970()));
            }
        }
    }
    if (auto value = host->postalCode())
        info.emplace_back("d[pc]", *value);
    if (auto value = host->areaCode())
        info.emplace_back("d[ac]", *value);
    if (auto value = host->gender())
        info.emplace_back("d[gender]", *value);
    if (auto value = host->dateOfBirth())
        info.emplace_back("d[dob]", core::DateFormatter("yyyyMMdd").format(*value));
    return info;
}

std::optional<PennantParams> PennantAd::buildParams() const {
    auto host = m_delegate.lock();
    // No host or no publisher id yields no parameters at all; requestAdFromServer then sends an
    // empty query.
    std::optional<std::string> publisher = host ? host->publisherId() : std::nullopt;
    if (!publisher)
        return std::nullopt;
    PennantParams params;
    // Only a capacity hint; further entries still fit.
    params.reserve(22);
    params.emplace_back("s", *publisher);
    params.emplace_back("f", "jsonp");
    params.emplace_back("v", RequestVersion);
    params.emplace_back("ex", "1");
    params.emplace_back("client_sdk", "1");
    // Format 0 is requested as a bar; any other value as full_screen.
    params.emplace_back("ad_type", m_format == 0 ? "bar" : "full_screen");
    // "pub_data[ar]" marks hosts that also embed a certain third-party ad view; no such class
    // can be present in this process, so the parameter is never sent.
    if (auto identifier = PennantDevice::uniqueIdentifier())
        params.emplace_back("isu", *identifier);
    const auto& app = PennantAppData::sharedAppData();
    if (app.bundleDisplayName())
        params.emplace_back("pub_data[display_name]", *app.bundleDisplayName());
    if (app.bundleName())
        params.emplace_back("pub_data[name]", *app.bundleName());
    if (app.bundleIdentifier())
        params.emplace_back("pub_data[identifier]", *app.bundleIdentifier());
    // Test parameters go out only when the host asks for a test ad, and test_action only together
    // with m=test.
    if (host->useTestAd()) {
        params.emplace_back("m", "test");
        if (auto action = host->testAdAction())
            params.emplace_back("test_action", *action);
    }
    for (auto& entry : userDemographicInfo())
        params.push_back(std::move(entry));
    params.emplace_back("l", m_environment->localizer().preferredLanguage());
    if (auto search = host->searchString())
        params.emplace_back("search", *search);
    if (auto keywords = host->keywords())
        params.emplace_back("k", *keywords);
    return params;
}

// Joins escaped pairs with '&' in list order, keeping duplicates: ("s","x"),("f","jsonp") gives
// "s=x&f=jsonp"; an empty list gives an empty string.
std::string PennantAd::queryStringFromDictionary(const PennantParams& params) {
    std::string query;
    for (const auto& [key, value] : params) {
        if (!query.empty())
            query += '&';
        query += core::PercentEscaping::escapeAscii(key);
        query += '=';
        query += core::PercentEscaping::escapeAscii(value);
    }
    return query;
}

void PennantAd::requestAdFromServer() {
    // Runs only right after the browser icons are ready, so a stray call in another state sends
    // nothing.
    if (m_state != State::BrowserIconsReady)
        return;
    const auto params = buildParams();
    // Without a publisher the request still goes out, with an empty query, so that the ad
    // network sees (and logs) the misconfigured host.
    const std::string query = params ? queryStringFromDictionary(*params) : std::string();
    // The host's endpoint is preferred; without a host or an endpoint from it, the configuration's
    // default is used.
    std::optional<std::string> endpoint;
    if (auto host = m_delegate.lock())
        endpoint = host->adserverEndpoint();
    if (!endpoint)
        endpoint = m_environment->configuration().defaultAdEndpoint();
    m_state = State::WaitingForAnswer;
    // Keeps the endpoint without the query; server notices about the answer name this address.
    m_requestURL = *endpoint;
    // The answer download has no identifier; downloadDidSucceed recognises it by the
    // WaitingForAnswer state alone.
    addDownload(*endpoint + "?" + query, std::nullopt, std::nullopt);
}

void PennantAd::addDownload(const std::string& url, std::optional<std::string> identifier,
                            std::optional<core::Data> data, bool mayResend) {
    auto download = PennantURLDownload::create();
    // The download calls back only while this ad is alive, and keeps it alive for the call, so
    // the plain `this` below never dangles.
    download->setDelegate(weak_from_this());
    download->setSuccessSelector([this](PennantURLDownload& d) { downloadDidSucceed(d); });
    download->setFailureSelector([this](PennantURLDownload& d) { downloadDidFail(d); });
    download->setIdentifier(std::move(identifier));
    download->setMaxBodyBytes(MaxDownloadBytes);
    download->setMayResend(mayResend);
    // Listed before the load starts, so removeDownload in a callback always finds it and an empty
    // list means every started download has ended.
    m_activeDownloads.push_back(download);
    download->loadContentsOfURLAtString(url, std::move(data));
}

std::string PennantAd::description() const {
    const auto imageText = [](const std::shared_ptr<gfx::Image>& image) {
        if (!image)
            return std::string("(null)");
        char text[64];
        std::snprintf(text, sizeof text, "<Image %gx%g>", image->size().width, image->size().height);
        return std::string(text);
    };
    // The active downloads are listed as "{(a, b)}" using each download's own description.
    std::string downloads = "{(";
    for (std::size_t i = 0; i < m_activeDownloads.size(); ++i)
        downloads += (i ? ", " : "") + m_activeDownloads[i]->description();
    downloads += ")}";
    return "<PennantAd " + pointerText(this) + ": '" + m_text.value_or("(null)") + "', '" +
           m_action.value_or("(null)") + "', " + imageText(m_userImage) + ", " + imageText(m_actionImage) +
           ", " + downloads + ">";
}

// ---------------------------------------------------------------------------------------------
// Response

void PennantAd::removeDownload(PennantURLDownload& download) {
    // Matches by address; a download not in the list leaves the list unchanged.
    std::erase_if(m_activeDownloads, [&download](const auto& d) { return d.get() == &download; });
}

void PennantAd::finishDownload(PennantURLDownload& download) {
    removeDownload(download);
    download.cancel();
}

void PennantAd::cancelAllDownloads() {
    // The member list is emptied before any cancel, so nothing done during a cancel can disturb
    // the loop over the local copy.
    auto downloads = std::move(m_activeDownloads);
    m_activeDownloads.clear();
    for (const auto& download : downloads)
        download->cancel();
}

void PennantAd::downloadDidSucceed(PennantURLDownload& download) {
    // A controller callback below may drop its last reference to the ad; this keeps the ad alive
    // until the method returns.
    auto protector = shared_from_this();
    switch (m_state) {
    case State::FetchingBrowserIcons: {
        removeDownload(download);
        // A browser icon's identifier is its name, which pictureDidDecode uses to store the
        // decoded icon in the image cache.
        decodePicture(download.identifier().value_or(""), download.data(), download.targetURL());
        download.cancel();
        return;
    }
    case State::WaitingForAnswer: {
        removeDownload(download);
        // The body is read before cancel, and the answer is handled only once the download is out
        // of the list.
        const core::Data data = download.data();
        download.cancel();
        loadAdWithData(data);
        return;
    }
    case State::FetchingImages: {
        removeDownload(download);
        const auto identifier = download.identifier().value_or("");
        // Only the two known identifiers are decoded; any other finished download still counts
        // toward the completion check below.
        if (identifier == "userImage" || identifier == "actionIcon")
            decodePicture(identifier, download.data(), download.targetURL());
        download.cancel();
        // When a decode is still running, the ad is finished instead from pictureDidDecode or
        // cachedIconDidLoad.
        if (m_activeDownloads.empty() && m_pendingDecodes == 0)
            requestDidSucceed();
        return;
    }
    case State::DecodingMarkup:
        // A markup ad loads through its flex ad, so a download finishing now has nothing to feed
        // and is dropped.
        finishDownload(download);
        return;
    case State::ClickInProgress: {
        removeDownload(download);
        const core::Data data = download.data();
        download.cancel();
        performClickWithData(data);
        return;
    }
    default:
        // Nothing waits for a download in the other states; drop it.
        finishDownload(download);
        return;
    }
}

void PennantAd::decodePicture(const std::string& identifier, const core::Data& data, const std::string& url) {
    // Pictures are decoded on the worker: a large one would otherwise hold up the main thread.
    ++m_pendingDecodes;
    std::weak_ptr<PennantAd> weak = weak_from_this();
    m_environment->answerDecoder().decodeImage(
        data, [weak, identifier, url](std::shared_ptr<gfx::Image> image) {
            if (auto ad = weak.lock())
                ad->pictureDidDecode(identifier, std::move(image), url);
        });
}

void PennantAd::pictureDidDecode(const std::string& identifier, std::shared_ptr<gfx::Image> image,
                                 const std::string& url) {
    // Decremented before the state check so the count stays balanced even for an ad that has
    // already failed.
    --m_pendingDecodes;
    if (m_state != State::FetchingBrowserIcons && m_state != State::FetchingImages)
        return; // the ad failed meanwhile
    auto protector = shared_from_this();
    // An icon far larger than it is drawn counts as no icon at all.
    const bool isIcon = m_state == State::FetchingBrowserIcons || identifier == "actionIcon";
    if (!image || (isIcon && !PennantImageCache::isIconSized(*image))) {
        m_environment->serverNotice().report(url, !image ? (isIcon ? "the icon it names is not an image"
                                                                   : "the picture it names is not an image")
                                                         : "the icon it names is far larger than an icon");
        requestDidFail();
        return;
    }
    if (m_state == State::FetchingBrowserIcons) {
        // Stored under the icon name so a later loadBrowserIcons finds it and skips the download.
        m_environment->imageCache().storeImage(*image, identifier);
    } else if (identifier == "userImage") {
        m_userImage = std::move(image);
    } else {
        m_actionImage = std::move(image);
        // The action icon is cached under its name so a later answer naming it reads it from the
        // cache instead of downloading.
        if (m_actionImageName)
            m_environment->imageCache().storeImage(*m_actionImage, *m_actionImageName);
    }
    // Only the last download or decode to finish moves the ad on.
    if (!m_activeDownloads.empty() || m_pendingDecodes != 0)
        return;
    if (m_state == State::FetchingBrowserIcons)
        browserIconsDidFinishLoading();
    else
        requestDidSucceed();
}

void PennantAd::downloadDidFail(PennantURLDownload& download) {
    auto protector = shared_from_this();
    removeDownload(download);
    const std::string url = download.targetURL();
    // A download with no error object is described with code 0.
    const int code = download.error() ? download.error()->code : 0;
    download.cancel();
    // In the loading states any failed download fails the whole ad; during a click the ad returns
    // to Ready through clickDidFail; in other states the failure is ignored.
    switch (m_state) {
    case State::FetchingBrowserIcons:
    case State::WaitingForAnswer:
    case State::FetchingImages:
        m_environment->serverNotice().report(url, PennantServerNotice::describeDownloadError(code));
        requestDidFail();
        break;
    case State::ClickInProgress:
        clickDidFail();
        break;
    default:
        break;
    }
}

void PennantAd::loadAdWithData(const core::Data& data) {
    if (data.empty()) {
        m_environment->serverNotice().report(m_requestURL, "the answer is empty");
        requestDidFail();
        return;
    }
    // Decoded on the worker, which holds only the bytes; the answer comes back on the main loop
    // and reaches this ad only if it is still alive.
    std::weak_ptr<PennantAd> weak = weak_from_this();
    // The callback runs for a live ad only; a destroyed ad never sees its answer.
    m_environment->answerDecoder().decode(data, [weak](std::optional<core::Dictionary> answer) {
        if (auto ad = weak.lock())
            ad->didFinishParsingAdData(answer);
    });
}

void PennantAd::didFinishParsingAdData(const std::optional<core::Dictionary>& decoded) {
    // An answer arriving after the ad has moved on, for example after failing, is ignored.
    if (m_state != State::WaitingForAnswer)
        return;
    auto protector = shared_from_this();
    if (!decoded) {
        m_environment->serverNotice().report(m_requestURL, "the answer is not a JSON object");
        requestDidFail();
        return;
    }
    const core::Dictionary& answer = *decoded;
    m_text = textFor(answer, "text");
    m_action = textFor(answer, "6");
    m_actionImageName = textFor(answer, "18");
    // Without its own icon name the action text serves as the icon name, so from here on the name
    // is set whenever the action is.
    if (!m_actionImageName)
        m_actionImageName = m_action;
    m_userString = textFor(answer, "8");
    m_jsonpUrl = textFor(answer, "jsonp_url");
    m_suggestionUrl = textFor(answer, "suggestion_url");
    m_searchPlaceholder = textFor(answer, "21");
    m_searchHelpURL = textFor(answer, "22");

    std::optional<std::string> pictureURL;
    // "banner" wins over "204" for the picture, and "20" then turns either into a SearchAd while
    // keeping its picture: an answer with "banner" and "20" is a SearchAd showing the banner
    // address.
    if (answer.contains("banner")) {
        m_medium = ImageBanner;
        pictureURL = textFor(answer, "banner");
    } else if (answer.contains("204")) {
        m_medium = TextAd;
        // A path, appended to our static host: anything else ("@other.host/x") could turn the
        // address into one on a host the answer chose. Such an answer has no picture.
        if (auto path = textFor(answer, "204"); path && path->starts_with('/'))
            pictureURL = m_environment->configuration().staticHost() + *path;
    }
    if (answer.contains("20"))
        m_medium = SearchAd;

    // Pixel addresses are kept only for image banners, and empty strings count as absent, so
    // loadAccountingPixel never fetches an empty address.
    if (m_medium == ImageBanner) {
        const auto nonEmpty = [](std::optional<std::string> text) {
            return text && !text->empty() ? text : std::nullopt;
        };
        m_accountingPixelUrl = nonEmpty(textFor(answer, "cpm_url"));
        m_trackingPixelUrl = nonEmpty(textFor(answer, "tracking_pixel"));
    }

    // Every medium, markup ads included, needs an action and a click address.
    if (!m_action || !m_jsonpUrl) {
        m_environment->serverNotice().report(
            m_requestURL, "the answer lacks the ad's action (\"6\") or click address (\"jsonp_url\")");
        requestDidFail();
        return;
    }
    // A markup dictionary takes the flex path, and the picture checks below do not apply to it.
    if (const core::Value* markup = answer.find("markup"); markup && markup->isDictionary()) {
        startFlexAd(markup->dictionary());
        return;
    }
    // Every other ad needs a picture address, and a text ad needs its text as well.
    if (!m_actionImageName || !pictureURL || (!m_text && m_medium == TextAd)) {
        m_environment->serverNotice().report(m_requestURL,
                                             "the answer names no usable picture, or a text ad has no text");
        requestDidFail();
        return;
    }

    m_state = State::FetchingImages;
    addDownload(*pictureURL, std::string("userImage"), std::nullopt);
    // If the ad has already left FetchingImages when addDownload returns, for instance by failing,
    // no icon work is started.
    if (m_state != State::FetchingImages)
        return;
    auto& cache = m_environment->imageCache();
    // An uncached icon is downloaded; a cached one is read back through the cache.
    if (!cache.imageIsInCache(*m_actionImageName)) {
        downloadActionIcon();
        return;
    }
    // Read like a picture, off the main thread (at once when it is still in memory); the ad
    // waits for it as for a decode.
    ++m_pendingDecodes;
    std::weak_ptr<PennantAd> weak = weak_from_this();
    cache.fetchImageNamed(*m_actionImageName, m_environment->answerDecoder(),
                          [weak](std::shared_ptr<gfx::Image> image) {
                              if (auto ad = weak.lock())
                                  ad->cachedIconDidLoad(std::move(image));
                          });
}

void PennantAd::downloadActionIcon() {
    // The name is one path segment: "/", "?", "#" or ".." in it must not move the fetch elsewhere.
    addDownload(m_environment->configuration().staticHost() + "/static/iphone/img/" +
                    core::PercentEscaping::escapeComponent(m_actionImageName.value_or("")) + ".png",
                std::string("actionIcon"), std::nullopt);
}

void PennantAd::cachedIconDidLoad(std::shared_ptr<gfx::Image> image) {
    // Decremented first, like pictureDidDecode, so the count stays balanced when the ad has failed
    // meanwhile.
    --m_pendingDecodes;
    if (m_state != State::FetchingImages)
        return; // the ad failed meanwhile
    auto protector = shared_from_this();
    if (!image) {
        // A cached file that no longer decodes is fetched again rather than leaving the ad iconless.
        downloadActionIcon();
        return;
    }
    m_actionImage = std::move(image);
    if (m_activeDownloads.empty() && m_pendingDecodes == 0)
        requestDidSucceed();
}

void PennantAd::startFlexAd(const core::Dictionary& markup) {
    m_state = State::DecodingMarkup;
    const auto& maker = m_environment->markupMaker();
    if (!maker) {
        // No markup decoder in this build: the ad cannot be shown.
        requestDidFail();
        return;
    }
    gfx::Size size;
    // A controller that is gone leaves the default size.
    if (auto controller = m_adDelegate.lock())
        size = controller->adSize();
    // The flex ad gets only a weak reference to this ad as its delegate, so it does not keep the
    // ad alive.
    std::weak_ptr<PennantFlexAdDelegate> self =
        std::static_pointer_cast<PennantFlexAdDelegate>(shared_from_this());
    m_flexAd = maker(markup, self, m_delegate, gfx::Rect(0, 0, size.width, size.height));
    // The maker may already have ended the load through the flex callbacks; the ad fails here only
    // when no flex ad came back and the state is unchanged.
    if (!m_flexAd && m_state == State::DecodingMarkup)
        requestDidFail();
}

void PennantAd::requestDidSucceed() {
    // A finished ad stays finished; the controller hears success at most once and never after a
    // failure.
    if (m_state == State::Ready || m_state == State::Failed)
        return;
    auto protector = shared_from_this();
    m_state = State::Ready;
    if (auto controller = m_adDelegate.lock())
        controller->adDidLoad(*this);
}

void PennantAd::requestDidFail() {
    // The controller hears the outcome of an ad once.
    if (m_state == State::Ready || m_state == State::Failed)
        return;
    auto protector = shared_from_this();
    // Remaining downloads are cancelled; decodes still running later find the state Failed and
    // return without acting.
    cancelAllDownloads();
    m_state = State::Failed;
    if (auto controller = m_adDelegate.lock())
        controller->adDidFailToLoad(*this);
}

void PennantAd::flexAdDidLoad(PennantFlexAd&) {
    // Flex results count only while the markup is being decoded.
    if (m_state == State::DecodingMarkup)
        requestDidSucceed();
}

void PennantAd::flexAdDidFailLoadWithError(PennantFlexAd&, const core::Error&) {
    if (m_state == State::DecodingMarkup)
        requestDidFail();
}

// ---------------------------------------------------------------------------------------------
// Impression pixels

void PennantAd::loadAccountingPixel() {
    // Pixels fire at most once per ad, however often this is called.
    if (m_accountingPixelLoaded)
        return;
    m_accountingPixelLoaded = true;
    const auto fire = [this](const std::string& url, const char* identifier) {
        auto download = PennantURLDownload::create();
        // Not one of the ad's downloads: the pixel keeps the ad alive until it ends, even if the
        // banner lets go of the ad meanwhile.
        auto self = shared_from_this();
        download->setDelegate(self);
        download->setSuccessSelector(
            [self](PennantURLDownload& d) { self->accountingPixelDownloadDidSucceed(d); });
        download->setFailureSelector(
            [self](PennantURLDownload& d) { self->accountingPixelDownloadDidFail(d); });
        download->setIdentifier(std::string(identifier));
        download->setMaxBodyBytes(MaxDownloadBytes);
        download->setMayResend(false); // each arrival is counted as an impression
        download->loadContentsOfURLAtString(url);
    };
    // Either pixel, both or none go out, depending on which addresses the answer gave.
    if (m_accountingPixelUrl)
        fire(*m_accountingPixelUrl, "accountingPixel");
    if (m_trackingPixelUrl)
        fire(*m_trackingPixelUrl, "trackingPixel");
}

void PennantAd::accountingPixelDownloadDidSucceed(PennantURLDownload& download) {
    // The pixel's result is not used; the download is simply ended.
    download.cancel();
}

void PennantAd::accountingPixelDownloadDidFail(PennantURLDownload& download) {
    download.cancel();
}

// ---------------------------------------------------------------------------------------------
// Click outcome

void PennantAd::clickWithData(const std::optional<core::Dictionary>& data) {
    // Clicks go out only when readyForDisplay() holds and a click address was given; otherwise
    // nothing is sent and no callback follows.
    if (!readyForDisplay() || !m_jsonpUrl)
        return;
    // Set first so the answer's download is routed to performClickWithData.
    m_state = State::ClickInProgress;
    std::optional<core::Data> body;
    // Without click data the click is sent with no body.
    if (data) {
        try {
            body = core::Data::fromString(CJSONSerializer::serializer()->serializeDictionaryAsUtf8(*data));
        } catch (const CJSONSerializerException&) {
            // Data that JSON cannot carry (a non-finite number): the click fails like a lost
            // connection would, on a later turn of the loop, never inside the caller's tap.
            std::weak_ptr<PennantAd> weak = weak_from_this();
            core::RunLoop::main().post([weak] {
                if (auto ad = weak.lock(); ad && ad->m_state == State::ClickInProgress)
                    ad->clickDidFail();
            });
            return;
        }
    }
    addDownload(*m_jsonpUrl, std::nullopt, std::move(body), false); // each arrival is counted as a click
}

void PennantAd::performClickWithData(const core::Data& data) {
    // An empty click answer counts as a failed click.
    if (data.empty()) {
        clickDidFail();
        return;
    }
    // When the body does not deserialise to a dictionary, the controller still hears
    // clickDidSucceed, with no response.
    clickDidSucceedWithResponse(CJSONDeserializer::deserializer()->deserializeAsDictionary(data));
}

void PennantAd::clickDidSucceedWithResponse(const std::optional<core::Dictionary>& response) {
    auto protector = shared_from_this();
    // The ad is Ready again before the controller hears of it, so another click can be sent from
    // within that callback.
    m_state = State::Ready;
    if (auto controller = m_adDelegate.lock())
        controller->clickDidSucceed(*this, response);
}

void PennantAd::clickDidFail() {
    auto protector = shared_from_this();
    // A failed click also leaves the ad Ready and displayable, so the user can tap it again.
    m_state = State::Ready;
    if (auto controller = m_adDelegate.lock())
        controller->clickDidFail(*this);
}
