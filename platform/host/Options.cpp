#include "platform/host/Options.h"

#include <cstdlib>
#include <functional>
#include <map>

namespace host {

std::optional<Options> Options::parse(const std::vector<std::string>& args, std::string& error) {
    Options o;
    std::map<std::string, std::function<bool(const std::string&)>> withValue{
        {"--script", [&](const std::string& v) { o.script = v; return true; }},
        {"--audio-capture", [&](const std::string& v) { o.audioCapture = v; return true; }},
        {"--container", [&](const std::string& v) { o.container = v; return true; }},
        {"--ad-server", [&](const std::string& v) { o.adServer = v; return true; }},
        {"--request-host", [&](const std::string& v) { o.requestHost = v; return true; }},
        {"--static-host", [&](const std::string& v) { o.staticHost = v; return true; }},
        {"--location", [&](const std::string& v) { o.location = v; return true; }},
        {"--interface", [&](const std::string& v) { o.interface = v; return true; }},
        {"--resources", [&](const std::string& v) { o.resources = v; return true; }},
        {"--log-file", [&](const std::string& v) { o.logFile = v; return true; }},
        {"--language", [&](const std::string& v) { o.language = v; return true; }},
        {"--scale",
         [&](const std::string& v) {
             if (v != "1" && v != "2")
                 return false;
             o.scale = v == "2" ? 2 : 1;
             return true;
         }},
    };
    std::map<std::string, bool*> flags{{"--headless", &o.headless},
                                       {"--virtual-time", &o.virtualTime},
                                       {"--help", &o.help},
                                       {"-h", &o.help},
                                       {"--version", &o.version}};
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inlineValue;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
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
            value = args[++i];
        } else {
            error = "option '" + arg + "' needs a value";
            return std::nullopt;
        }
        if (!w->second(value)) {
            error = "bad value '" + value + "' for option '" + arg + "'";
            return std::nullopt;
        }
    }
    return o;
}

std::string Options::usage(const std::string& program) {
    return "Usage: " + program + R"( [options]

The Pelmo soundboard: sixteen buttons, each plays a short clip, with an ad banner.

Options:
  --headless            run without a window (use with --script)
  --script FILE         run a scenario file (tap, wait, advance, screenshot, ...)
  --audio-capture FILE  write everything played into a WAV file
  --virtual-time        the clock moves only when a scenario says "advance"
  --container DIR       the app container (Documents, Library/Caches); default under
                        the XDG data directory, or $PELMO_CONTAINER
  --scale 1|2           window scale (2 for a sharp picture)
  --ad-server URL       base URL of the ad network (both hosts); or $PENNANT_AD_SERVER
  --request-host URL    base URL of the ad request host only
  --static-host URL     base URL of the static-content host only
  --location LAT,LON[,ACCURACY]
                        a simulated location fix
  --interface NAME      main interface file to load instead of the bundle's (e.g. MainWindowAdView)
  --language CODE       the preferred language (sets AppleLanguages)
  --resources DIR       the application bundle's resources folder
  --log-file FILE       also write the log to a file
  --help                show this text
  --version             show the version
)";
}

} // namespace host
