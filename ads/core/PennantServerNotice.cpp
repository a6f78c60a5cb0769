/*
 * Writes at most one log line per interval about an ad that could not be downloaded, with the
 * address cut before its query, and turns a download error code into the phrase used in that line.
 */
#include "ads/core/PennantServerNotice.h"

#include "ads/core/PennantURLDownload.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

void PennantServerNotice::report(std::string_view url, std::string_view failure) {
    const double now = core::RunLoop::main().now();
    // A clock set back (a test's manual clock) starts the interval afresh.
    if (m_lastReport && now >= *m_lastReport && now - *m_lastReport < kInterval)
        return;
    // The interval restarts only when a line is actually written; calls that are held back leave
    // it unchanged.
    m_lastReport = now;
    const std::string_view address = url.substr(0, url.find('?'));
    core::Log::write("No ad from " + std::string(address) + ": " + std::string(failure) + ".");
}

std::string PennantServerNotice::describeDownloadError(int code) {
    switch (code) {
    case PennantURLDownload::InvalidURL:
        return "the address is not a usable http or https URL";
    case PennantURLDownload::ConnectionNotMade:
        return "the request could not be made";
    case PennantURLDownload::HTTPError:
        return "the server answered with an error status";
    default:
        return "no answer (the server cannot be reached, or did not answer in time or in size)";
    }
}
