#pragma once

#include "ads/core/PennantFlexAdDelegate.h"
#include "ads/core/PennantMarkupAd.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}
namespace ui {
class View;
}
class PennantDelegate;
class PennantFlexAdContainerView;
class PennantFlexAdViewProtocol;
class PennantFlexColors;
class PennantFlexDiagnostics;
class PennantURLDownload;

// What a markup may ask for at most.
struct PennantFlexLimits {
    std::size_t maxElements = 256;          // entries of every element list, pages' included
    int maxPageDepth = 4;                   // paged areas inside paged areas
    std::size_t maxAssets = 16;             // pictures to download
    std::size_t maxAssetBytes = 1 << 20;    // downloaded bytes per picture
    std::size_t maxDecodedBytes = 32 << 20; // decoded pixels of all pictures together (4 bytes each)
};

// Turns the markup of a markup ad into a tree of views inside one container: it downloads the
// pictures the markup names, builds labels, pictures, gradients, plain rectangles and paged areas
// with their animations, and tells its delegate (the ad) that the ad is ready or has failed,
// exactly once.
//
// A markup is untrusted network input, so what it may ask for is bounded (Limits); a markup over a
// bound fails the ad with OverLimit, which leaves the banner showing the ad it had.
class PennantFlexAd : public PennantMarkupAd, public std::enable_shared_from_this<PennantFlexAd> {
public:
    static constexpr const char* ErrorDomain = "kPennantFlexAdErrorDomain";
    enum ErrorCode {
        AssetTableNotDictionary = -1, // "$" is present but not a dictionary
        OverLimit = -2,               // more elements, nesting, assets or picture than Limits allow
    };
    using Limits = PennantFlexLimits;
    // What an offline decode produced: the container when the ad loaded, else the error.
    struct Outcome {
        std::shared_ptr<PennantFlexAdContainerView> container;
        std::optional<core::Error> error;
    };

    // Makes the decoder and its container (with `frame`); nothing is read or fetched before
    // buildFlexAd(). The delegates are not retained. `colors` are the environment's default
    // colours; `diagnostics`, when given, must outlive the decoder.
    static std::shared_ptr<PennantFlexAd>
    create(core::Dictionary markup, std::weak_ptr<PennantFlexAdDelegate> delegate,
           std::weak_ptr<PennantDelegate> pennantDelegate, const gfx::Rect& frame,
           std::shared_ptr<PennantFlexColors> colors, PennantFlexDiagnostics* diagnostics = nullptr,
           const Limits& limits = {});
    // Decodes and builds at once with the given asset bytes (by asset name) instead of
    // downloading; an asset without bytes fails as a failed download would. For tools, fuzzing and
    // measuring: no network, default colours.
    static Outcome decodeWithAssets(const core::Dictionary& markup, const gfx::Rect& frame,
                                    const std::map<std::string, core::Data>& assets,
                                    PennantFlexDiagnostics* diagnostics = nullptr, const Limits& limits = {});
    ~PennantFlexAd() override;

    const std::shared_ptr<PennantFlexAdContainerView>& containerView() const { return m_containerView; }
    const std::optional<std::map<std::string, core::Data>>& assets() const { return m_assets; }
    const std::optional<core::Dictionary>& decodedMarkup() const { return m_decodedMarkup; }
    const std::optional<std::vector<std::shared_ptr<PennantURLDownload>>>& downloads() const {
        return m_downloads;
    }

    // Starts loading: reads the asset table and the container's settings, starts the downloads,
    // and builds at once when there is nothing to download.
    void buildFlexAd();
    void downloadDidSucceed(PennantURLDownload& download);
    void downloadDidFail(PennantURLDownload& download);
    void assetsDidFinishLoading();
    void didFailWithError(const core::Error& error);

    gfx::Color primaryTextColor() const;
    gfx::Color secondaryTextColor() const;
    gfx::Color adBackgroundColor() const;

    // PennantMarkupAd: the container once the tree is built.
    std::shared_ptr<PennantAdView> containerAdView() const override;

    // A built element: its view, and the same object as a flex view.
    struct Built {
        std::shared_ptr<ui::View> view;
        PennantFlexAdViewProtocol* flex = nullptr;
    };

private:
    PennantFlexAd() = default;
    // The views of an element list ("v"), skipped elements left out; `depth` counts the paged
    // areas around the list.
    std::vector<Built> viewsFromArray(const core::Value* list, const std::string& path, int depth);
    Built labelFromDictionary(const core::Dictionary& element, const gfx::Rect& frame,
                              const std::string& path);
    Built imageViewFromDictionary(const core::Dictionary& element, const gfx::Rect& frame,
                                  const std::string& path);
    Built gradientViewFromDictionary(const core::Dictionary& element, const gfx::Rect& frame,
                                     const std::string& path);
    Built plainViewFromDictionary(const core::Dictionary& element, const gfx::Rect& frame,
                                  const std::string& path);
    Built pagesViewFromDictionary(const core::Dictionary& element, const gfx::Rect& frame,
                                  const std::string& path, int depth);
    // The decoded picture of an asset, decoded once however many elements show it.
    std::shared_ptr<gfx::Image> imageForAsset(const std::string& name, const std::string& path);
    void startAsset(const std::string& name, const std::string& url);
    void cancelDownloads();
    void overLimit(const std::string& path, const std::string& what);

    // Single values, with a Defaulted finding when one is present but unreadable.
    float readFloat(const core::Dictionary& d, const char* key, float fallback, const std::string& path);
    int readInteger(const core::Dictionary& d, const char* key, int fallback, const std::string& path);
    bool readBool(const core::Dictionary& d, const char* key, bool fallback, const std::string& path);
    gfx::Rect readRect(const core::Dictionary& d, const char* key, const std::string& path);
    std::optional<gfx::Color> readColor(const core::Dictionary& d, const char* key,
                                        std::optional<gfx::Color> fallback, const std::string& path);
    void note(int kind, const std::string& path, const std::string& message);

    std::optional<std::map<std::string, core::Data>> m_assets;
    std::weak_ptr<PennantFlexAdDelegate> m_delegate;
    std::weak_ptr<PennantDelegate> m_pennantDelegate;
    std::shared_ptr<PennantFlexAdContainerView> m_containerView;
    std::optional<core::Dictionary> m_decodedMarkup;
    std::optional<std::vector<std::shared_ptr<PennantURLDownload>>> m_downloads;

    std::shared_ptr<PennantFlexColors> m_colors;
    PennantFlexDiagnostics* m_diagnostics = nullptr;
    Limits m_limits;
    const std::map<std::string, core::Data>* m_localAssets = nullptr; // offline decoding only
    std::map<std::string, std::shared_ptr<gfx::Image>> m_images;
    std::size_t m_elementCount = 0;
    std::size_t m_decodedBytes = 0;
    bool m_overLimit = false;
    bool m_finished = false;
    bool m_built = false;
    std::optional<core::Error> m_failure;
};
