#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// Host names that transfers reach at another address, such as names of the ad network's partners
// served by a local stand-in. A URL whose host is an alias is fetched from the alias's address,
// with the name kept everywhere else: in the Host header sent, in redirect hops, in results. So
// a server behind an alias answers as if it were that host. Names compare without case.
// Main thread only.
class HostAliases {
public:
    // `address` is a host with an optional port ("127.0.0.1:8765", "[::1]:80"); a new address
    // for a name replaces the old. False (and nothing set) when either is not usable.
    static bool set(std::string_view name, std::string_view address);
    static void remove(std::string_view name);
    static void clear();

    struct Address {
        std::string host; // IPv6 without brackets
        std::optional<int> port;
    };
    static std::optional<Address> lookup(std::string_view name);

    HostAliases() = delete;
};

} // namespace net
