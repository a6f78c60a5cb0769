/*
 * Serves HTTP requests through libsoup on the caller's GLib main context, turning each message
 * into a ServerRequest, answering it from the Router or the admin endpoint, and logging it to the
 * EventLog. onHeaders runs first for every message: it streams the body into a size-limited
 * RequestBody and can refuse an announced oversize body at once. onRequest then hands off to
 * handle, which computes the response and asks FaultInjector for a rule. A rule with a delay parks
 * the paused message in a Pending record until a timer fires. Every answered path ends in finish,
 * which applies the fault's changes, sends the response and then calls log.
 */
#include "server/AdServer.h"

#include "server/QueryString.h"
#include "server/RequestBody.h"

#include <ctime>
#include <libsoup/soup.h>
#include <stdexcept>

namespace adserver {

// State kept across a delay fault, from the moment handle pauses the message until onDelayElapsed
// or the destructor frees it; while waiting it is listed in m_pending.
struct AdServer::Pending {
    AdServer* server;
    SoupServerMessage* message; // one reference held while waiting
    ServerRequest request;
    ServerResponse response;
    std::optional<FaultRule> fault;
    int64_t receivedAt;
    // Null until handle creates the timeout source; the record holds one reference to it, dropped
    // when the record is freed.
    GSource* source = nullptr;
};

namespace {

// Object-data key under which onHeaders attaches the RequestBody to a message and readRequest
// finds it again.
constexpr const char* kBodyKey = "pelmo-request-body";

// Splits microseconds into whole seconds for strftime and a millisecond part appended by hand; for
// example 1234567 µs gives second 1 with ".234Z".
std::string isoTime(int64_t microseconds) {
    time_t seconds = static_cast<time_t>(microseconds / 1000000);
    struct tm utc {};
    gmtime_r(&seconds, &utc);
    char text[40];
    size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>((microseconds / 1000) % 1000));
    return text;
}

// Bytes that decode as nothing a client expects: not UTF-8, not JSON, not an image.
std::string garbageBytes(size_t count) {
    // A fixed seed makes the output depend only on count, so the same rule always sends the same
    // bytes; the first byte is forced to 0xff and the rest take the top byte of each LCG step.
    std::string bytes;
    bytes.reserve(count);
    uint32_t state = 0x9e3779b9u;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes.push_back(i == 0 ? static_cast<char>(0xff) : static_cast<char>(state >> 24));
    }
    return bytes;
}

