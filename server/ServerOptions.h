#pragma once

#include "server/ServerConfig.h"

#include <string>
#include <vector>

namespace adserver {

// The command line of pennant-adserver:
//   [--port N] [--catalog DIR] [--event-log FILE] [--bind ADDR] [--base-url URL]
//   [--fault PATH:KIND=VALUE,...]... [--help]
// Options take their value as the next word or after "=".
struct ServerOptions {
    ServerConfig config;
    bool help = false;

    // Throws std::invalid_argument with a message fit for the user.
    static ServerOptions parse(const std::vector<std::string>& arguments, const std::string& defaultCatalog);
    static std::string usage();
};

} // namespace adserver
