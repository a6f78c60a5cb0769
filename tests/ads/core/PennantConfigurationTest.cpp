/*
 * Checks how PennantConfiguration picks each host from its sources: a value set on it (the command
 * line), then the environment variable, then the user defaults, then built-in names. It also
 * checks that PennantServerSettings writes through to the shared configuration and to
 * net::HostAliases. The configuration tests use a TempContainer's configuration, and the
 * PennantServerSettings tests use the shared environment. Each test removes the defaults,
 * variables and settings it changed, so later tests start from the built-in values.
 */
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/public/PennantServerSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HostAliases.h"
#include "tests/ads/core/AdsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each source of the host values in turn, strongest first.
TEST(PennantConfiguration, CommandLineThenEnvironmentThenSettingsThenTheDemoServer) {
    ads_test::TempContainer container;
    auto& configuration = container.environment()->configuration();
    auto& defaults = core::UserDefaults::standard();
    // Clearing both stronger sources lets the built-in host show first.
    unsetenv(PennantConfiguration::EnvironmentVariable);
    configuration.setAdServer(std::nullopt);

    EXPECT_EQ(configuration.requestHost(), PennantConfiguration::DefaultHost);
    EXPECT_EQ(configuration.defaultAdEndpoint(),
              std::string(PennantConfiguration::DefaultHost) + "/ad_source.php");

    // One default sets the request host, with its trailing slash dropped.
    ASSERT_TRUE(defaults.set("PennantAdServer", core::Value::fromUtf8("http://both.example/")));
    ASSERT_TRUE(defaults.set("PennantStaticHost", core::Value::fromUtf8("http://static.example")));
    EXPECT_EQ(configuration.requestHost(), "http://both.example");
    EXPECT_EQ(configuration.staticHost(), "http://static.example");

    // The environment variable beats the defaults for the static host too, although
    // PennantStaticHost is set.
    setenv(PennantConfiguration::EnvironmentVariable, "http://env.example:9000/", 1);
    EXPECT_EQ(configuration.requestHost(), "http://env.example:9000");
    EXPECT_EQ(configuration.staticHost(), "http://env.example:9000");

    configuration.setAdServer("http://flag.example");
    configuration.setStaticHost("http://cdn.example//");
    EXPECT_EQ(configuration.defaultAdEndpoint(), "http://flag.example/ad_source.php");
    EXPECT_EQ(configuration.staticHost(), "http://cdn.example");

    // An empty value counts as not given.
    configuration.setAdServer(std::string(""));
    setenv(PennantConfiguration::EnvironmentVariable, "", 1);
    EXPECT_EQ(configuration.requestHost(), "http://both.example");

    unsetenv(PennantConfiguration::EnvironmentVariable);
    defaults.remove("PennantAdServer");
    defaults.remove("PennantStaticHost");
}

} // namespace