// Accepts only letters, digits and the characters . - : [ ] up to 255 bytes, so that a Host header
// can go straight into a URL; "a/b", an empty value or one with a space is rejected.
bool saneHost(const std::string& host) {
    if (host.empty() || host.size() > 255)
        return false;
    for (unsigned char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// m_router reads m_config.catalog after the move, which works only because m_config is declared
// before m_router in the header and so is initialised first.
AdServer::AdServer(ServerConfig config)
    : m_config(std::move(config)), m_router(Catalog::load(m_config.catalog)), m_events(m_config.eventLog) {
    m_faults.addAll(m_config.faults);
}

// Tears down delays that never fired: destroying each source first stops its callback from running
// on a freed record, and the paused messages are released without being answered.
AdServer::~AdServer() {
    for (Pending* pending : m_pending) {
        g_source_destroy(pending->source);
        g_source_unref(pending->source);
        g_object_unref(pending->message);
        delete pending;
    }
    m_pending.clear();
    if (m_server) {
        soup_server_disconnect(m_server);
        g_object_unref(m_server);
    }
    if (m_context)
        g_main_context_unref(m_context);
}

void AdServer::listen() {
    if (m_server)
        throw std::runtime_error("the server is already listening");
    // Only a literal IP address is accepted; a hostname such as "localhost" makes this return
    // null.
    GInetAddress* address = g_inet_address_new_from_string(m_config.bind.c_str());
    if (!address)
        throw std::runtime_error("--bind needs an IP address such as 127.0.0.1, got \"" + m_config.bind +
                                 "\"");
    GSocketAddress* socketAddress = g_inet_socket_address_new(address, static_cast<guint16>(m_config.port));
    g_object_unref(address);

    // The context is kept so that delay timers attach to the same context the server is served on.
    m_context = g_main_context_ref_thread_default();
    m_server = soup_server_new("server-header", "pennant-adserver ", nullptr);
    // The early handler runs once the headers are in, before the body, so onHeaders can set up
    // body streaming and refuse a large body; onRequest runs after the whole body has arrived.
    soup_server_add_early_handler(m_server, nullptr, &AdServer::onHeaders, this, nullptr);
    soup_server_add_handler(m_server, nullptr, &AdServer::onRequest, this, nullptr);
    GError* error = nullptr;
    bool ok = soup_server_listen(m_server, socketAddress, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(socketAddress);
    if (!ok) {
        std::string why = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot listen on " + m_config.bind + ":" + std::to_string(m_config.port) +
                                 ": " + why);
    }
    // Reads back the bound port, which differs from the configured one when that is 0 and the
    // system picks a free port.
    GSList* uris = soup_server_get_uris(m_server);
    if (uris)
        m_port = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

std::string AdServer::url() const {
    bool ipv6 = m_config.bind.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + m_config.bind + "]" : m_config.bind) + ":" + std::to_string(m_port);
}

void AdServer::onHeaders(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* data) {
    // libsoup would gather the whole body in memory; the body is kept here instead, up to the
    // limit.
    auto* self = static_cast<AdServer*>(data);
    // Ownership passes to the message: the destroy notify deletes the RequestBody when the message
    // is finalised, and the got-chunk handler below uses the same pointer without holding its own
    // reference.
    auto* body = new RequestBody(self->m_config.maxBodyBytes);
    g_object_set_data_full(G_OBJECT(message), kBodyKey, body,
                           [](gpointer body) { delete static_cast<RequestBody*>(body); });
    // With accumulation off libsoup keeps no copy, so the got-chunk handler is the only place
    // chunks are stored.
    soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
    g_signal_connect(message, "got-chunk", G_CALLBACK(+[](SoupServerMessage*, GBytes* chunk, gpointer body) {
                         gsize size = 0;
                         const void* bytes = g_bytes_get_data(chunk, &size);
                         static_cast<RequestBody*>(body)->append(static_cast<const char*>(bytes), size);
                     }),
                     body);

    // A body announced too large is refused before it comes: a client that waits for leave to
    // send ("Expect: 100-continue") sends nothing, any other has what it sends read and dropped.
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    // Chunked and other encodings give no length up front; handle catches those once the received
    // total is known.
    if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH)
        return;
    goffset length = soup_message_headers_get_content_length(headers);
    // A negative length means none could be read, and such a request is let through.
    if (length < 0 || static_cast<guint64>(length) <= self->m_config.maxBodyBytes)
        return;
    int64_t receivedAt = g_get_real_time();
    ServerRequest request = self->readRequest(message, path);
    request.bodyBytes = static_cast<size_t>(length);
    self->finish(message, request, self->tooLarge(), std::nullopt, receivedAt);
}

// The Connection: close header ends the connection after the 413, so any unread body is not taken
// as the next request.
ServerResponse AdServer::tooLarge() const {
    std::string why = "the request body is larger than " + std::to_string(m_config.maxBodyBytes) + " bytes";
    auto response = ServerResponse::json(413, nlohmann::json{{"error", why}}, "too_large");
    response.note = why;
    response.headers["Connection"] = "close";
    return response;
}

void AdServer::onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* self) {
    static_cast<AdServer*>(self)->handle(message, path);
}

ServerRequest AdServer::readRequest(SoupServerMessage* message, const char* path) const {
    ServerRequest request;
    request.method = soup_server_message_get_method(message);
    request.path = path ? path : "/";
    if (GUri* uri = soup_server_message_get_uri(message)) {
        if (const char* query = g_uri_get_query(uri))
            request.rawQuery = query;
    }
    request.query = QueryString::parse(request.rawQuery);
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer data) {
            static_cast<ServerRequest*>(data)->headers.emplace_back(name, value);
        },
        &request);
    // RequestBody is preferred when onHeaders attached one; its received() total is what handle
    // compares against the limit. The flatten branch covers a message that has none.
    if (auto* body = static_cast<RequestBody*>(g_object_get_data(G_OBJECT(message), kBodyKey))) {
        request.body = body->bytes();
        request.bodyBytes = body->received();
    } else if (GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message))) {
        gsize size = 0;
        const char* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
        request.body.assign(bytes ? bytes : "", size);
        request.bodyBytes = size;
        g_bytes_unref(body);
    }
    // Computed last because baseUrlFor reads the headers gathered above.
    request.baseUrl = baseUrlFor(request);
    return request;
}

std::string AdServer::baseUrlFor(const ServerRequest& request) const {
    if (!m_config.baseUrl.empty())
        return m_config.baseUrl;
    // Answer with the address the client reached us by, so a client on another machine (with
    // --bind) gets URLs it can use.
    for (const auto& [name, value] : request.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Host") == 0 && saneHost(value))
            return "http://" + value;
    }
    return url();
}

