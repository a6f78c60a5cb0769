#pragma once

#include "platform/net/Header.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;

namespace testing_support {

// An HTTP server on 127.0.0.1 (a free port) served by the main GLib context, so a test that runs
// core::RunLoop serves it too. Routes are exact paths; any other path answers 404.
class TestServer {
public:
    // A request as the server saw it; headers in arrival order, repeats kept.
    struct Received {
        std::string method;
        std::string path;
        std::string query;
        net::Headers headers;
        std::string body;

        // Every value sent under `name` (any case).
        std::vector<std::string> headerValues(std::string_view name) const;
    };

    struct Reply {
        int status = 200;
        net::Headers headers;
        std::string body;
        bool chunked = false; // send the body with chunked encoding (no length known up front)
        bool hang = false;    // answer only when answerHeld() is called (never, without it)
        bool stall = false;   // send the head and the body so far, then never finish it
        bool drop = false;    // close the connection without answering

        static Reply text(std::string body, int status = 200);
        static Reply redirect(int status, std::string location);
        static Reply chunkedText(std::string body);
        static Reply hanging();
        static Reply stalling(std::string partialBody);
        static Reply dropped();
    };

    using Handler = std::function<Reply(const Received&)>;

    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    void route(const std::string& path, Handler handler);
    void route(const std::string& path, Reply reply);

    // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
    std::string url(std::string_view pathAndQuery) const;
    unsigned port() const noexcept { return m_port; }
    const std::vector<Received>& received() const noexcept { return m_received; }
    std::size_t countReceived(std::string_view path) const;
    // Leaves `count` kept-alive connections from net::Session to this server idle in its pool
    // (runs the main loop until they are; gtest failures if they cannot be made).
    void openIdleConnections(std::size_t count);
    // Answers every request held by a hanging reply so far with `reply`; returns how many.
    std::size_t answerHeld(const Reply& reply);

    // A port on 127.0.0.1 where nothing listens (connections to it are refused).
    static unsigned unusedPort();

private:
    static void serve(SoupServer*, SoupServerMessage* message, const char* path, void*, void* self);
    void serve(SoupServerMessage* message);
    void answer(SoupServerMessage* message, const Reply& reply);

    SoupServer* m_server = nullptr;
    unsigned m_port = 0;
    std::map<std::string, Handler> m_routes;
    std::vector<Received> m_received;
    std::vector<SoupServerMessage*> m_held; // referenced
};

} // namespace testing_support
