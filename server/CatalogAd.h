#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace adserver {

// One ad of the catalog, read from catalog/ads/<name>.json.
struct CatalogAd {
    std::string id;                       // used in its paths: /click/<id>, /pixel/<id>/cpm
    std::string kind;                     // "text", "banner", "search" or "markup"
    int weight = 1;                       // share in the rotation; 0 = only in test mode
    nlohmann::json answer;                // the ad answer, with placeholders
    nlohmann::json click;                 // the click answer, with placeholders
    std::vector<std::string> suggestions; // search ads: what the suggestion service offers
    std::filesystem::path source;

    // The action kind name, the answer's "6".
    std::string action() const { return answer.value("6", std::string()); }
};

} // namespace adserver
