#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Url.h"
#include "platform/net/Header.h"

#include <cstddef>
#include <optional>
#include <string>

namespace net {

// What to send. A present body (even an empty one) is sent as is, with the method given; the body's
// type, if it needs one, is a "Content-Type" header of `headers`.
struct Request {
    // Parsed, so every URL that reaches a transfer passed core::Url's rule; nothing (text that is
    // not a URL) and any URL that is not http or https with a host fail with InvalidUrl.
    std::optional<core::Url> url;
    std::string method = "GET";
    Headers headers;
    std::optional<core::Data> body;
    // The whole transfer, redirects and body included, must end within this many seconds of the
    // main run loop's clock; zero or less means no limit.
    double timeoutSeconds = 60;
    // A body longer than this fails the transfer (nothing of it is kept); zero means no limit.
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    bool followRedirects = true;
    // Following more redirects than this fails the transfer (a loop never ends otherwise).
    int maxRedirects = 20;
    // A request sent on a kept-alive connection that the server closes without answering (it
    // may have timed the idle connection out just then) is sent once more, on a new connection,
    // as browsers do. A request that must never reach the server twice (an impression pixel, a
    // click) says false: it goes out on a new connection of its own and is never sent again.
    bool mayResend = true;

    static Request get(std::optional<core::Url> url) {
        Request request;
        request.url = std::move(url);
        return request;
    }
    static Request get(std::string_view url) { return get(core::Url::parse(url)); }
    static Request post(std::string_view url, core::Data body) {
        Request request;
        request.url = core::Url::parse(url);
        request.method = "POST";
        request.body = std::move(body);
        return request;
    }
};

} // namespace net
