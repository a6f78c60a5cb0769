/*
 * Reproduces offline how a client loads a markup ad. lint downloads the assets named in the
 * markup's "$" table through an AssetFetcher, then decodes the ad with PennantFlexAd and gathers
 * every diagnostic into a Result. catalogFetcher supplies those assets from a catalog's static
 * folder, and describe and Result::failure turn findings into lines of text.
 */
#include "server/MarkupLint.h"

#include "ads/render/PennantFlexAd.h"
#include "ads/render/PennantFlexAdContainerView.h"
#include "platform/foundation/FileSystem.h"
#include "server/SafePath.h"

#include <string_view>

namespace adserver {

namespace {

using Kind = PennantFlexFinding::Kind;

const char* kindWord(Kind kind) {
    switch (kind) {
    case Kind::Skipped:
        return "skipped";
    case Kind::Defaulted:
        return "defaulted";
    case Kind::Cap:
        return "cap";
    case Kind::Failure:
        return "failure";
    }
    // Reached only for a value outside the listed kinds.
    return "finding";
}

} // namespace

std::string MarkupLint::describe(const PennantFlexFinding& finding) {
    // A finding with an empty path is shown as "(markup)".
    return std::string(kindWord(finding.kind)) + " " + (finding.path.empty() ? "(markup)" : finding.path) +
           ": " + finding.message;
}

std::string MarkupLint::Result::failure() const {
    for (const auto& finding : findings) {
        if (finding.kind == Kind::Failure)
            return describe(finding);
    }
    return {};
}

MarkupLint::Result MarkupLint::lint(const core::Value& markup, const AssetFetcher& fetch,
                                    const gfx::Rect& frame) {
    Result result;
    PennantFlexDiagnostics diagnostics;
    // Copies the collected findings into the result and sets fails on any Failure; it runs exactly
    // once on each return path, so findings are never duplicated.
    auto finish = [&] {
        for (const auto& finding : diagnostics.findings()) {
            result.findings.push_back(finding);
            result.fails = result.fails || finding.kind == Kind::Failure;
        }
    };
    if (!markup.isDictionary()) {
        diagnostics.add(Kind::Failure, "", "the markup is not a dictionary");
        finish();
        return result;
    }
    // The client builds nothing until every asset has arrived, and one failing download fails
    // the whole ad: fetch them first, as it would. A table over the decoder's limit is left to
    // the decoder to refuse, without fetching anything.
    const core::Value* table = markup.dictionary().find("$");
    if (table && table->isDictionary()) {
        std::vector<std::pair<std::string, std::string>> wanted;
        for (const auto& [key, entry] : table->dictionary()) {
            // Entries that are not dictionaries, or that have no string "u", are not fetched.
            const core::Value* url = entry.isDictionary() ? entry.dictionary().find("u") : nullptr;
            if (url && url->isString())
                wanted.emplace_back(key.utf8(), url->utf8());
        }
        // When there are more assets than the limit, nothing is fetched, and the decoder runs with
        // no assets and reports the limit itself.
        if (wanted.size() <= PennantFlexLimits().maxAssets) {
            for (const auto& [name, url] : wanted) {
                std::string why;
                if (auto bytes = fetch(name, url, why))
                    result.assets.emplace(name, std::move(*bytes));
                else
                    diagnostics.add(Kind::Failure, "$." + name, "the download would fail: " + why);
            }
            // At this point the diagnostics can only hold download failures, so any finding means
            // a download failed; the ad is not decoded and the container stays empty.
            if (!diagnostics.findings().empty()) {
                finish();
                return result;
            }
        }
    }
    auto outcome = PennantFlexAd::decodeWithAssets(markup.dictionary(), frame, result.assets, &diagnostics);
    finish();
    // A decode error with no Failure finding still fails the result, through a finding built from
    // the error's domain, code and description.
    if (outcome.error && !result.fails) {
        const core::Error& error = *outcome.error;
        result.findings.push_back({Kind::Failure, "",
                                   "the ad fails to load: " + error.domain + " " +
                                       std::to_string(error.code) +
                                       (error.description ? " (" + *error.description + ")" : "")});
        result.fails = true;
    }
    if (!result.fails)
        result.container = std::move(outcome.container);
    return result;
}

MarkupLint::AssetFetcher MarkupLint::catalogFetcher(std::filesystem::path staticRoot) {
    // The asset name is ignored and only the URL picks the file: "{base}/static/img/a.png" is
    // resolved by SafePath as "img/a.png" under the static folder, and any status other than Ok
    // counts as a missing file.
    return [root = std::move(staticRoot)](const std::string&, const std::string& url,
                                          std::string& why) -> std::optional<core::Data> {
        constexpr std::string_view prefix = "{base}/static/";
        if (url.compare(0, prefix.size(), prefix) != 0) {
            why = "only \"{base}/static/...\" URLs can be checked, not " + url;
            return std::nullopt;
        }
        const auto resolved = SafePath::resolve(root, std::string_view(url).substr(prefix.size()));
        if (resolved.status != SafePath::Status::Ok) {
            why = "the catalog serves no file at " + url;
            return std::nullopt;
        }
        auto bytes = core::FileSystem::readFile(resolved.file.string());
        // On a read failure why is set and the empty optional is returned.
        if (!bytes)
            why = "cannot read " + resolved.file.string();
        return bytes;
    };
}

} // namespace adserver
