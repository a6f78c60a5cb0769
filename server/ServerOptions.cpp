/*
 * Turns command-line arguments into ServerOptions, starting from the defaults with the given
 * catalog. It throws std::invalid_argument for an unknown option, a missing value or a bad port.
 * Options may be written as "--name value" or "--name=value". A later option overrides an earlier
 * one, except --fault, which accumulates rules.
 */
#include "server/ServerOptions.h"

#include <charconv>
#include <stdexcept>

namespace adserver {

ServerOptions ServerOptions::parse(const std::vector<std::string>& arguments,
                                   const std::string& defaultCatalog) {
    ServerOptions options;
    options.config.catalog = defaultCatalog;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        // Only "--" options are split at "=", so "--port=0" gives name "--port" and value "0",
        // while "-h=x" stays whole and is reported as unknown.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // take() returns the inline value, or consumes the next argument by advancing i so that
        // the outer loop skips it.
        auto take = [&]() -> std::string {
            if (hasValue)
                return value;
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(name + " needs a value");
            return arguments[++i];
        };
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--port") {
            std::string text = take();
            int port = -1;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            // The whole text must be a number from 0 to 65535, so "80a", "-1" and "70000" all
            // throw.
            if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
                throw std::invalid_argument("--port needs a port number from 0 to 65535, got \"" + text +
                                            "\"");
            options.config.port = port;
        } else if (name == "--catalog") {
            options.config.catalog = take();
        } else if (name == "--event-log") {
            options.config.eventLog = take();
        } else if (name == "--bind") {
            options.config.bind = take();
        } else if (name == "--base-url") {
            options.config.baseUrl = take();
            while (!options.config.baseUrl.empty() && options.config.baseUrl.back() == '/')
                options.config.baseUrl.pop_back();
        } else if (name == "--fault") {
            options.config.faults.push_back(FaultRule::fromSpec(take()));
        } else {
            // Quotes the argument exactly as given, including any "=value" part.
            throw std::invalid_argument("unknown option \"" + arguments[i] + "\"");
        }
    }
    return options;
}

std::string ServerOptions::usage() {
    return "usage: pennant-adserver [--port N] [--catalog DIR] [--event-log FILE] [--bind ADDR]\n"
           "                        [--base-url URL] [--fault PATH:KIND[=VALUE],...]...\n"
           "  --port N          port to listen on (0 picks a free one; default 8765)\n"
           "  --catalog DIR     the catalog folder to serve (default: the demo catalog)\n"
           "  --event-log FILE  append every request to FILE as one JSON line\n"
           "  --bind ADDR       IP address to listen on (default 127.0.0.1)\n"
           "  --base-url URL    what {base} becomes in served files (default: as the client asked)\n"
           "  --fault SPEC      misbehave on PATH (a trailing * matches a prefix); KIND is one of\n"
           "                    delay=SECONDS, status=CODE, truncate=BYTES, garbage[=BYTES], drop,\n"
           "                    count=N (expire after N requests), e.g. /ad_source.php:status=503,count=1\n"
           "The first line on standard output is \"listening on http://ADDR:PORT\".\n";
}

} // namespace adserver
