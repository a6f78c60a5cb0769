#pragma once

#include "server/CatalogAd.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace adserver {

class CatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder the server serves from:
//   ads/*.json      one ad each (see CatalogAd), rotated in file-name order
//   static/...      served under /static/ as is (icons, pictures, string tables, canvas page)
//   landing/...     pages served under /landing/, with placeholders filled in
// Loading checks everything a client will rely on and throws CatalogError naming the file and
// the fault, so a broken catalog stops the server at start-up instead of serving bad ads.
class Catalog {
public:
    static Catalog load(const std::filesystem::path& folder);

    const std::vector<CatalogAd>& ads() const { return m_ads; }
    const CatalogAd* find(std::string_view id) const;
    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path staticRoot() const { return m_root / "static"; }
    std::filesystem::path landingRoot() const { return m_root / "landing"; }

    // Why an answer cannot serve as an ad of this kind; empty when it can.
    static std::string checkAnswer(const std::string& kind, const nlohmann::json& answer);
    static constexpr const char* kStringsFolder = "iphone/i18n/20090609";

private:
    std::filesystem::path m_root;
    std::vector<CatalogAd> m_ads;
};

} // namespace adserver
