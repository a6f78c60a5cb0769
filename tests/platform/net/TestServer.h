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
        bool hang = false;    // never answer at all
        bool stall = false;   // send the head and the body so far, then never finish it

        static Reply text(std::string body, int status = 200);
        static Reply redirect(int status, std::string location);
        static Reply chunkedText(std::string body);
        static Reply hanging();
        static Reply stalling(std::string partialBody);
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

    // A port on 127.0.0.1 where nothing listens (connections to it are refused).
    static unsigned unusedPort();

private:
    static void serve(SoupServer*, SoupServerMessage* message, const char* path, void*, void* self);
    void serve(SoupServerMessage* message);

    SoupServer* m_server = nullptr;
    unsigned m_port = 0;
    std::map<std::string, Handler> m_routes;
    std::vector<Received> m_received;
};

} // namespace testing_support
