#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace adserver {

// What the router needs of one HTTP request, copied out of libsoup's message.
struct ServerRequest {
    std::string method = "GET";
    std::string path;                                         // as sent, still percent-encoded
    std::string rawQuery;                                     // as sent, without "?"
    std::map<std::string, std::string> query;                 // decoded pairs
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order
    std::string body;
    size_t bodyBytes = 0; // as sent: more than body holds when the body was too large to keep
    std::string baseUrl;  // "http://host:port", fills "{base}"
};

} // namespace adserver
