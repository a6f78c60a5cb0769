#pragma once

#include "server/AdServer.h"

#include <filesystem>
#include <string>
#include <thread>

typedef struct _GMainLoop GMainLoop;

// Runs an AdServer on a thread of its own with its own main context, so a test can talk to it
// with blocking calls. Stops and joins on destruction.
class TestServer {
public:
    explicit TestServer(adserver::ServerConfig config);
    ~TestServer();

    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    adserver::AdServer& server() { return *m_server; }

    static std::filesystem::path demoCatalog();
    static adserver::ServerConfig demoConfig();

private:
    std::thread m_thread;
    GMainLoop* m_loop = nullptr;
    adserver::AdServer* m_server = nullptr;
    int m_port = 0;
};
