#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/public/PennantServerSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/ads/core/AdsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each source of the host values in turn, strongest first.
TEST(PennantConfiguration, CommandLineThenEnvironmentThenSettingsThenTheDemoServer) {
    ads_test::TempContainer container;
    auto& configuration = container.environment()->configuration();
    auto& defaults = core::UserDefaults::standard();
    unsetenv(PennantConfiguration::EnvironmentVariable);
    configuration.setAdServer(std::nullopt);

    EXPECT_EQ(configuration.requestHost(), PennantConfiguration::DefaultHost);
    EXPECT_EQ(configuration.defaultAdEndpoint(),
              std::string(PennantConfiguration::DefaultHost) + "/ad_source.php");

    ASSERT_TRUE(defaults.set("PennantAdServer", core::Value::fromUtf8("http://both.example/")));
    ASSERT_TRUE(defaults.set("PennantStaticHost", core::Value::fromUtf8("http://static.example")));
    EXPECT_EQ(configuration.requestHost(), "http://both.example");
    EXPECT_EQ(configuration.staticHost(), "http://static.example");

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
    PennantServerSettings::setAdServer("http://host.example/");
    EXPECT_EQ(configuration.defaultAdEndpoint(), "http://host.example/ad_source.php");
    PennantServerSettings::setStaticHost("http://cdn.example");
    PennantServerSettings::setRequestHost("http://ads.example");
    EXPECT_EQ(configuration.requestHost(), "http://ads.example");
    EXPECT_EQ(configuration.staticHost(), "http://cdn.example");
    PennantServerSettings::setAdServer(std::nullopt);
}

} // namespace
