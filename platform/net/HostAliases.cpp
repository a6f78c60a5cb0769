/*
 * Keeps a process-wide table from case-folded host names to parsed addresses. set checks both the
 * name and the address text before storing anything, lookup folds the asked name the same way, and
 * remove and clear edit the table directly.
 */
#include "platform/net/HostAliases.h"

#include <glib.h>

#include <map>

namespace net {

namespace {

std::map<std::string, HostAliases::Address>& table() {
    static std::map<std::string, HostAliases::Address> aliases;
    return aliases;
}

std::string folded(std::string_view name) {
    std::string result(name);
    for (char& c : result)
        c = g_ascii_tolower(c);
    return result;
}

bool isHostCharacter(char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_';
}

bool isHostName(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        if (!isHostCharacter(c))
            return false;
    }
    return true;
}

std::optional<HostAliases::Address> parseAddress(std::string_view text) {
    HostAliases::Address address;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        // A missing closing bracket, or nothing between the brackets as in "[]", is refused; the
        // inside may hold only hex digits, colons and dots.
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        address.host = std::string(text.substr(1, close - 1));
        for (char c : address.host) {
            if (!g_ascii_isxdigit(c) && c != ':' && c != '.')
                return std::nullopt;
        }
        rest = text.substr(close + 1);
    } else {
        size_t colon = text.find(':');
        // Without brackets the first colon ends the host, so an unbracketed "::1" gives an empty
        // host and is refused.
        address.host = std::string(text.substr(0, colon));
        if (!isHostName(address.host))
            return std::nullopt;
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (rest.empty())
        return address;
    if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6)
        return std::nullopt;
    int port = 0;
    for (char c : rest.substr(1)) {
        if (!g_ascii_isdigit(c))
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    // Port 0 and values above 65535, such as 99999, are refused.
    if (port < 1 || port > 65535)
        return std::nullopt;
    address.port = port;
    return address;
}

} // namespace

bool HostAliases::set(std::string_view name, std::string_view address) {
    auto parsed = parseAddress(address);
    if (!isHostName(name) || !parsed)
        return false;
    table()[folded(name)] = std::move(*parsed);
    return true;
}

void HostAliases::remove(std::string_view name) {
    table().erase(folded(name));
}

void HostAliases::clear() {
    table().clear();
}

std::optional<HostAliases::Address> HostAliases::lookup(std::string_view name) {
    const auto& aliases = table();
    // An empty table answers at once, without building the folded name.
    if (aliases.empty())
        return std::nullopt;
    auto found = aliases.find(folded(name));
    if (found == aliases.end())
        return std::nullopt;
    return found->second;
}

} // namespace net
