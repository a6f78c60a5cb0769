#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace adserver {

// An answer before it goes out (and before any injected fault changes it).
struct ServerResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::map<std::string, std::string> headers;
    // What the request was, for the event log: "ad_request", "pixel", "click", "asset",
    // "strings", "canvas", "suggest", "landing", "store", "acquisition", "admin", "not_found".
    std::string kind = "not_found";
    std::string note; // a short reason for an error answer, also logged
    std::string adId; // the ad answered, clicked or counted, when there is one

    // Text that is not UTF-8 (a stray byte a client sent, echoed in an error) goes out with
    // replacement characters: an answer is always valid JSON.
    static ServerResponse json(int status, const nlohmann::json& body, const std::string& kind);
    static ServerResponse text(int status, const std::string& body, const std::string& kind);
};

} // namespace adserver
