/*
 * Implements a loopback HTTP test server on libsoup. Each request is recorded as a Received, then
 * answered from a per-path route or with a 404. A Reply can also hang the request, stall partway
 * through the body, or drop the connection. Hung messages stay referenced in m_held until
 * answerHeld replies to those whose client is still there; the destructor releases any left. The
 * server only progresses while the main loop runs, as openIdleConnections does through
 * RunLoop::runUntil.
 */
#include "tests/platform/net/TestServer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/Transfer.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <stdexcept>

namespace testing_support {

// Collects every value of a possibly repeated header in received order, comparing names with
// sameHeaderName.
std::vector<std::string> TestServer::Received::headerValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const net::Header& header : headers) {
        if (net::sameHeaderName(header.name, name))
            values.push_back(header.value);
    }
    return values;
}

TestServer::Reply TestServer::Reply::text(std::string body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    // Content-Type marks the body as text; redirect sets only Location and a short body.
    reply.headers.push_back({"Content-Type", "text/plain"});
    return reply;
}

TestServer::Reply TestServer::Reply::redirect(int status, std::string location) {
    Reply reply;
    reply.status = status;
    reply.headers.push_back({"Location", std::move(location)});
    reply.body = "moved";
    return reply;
}

// chunkedText and stalling build on text, so they keep its status and Content-Type.
TestServer::Reply TestServer::Reply::chunkedText(std::string body) {
    Reply reply = text(std::move(body));
    reply.chunked = true;
    return reply;
}

TestServer::Reply TestServer::Reply::hanging() {
    Reply reply;
    reply.hang = true;
    return reply;
}

TestServer::Reply TestServer::Reply::stalling(std::string partialBody) {
    Reply reply = text(std::move(partialBody));
    reply.stall = true;
    return reply;
}

TestServer::Reply TestServer::Reply::dropped() {
    Reply reply;
    reply.drop = true;
    return reply;
}

TestServer::TestServer() {
    m_server = soup_server_new(nullptr, nullptr);
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port on IPv4 loopback; the actual port is read back from
    // the server's URIs.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    gboolean listening =
        soup_server_listen(m_server, address, static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    if (!listening) {
        // The GError message is copied before the error is freed so it survives into the
        // exception.
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("test server cannot listen: " + message);
    }
    GSList* uris = soup_server_get_uris(m_server);
    m_port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // A null path registers the handler for every path. The captureless lambda converts to a C
    // callback and `this` travels as user data, so the TestServer has to stay alive while the
    // server can still call it.
    soup_server_add_handler(
        m_server, nullptr,
        [](SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
           gpointer self) { serve(server, message, path, query, self); },
        this, nullptr);
}

TestServer::~TestServer() {
    // These references were taken in serve; they are released before the server disconnects.
    for (SoupServerMessage* message : m_held)
        g_object_unref(message);
    soup_server_disconnect(m_server);
    g_object_unref(m_server);
}

void TestServer::route(const std::string& path, Handler handler) {
    // Routing the same path again replaces its handler; lookup uses the exact path without the
    // query.
    m_routes[path] = std::move(handler);
}

void TestServer::route(const std::string& path, Reply reply) {
    // The reply is captured by value, so every request to the path gets a copy of the same reply.
    route(path, [reply](const Received&) { return reply; });
}

std::string TestServer::url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(pathAndQuery);
}

std::size_t TestServer::countReceived(std::string_view path) const {
    std::size_t count = 0;
    for (const Received& request : m_received)
        count += request.path == path ? 1 : 0;
    return count;
}

// Binds port 0 to learn a port the system treats as free, then closes the socket, leaving that
// port unbound at return.
unsigned TestServer::unusedPort() {
    GSocket* socket =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_socket_bind(socket, address, FALSE, nullptr);
    GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
    unsigned port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_object_unref(address);
    g_object_unref(loopback);
    g_socket_close(socket, nullptr);
    g_object_unref(socket);
    return port;
}

void TestServer::serve(SoupServer*, SoupServerMessage* message, const char*, void*, void* self) {
    static_cast<TestServer*>(self)->serve(message);
}

