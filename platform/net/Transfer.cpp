#include "platform/net/Transfer.h"

#include "platform/foundation/GRefPtr.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HostAliases.h"
#include "platform/net/Session.h"

#include <libsoup/soup.h>

#include <algorithm>

namespace net {

namespace {

// libsoup's URL flags, typed for C++.
constexpr auto kUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

// Bytes asked of the body stream per read.
constexpr gsize kReadChunk = 64 * 1024;
// Bytes asked for when a body of declared length is all in and only its end is to come.
constexpr gsize kEndOfBodyRead = 256;
// The most memory set aside up front for a body of declared length.
constexpr std::uint64_t kMaxReserve = 8 * 1024 * 1024;

using core::adoptGRef;
using core::GRefPtr;
using core::GUniquePtr;

std::string uriText(GUri* uri) {
    GUniquePtr<char> text(g_uri_to_string(uri));
    return text ? text.get() : "";
}

bool isHttpUri(GUri* uri) {
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    if (!scheme || !host || !*host)
        return false;
    return g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0;
}

// The redirects whose target is in "Location". 300 (a choice for the user) and 304 (not modified)
// are answers, not redirects, so they end the transfer like any other status.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Headers collectHeaders(SoupMessageHeaders* headers) {
    Headers result;
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
            static_cast<Headers*>(data)->push_back(Header{name, value});
        },
        &result);
    return result;
}

// The URL actually fetched for `uri`: the same one, or the alias's address in place of its
// host. In the second case `hostHeader` gets what the server is told it was asked for.
GRefPtr<GUri> wireUri(GUri* uri, std::string& hostHeader) {
    const char* host = g_uri_get_host(uri);
    auto alias = host ? HostAliases::lookup(host) : std::nullopt;
    if (!alias)
        return GRefPtr<GUri>(uri);
    hostHeader = host;
    if (hostHeader.find(':') != std::string::npos)
        hostHeader = "[" + hostHeader + "]";
    if (int port = g_uri_get_port(uri); port > 0)
        hostHeader += ":" + std::to_string(port);
    return adoptGRef(g_uri_build(g_uri_get_flags(uri), g_uri_get_scheme(uri), g_uri_get_userinfo(uri),
                                 alias->host.c_str(), alias->port.value_or(-1), g_uri_get_path(uri),
                                 g_uri_get_query(uri), g_uri_get_fragment(uri)));
}

std::string messageOf(const GUniquePtr<GError>& error) {
    return error && error->message ? error->message : "Unknown error.";
}

} // namespace

// The GLib objects of one transfer, kept out of the header.
struct Transfer::Io {
    GRefPtr<GCancellable> cancellable = adoptGRef(g_cancellable_new());
    GRefPtr<GUri> uri; // the URL being fetched now
    GRefPtr<SoupMessage> message;
    GRefPtr<GInputStream> stream;  // the current response's body
    GRefPtr<GSource> silenceWatch; // real time, since the run loop's clock may be virtual
};

// The user data of one pending GLib call. It holds the transfer, so a transfer lives at least as
// long as its I/O, even after its owner let go of it or cancelled it.
struct Transfer::Pending {
    std::shared_ptr<Transfer> transfer;

    static void sent(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
        pending->transfer->m_ioPending = false;
        pending->transfer->noteProgress();
        pending->transfer->handleSent(stream, error);
    }

    static void read(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        pending->transfer->m_ioPending = false;
        pending->transfer->noteProgress();
        pending->transfer->handleRead(bytes, error);
    }
};

std::shared_ptr<Transfer> Transfer::start(Request request, Handlers handlers) {
    std::shared_ptr<Transfer> transfer(new Transfer(std::move(request), std::move(handlers)));
    transfer->begin();
    return transfer;
}

Transfer::Transfer(Request request, Handlers handlers)
    : m_request(std::move(request)), m_handlers(std::move(handlers)),
      m_url(m_request.url ? m_request.url->absoluteString() : std::string()), m_method(m_request.method),
      m_body(m_request.body), m_headers(m_request.headers), m_io(std::make_unique<Io>()) {}

Transfer::~Transfer() {
    if (m_timer)
        m_timer->invalidate();
    stopSilenceWatch();
    disposeStream();
}

