#include "ads/click/PennantBrowserErrorMessage.h"

std::optional<std::string> PennantBrowserErrorMessage::forCode(int code) {
    switch (code) {
    case -999: // cancelled
        return std::nullopt;
    case -1000: // bad URL
    case -1002: // unsupported URL
        return "That page is not supported.";
    case -1001: // timed out
    case -1004: // cannot connect to host
    case -1005: // connection lost
    case -1008: // resource unavailable
    case -1009: // not connected to the internet
    case -2000: // cannot load from network
        return "Couldn't connect to that page.";
    case -1100: // file does not exist
    case -1101: // file is a directory
    case -3000: // the download-file failures: create, open, close, write, remove, move
    case -3001:
    case -3002:
    case -3003:
    case -3004:
    case -3005:
        return "That file can't be displayed.";
    case -1103: // data longer than allowed
        return "That page is too large to load.";
    case -1200: // secure connection failed and the server-certificate failures
    case -1201:
    case -1202:
    case -1203:
    case -1204:
        return "That page is not secure.";
    default: // cannot find host, name lookup failed, too many redirects, bad answer, ...
        return "That page could not be loaded.";
    }
}