void TestServer::serve(SoupServerMessage* message) {
    Received request;
    request.method = soup_server_message_get_method(message);
    GUri* uri = soup_server_message_get_uri(message);
    request.path = g_uri_get_path(uri);
    // A request without a query records an empty string.
    request.query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer data) {
            static_cast<net::Headers*>(data)->push_back({name, value});
        },
        &request.headers);
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    const char* bytes = static_cast<const char*>(g_bytes_get_data(body, &size));
    // An empty body may give null data, so an empty string is used in that case.
    request.body.assign(bytes ? bytes : "", size);
    g_bytes_unref(body);
    // Recorded before routing, so countReceived also includes hung, dropped and 404 requests.
    m_received.push_back(request);

    auto route = m_routes.find(request.path);
    Reply reply = route == m_routes.end() ? Reply::text("no such path", 404) : route->second(request);
    if (reply.hang) {
        // Pausing holds back the response until answerHeld unpauses it.
        soup_server_message_pause(message);
        // A client that gives up ends the message; it must not be answered afterwards.
        for (const char* signal : {"finished", "disconnected"}) {
            g_signal_connect(message, signal, G_CALLBACK(+[](SoupServerMessage* gone, gpointer) {
                                 g_object_set_data(G_OBJECT(gone), "test-server-gone", GINT_TO_POINTER(1));
                             }),
                             nullptr);
        }
        // The extra reference keeps the message alive after libsoup finishes with it, so
        // answerHeld can still read the gone flag.
        m_held.push_back(static_cast<SoupServerMessage*>(g_object_ref(message)));
        return;
    }
    answer(message, reply);
}

void TestServer::openIdleConnections(std::size_t count) {
    const std::string path = "/test-server-idle-connection";
    // A hanging reply keeps each request's connection busy, forcing the client to open a new
    // connection for the next one.
    route(path, Reply::hanging());
    const std::size_t before = countReceived(path);
    // A shared_ptr keeps the counter valid for the completion handlers even if one completes after
    // a wait times out.
    auto done = std::make_shared<std::size_t>(0);
    for (std::size_t i = 0; i < count; ++i) {
        net::Transfer::Handlers handlers;
        handlers.onComplete = [done](const net::Result& result) {
            EXPECT_TRUE(result.ok()) << result.errorMessage;
            ++*done;
        };
        net::Transfer::start(net::Request::get(url(path)), std::move(handlers));
    }
    // Held until all have arrived, so each came on a connection of its own.
    auto& loop = core::RunLoop::main();
    // Counting from `before` keeps earlier requests to the same path from satisfying the wait.
    EXPECT_TRUE(loop.runUntil([&] { return countReceived(path) == before + count; }, 10));
    answerHeld(Reply::text("idle"));
    EXPECT_TRUE(loop.runUntil([&] { return *done == count; }, 10));
}

std::size_t TestServer::answerHeld(const Reply& reply) {
    // The list is taken out first, so m_held starts empty again and messages held later are
    // neither answered nor released here.
    std::vector<SoupServerMessage*> held = std::move(m_held);
    m_held.clear();
    std::size_t answered = 0;
    for (SoupServerMessage* message : held) {
        if (!g_object_get_data(G_OBJECT(message), "test-server-gone")) {
            answer(message, reply);
            if (!reply.drop) // a dropped message has no connection left to resume
                soup_server_message_unpause(message);
            ++answered;
        }
        // Every held message drops the reference serve took, whether it was answered or not.
        g_object_unref(message);
    }
    // The count leaves out clients that had already gone.
    return answered;
}

void TestServer::answer(SoupServerMessage* message, const Reply& reply) {
    // Dropping takes the raw connection away from libsoup and closes it, so the client sees the
    // connection end with no response at all.
    if (reply.drop) {
        if (GIOStream* stream = soup_server_message_steal_connection(message)) {
            g_io_stream_close(stream, nullptr, nullptr);
            g_object_unref(stream);
        }
        return;
    }
    // Passing nullptr as the reason phrase leaves the default phrase for the status.
    soup_server_message_set_status(message, static_cast<guint>(reply.status), nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const net::Header& header : reply.headers)
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    // A stalled body needs an open end: chunks, unless the reply states a length of its own.
    if (reply.chunked || (reply.stall && !net::findHeader(reply.headers, "Content-Length")))
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* responseBody = soup_server_message_get_response_body(message);
    soup_message_body_append(responseBody, SOUP_MEMORY_COPY, reply.body.data(), reply.body.size());
    // A stalled reply never completes its body, so the client keeps waiting for more.
    if (!reply.stall)
        soup_message_body_complete(responseBody);
}

} // namespace testing_support
