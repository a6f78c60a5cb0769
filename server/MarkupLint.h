#pragma once

#include "ads/render/PennantFlexDiagnostics.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PennantFlexAdContainerView;

namespace adserver {

// What a markup ad would come to on a client: every element and animation entry left out, every
// value that fell back to its default, every limit reached, and whether the ad fails to load.
// Creative authors run it with pennant-flex lint; the server runs it on every markup ad of its
// catalog and refuses those that would fail.
class MarkupLint {
public:
    // The bytes of one asset, given its name and its URL as the markup writes it (placeholders
    // and all); nothing, with `why` set, when the client's download would fail.
    using AssetFetcher = std::function<std::optional<core::Data>(const std::string& name,
                                                                 const std::string& url, std::string& why)>;

    struct Result {
        std::vector<PennantFlexFinding> findings;
        std::map<std::string, core::Data> assets; // what the client would have downloaded
        bool fails = false;
        // The built ad, when it loads: its animations start at its first drawing.
        std::shared_ptr<PennantFlexAdContainerView> container;
        // The first failure, as a line of text; empty when the ad loads.
        std::string failure() const;
    };

    // Fetches the assets, then builds the ad at `frame` as a client would, without a network.
    static Result lint(const core::Value& markup, const AssetFetcher& fetch,
                       const gfx::Rect& frame = {0, 0, 320, 48});

    // Reads "{base}/static/..." assets from a catalog's static folder, as the server would serve
    // them; any other URL cannot be checked and counts as a failing download.
    static AssetFetcher catalogFetcher(std::filesystem::path staticRoot);

    // "skipped v[1].a[0]: \"kt\" is empty": the form pennant-flex prints.
    static std::string describe(const PennantFlexFinding& finding);
};

} // namespace adserver
