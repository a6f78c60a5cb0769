/*
 * Turns a markup dictionary into a tree of views inside one container view, fetching the pictures
 * it names first. buildFlexAd reads the "$" asset table and the container's settings, then starts
 * one download per asset (or copies bytes from m_localAssets when decoding offline); each success
 * stores bytes in m_assets, and once m_downloads is empty assetsDidFinishLoading walks the "v"
 * list through viewsFromArray and the per-kind builders. Loading ends in assetsDidFinishLoading or
 * didFailWithError, and m_finished lets only the first of them reach the delegate. Element count,
 * page nesting, asset count and decoded picture bytes are checked against m_limits, and crossing
 * any of them fails the ad through overLimit.
 */
#include "ads/render/PennantFlexAd.h"

#include "ads/core/PennantFlexColors.h"
#include "ads/core/PennantURLDownload.h"
#include "ads/public/PennantDelegate.h"
#include "ads/render/PennantFlexAdContainerView.h"
#include "ads/render/PennantFlexAdDictionaryParsing.h"
#include "ads/render/PennantFlexAnimations.h"
#include "ads/render/PennantFlexDiagnostics.h"
#include "ads/render/PennantGradientView.h"
#include "ads/render/PennantImageView.h"
#include "ads/render/PennantLabelView.h"
#include "ads/render/PennantPagingScrollView.h"
#include "ads/render/PennantPlainView.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>

namespace {

using Parsing = PennantFlexAdDictionaryParsing;
using Kind = PennantFlexFinding::Kind;

// Where the gradient reaches its full colour when the markup does not say.
constexpr float kDefaultGradientEndPoint = 0.4375f;
// Font sizes outside this range are taken as unreadable: a label is at most a banner high.
constexpr float kMaxFontSize = 200;
// No element is larger than this on either side, nor further out: a view's backing picture is
// made at its size.
constexpr double kMaxExtent = 4096;

// View must derive from PennantFlexAdViewProtocol, or the implicit conversion of the raw pointer
// will not compile.
template <typename View> PennantFlexAd::Built built(std::shared_ptr<View> view) {
    PennantFlexAdViewProtocol* flex = view.get();
    return {std::move(view), flex};
}

// An empty path yields the bare key: ("", "ta") gives "ta", while ("v[2]", "f") gives "v[2].f".
std::string keyPath(const std::string& path, const char* key) {
    return path.empty() ? key : path + "." + key;
}

// All four values must be finite and within ±kMaxExtent, and the size must not be negative: x =
// -100 with width 50 passes, while width 5000 or x = NaN fails.
bool isSane(const gfx::Rect& r) {
    for (double v : {r.x, r.y, r.width, r.height})
        if (!std::isfinite(v) || std::abs(v) > kMaxExtent)
            return false;
    return r.width >= 0 && r.height >= 0;
}

} // namespace

// The constructor is private, which make_shared cannot reach, hence the plain new. Shared
// ownership is needed because buildFlexAd and the callbacks call shared_from_this. A null `colors`
// gets a default set, so the colour getters can always dereference m_colors.
std::shared_ptr<PennantFlexAd>
PennantFlexAd::create(core::Dictionary markup, std::weak_ptr<PennantFlexAdDelegate> delegate,
                      std::weak_ptr<PennantDelegate> pennantDelegate, const gfx::Rect& frame,
                      std::shared_ptr<PennantFlexColors> colors, PennantFlexDiagnostics* diagnostics,
                      const Limits& limits) {
    std::shared_ptr<PennantFlexAd> flexAd(new PennantFlexAd());
    flexAd->m_delegate = std::move(delegate);
    flexAd->m_pennantDelegate = std::move(pennantDelegate);
    flexAd->m_containerView = std::make_shared<PennantFlexAdContainerView>(frame);
    flexAd->m_decodedMarkup = std::move(markup);
    flexAd->m_colors = colors ? std::move(colors) : std::make_shared<PennantFlexColors>();
    flexAd->m_diagnostics = diagnostics;
    flexAd->m_limits = limits;
    return flexAd;
}

