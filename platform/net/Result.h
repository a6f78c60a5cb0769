#pragma once

#include "platform/foundation/Data.h"
#include "platform/net/Header.h"

#include <string>

namespace net {

enum class ErrorKind {
    None,
    InvalidUrl,       // the URL text is not an http or https URL
    InvalidRequest,   // a method or header that cannot be sent (not a token, a line break in a value)
    ConnectionFailed, // name lookup, connect, TLS or the connection broke off
    TimedOut,         // the transfer's time-out passed first
    BodyTooLarge,     // the body grew past Request::maxBodyBytes
    TooManyRedirects, // more than Request::maxRedirects redirects
    BadRedirect,      // a redirect's target is not a URL, or not an http or https one (a store's "itms:")
};

// A stable name for logs and test output ("timed out", ...).
const char* errorKindName(ErrorKind kind) noexcept;

// The head of a response.
struct Response {
    int status = 0;
    std::string url; // the URL that answered
    Headers headers;
};

// One redirect about to be followed.
struct RedirectHop {
    std::string from; // the URL that answered with the redirect
    std::string to;   // its target, resolved against `from`
    int status = 0;   // 301, 302, 303, 307 or 308
    Headers headers;  // the redirect response's headers
};

// The outcome of a transfer. `status`, `url` and `headers` describe the last response received
// (status 0 when none came), also on failure; `body` is the whole body on success and empty on
// failure.
struct Result {
    ErrorKind error = ErrorKind::None;
    std::string errorMessage; // a sentence for the log when `error` is set
    int status = 0;
    std::string url;
    Headers headers;
    core::Data body;

    bool ok() const noexcept { return error == ErrorKind::None; }
};

} // namespace net