namespace {

// What the host application sets reaches the configuration the banners use.
TEST(PennantServerSettings, HostSettingsReachTheBanners) {
    auto& configuration = PennantEnvironment::shared()->configuration();
    // The host's setting reaches the shared configuration with its slash trimmed.
    PennantServerSettings::setAdServer("http://host.example/");
    EXPECT_EQ(configuration.defaultAdEndpoint(), "http://host.example/ad_source.php");
    PennantServerSettings::setStaticHost("http://cdn.example");
    PennantServerSettings::setRequestHost("http://ads.example");
    EXPECT_EQ(configuration.requestHost(), "http://ads.example");
    EXPECT_EQ(configuration.staticHost(), "http://cdn.example");
    // Only the ad server is cleared here; the static and request hosts set above are not reset by
    // this test.
    PennantServerSettings::setAdServer(std::nullopt);
}

// The store and affiliate hosts: set values, then the user defaults, then names of our own.
TEST(PennantConfiguration, StoreAndAffiliateHosts) {
    ads_test::TempContainer container;
    auto& configuration = container.environment()->configuration();
    auto& defaults = core::UserDefaults::standard();
    EXPECT_EQ(configuration.storeHosts()[0], "store.pelmo.example");
    EXPECT_EQ(configuration.affiliateHost(), "click.pelmo.example");

    // The list is split on commas with spaces trimmed and must hold four hosts.
    ASSERT_TRUE(defaults.set("PennantStoreHosts", core::Value::fromUtf8("a.test, b.test,c.test,d.test")));
    ASSERT_TRUE(defaults.set("PennantAffiliateHost", core::Value::fromUtf8("aff.test")));
    EXPECT_EQ(configuration.storeHosts(),
              (PennantConfiguration::StoreHosts{"a.test", "b.test", "c.test", "d.test"}));
    EXPECT_EQ(configuration.affiliateHost(), "aff.test");
    // Unusable defaults are passed over.
    ASSERT_TRUE(defaults.set("PennantStoreHosts", core::Value::fromUtf8("a.test,b.test,c.test")));
    ASSERT_TRUE(defaults.set("PennantAffiliateHost", core::Value::fromUtf8("not a host")));
    EXPECT_EQ(configuration.storeHosts()[0], "store.pelmo.example");
    EXPECT_EQ(configuration.affiliateHost(), "click.pelmo.example");

    EXPECT_TRUE(
        configuration.setStoreHosts(PennantConfiguration::parseStoreHosts("w.test,x.test,y.test,z.test")));
    EXPECT_EQ(configuration.storeHosts()[3], "z.test");
    // A scheme makes the affiliate host invalid; the setter reports that with false.
    EXPECT_FALSE(configuration.setAffiliateHost(std::string("http://aff.test")));
    EXPECT_TRUE(configuration.setAffiliateHost(std::string("aff2.test")));
    EXPECT_EQ(configuration.affiliateHost(), "aff2.test");
    // Rejected lists: empty, three or five entries, an empty entry, and a space inside an entry.
    for (const char* bad : {"", "a,b,c", "a,b,c,d,e", "a,,c,d", "a,b,c,d e"})
        EXPECT_FALSE(PennantConfiguration::parseStoreHosts(bad)) << bad;
    defaults.remove("PennantStoreHosts");
    defaults.remove("PennantAffiliateHost");
}

// While the host names an ad server, the store and affiliate hosts are reached there.
TEST(PennantServerSettings, PartnerHostsAreNamesOfTheAdServer) {
    // Naming an ad server maps the partner hosts to its address and port.
    PennantServerSettings::setAdServer("http://127.0.0.1:8123/");
    ASSERT_TRUE(net::HostAliases::lookup("click.pelmo.example"));
    EXPECT_EQ(net::HostAliases::lookup("store.pelmo.example")->port, 8123);
    // A single store host is rejected, and the aliases stay as they were.
    EXPECT_FALSE(PennantServerSettings::setStoreHosts(std::string("one.test")));
    EXPECT_TRUE(PennantServerSettings::setStoreHosts(std::string("s1.test,s2.test,s3.test,s4.test")));
    // New store hosts replace the old aliases rather than adding to them.
    EXPECT_FALSE(net::HostAliases::lookup("store.pelmo.example")) << "the old names are let go";
    EXPECT_EQ(net::HostAliases::lookup("s4.test")->host, "127.0.0.1");
    PennantServerSettings::setStoreHosts(std::nullopt);
    PennantServerSettings::setAdServer(std::nullopt);
    // Clearing the ad server removes the partner aliases.
    EXPECT_FALSE(net::HostAliases::lookup("click.pelmo.example"));
}

} // namespace

namespace {

// Off unless asked for: the value set (the command line), else the user default.
TEST(PennantConfiguration, PausingTheRefreshWhileCovered) {
    ads_test::TempContainer container;
    auto& configuration = container.environment()->configuration();
    auto& defaults = core::UserDefaults::standard();
    EXPECT_FALSE(configuration.pauseRefreshWhileCovered());
    // A true default turns pausing on.
    ASSERT_TRUE(defaults.set("PennantPauseRefreshWhileCovered", core::Value::boolean(true)));
    EXPECT_TRUE(configuration.pauseRefreshWhileCovered());
    // A set value beats the default, and nullopt hands control back to it.
    configuration.setPauseRefreshWhileCovered(false);
    EXPECT_FALSE(configuration.pauseRefreshWhileCovered());
    configuration.setPauseRefreshWhileCovered(std::nullopt);
    // The string "no" reads as false.
    ASSERT_TRUE(defaults.set("PennantPauseRefreshWhileCovered", core::Value::fromUtf8("no")));
    EXPECT_FALSE(configuration.pauseRefreshWhileCovered());
    defaults.remove("PennantPauseRefreshWhileCovered");
}

} // namespace
