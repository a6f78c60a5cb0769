#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

// The command line of the application.
struct Options {
    bool headless = false;
    std::optional<std::string> script;
    std::optional<std::string> audioCapture;
    bool virtualTime = false;
    // Web and mail URLs the application hands over also go to the desktop (window front end).
    bool openUrls = false;
    std::optional<std::string> container;
    double scale = 1;
    std::optional<std::string> adServer;
    std::optional<std::string> requestHost;
    std::optional<std::string> staticHost;
    std::optional<std::string> storeHosts; // four host names separated by commas
    std::optional<std::string> affiliateHost;
    std::optional<std::string> mapHostPrefixes; // two host prefixes ending with a dot, comma-separated
    std::optional<std::string> videoHosts;      // two host names separated by a comma
    std::optional<std::string> location;
    std::optional<std::string> interface;  // main interface file other than the bundle's
    std::optional<std::string> resources;
    std::optional<std::string> logFile;
    std::optional<std::string> language;
    // Ask the ad network for its test ads of this action kind only ("call", "contact", ...).
    std::optional<std::string> testAdAction;
    // Banners hold back fresh ads while a landing screen covers the application.
    bool pauseRefreshWhileCovered = false;
    bool help = false;
    bool version = false;

    // Parses argv; on a bad command line returns nullopt and writes the reason to `error`.
    static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
    static std::string usage(const std::string& program);
};

} // namespace host
