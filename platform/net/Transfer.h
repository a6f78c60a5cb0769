#pragma once

#include "platform/net/Request.h"
#include "platform/net/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Timer;
}

// GLib's types, declared as GLib does, so users of this header need no GLib include.
typedef struct _GInputStream GInputStream;
typedef struct _GBytes GBytes;
typedef struct _GError GError;

namespace net {

// One asynchronous HTTP transfer on the main run loop: a request, its redirects (each one offered
// to the owner), the response head, the body, and exactly one completion.
//
// Lifetime: a running transfer keeps itself alive (its pending I/O holds it), so a caller may start
// one and forget it; dropping the handle does not stop it. cancel() stops it for good: no handler is
// called after it, and the handlers (with whatever they captured) are released at once. So handlers
// must never reach an owner that has gone away: owners either cancel in their destructor or bind
// their handlers through a std::weak_ptr.
//
// Start, cancel and every handler belong to the main thread (the session lives on its context).
// Handlers run on the main run loop, never from inside start(): a request that cannot even be
// sent (bad URL, bad header) completes on a later turn of the loop, so the caller is never
// re-entered while it starts a transfer.
class Transfer : public std::enable_shared_from_this<Transfer> {
public:
    struct Handlers {
        // The head of the final response, before its body is read (optional).
        std::function<void(const Response&)> onResponse;
        // A redirect about to be followed; answering false stops there and the redirect response
        // becomes the final response (optional; without it every redirect is followed).
        std::function<bool(const RedirectHop&)> onRedirect;
        // Called exactly once per transfer unless it was cancelled first.
        std::function<void(const Result&)> onComplete;
    };

    static std::shared_ptr<Transfer> start(Request request, Handlers handlers);

    // Stops the transfer; idempotent; may be called from inside any handler.
    void cancel();

    // Completed or cancelled.
    bool isFinished() const noexcept { return m_finished; }
    const Request& request() const noexcept { return m_request; }
    // The URL being fetched: the request's URL, then each redirect target followed.
    const std::string& url() const noexcept { return m_url; }
    int redirectCount() const noexcept { return m_redirects; }

    // A transfer holds the main run loop busy (virtual time waits for it) only while bytes keep
    // coming: after this many real seconds without any, it lets go until the next bytes arrive,
    // so a server that holds a transfer open leaves the time-out to fire in virtual time. Half a
    // second, not less: a local server under a loaded sanitizer build can pause a few hundred
    // milliseconds, and virtual time must not move on past an answer that is merely slow.
    static constexpr double SilenceBeforeIdle = 0.5;

    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

private:
    struct Io;
    struct Pending;

    Transfer(Request request, Handlers handlers);
    void begin();
    void sendCurrent();
    void handleSent(GInputStream* stream, GError* error);
    void followRedirect(int status, const std::string& location);
    void acceptFinalResponse();
    void readNext();
    void handleRead(GBytes* bytes, GError* error);
    void fail(ErrorKind kind, std::string message);
    void complete(Result result);
    void stopIo(bool abort);
    void disposeStream();
    void noteProgress();
    void stopSilenceWatch();

    Request m_request;
    Handlers m_handlers;
    std::string m_url;
    std::string m_method;
    std::optional<core::Data> m_body;
    Headers m_headers;
    int m_redirects = 0;
    int m_status = 0;
    Headers m_responseHeaders;
    std::vector<std::uint8_t> m_received;
    // The final response's body length as its headers declare it, when that is the number of
    // bytes the body stream yields (not compressed, not a HEAD).
    std::optional<std::uint64_t> m_declaredLength;
    bool m_finished = false;
    bool m_ioPending = false;
    std::unique_ptr<Io> m_io;
    std::shared_ptr<core::Timer> m_timer;
    std::shared_ptr<void> m_activity;
};

} // namespace net
