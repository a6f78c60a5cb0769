/*
 * Builds JSON and plain-text answers, setting the status, a UTF-8 content type, the body and the
 * log kind; headers and adId are left for the caller to fill.
 */
#include "server/ServerResponse.h"

namespace adserver {

ServerResponse ServerResponse::json(int status, const nlohmann::json& body, const std::string& kind) {
    ServerResponse response;
    response.status = status;
    response.contentType = "application/json; charset=utf-8";
    // Compact output with non-ASCII left unescaped, and invalid UTF-8 replaced rather than thrown
    // on.
    response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    response.kind = kind;
    return response;
}

ServerResponse ServerResponse::text(int status, const std::string& body, const std::string& kind) {
    ServerResponse response;
    response.status = status;
    response.contentType = "text/plain; charset=utf-8";
    response.body = body;
    response.kind = kind;
    // The text also serves as the logged note.
    response.note = body;
    return response;
}

} // namespace adserver