// Runs the whole load synchronously. With m_localAssets set, startAsset creates no downloads, so
// m_downloads stays empty and buildFlexAd builds at once. The pointer refers to the caller's map
// and is cleared right after, so no later call reads it. An error takes precedence over the
// container.
PennantFlexAd::Outcome PennantFlexAd::decodeWithAssets(const core::Dictionary& markup, const gfx::Rect& frame,
                                                       const std::map<std::string, core::Data>& assets,
                                                       PennantFlexDiagnostics* diagnostics,
                                                       const Limits& limits) {
    auto flexAd = create(markup, {}, {}, frame, nullptr, diagnostics, limits);
    flexAd->m_localAssets = &assets;
    flexAd->buildFlexAd();
    flexAd->m_localAssets = nullptr;
    Outcome outcome;
    if (flexAd->m_failure)
        outcome.error = flexAd->m_failure;
    else if (flexAd->m_built)
        outcome.container = flexAd->m_containerView;
    return outcome;
}

// Cancels whatever downloads are still held, so none keeps running for a decoder that is gone.
PennantFlexAd::~PennantFlexAd() {
    cancelDownloads();
}

// Null until assetsDidFinishLoading has set m_built, so a host never receives a tree that is only
// partly built.
std::shared_ptr<PennantAdView> PennantFlexAd::containerAdView() const {
    return m_built ? m_containerView : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading

void PennantFlexAd::buildFlexAd() {
    // A second call after finishing, or after a successful build has dropped the markup, does
    // nothing.
    if (!m_decodedMarkup || m_finished)
        return;
    const core::Dictionary& markup = *m_decodedMarkup;
    const core::Value* assetTable = markup.find("$");
    // A "$" that is present but not a dictionary fails the whole ad, whereas a missing "$" just
    // means there are no assets.
    if (assetTable && !assetTable->isDictionary()) {
        note(int(Kind::Failure), "$", "the asset table is not a dictionary");
        didFailWithError(core::Error(ErrorDomain, AssetTableNotDictionary));
        return;
    }
    // Both become present but empty; downloadDidSucceed ignores callbacks while m_downloads is
    // absent.
    m_assets.emplace();
    m_downloads.emplace();

    std::vector<std::pair<std::string, std::string>> wanted;
    if (assetTable) {
        for (const auto& [name, entry] : assetTable->dictionary()) {
            const core::Value* url = entry.isDictionary() ? entry.dictionary().find("u") : nullptr;
            // An entry without a text "u" is skipped with a finding rather than failing the ad,
            // and it does not count toward maxAssets.
            if (!url || !url->isString()) {
                note(int(Kind::Skipped), "$." + name.utf8(), "an asset without a \"u\" text is not fetched");
                continue;
            }
            wanted.emplace_back(name.utf8(), url->string().utf8());
        }
    }
    // Checked before any download starts, so an oversized table fetches nothing: with the default
    // maxAssets of 16, a 17th valid entry fails the ad.
    if (wanted.size() > m_limits.maxAssets) {
        overLimit("$",
                  std::to_string(wanted.size()) + " assets, more than " + std::to_string(m_limits.maxAssets));
        return;
    }

    const gfx::Rect bounds = m_containerView->bounds();
    const gfx::Rect area = readRect(markup, "ta", "");
    // A touchable area under 44 on either side falls back to the whole bounds. This includes the
    // zero rectangle that readRect returns when "ta" is missing or out of range.
    m_containerView->setTouchableArea(area.width < 44 || area.height < 44 ? bounds : area);
    m_containerView->setInitialTouchIgnoreDuration(readFloat(markup, "itid", 0, ""));
    m_containerView->setUseCATransaction(readBool(markup, "ucat", true, ""));

    // Keeps the decoder alive across the loop, since a failing asset calls didFailWithError, whose
    // delegate callback may drop the last outside reference.
    auto protector = shared_from_this();
    for (const auto& [name, url] : wanted) {
        startAsset(name, url);
        // Once an asset has failed, no further ones are started.
        if (m_finished)
            return;
    }
    // When nothing needed downloading (no assets, or every asset supplied offline), build now;
    // otherwise the last downloadDidSucceed builds.
    if (m_downloads->empty())
        assetsDidFinishLoading();
}

void PennantFlexAd::startAsset(const std::string& name, const std::string& url) {
    // Offline, a name with no bytes fails with ConnectionFailed, just as a failed download would,
    // and found bytes are copied into m_assets.
    if (m_localAssets) {
        auto it = m_localAssets->find(name);
        if (it == m_localAssets->end()) {
            note(int(Kind::Failure), "$." + name, "no bytes for the asset");
            didFailWithError(
                core::Error(PennantURLDownload::ErrorDomain, PennantURLDownload::ConnectionFailed));
            return;
        }
        (*m_assets)[name] = it->second;
        return;
    }
    auto download = PennantURLDownload::create();
    // The download calls back only while this decoder is alive, and keeps it alive for the call.
    download->setDelegate(weak_from_this());
    download->setSuccessSelector([this](PennantURLDownload& d) { downloadDidSucceed(d); });
    download->setFailureSelector([this](PennantURLDownload& d) { downloadDidFail(d); });
    download->setIdentifier(name);
    // Caps each response body at maxAssetBytes. The download is added to m_downloads before
    // loading starts, so any callback finds it there to remove.
    download->setMaxBodyBytes(m_limits.maxAssetBytes);
    m_downloads->push_back(download);
    download->loadContentsOfURLAtString(url);
}

// Ignored once finished or after m_downloads was reset. The download is matched by address, its
// bytes are stored under its identifier (one without an identifier adds nothing), and it is
// cancelled after its data is taken, which detaches it. Removing the last one triggers the build.
void PennantFlexAd::downloadDidSucceed(PennantURLDownload& download) {
    if (!m_downloads || m_finished)
        return;
    auto& running = *m_downloads;
    running.erase(
        std::remove_if(running.begin(), running.end(), [&](const auto& d) { return d.get() == &download; }),
        running.end());
    if (m_assets && download.identifier())
        (*m_assets)[*download.identifier()] = download.data();
    download.cancel();
    if (running.empty())
        assetsDidFinishLoading();
}

// Any single failed asset fails the whole ad. The download's own error is used when it has one,
// otherwise ConnectionFailed. Cancelling the rest and resetting m_downloads makes any late success
// hit downloadDidSucceed's guard.
void PennantFlexAd::downloadDidFail(PennantURLDownload& download) {
    if (m_finished)
        return;
    auto protector = shared_from_this();
    const core::Error error = download.error().value_or(
        core::Error(PennantURLDownload::ErrorDomain, PennantURLDownload::ConnectionFailed));
    note(int(Kind::Failure), "$." + download.identifier().value_or(""), "the asset could not be fetched");
    cancelDownloads();
    m_downloads.reset();
    didFailWithError(error);
}

// Harmless when there are no downloads; the destructor, overLimit and both loading outcomes all
// call it.
void PennantFlexAd::cancelDownloads() {
    if (!m_downloads)
        return;
    // Cancelling detaches each download from us; take them out first so nothing re-enters.
    auto running = std::move(*m_downloads);
    // A moved-from vector is only valid but unspecified, so it is cleared to be certainly empty.
    m_downloads->clear();
    for (const auto& download : running)
        download->cancel();
}

// Builds the tree from "v" at depth 0. A limit crossed during the build has already failed the ad
// through overLimit, so nothing is added and the delegate is not told of a load.
void PennantFlexAd::assetsDidFinishLoading() {
    if (m_finished || !m_decodedMarkup)
        return;
    auto protector = shared_from_this();
    auto views = viewsFromArray(m_decodedMarkup->find("v"), "v", 0);
    if (m_overLimit)
        return; // already reported
    for (const auto& built : views)
        m_containerView->addSubview(built.view);
    // After a successful build the markup, asset bytes, picture cache and downloads are released;
    // with the markup gone, buildFlexAd can no longer run again.
    cancelDownloads();
    m_downloads.reset();
    m_assets.reset();
    m_decodedMarkup.reset();
    m_images.clear();
    m_built = true;
    m_finished = true;
    if (auto delegate = m_delegate.lock())
        delegate->flexAdDidLoad(*this);
}

// Only the first outcome counts. m_failure is what decodeWithAssets reports.
void PennantFlexAd::didFailWithError(const core::Error& error) {
    if (m_finished)
        return;
    auto protector = shared_from_this();
    m_finished = true;
    m_failure = error;
    if (auto delegate = m_delegate.lock())
        delegate->flexAdDidFailLoadWithError(*this, error);
}

// Reports only once: a Cap finding, then a Failure finding, then the OverLimit error carrying
// `what`. Builders test m_overLimit after each step to unwind.
void PennantFlexAd::overLimit(const std::string& path, const std::string& what) {
    if (m_overLimit)
        return;
    m_overLimit = true;
    note(int(Kind::Cap), path, what);
    note(int(Kind::Failure), path, "the markup asks for more than an ad may have");
    cancelDownloads();
    didFailWithError(core::Error(ErrorDomain, OverLimit, what));
}

// ---------------------------------------------------------------------------------------------
// Building

std::vector<PennantFlexAd::Built> PennantFlexAd::viewsFromArray(const core::Value* list,
                                                                const std::string& path, int depth) {
    // A missing list yields no views and no finding; a list of the wrong type yields a finding.
    std::vector<Built> result;
    if (!list)
        return result;
    if (!list->isArray()) {
        note(int(Kind::Defaulted), path, "not a list: no elements");
        return result;
    }
    const auto& entries = list->array();
    for (std::size_t i = 0; i < entries.size() && !m_overLimit; ++i) {
        const std::string here = path + "[" + std::to_string(i) + "]";
        // Every entry is counted before it is inspected, skipped ones included, and the count is
        // shared across the whole tree with nested pages. With maxElements 256, the 257th entry
        // anywhere fails the ad.
        if (++m_elementCount > m_limits.maxElements) {
            overLimit(here, "more than " + std::to_string(m_limits.maxElements) + " elements");
            break;
        }
        const core::Value& entry = entries[i];
        const core::Value* kindValue = entry.isDictionary() ? entry.dictionary().find("t") : nullptr;
        if (!kindValue || !kindValue->isString()) {
            note(int(Kind::Skipped), here, "not an element with a \"t\" text");
            continue;
        }
        const core::Dictionary& element = entry.dictionary();
        // The frame is read before the kind; a missing or out-of-range "f" gives a zero rectangle.
        const gfx::Rect frame = readRect(element, "f", here);
        const std::u16string_view kind = kindValue->string().view();
        Built view;
        if (kind == u"l")
            view = labelFromDictionary(element, frame, here);
        else if (kind == u"i")
            view = imageViewFromDictionary(element, frame, here);
        else if (kind == u"bg")
            view = gradientViewFromDictionary(element, frame, here);
        else if (kind == u"p")
            view = pagesViewFromDictionary(element, frame, here, depth);
        else if (kind == u"P")
            view = plainViewFromDictionary(element, frame, here);
        else
            note(int(Kind::Skipped), keyPath(here, "t"),
                 "unknown element kind \"" + kindValue->string().utf8() + "\"");
        // A builder may have crossed a limit (picture size, nesting, page count); the whole list
        // stops rather than adding a partial view.
        if (m_overLimit)
            break;
        // Builders return an empty Built for an element they skipped.
        if (!view.view)
            continue;

        // Replaces any background the builder set (for example the label's clear one), defaulting
        // to clear.
        view.view->setBackgroundColor(readColor(element, "bgc", gfx::Color::clear(), here));
        // Only the presence of "cav" matters; its value is not read.
        if (element.find("cav"))
            m_containerView->setClickAnimationView(view.view);
        if (const core::Value* animations = element.find("a")) {
            if (animations->isArray()) {
                // A non-dictionary "ag" is reported and dropped, but the animations in "a" are
                // still built without group properties.
                const core::Value* properties = element.find("ag");
                if (properties && !properties->isDictionary())
                    note(int(Kind::Defaulted), keyPath(here, "ag"), "not a dictionary: no group properties");
                view.flex->setAnimation(PennantFlexAnimations::animationGroupFromArray(
                    animations->array(),
                    properties && properties->isDictionary() ? &properties->dictionary() : nullptr,
                    m_diagnostics, here));
            } else {
                note(int(Kind::Skipped), keyPath(here, "a"), "not a list: no animations");
            }
        }
        // The "ut" tag is the key under which the container files this view's interaction history
        // when a click happens.
        if (const core::Value* tag = element.find("ut")) {
            if (tag->isString())
                view.flex->setUiTag(tag->string().utf8());
            else
                note(int(Kind::Defaulted), keyPath(here, "ut"), "not a text: tag left as it was");
        }
        if (view.flex->takesContainerView())
            view.flex->setContainerView(m_containerView);
        result.push_back(std::move(view));
    }
    return result;
}

PennantFlexAd::Built PennantFlexAd::labelFromDictionary(const core::Dictionary& element,
                                                        const gfx::Rect& frame, const std::string& path) {
    auto label = std::make_shared<PennantLabelView>(frame);
    label->setBackgroundColor(gfx::Color::clear());
    if (const core::Value* text = element.find("x")) {
        if (text->isString())
            label->setText(text->string().utf8());
        else
            note(int(Kind::Defaulted), keyPath(path, "x"), "not a text: no text");
    }
    // Any size outside (0, kMaxFontSize] falls back to the system size: "fs" 250 or -3 gives the
    // system size. readFloat has already replaced non-finite values.
    float size = readFloat(element, "fs", static_cast<float>(gfx::Font::kSystemFontSize), path);
    if (!(size > 0 && size <= kMaxFontSize)) {
        note(int(Kind::Defaulted), keyPath(path, "fs"), "font size out of range");
        size = static_cast<float>(gfx::Font::kSystemFontSize);
    }
    std::optional<gfx::Font> font;
    // A named font is used only when "fn" is a text and the font is found; otherwise the system
    // font of the same size is used.
    if (const core::Value* name = element.find("fn"); name && name->isString())
        font = gfx::Font::named(name->string().utf8(), size);
    label->setFont(font ? *font : gfx::Font::systemFont(size));
    // An explicit "fco" wins. Otherwise "fc" equal to 1 picks the host's secondary colour, and any
    // other value picks the primary colour.
    std::optional<gfx::Color> color = readColor(element, "fco", std::nullopt, path);
    if (!color)
        color = readInteger(element, "fc", 0, path) == 1 ? secondaryTextColor() : primaryTextColor();
    label->setTextColor(*color);
    label->setAdjustsFontSizeToFitWidth(readBool(element, "afstfw", true, path));
    label->setMinimumFontSize(readFloat(element, "mfs", 8, path));
    // Defaults: fit-to-width on, minimum size 8, one line. A negative "nol" is raised to 0.
    label->setNumberOfLines(std::max(0, readInteger(element, "nol", 1, path)));
    return built(label);
}

PennantFlexAd::Built PennantFlexAd::imageViewFromDictionary(const core::Dictionary& element,
                                                            const gfx::Rect& frame, const std::string& path) {
    // "$" here names an asset from the table; an image element without one is skipped.
    const core::Value* name = element.find("$");
    if (!name || !name->isString()) {
        note(int(Kind::Skipped), keyPath(path, "$"), "no asset name");
        return {};
    }
    auto image = imageForAsset(name->string().utf8(), keyPath(path, "$"));
    // A null result means the asset was not fetched, is not a picture, or crossed a limit. In the
    // last case the ad has already failed and viewsFromArray stops.
    if (!image)
        return {};
    auto view = std::make_shared<PennantImageView>(frame, image);
    view->setBeveled(readBool(element, "b", false, path));
    if (view->beveled()) {
        // Bevel width and radius are clamped into [0, kMaxExtent]; the corner meeting point is
        // passed on as read.
        const auto extent = [](float value) {
            return std::clamp(value, 0.0f, static_cast<float>(kMaxExtent));
        };
        view->setBevelWidth(extent(readFloat(element, "bw", 0.5f, path)));
        view->setBevelRadius(extent(readFloat(element, "br", 6.5f, path)));
        view->setBevelCornerMeetingPoint(readFloat(element, "bcmp", 0.5f, path));
        // readColor returns the fallback when the key is absent or unreadable, so with a colour
        // fallback the optional always holds a value.
        view->setBevelDarkColor(*readColor(element, "bdc", gfx::Color::gray(0.4), path));
        view->setBevelLightColor(*readColor(element, "blc", gfx::Color::gray(0.937), path));
    }
    return built(view);
}

std::shared_ptr<gfx::Image> PennantFlexAd::imageForAsset(const std::string& name, const std::string& path) {
    // Null results are cached too, so a missing asset is reported once and each picture is decoded
    // and counted once.
    if (auto known = m_images.find(name); known != m_images.end())
        return known->second;
    std::shared_ptr<gfx::Image> image;
    if (m_assets) {
        if (auto bytes = m_assets->find(name); bytes != m_assets->end()) {
            core::Error error;
            image = gfx::Image::decode(bytes->second, 1, &error);
            // A picture that the decoder rejects as TooLarge fails the whole ad, whereas other
            // decode failures only skip the element.
            if (!image && error.code == gfx::Image::TooLarge) {
                overLimit(path, "the picture is larger than a picture may be");
                return nullptr;
            }
        }
    }
    if (image) {
        // Counted at 4 bytes per pixel: a 1000×1000 picture adds 4,000,000, so under the default
        // 32 << 20 (33,554,432) eight such pictures fit and a ninth fails the ad.
        m_decodedBytes += std::size_t(image->pixelWidth()) * std::size_t(image->pixelHeight()) * 4;
        if (m_decodedBytes > m_limits.maxDecodedBytes) {
            overLimit(path, "the pictures together are larger than an ad's may be");
            return nullptr;
        }
    } else {
        note(int(Kind::Skipped), path, "the asset was not fetched or is not a picture");
    }
    m_images[name] = image;
    return image;
}

PennantFlexAd::Built PennantFlexAd::gradientViewFromDictionary(const core::Dictionary& element,
                                                               const gfx::Rect& frame,
                                                               const std::string& path) {
    // Without "ia", the alpha is 0.5 and the end point is kDefaultGradientEndPoint; with "ia" 0.8,
    // both are 0.8.
    const float initialAlpha = readFloat(element, "ia", 0.5f, path);
    // The markup has no key of its own for the end point: "ia" sets it too.
    const float endPoint = readFloat(element, "ia", kDefaultGradientEndPoint, "");
    // The base colour defaults to the host's ad background colour.
    const gfx::Color base = *readColor(element, "bc", adBackgroundColor(), path);
    return built(std::make_shared<PennantGradientView>(frame, base, initialAlpha, endPoint));
}

// A plain rectangle takes only its frame; its background is set by viewsFromArray like any other
// element's.
PennantFlexAd::Built PennantFlexAd::plainViewFromDictionary(const core::Dictionary& /*element*/,
                                                            const gfx::Rect& frame,
                                                            const std::string& /*path*/) {
    return built(std::make_shared<PennantPlainView>(frame));
}

PennantFlexAd::Built PennantFlexAd::pagesViewFromDictionary(const core::Dictionary& element,
                                                            const gfx::Rect& frame, const std::string& path,
                                                            int depth) {
    // `depth` counts the paged areas around this one. With maxPageDepth 4, a paged area at depth 0
    // through 3 is built, so four levels nest, and one at depth 4 fails the ad.
    if (depth + 1 > m_limits.maxPageDepth) {
        overLimit(path, "paged areas nested more than " + std::to_string(m_limits.maxPageDepth) + " deep");
        return {};
    }
    // Beyond the element budget no page can exist; the bound keeps offsets and counts small.
    const int initialPage =
        std::clamp(readInteger(element, "ip", 0, path), 0, static_cast<int>(m_limits.maxElements));
    // A text "pr" other than "s" skips the element; a missing or non-text "pr" is accepted.
    if (const core::Value* style = element.find("pr");
        style && style->isString() && style->string().view() != u"s") {
        note(int(Kind::Skipped), keyPath(path, "pr"),
             "unknown paging style \"" + style->string().utf8() + "\"");
        return {};
    }
    auto pages = PennantPagingScrollView::create(frame, static_cast<unsigned>(initialPage));
    const core::Value* list = element.find("p");
    if (list && !list->isArray()) {
        note(int(Kind::Defaulted), keyPath(path, "p"), "not a list: no pages");
        list = nullptr;
    }
    const std::size_t count = list ? list->array().size() : 0;
    // Each page counts as an element: a page costs room even when empty.
    if (m_elementCount + count > m_limits.maxElements) {
        overLimit(keyPath(path, "p"), "more than " + std::to_string(m_limits.maxElements) + " elements");
        return {};
    }
    m_elementCount += count;
    pages->setNumberOfPages(static_cast<unsigned>(count), m_containerView);
    for (std::size_t n = 0; n < count && !m_overLimit; ++n) {
        const core::Value& page = list->array()[n];
        const std::string here = keyPath(path, "p") + "[" + std::to_string(n) + "]";
        // A page that is not a dictionary still occupies its slot and stays empty.
        if (!page.isDictionary()) {
            note(int(Kind::Defaulted), here, "not a page: left empty");
            continue;
        }
        // Each page's "v" list is built one level deeper and added to page n.
        for (const auto& built : viewsFromArray(page.dictionary().find("v"), keyPath(here, "v"), depth + 1))
            pages->addContentSubview(built.view, static_cast<unsigned>(n));
    }
    // A limit crossed inside any page discards this whole paged area.
    if (m_overLimit)
        return {};
    return built(pages);
}

// ---------------------------------------------------------------------------------------------
// Colours and values

gfx::Color PennantFlexAd::primaryTextColor() const {
    // The host delegate, or null once it is gone, lets the colour set pick host-specific colours.
    auto host = m_pennantDelegate.lock();
    return m_colors->primaryTextColor(host.get());
}

gfx::Color PennantFlexAd::secondaryTextColor() const {
    auto host = m_pennantDelegate.lock();
    return m_colors->secondaryTextColor(host.get());
}

gfx::Color PennantFlexAd::adBackgroundColor() const {
    auto host = m_pennantDelegate.lock();
    return m_colors->adBackgroundColor(host.get());
}

// Drops the finding when no diagnostics sink was given or the path is empty.
void PennantFlexAd::note(int kind, const std::string& path, const std::string& message) {
    if (m_diagnostics && !path.empty())
        m_diagnostics->add(static_cast<Kind>(kind), path, message);
}

// An absent key gives the fallback silently, an unreadable one gives it with a finding, and a
// non-finite number gives it without a finding.
float PennantFlexAd::readFloat(const core::Dictionary& d, const char* key, float fallback,
                               const std::string& path) {
    const core::Value* value = d.find(key);
    auto read = Parsing::tryFloat(value);
    if (value && !read)
        note(int(Kind::Defaulted), keyPath(path, key), "not a number");
    return read && std::isfinite(*read) ? *read : fallback;
}

// An absent key gives the fallback silently; a present but unreadable one gives it with a finding.
int PennantFlexAd::readInteger(const core::Dictionary& d, const char* key, int fallback,
                               const std::string& path) {
    const core::Value* value = d.find(key);
    auto read = Parsing::tryInteger(value);
    if (value && !read)
        note(int(Kind::Defaulted), keyPath(path, key), "not an integer");
    return read.value_or(fallback);
}

// An absent key gives the fallback silently; a present but unreadable one gives it with a finding.
bool PennantFlexAd::readBool(const core::Dictionary& d, const char* key, bool fallback,
                             const std::string& path) {
    const core::Value* value = d.find(key);
    auto read = Parsing::tryBool(value);
    if (value && !read)
        note(int(Kind::Defaulted), keyPath(path, key), "not a boolean");
    return read.value_or(fallback);
}

// There is no caller fallback: a missing, unreadable or out-of-range rectangle all give the zero
// rectangle, and the last two record a finding.
gfx::Rect PennantFlexAd::readRect(const core::Dictionary& d, const char* key, const std::string& path) {
    const core::Value* value = d.find(key);
    auto read = Parsing::tryRect(value);
    if (read && !isSane(*read)) {
        note(int(Kind::Defaulted), keyPath(path, key), "a rectangle out of range");
        return {};
    }
    if (value && !read)
        note(int(Kind::Defaulted), keyPath(path, key), "not a rectangle");
    return read.value_or(gfx::Rect());
}

// The fallback may be nullopt, which lets labelFromDictionary tell an absent "fco" apart from a
// given colour.
std::optional<gfx::Color> PennantFlexAd::readColor(const core::Dictionary& d, const char* key,
                                                   std::optional<gfx::Color> fallback,
                                                   const std::string& path) {
    const core::Value* value = d.find(key);
    auto read = Parsing::tryColor(value);
    if (value && !read)
        note(int(Kind::Defaulted), keyPath(path, key), "not a colour");
    return read ? read : fallback;
}
