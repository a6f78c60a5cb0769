#pragma once

#include "platform/foundation/Value.h"
#include "server/MarkupLint.h"

#include <filesystem>
#include <optional>
#include <string>

// The markup of an ad file: the "markup" of a catalog ad's answer, the "markup" of a bare ad
// answer, or a bare markup object. A file in a catalog's ads/ folder also knows the catalog's
// static folder, where its "{base}/static/..." pictures are.
class FlexAdFile {
public:
    // Nothing, with `error` set, when the file cannot be read or holds no markup.
    static std::optional<FlexAdFile> load(const std::filesystem::path& file, std::string& error);

    const core::Value& markup() const { return m_markup; }
    const std::optional<std::filesystem::path>& staticRoot() const { return m_staticRoot; }

    // The markup with every paged area opening on `page` (as its "ip").
    void openPagesAt(int page);

    // Where assets come from: `assetsDir` (by the last segment of the URL's path, else by the
    // asset's name) when given, else the catalog's static folder for "{base}/static/" URLs, else
    // the http or https URL itself.
    adserver::MarkupLint::AssetFetcher fetcher(const std::string& assetsDir) const;

private:
    core::Value m_markup;
    std::optional<std::filesystem::path> m_staticRoot;
};
