/*
 * Parses the command line into Options and supplies the help text. parse looks each argument up
 * first in a table of flags and then in a table of options that take a value; each value option is
 * a small setter that stores the text and answers whether it is acceptable. A value comes either
 * after '=' in the same argument or as the next argument. After the loop, rules across options
 * reject combinations of headless, script, virtual time and URL opening.
 */
#include "platform/host/Options.h"

#include <glib.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace host {

namespace {

// An http or https address with a host, as the ad client needs for a server's base URL.
bool isHttpUrl(const std::string& text) {
    // Whitespace anywhere fails at once, before the URI parser sees the text.
    if (text.find_first_of(" \t\r\n") != std::string::npos)
        return false;
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return false;
    const std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool ok = (scheme == "http" || scheme == "https") && host && *host;
    g_uri_unref(uri);
    return ok;
}

// An action kind name: a non-empty word of letters, digits, '-' and '_'.
bool isActionName(const std::string& text) {
    // For example 'call' and 'in-app_2' pass; an empty text and 'call me' fail.
    return !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "0123456789-_") == std::string::npos;
}

} // namespace

std::optional<Options> Options::parse(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // Options that store their text as given, and server addresses, which must be http(s) URLs.
    auto text = [](std::optional<std::string>& field) {
        return [&field](const std::string& v) {
            field = v;
            return true;
        };
    };
    auto address = [](std::optional<std::string>& field) {
        return [&field](const std::string& v) {
            // The value is stored before the check, but a failed check makes parse return nullopt,
            // so the stored text is never seen.
            field = v;
            return isHttpUrl(v);
        };
    };
    std::map<std::string, std::function<bool(const std::string&)>> withValue{
        {"--script", text(o.script)},
        {"--audio-capture", text(o.audioCapture)},
        {"--container", text(o.container)},
        {"--ad-server", address(o.adServer)},
        {"--request-host", address(o.requestHost)},
        {"--static-host", address(o.staticHost)},
        {"--store-hosts", text(o.storeHosts)},
        {"--affiliate-host", text(o.affiliateHost)},
        {"--map-host-prefixes", text(o.mapHostPrefixes)},
        {"--video-hosts", text(o.videoHosts)},
        {"--location", text(o.location)},
        {"--interface", text(o.interface)},
        {"--resources", text(o.resources)},
        {"--log-file", text(o.logFile)},
        {"--language", text(o.language)},
        {"--test-ad-action",
         [&](const std::string& v) {
             o.testAdAction = v;
             return isActionName(v);
         }},
        {"--scale",
         [&](const std::string& v) {
             // Only the exact texts '1' and '2' pass; '2.0' fails.
             if (v != "1" && v != "2")
                 return false;
             o.scale = v == "2" ? 2 : 1;
             return true;
         }},
    };
    std::map<std::string, bool*> flags{
        {"--headless", &o.headless},  {"--virtual-time", &o.virtualTime},
        {"--open-urls", &o.openUrls}, {"--pause-refresh-while-covered", &o.pauseRefreshWhileCovered},
        {"--help", &o.help},          {"-h", &o.help},
        {"--version", &o.version}};
    // Index 0 is the program name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        // Only arguments starting with '--' split at the first '=': '--scale=2' becomes '--scale'
        // with '2', '--script=a=b' gets 'a=b', and '-h=x' stays whole and is unknown.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // A flag given an inline value, such as '--headless=1', does not match here and, not being
        // in the value table, is reported as unknown.
        if (auto f = flags.find(arg); f != flags.end() && !inlineValue) {
            *f->second = true;
            continue;
        }
        auto w = withValue.find(arg);
        if (w == withValue.end()) {
            error = "unknown option '" + args[i] + "'";
            return std::nullopt;
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value even when it starts with '--', so '--script
            // --headless' sets the script to '--headless'.
            value = args[++i];
        } else {
            error = "option '" + arg + "' needs a value";
            return std::nullopt;
        }
        if (!w->second(value)) {
            error = "bad value '" + value + "' for option '" + arg + "'";
            if (arg == "--ad-server" || arg == "--request-host" || arg == "--static-host")
                error += ": give an http:// or https:// address, such as http://127.0.0.1:8080";
            if (arg == "--test-ad-action")
                error += ": give an action kind such as call, contact, app or url";
            return std::nullopt;
        }
    }
    // Help and version are exempt from this check and the next, so usage or the version can still
    // be shown.
    if (o.headless && !o.script && !o.help && !o.version) {
        // Nothing would drive the application, and nothing would end it.
        error = "--headless needs a scenario to run: add --script FILE";
        return std::nullopt;
    }
    if (!o.headless && (o.script || o.virtualTime) && !o.help && !o.version) {
        // The window is driven by the mouse and the keyboard; a scenario would be silently ignored,
        // and a clock that only a scenario moves would leave the window frozen.
        error = std::string(o.script ? "--script" : "--virtual-time") +
                " runs only without a window: add --headless (and --script FILE)";
        return std::nullopt;
    }
    // This check has no help or version exemption, so '--headless --open-urls --help' still fails.
    if (o.headless && o.openUrls) {
        error = "--open-urls needs the window: it hands URLs to the desktop, which a headless run has not";
        return std::nullopt;
    }
    return o;
}

std::string Options::usage(const std::string& program) {
    // The raw string keeps the layout as written, starting with the line break after '[options]'.
    return "Usage: " + program + R"( [options]

The Pelmo soundboard: sixteen buttons, each plays a short clip, with an ad banner.

Options:
  --headless            run without a window; needs --script
  --script FILE         run a scenario file (tap, wait, advance, screenshot, ...);
                        with --headless
  --audio-capture FILE  write everything played into a WAV file
  --virtual-time        the clock moves only when a scenario says "advance"
  --open-urls           also hand web and mail URLs the application opens to the
                        desktop's default browser or mail program (window only)
  --container DIR       the app container (Documents, Library/Caches); default under
                        the XDG data directory, or $PELMO_CONTAINER
  --scale 1|2           window scale (2 for a sharp picture)
  --ad-server URL       base http(s) URL of the ad network (both hosts); or $PENNANT_AD_SERVER
  --request-host URL    base http(s) URL of the ad request host only
  --static-host URL     base http(s) URL of the static-content host only
  --store-hosts A,B,C,D the application store's four link hosts (A is the main one)
  --affiliate-host NAME the affiliate redirect host of store links; with --ad-server,
                        these five names are served by the ad server
  --pause-refresh-while-covered
                        banners ask for no fresh ad while a landing screen is up,
                        and ask at once when it leaves if one came due meanwhile
  --map-host-prefixes A.,B.
                        the map service's two host prefixes, whose links a landing
                        page hands to the system
  --video-hosts A,B     the video site's two host names, whose watch pages a landing
                        page hands to the system
  --location LAT,LON[,ACCURACY]
                        a simulated location fix
  --interface NAME      main interface file to load instead of the bundle's:
                        MainWindowAdController (the default, full-width banner under the
                        buttons) or MainWindow (the banner as a 60 x 100 box at the top left)
  --language CODE       the preferred language (sets AppleLanguages)
  --test-ad-action ACTION
                        ask the ad network for test ads of one action kind only
                        (call, contact, app, itunes, url, canvas, ...)
  --resources DIR       the application bundle's resources folder
  --log-file FILE       also write the log to a file
  --help                show this text
  --version             show the version
)";
}

} // namespace host