void Transfer::begin() {
    m_activity = core::RunLoop::main().beginActivity();

    ErrorKind invalid = ErrorKind::None;
    std::string message;
    if (!isValidHeaderName(m_method)) {
        invalid = ErrorKind::InvalidRequest;
        message = "The method \"" + m_method + "\" is not an HTTP method.";
    }
    for (const Header& header : m_headers) {
        if (invalid == ErrorKind::None &&
            (!isValidHeaderName(header.name) || !isValidHeaderValue(header.value))) {
            invalid = ErrorKind::InvalidRequest;
            message = "The header \"" + header.name + "\" cannot be sent.";
        }
    }
    if (invalid == ErrorKind::None) {
        // core::Url has already refused spaces, line breaks and anything else GLib's parser
        // would let through to the request line.
        if (m_request.url)
            m_io->uri = adoptGRef(g_uri_parse(m_url.c_str(), kUriFlags, nullptr));
        if (!m_io->uri || !isHttpUri(m_io->uri.get())) {
            invalid = ErrorKind::InvalidUrl;
            message = m_request.url ? "The URL \"" + m_url + "\" is not an http or https URL."
                                    : std::string("The request has no valid URL.");
        } else {
            m_url = uriText(m_io->uri.get());
        }
    }
    if (invalid != ErrorKind::None) {
        // Reported on a later turn of the loop: the caller is still inside start().
        core::RunLoop::main().post(
            [self = shared_from_this(), invalid, message] { self->fail(invalid, message); });
        return;
    }

    if (m_request.timeoutSeconds > 0) {
        std::weak_ptr<Transfer> weak = weak_from_this();
        m_timer = core::RunLoop::main().scheduleTimer(m_request.timeoutSeconds, false, [weak](core::Timer&) {
            if (auto self = weak.lock())
                self->fail(ErrorKind::TimedOut, "The request timed out.");
        });
    }
    noteProgress();
    sendCurrent();
}

