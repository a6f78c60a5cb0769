#pragma once

#include <map>
#include <string>
#include <vector>

// A deliberately plain HTTP/1.1 client on a blocking socket: it sends exactly the bytes asked
// for (so paths reach the server unnormalised) and reports what came back, including a dropped
// connection or a body shorter than announced.
struct HttpResult {
    bool connected = false;
    bool gotResponse = false; // a status line arrived
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

// Sends these bytes as they are (a whole request, malformed or not) and reads until the server closes.
HttpResult httpRaw(int port, const std::string& request);
HttpResult httpRequest(int port, const std::string& method, const std::string& target,
                       const std::string& body = "",
                       const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});
inline HttpResult httpGet(int port, const std::string& target) {
    return httpRequest(port, "GET", target);
}
