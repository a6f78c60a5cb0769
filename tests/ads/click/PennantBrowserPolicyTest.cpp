/*
 * Checks, through table-driven cases, how the browser opened from an ad decides what to do with
 * each URL, and which alert text each load error code gets. The helper decide parses a string and
 * asks the navigation policy for a Decision against a given configuration. The map and video hosts
 * that decision consults come from user defaults, from setters on a configuration, or from server
 * settings that reach the shared configuration. Each source is expected to reject anything but
 * exactly two valid names.
 */
#include "ads/click/PennantBrowserErrorMessage.h"
#include "ads/click/PennantBrowserNavigationPolicy.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/public/PennantServerSettings.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/ads/core/AdsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Decision = PennantBrowserNavigationPolicy::Decision;

// Returns Refuse when the text does not parse, so a bad test string fails the check instead of
// dereferencing an empty result.
Decision decide(const std::string& text, const PennantConfiguration& configuration) {
    auto url = core::Url::parse(text);
    EXPECT_TRUE(url) << text;
    return url ? PennantBrowserNavigationPolicy::decide(*url, configuration) : Decision::Refuse;
}

// The cases run against a default configuration. File URLs are refused with or without a host.
// Other non-web schemes are handed to the system before any host test. A map host must begin with
// a configured prefix, its trailing dot included. A video host must match exactly, and only the
// watch and /v/ paths hand off.
TEST(PennantBrowserNavigationPolicy, DecidesByTheURLInOrder) {
    PennantConfiguration configuration;
    const struct {
        const char* url;
        Decision decision;
    } cases[] = {
        {"file:///etc/passwd", Decision::Refuse},
        {"file://localhost/tmp/page.html", Decision::Refuse},
        {"about:blank", Decision::Load},
        {"tel:5551234", Decision::HandToSystem},
        {"mailto:someone@pelmo.example", Decision::HandToSystem},
        {"itms://store.pelmo.example/app/1", Decision::HandToSystem}, // the scheme comes first
        {"http://maps.pelmo-maps.example/?q=cafe", Decision::HandToSystem},
        {"https://local.pelmo-maps.example/", Decision::HandToSystem},
        {"http://www.maps.pelmo-maps.example/", Decision::Load}, // a prefix of the host only
        {"http://maps.pelmo-maps/", Decision::Load},             // the prefix's dot is part of it
        {"http://www.pelmo-video.example/watch?v=1", Decision::HandToSystem},
        {"http://pelmo-video.example/v/abc", Decision::HandToSystem},
        {"http://pelmo-video.example/user/abc", Decision::Load},
        {"http://pelmo-video.example/vid", Decision::Load},
        {"http://m.pelmo-video.example/watch?v=1", Decision::Load}, // hosts match exactly
        {"http://other.example/watch?v=1", Decision::Load},
        {"http://store.pelmo.example/app/1?mt=8", Decision::ResolveStoreLink},
        {"https://click.pelmo.example/affiliate?id=2", Decision::ResolveStoreLink},
        {"http://127.0.0.1:8765/landing/index.html", Decision::Load},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide(c.url, configuration), c.decision) << c.url;
    // Only the refusal stops the web view; hand-offs go on in it too.
    EXPECT_FALSE(PennantBrowserNavigationPolicy::allowsLoad(Decision::Refuse));
    for (auto decision : {Decision::Load, Decision::HandToSystem, Decision::ResolveStoreLink})
        EXPECT_TRUE(PennantBrowserNavigationPolicy::allowsLoad(decision));
}