void Transfer::noteProgress() {
    if (m_finished)
        return;
    if (!m_activity)
        m_activity = core::RunLoop::main().beginActivity();
    stopSilenceWatch();
    m_io->silenceWatch = adoptGRef(g_timeout_source_new(static_cast<guint>(SilenceBeforeIdle * 1000)));
    g_source_set_callback(
        m_io->silenceWatch.get(),
        [](gpointer data) -> gboolean {
            if (auto self = static_cast<std::weak_ptr<Transfer>*>(data)->lock()) {
                self->stopSilenceWatch();
                // Nothing is lost: the pending I/O still holds the transfer, and the next bytes
                // (or the time-out) take the loop again before the owner hears of them.
                self->m_activity.reset();
            }
            return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<Transfer>(weak_from_this()),
        [](gpointer data) { delete static_cast<std::weak_ptr<Transfer>*>(data); });
    g_source_attach(m_io->silenceWatch.get(), nullptr);
}

void Transfer::stopSilenceWatch() {
    if (!m_io->silenceWatch)
        return;
    g_source_destroy(m_io->silenceWatch.get());
    m_io->silenceWatch.reset();
}

void Transfer::sendCurrent() {
    std::string aliasedHost;
    auto wire = wireUri(m_io->uri.get(), aliasedHost);
    m_io->message = adoptGRef(soup_message_new_from_uri(m_method.c_str(), wire.get()));
    SoupMessage* message = m_io->message.get();
    // Redirects are followed here, not by libsoup, so that the owner sees (and may stop at) each.
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    // libsoup sends a GET again whenever a reused connection closes before any answer, on the
    // next idle pooled connection, then the next: one request could reach the server once per
    // pooled connection. Only a reused connection leads to that, so a request that must not be
    // resent starts on a new one, and any other is resent once, on a new one.
    if (!m_request.mayResend)
        soup_message_add_flags(message, SOUP_MESSAGE_NEW_CONNECTION);
    g_signal_connect(message, "restarted", G_CALLBACK(+[](SoupMessage* restarted, gpointer) {
                         soup_message_add_flags(restarted, SOUP_MESSAGE_NEW_CONNECTION);
                     }),
                     nullptr);
    if (m_body) {
        auto* keep = new core::Data(*m_body);
        auto bytes = adoptGRef(g_bytes_new_with_free_func(
            keep->bytes(), keep->size(), [](gpointer data) { delete static_cast<core::Data*>(data); }, keep));
        soup_message_set_request_body_from_bytes(message, nullptr, bytes.get());
    }
    // After the body, so that the caller's Content-Type is the one sent.
    SoupMessageHeaders* headers = soup_message_get_request_headers(message);
    for (const Header& header : m_headers)
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    if (!aliasedHost.empty())
        soup_message_headers_replace(headers, "Host", aliasedHost.c_str());

    m_ioPending = true;
    soup_session_send_async(Session::shared(), message, G_PRIORITY_DEFAULT, m_io->cancellable.get(),
                            Pending::sent, new Pending{shared_from_this()});
}

void Transfer::handleSent(GInputStream* sentStream, GError* sentError) {
    auto stream = adoptGRef(sentStream);
    GUniquePtr<GError> error(sentError);
    if (m_finished) {
        // Cancelled or timed out while the request was on its way.
        if (stream) {
            m_io->stream = std::move(stream);
            disposeStream();
        }
        return;
    }
    if (!stream) {
        fail(ErrorKind::ConnectionFailed, messageOf(error));
        return;
    }
    m_io->stream = std::move(stream);
    m_status = static_cast<int>(soup_message_get_status(m_io->message.get()));
    SoupMessageHeaders* headers = soup_message_get_response_headers(m_io->message.get());
    m_responseHeaders = collectHeaders(headers);
    if (m_request.followRedirects && isRedirectStatus(m_status)) {
        if (const char* location = soup_message_headers_get_one(headers, "Location")) {
            followRedirect(m_status, location);
            return;
        }
    }
    acceptFinalResponse();
}

void Transfer::followRedirect(int status, const std::string& location) {
    if (m_redirects >= m_request.maxRedirects) {
        fail(ErrorKind::TooManyRedirects,
             "More than " + std::to_string(m_request.maxRedirects) + " redirects.");
        return;
    }
    GError* parseError = nullptr;
    GRefPtr<GUri> target;
    // The same rule as for a request's URL; GLib resolves the reference.
    if (core::Url::parse(location))
        target = adoptGRef(g_uri_parse_relative(m_io->uri.get(), location.c_str(), kUriFlags, &parseError));
    GUniquePtr<GError> error(parseError);
    if (!target) {
        fail(ErrorKind::BadRedirect,
             "The redirect target is not a URL" + (error ? ": " + messageOf(error) : std::string(".")));
        return;
    }
    RedirectHop hop{m_url, uriText(target.get()), status, m_responseHeaders};
    if (m_handlers.onRedirect) {
        // A copy: the handler may cancel, which releases the handlers.
        auto onRedirect = m_handlers.onRedirect;
        auto protector = shared_from_this();
        bool proceed = onRedirect(hop);
        if (m_finished || !proceed) {
            if (!m_finished)
                acceptFinalResponse();
            return;
        }
    }
    if (!isHttpUri(target.get())) {
        fail(ErrorKind::BadRedirect, "The redirect target \"" + hop.to + "\" is not an http or https URL.");
        return;
    }

    ++m_redirects;
    disposeStream(); // the redirect's own body is not wanted
    m_io->uri = std::move(target);
    m_url = hop.to;
    // As browsers do: 303 always, and 301/302 after a POST, continue with a body-less GET;
    // 307 and 308 repeat the request as it was.
    bool toGet =
        (status == 303 && m_method != "HEAD") || ((status == 301 || status == 302) && m_method == "POST");
    if (toGet) {
        m_method = "GET";
        m_body.reset();
        std::erase_if(m_headers, [](const Header& header) {
            return sameHeaderName(header.name, "Content-Type") ||
                   sameHeaderName(header.name, "Content-Length");
        });
    }
    sendCurrent();
}

void Transfer::acceptFinalResponse() {
    if (m_handlers.onResponse) {
        auto onResponse = m_handlers.onResponse;
        auto protector = shared_from_this();
        onResponse(Response{m_status, m_url, m_responseHeaders});
        if (m_finished)
            return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(m_io->message.get());
    // A declared length says early whether the body fits. Not when the body is compressed (the
    // limit is on the bytes we would keep), nor for HEAD (the length is that of a GET's body).
    m_declaredLength.reset();
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        !soup_message_headers_get_one(headers, "Content-Encoding") && m_method != "HEAD") {
        auto length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
        m_declaredLength = length;
        if (m_request.maxBodyBytes != 0 && length > m_request.maxBodyBytes) {
            fail(ErrorKind::BodyTooLarge,
                 "The body is larger than " + std::to_string(m_request.maxBodyBytes) + " bytes.");
            return;
        }
        // The length is the server's word, not bytes received: reserve no more than a modest size.
        m_received.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxReserve)));
    }
    readNext();
}

