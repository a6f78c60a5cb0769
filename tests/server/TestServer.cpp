/*
 * Runs an AdServer on a thread of its own with its own GLib main context. The constructor blocks
 * until that thread's loop is actually running, or rethrows whatever constructing or listening
 * threw. The destructor quits the loop, then sets m_stopping under the mutex, so the thread
 * destroys the server and frees the loop only afterwards, and finally joins.
 */
#include "TestServer.h"

#include <future>
#include <glib.h>
#include <stdexcept>

TestServer::TestServer(adserver::ServerConfig config) {
    std::promise<void> ready;
    auto started = ready.get_future();
    // ready is captured by reference; the constructor waits on its future before returning.
    m_thread = std::thread([this, config = std::move(config), &ready]() mutable {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        try {
            adserver::AdServer server(std::move(config));
            server.listen();
            // m_server points at an object on the thread's stack, valid only while the thread
            // stays in this block, that is until the destructor sets m_stopping.
            m_server = &server;
            m_port = server.port();
            m_loop = loop;
            // Signal only once the loop runs, so a quit from the test cannot come too early.
            GSource* idle = g_idle_source_new();
            g_source_set_callback(
                idle,
                [](gpointer data) -> gboolean {
                    static_cast<std::promise<void>*>(data)->set_value();
                    return G_SOURCE_REMOVE;
                },
                &ready, nullptr);
            g_source_attach(idle, context);
            g_source_unref(idle);
            g_main_loop_run(loop);
            // After the loop returns, the thread waits for the destructor's signal before the
            // server and loop are torn down.
            std::unique_lock lock(m_stopMutex);
            m_stopped.wait(lock, [this] { return m_stopping; });
        } catch (...) {
            // A failure before the loop runs reaches the constructor through the promise;
            // started.get() rethrows it after the thread is joined.
            ready.set_exception(std::current_exception());
        }
        g_main_loop_unref(loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    });
    try {
        started.get();
    } catch (...) {
        m_thread.join();
        throw;
    }
}

TestServer::~TestServer() {
    g_main_loop_quit(m_loop);
    {
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopped.notify_one();
    m_thread.join();
}

std::filesystem::path TestServer::demoCatalog() {
    return std::filesystem::path(PELMO_SOURCE_DIR) / "server" / "catalog";
}

adserver::ServerConfig TestServer::demoConfig() {
    adserver::ServerConfig config;
    config.catalog = demoCatalog();
    config.port = 0;
    return config;
}
