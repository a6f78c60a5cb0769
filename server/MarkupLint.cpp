#include "server/MarkupLint.h"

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
    return "finding";
}

} // namespace

std::string MarkupLint::describe(const PennantFlexFinding& finding) {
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

MarkupLint::Result MarkupLint::lint(const core::Value& markup, const AssetFetcher& fetch) {
    Result result;
    auto add = [&](Kind kind, std::string path, std::string message) {
        result.findings.push_back({kind, std::move(path), std::move(message)});
        if (kind == Kind::Failure)
            result.fails = true;
    };
    if (!markup.isDictionary()) {
        add(Kind::Failure, "", "the markup is not a dictionary");
        return result;
    }
    // The assets come first: the client builds nothing until every one has arrived, and a
    // single failing download fails the whole ad.
    if (const core::Value* assets = markup.dictionary().find("$")) {
        if (!assets->isDictionary()) {
            add(Kind::Failure, "$", "the asset table is not a dictionary");
            return result;
        }
        for (const auto& [key, entry] : assets->dictionary()) {
            const std::string name = key.utf8();
            const std::string path = "$." + name;
            const core::Value* url = entry.isDictionary() ? entry.dictionary().find("u") : nullptr;
            if (!url || !url->isString()) {
                add(Kind::Skipped, path, "no string \"u\": not downloaded");
                continue;
            }
            std::string why;
            auto bytes = fetch(name, url->utf8(), why);
            if (!bytes) {
                add(Kind::Failure, path, "the download would fail: " + why);
                continue;
            }
            result.assets.emplace(name, std::move(*bytes));
        }
        if (result.fails)
            return result;
    }
    return result;
}

MarkupLint::AssetFetcher MarkupLint::catalogFetcher(std::filesystem::path staticRoot) {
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
        if (!bytes)
            why = "cannot read " + resolved.file.string();
        return bytes;
    };
}

} // namespace adserver