void AdServer::handle(SoupServerMessage* message, const char* path) {
    int64_t receivedAt = g_get_real_time();
    ServerRequest request = readRequest(message, path);
    if (request.bodyBytes > m_config.maxBodyBytes) {
        // Sent in chunks with no length to judge it by beforehand.
        finish(message, request, tooLarge(), std::nullopt, receivedAt);
        return;
    }
    // Only "/admin" itself or paths under "/admin/" count; "/administrator" goes to the router.
    bool isAdmin = request.path == "/admin" || request.path.rfind("/admin/", 0) == 0;
    ServerResponse response;
    try {
        // std::invalid_argument from a bad fault rule is answered inside admin; any other
        // exception lands here as a 500 with the message kept in note for the log.
        response = isAdmin ? admin(request) : m_router.route(request);
    } catch (const std::exception& e) {
        // Whatever one request does, the server goes on serving the others.
        response = ServerResponse::json(500, nlohmann::json{{"error", "internal error"}}, "error");
        response.note = e.what();
    }
    // The response is built before the fault is chosen, so a drop or status fault still leaves the
    // routed result's kind and ad id in the event.
    std::optional<FaultRule> fault = isAdmin ? std::nullopt : m_faults.take(request.path);

    if (fault && fault->delay > 0) {
        // Paused, not slept: other requests go on being served meanwhile.
        auto* pending =
            new Pending{this, message, std::move(request), std::move(response), fault, receivedAt};
        // The extra reference keeps the paused message alive until onDelayElapsed or the
        // destructor releases it.
        g_object_ref(message);
        soup_server_message_pause(message);
        // The delay is in seconds and is rounded to whole milliseconds: 1.5 becomes 1500.5 and
        // then 1500 ms, and 0.0004 becomes 0 ms.
        pending->source = g_timeout_source_new(static_cast<guint>(fault->delay * 1000 + 0.5));
        g_source_set_callback(pending->source, &AdServer::onDelayElapsed, pending, nullptr);
        g_source_attach(pending->source, m_context);
        m_pending.insert(pending);
        return;
    }
    finish(message, request, std::move(response), fault, receivedAt);
}

int AdServer::onDelayElapsed(void* data) {
    auto* pending = static_cast<Pending*>(data);
    AdServer* self = pending->server;
    // Removed first so the destructor can no longer reach this record, which is deleted at the end
    // of this call.
    self->m_pending.erase(pending);
    bool dropped = pending->fault && pending->fault->drop;
    self->finish(pending->message, pending->request, std::move(pending->response), pending->fault,
                 pending->receivedAt);
    // A drop has stolen the connection in finish, so only a message still owned by the server is
    // unpaused to send its answer.
    if (!dropped)
        soup_server_message_unpause(pending->message);
    g_source_unref(pending->source);
    g_object_unref(pending->message);
    delete pending;
    // Returning G_SOURCE_REMOVE makes the timer fire once; the record's source reference is
    // dropped just above.
    return G_SOURCE_REMOVE;
}

void AdServer::finish(SoupServerMessage* message, const ServerRequest& request, ServerResponse response,
                      const std::optional<FaultRule>& fault, int64_t receivedAt) {
    if (fault) {
        if (fault->drop) {
            // Logged with no status, so the event shows status null and bytes 0, and the
            // connection is closed without any reply.
            log(message, request, response, std::nullopt, fault, receivedAt);
            if (GIOStream* stream = soup_server_message_steal_connection(message)) {
                g_io_stream_close(stream, nullptr, nullptr);
                g_object_unref(stream);
            }
            return;
        }
        if (fault->status) {
            response.status = fault->status;
            response.contentType = "text/plain; charset=utf-8";
            response.body = "injected fault: status " + std::to_string(fault->status) + "\n";
            // Location is kept only for 3xx statuses, so an injected 200 or 500 does not carry the
            // routed response's redirect target.
            if (fault->status < 300 || fault->status >= 400)
                response.headers.erase("Location");
        }
        if (fault->garbage) {
            response.body = garbageBytes(*fault->garbage);
            response.contentType = "application/octet-stream";
        }
        // Truncation comes last, so it also cuts garbage bytes: truncate 10 makes a 25-byte body
        // 10 bytes and leaves a 5-byte body as it is.
        if (fault->truncate && *fault->truncate < response.body.size())
            response.body.resize(*fault->truncate);
    }

    soup_server_message_set_status(message, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : response.headers)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    soup_server_message_set_response(message,
                                     response.contentType.empty() ? nullptr : response.contentType.c_str(),
                                     SOUP_MEMORY_COPY, response.body.data(), response.body.size());
    log(message, request, response, response.status, fault, receivedAt);
}

