#pragma once

#include <optional>
#include <string>

// Where the ad network lives: the request host (ad requests) and the static-content host
// (icons, pictures, string tables, the canvas page), each a base URL such as
// "http://127.0.0.1:8765" without a final slash.
//
// Each value is taken from the first of: a value set here (the command line: `--ad-server URL`
// sets both), the environment variable PENNANT_AD_SERVER (both), the user defaults
// "PennantRequestHost" / "PennantStaticHost", then "PennantAdServer" (both), and finally the
// demo server's loopback address. Each ad client environment has one. Main thread only.
class PennantConfiguration {
public:
    static constexpr const char* DefaultHost = "http://127.0.0.1:8765";
    static constexpr const char* EnvironmentVariable = "PENNANT_AD_SERVER";

    std::string requestHost() const;
    std::string staticHost() const;
    // The default ad request URL: the request host plus "/ad_source.php".
    std::string defaultAdEndpoint() const;

    void setAdServer(std::optional<std::string> baseURL);
    void setRequestHost(std::optional<std::string> baseURL) {
        m_requestHost = normalized(std::move(baseURL));
    }
    void setStaticHost(std::optional<std::string> baseURL) { m_staticHost = normalized(std::move(baseURL)); }

    // Drops a final "/" so that paths can be appended as they are.
    static std::optional<std::string> normalized(std::optional<std::string> baseURL);

    PennantConfiguration() = default;
    PennantConfiguration(const PennantConfiguration&) = delete;
    PennantConfiguration& operator=(const PennantConfiguration&) = delete;

private:
    std::string resolve(const std::optional<std::string>& explicitValue, const char* specificKey) const;

    std::optional<std::string> m_requestHost;
    std::optional<std::string> m_staticHost;
};
