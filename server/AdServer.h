#pragma once

#include "server/EventLog.h"
#include "server/FaultInjector.h"
#include "server/Router.h"
#include "server/ServerConfig.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GMainContext GMainContext;
typedef struct _GHashTable GHashTable;

namespace adserver {

// pennant-adserver: serves the catalog over HTTP with libsoup on a GLib main context, logs
// every request, applies injected faults and offers the admin endpoint:
//   GET /admin/faults            the rules in force, {"faults": [...]}
//   POST /admin/faults           adds a rule (a JSON object) or several (an array)
//   DELETE /admin/faults         removes every rule
//   GET /admin/events            the event log so far, one JSON object per line
// Admin requests are never subject to faults, so a test can always undo what it set. A request
// body over the configured limit is refused with 413, as soon as its length is known.
class AdServer {
public:
    // Loads the catalog and opens the event log. Throws CatalogError or std::runtime_error.
    explicit AdServer(ServerConfig config);
    ~AdServer();
    AdServer(const AdServer&) = delete;
    AdServer& operator=(const AdServer&) = delete;

    // Starts listening on the main context that is the calling thread's default; requests are
    // served while that context runs. Throws std::runtime_error when the address is unusable.
    void listen();
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" for the address listened on.
    std::string url() const;

    FaultInjector& faults() { return m_faults; }
    EventLog& events() { return m_events; }
    const Catalog& catalog() const { return m_router.catalog(); }

private:
    struct Pending;

    static void onHeaders(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* self);
    static void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* self);
    static int onDelayElapsed(void* pending);
    void handle(SoupServerMessage* message, const char* path);
    ServerRequest readRequest(SoupServerMessage* message, const char* path) const;
    std::string baseUrlFor(const ServerRequest& request) const;
    ServerResponse admin(const ServerRequest& request);
    ServerResponse tooLarge() const;
    void finish(SoupServerMessage* message, const ServerRequest& request, ServerResponse response,
                const std::optional<FaultRule>& fault, int64_t receivedAt);
    void log(SoupServerMessage* message, const ServerRequest& request, const ServerResponse& response,
             std::optional<int> status, const std::optional<FaultRule>& fault, int64_t receivedAt);

    ServerConfig m_config;
    Router m_router;
    FaultInjector m_faults;
    EventLog m_events;
    SoupServer* m_server = nullptr;
    GMainContext* m_context = nullptr;
    int m_port = 0;
    std::set<Pending*> m_pending; // delayed answers not yet sent
};

} // namespace adserver
