#pragma once

#include "server/FaultRule.h"

#include <filesystem>
#include <string>
#include <vector>

namespace adserver {

struct ServerConfig {
    std::filesystem::path catalog;
    std::string bind = "127.0.0.1"; // an IP address; loopback unless told otherwise
    int port = 8765;                // 0 picks a free port
    std::filesystem::path eventLog; // empty: events are kept in memory only
    std::vector<FaultRule> faults;  // in force from the start
    // What "{base}" becomes. Empty: the Host header the client used, or the listening address.
    std::string baseUrl;
    // Request bodies larger than this are refused with 413 and never held in memory.
    size_t maxBodyBytes = 1024 * 1024;
};

} // namespace adserver
