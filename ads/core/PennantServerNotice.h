#pragma once

#include <optional>
#include <string>
#include <string_view>

// A line in the log when an ad could not be had from the network, naming the address and what went
// wrong: the banner's host is told only that no ad came, so an unreachable or misbehaving server
// would otherwise go unremarked. At most one line a minute on the main run loop's clock, however
// often the banners of one environment ask.
class PennantServerNotice {
public:
    static constexpr double kInterval = 60;

    // `url` is shown without its query (which carries the device's parameters).
    void report(std::string_view url, std::string_view failure);
    // The text for a failed download's error code (PennantURLDownload::ErrorCode).
    static std::string describeDownloadError(int code);

private:
    std::optional<double> m_lastReport; // on the run loop's clock
};