void Transfer::readNext() {
    // Each read sets aside a buffer of the size asked for: a body of declared length asks for no
    // more than is left of it, and once it is all in, a token amount for the end of the stream
    // (the end is still read, so that the connection is free again when the transfer ends).
    gsize count = kReadChunk;
    if (m_declaredLength) {
        const std::uint64_t received = m_received.size();
        count = received < *m_declaredLength
                    ? static_cast<gsize>(std::min<std::uint64_t>(kReadChunk, *m_declaredLength - received))
                    : kEndOfBodyRead;
    }
    m_ioPending = true;
    g_input_stream_read_bytes_async(m_io->stream.get(), count, G_PRIORITY_DEFAULT, m_io->cancellable.get(),
                                    Pending::read, new Pending{shared_from_this()});
}

void Transfer::handleRead(GBytes* readBytes, GError* readError) {
    auto bytes = adoptGRef(readBytes);
    GUniquePtr<GError> error(readError);
    if (m_finished) {
        disposeStream();
        return;
    }
    if (!bytes) {
        fail(ErrorKind::ConnectionFailed, messageOf(error));
        return;
    }
    gsize size = 0;
    auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes.get(), &size));
    if (size == 0) {
        Result result;
        result.status = m_status;
        result.url = m_url;
        result.headers = m_responseHeaders;
        result.body = core::Data(std::move(m_received));
        complete(std::move(result));
        return;
    }
    m_received.insert(m_received.end(), data, data + size);
    bytes.reset();
    if (m_request.maxBodyBytes != 0 && m_received.size() > m_request.maxBodyBytes) {
        fail(ErrorKind::BodyTooLarge,
             "The body is larger than " + std::to_string(m_request.maxBodyBytes) + " bytes.");
        return;
    }
    readNext();
}

void Transfer::fail(ErrorKind kind, std::string message) {
    Result result;
    result.error = kind;
    result.errorMessage = std::move(message);
    result.status = m_status;
    result.url = m_url;
    result.headers = m_responseHeaders;
    complete(std::move(result));
}

void Transfer::complete(Result result) {
    if (m_finished)
        return;
    m_finished = true;
    // A completed body needs no abort: its connection stays open for the next transfer.
    stopIo(!result.ok());
    auto onComplete = std::move(m_handlers.onComplete);
    m_handlers = {};
    auto protector = shared_from_this();
    if (onComplete)
        onComplete(result);
    // Held until the owner has seen the outcome, so virtual time counts its reaction as part of
    // this transfer.
    m_activity.reset();
}

void Transfer::cancel() {
    if (m_finished)
        return;
    m_finished = true;
    stopIo(true);
    m_handlers = {};
    m_activity.reset();
}

void Transfer::stopIo(bool abort) {
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    stopSilenceWatch();
    if (abort)
        g_cancellable_cancel(m_io->cancellable.get());
    m_received = {};
    // A read still pending returns (cancelled) later and lets go of the stream then.
    if (!m_ioPending)
        disposeStream();
}

void Transfer::disposeStream() {
    GRefPtr<GInputStream> stream = std::move(m_io->stream);
    if (!stream || g_input_stream_is_closed(stream.get()))
        return;
    // Closed asynchronously: dropping an open body stream would close it synchronously, and
    // libsoup's close reads out the rest of the body first, which could block the loop.
    // The stream's reference travels with the call and is released when it returns.
    GInputStream* closing = stream.release();
    g_input_stream_close_async(
        closing, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            auto owned = adoptGRef(G_INPUT_STREAM(source));
            g_input_stream_close_finish(owned.get(), result, nullptr);
        },
        nullptr);
}

} // namespace net
