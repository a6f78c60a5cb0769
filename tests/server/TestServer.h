#pragma once

#include "server/AdServer.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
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
    // The server thread tears down only once the test has finished with the loop: GLib's own locks
    // order the quit too, but ThreadSanitizer cannot see them.
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    GMainLoop* m_loop = nullptr;
    adserver::AdServer* m_server = nullptr;
    int m_port = 0;
};