// Values written to the standard user defaults are read through the container's configuration. The
// space after the comma is tolerated, since geo.a.example.net then hands off while the built-in
// maps host only loads.
TEST(PennantBrowserNavigationPolicy, MapAndVideoHostsComeFromTheConfiguration) {
    ads_test::TempContainer container;
    auto& configuration = container.environment()->configuration();
    auto& defaults = core::UserDefaults::standard();
    ASSERT_TRUE(
        defaults.set("PennantMapHostPrefixes", core::Value::fromUtf8("maps.a.example., geo.a.example.")));
    ASSERT_TRUE(defaults.set("PennantVideoHosts", core::Value::fromUtf8("tube.example,www.tube.example")));
    EXPECT_EQ(decide("http://geo.a.example.net/x", configuration), Decision::HandToSystem);
    EXPECT_EQ(decide("http://maps.pelmo-maps.example/", configuration), Decision::Load);
    EXPECT_EQ(decide("http://www.tube.example/watch", configuration), Decision::HandToSystem);

    // A setting that does not hold two valid names is ignored.
    ASSERT_TRUE(defaults.set("PennantMapHostPrefixes", core::Value::fromUtf8("maps.a.example")));
    // The rejected one-name value makes the getter fall back to the built-in pair, not to the two
    // names stored before.
    EXPECT_EQ(configuration.mapHostPrefixes(),
              (PennantConfiguration::HostPair{"maps.pelmo-maps.", "local.pelmo-maps."}));

    // What is set here wins over the settings; a bad value changes nothing.
    EXPECT_TRUE(configuration.setVideoHosts(PennantConfiguration::HostPair{"v.example", "www.v.example"}));
    // A video host ending in a dot is rejected, while each map prefix must end in one, so maps.b
    // fails; neither failure replaces the pair set just before.
    EXPECT_FALSE(configuration.setVideoHosts(PennantConfiguration::HostPair{"v.example.", "www.v.example"}));
    EXPECT_FALSE(configuration.setMapHostPrefixes(PennantConfiguration::HostPair{"maps.b", "geo.b."}));
    EXPECT_EQ(decide("http://v.example/v/1", configuration), Decision::HandToSystem);
    EXPECT_EQ(decide("http://www.tube.example/watch", configuration), Decision::Load);
    EXPECT_EQ(PennantConfiguration::parseMapHostPrefixes("maps.b., geo.b."),
              (PennantConfiguration::HostPair{"maps.b.", "geo.b."}));
    // One name or three give an empty result.
    EXPECT_FALSE(PennantConfiguration::parseVideoHosts("one.example"));
    EXPECT_FALSE(PennantConfiguration::parseVideoHosts("a.example,b.example,c.example"));
    // The standard defaults are shared by the process, so the keys are removed to leave later
    // tests the built-in hosts.
    defaults.remove("PennantMapHostPrefixes");
    defaults.remove("PennantVideoHosts");
}

// The command line's values reach the banners' configuration; bad ones change nothing.
TEST(PennantBrowserNavigationPolicy, HostSettingsReachTheBanners) {
    // The checks after the failed calls show that the earlier good values survive in the shared
    // configuration.
    auto& configuration = PennantEnvironment::sharedConfiguration();
    EXPECT_TRUE(PennantServerSettings::setMapHostPrefixes("maps.q., geo.q."));
    EXPECT_TRUE(PennantServerSettings::setVideoHosts("tv.q,www.tv.q"));
    EXPECT_FALSE(PennantServerSettings::setMapHostPrefixes("maps.q"));
    EXPECT_FALSE(PennantServerSettings::setVideoHosts("tv.q"));
    EXPECT_EQ(configuration.mapHostPrefixes(), (PennantConfiguration::HostPair{"maps.q.", "geo.q."}));
    EXPECT_EQ(configuration.videoHosts(), (PennantConfiguration::HostPair{"tv.q", "www.tv.q"}));
    // Passing nullopt clears the override and succeeds, after which the built-in pair is read
    // again.
    EXPECT_TRUE(PennantServerSettings::setMapHostPrefixes(std::nullopt));
    EXPECT_TRUE(PennantServerSettings::setVideoHosts(std::nullopt));
    EXPECT_EQ(configuration.videoHosts()[1], "pelmo-video.example");
}

// Several codes share each text, and codes outside the named groups, zero included, fall to the
// generic failure text.
TEST(PennantBrowserErrorMessage, MessageByErrorCode) {
    const struct {
        int code;
        const char* message; // null: no alert
    } cases[] = {
        {-999, nullptr},
        {-1000, "That page is not supported."},
        {-1002, "That page is not supported."},
        {-1001, "Couldn't connect to that page."},
        {-1004, "Couldn't connect to that page."},
        {-1009, "Couldn't connect to that page."},
        {-2000, "Couldn't connect to that page."},
        {-1100, "That file can't be displayed."},
        {-3005, "That file can't be displayed."},
        {-1103, "That page is too large to load."},
        {-1200, "That page is not secure."},
        {-1204, "That page is not secure."},
        {-1003, "That page could not be loaded."}, // cannot find host is not a connection failure
        {-1006, "That page could not be loaded."},
        {-1007, "That page could not be loaded."},
        {-1011, "That page could not be loaded."},
        {-3006, "That page could not be loaded."},
        {-1205, "That page could not be loaded."},
        {0, "That page could not be loaded."},
    };
    for (const auto& c : cases) {
        auto message = PennantBrowserErrorMessage::forCode(c.code);
        if (c.message)
            EXPECT_EQ(message, std::optional<std::string>(c.message)) << c.code;
        else
            EXPECT_FALSE(message) << c.code;
    }
}

} // namespace
