/*
 * Registers the app's classes, then passes the command line to host::ApplicationMain together with
 * configureAdClient, which applies the ad network and location options and reports the first bad
 * one as an error message.
 */
#include "Classes/ClassRegistry.h"
#include "Classes/PelmoAdAnswers.h"
#include "ads/public/PennantServerSettings.h"
#include "platform/host/ApplicationMain.h"
#include "platform/host/Options.h"
#include "platform/location/LocationSource.h"

namespace {

// The ad client's settings from the command line: where the ad network is, and where the
// device pretends to be.
bool configureAdClient(const host::Options& options, std::string& error) {
    // Each required setter rejects a malformed value by returning false; the first rejection
    // returns here, so no later setting is applied.
    if (!PennantServerSettings::setStoreHosts(options.storeHosts)) {
        error = "bad --store-hosts: give four host names separated by commas";
        return false;
    }
    if (!PennantServerSettings::setAffiliateHost(options.affiliateHost)) {
        error = "bad --affiliate-host: give a host name";
        return false;
    }
    if (!PennantServerSettings::setMapHostPrefixes(options.mapHostPrefixes)) {
        error = "bad --map-host-prefixes: give two host prefixes ending with a dot, separated by a comma";
        return false;
    }
    if (!PennantServerSettings::setVideoHosts(options.videoHosts)) {
        error = "bad --video-hosts: give two host names separated by a comma";
        return false;
    }
    // Optional settings change only when given on the command line.
    if (options.adServer)
        PennantServerSettings::setAdServer(*options.adServer);
    if (options.requestHost)
        PennantServerSettings::setRequestHost(*options.requestHost);
    if (options.staticHost)
        PennantServerSettings::setStaticHost(*options.staticHost);
    if (options.pauseRefreshWhileCovered)
        PennantServerSettings::setPauseRefreshWhileCovered(true);
    PelmoAdAnswers::setTestAdAction(options.testAdAction);
    auto& location = geo::LocationSource::shared();
    // A location given on the command line takes precedence over the stored settings; an error
    // without a description reads as unreadable.
    std::optional<core::Error> problem =
        options.location ? location.configure(*options.location) : location.configureFromSettings();
    if (problem) {
        error = "bad location: " + problem->description.value_or("unreadable");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    registerPelmoClasses();
    return host::ApplicationMain(argc, argv, configureAdClient);
}