void AdServer::log(SoupServerMessage* message, const ServerRequest& request, const ServerResponse& response,
                   std::optional<int> status, const std::optional<FaultRule>& fault, int64_t receivedAt) {
    nlohmann::json headers = nlohmann::json::object();
    // Two Accept headers "a" and "b" are logged as "a, b".
    for (const auto& [name, value] : request.headers) {
        // Repeated headers are joined the way HTTP allows.
        if (headers.contains(name))
            headers[name] = headers[name].get<std::string>() + ", " + value;
        else
            headers[name] = value;
    }
    // A GET with no body logs body null, while a POST logs a string even when it is empty; the
    // logged body is cut to EventLog::kMaxBodyBytes.
    nlohmann::json event = {
        {"time", isoTime(receivedAt)},
        {"method", request.method},
        {"path", request.path},
        {"query", request.query},
        {"query_string", request.rawQuery},
        {"headers", headers},
        {"body", request.bodyBytes == 0 && request.method != "POST"
                     ? nlohmann::json(nullptr)
                     : nlohmann::json(request.body.substr(0, EventLog::kMaxBodyBytes))},
        {"status", status ? nlohmann::json(*status) : nlohmann::json(nullptr)},
        {"kind", response.kind},
        {"bytes", status ? response.body.size() : 0},
    };
    // A body too long to show whole, or refused, gives its full size.
    if (request.bodyBytes > std::min(request.body.size(), EventLog::kMaxBodyBytes))
        event["body_bytes"] = request.bodyBytes;
    // Absent when libsoup reports no remote host, and the event then has no remote field.
    if (const char* remote = soup_server_message_get_remote_host(message))
        event["remote"] = remote;
    if (!response.adId.empty())
        event["ad"] = response.adId;
    if (!response.note.empty())
        event["note"] = response.note;
    if (fault)
        event["fault"] = fault->toJson();
    m_events.append(event);
}

ServerResponse AdServer::admin(const ServerRequest& request) {
    // Every successful fault call answers with the full rule list, so the client sees the state
    // that results.
    auto faultList = [this]() {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& rule : m_faults.rules())
            list.push_back(rule.toJson());
        return ServerResponse::json(200, nlohmann::json{{"faults", list}}, "admin");
    };
    if (request.path == "/admin/faults") {
        if (request.method == "GET")
            return faultList();
        if (request.method == "DELETE") {
            m_faults.clear();
            return faultList();
        }
        if (request.method == "POST") {
            // The false argument makes a parse failure return a discarded value instead of
            // throwing.
            auto body = nlohmann::json::parse(request.body, nullptr, false);
            if (body.is_discarded()) {
                auto response =
                    ServerResponse::json(400, nlohmann::json{{"error", "the body is not JSON"}}, "admin");
                response.note = "the body is not JSON";
                return response;
            }
            std::vector<FaultRule> rules;
            try {
                // All or nothing: one bad rule in a list adds none of them.
                if (body.is_array()) {
                    for (const auto& item : body)
                        rules.push_back(FaultRule::fromJson(item));
                } else {
                    rules.push_back(FaultRule::fromJson(body));
                }
                // Reached only once every rule has parsed, since fromJson throwing skips the
                // addAll call.
                m_faults.addAll(std::move(rules));
            } catch (const std::invalid_argument& e) {
                auto response = ServerResponse::json(400, nlohmann::json{{"error", e.what()}}, "admin");
                response.note = e.what();
                return response;
            }
            return faultList();
        }
        auto response = ServerResponse::text(405, "use GET, POST or DELETE\n", "admin");
        response.headers["Allow"] = "GET, POST, DELETE";
        return response;
    }
    if (request.path == "/admin/events") {
        if (request.method != "GET" && request.method != "HEAD") {
            auto response = ServerResponse::text(405, "use GET\n", "admin");
            response.headers["Allow"] = "GET";
            return response;
        }
        std::string text;
        // Each stored line is already one JSON object, so joining them with newlines gives NDJSON.
        // HEAD takes this path too.
        for (const auto& line : m_events.lines())
            text += line + "\n";
        ServerResponse response;
        response.kind = "admin";
        response.contentType = "application/x-ndjson";
        response.body = std::move(text);
        return response;
    }
    // This also answers "/admin" itself and any other path under "/admin/".
    return ServerResponse::text(404, "no such admin path\n", "admin");
}

} // namespace adserver
