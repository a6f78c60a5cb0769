// The whole request cycle against the reference ad network, in process on a free loopback port.
#include "ads/core/PennantAd.h"
#include "ads/core/PennantAppData.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantDevice.h"
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantLocalizer.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "server/AdServer.h"
#include "tests/ads/core/AdTestDoubles.h"
#include "tests/ads/core/AdsTestSupport.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

namespace {

using ads_test::Controller;
using ads_test::Host;
using core::RunLoop;

// Runs the real ad server in process, on port 0 so it takes a free port, and serves the catalog
// from the source tree.
class PennantAdServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useRealClock();
        adserver::ServerConfig config;
        config.catalog = std::filesystem::path(PELMO_SOURCE_DIR) / "server" / "catalog";
        config.port = 0;
        server = std::make_unique<adserver::AdServer>(config);
        server->listen();
        container.environment()->configuration().setAdServer(server->url());
        // A fixed device identifier makes the "isu" parameter and header predictable; TearDown
        // clears the override.
        PennantDevice::overrideUniqueIdentifier(std::optional<std::string>("0123456789abcdef"));
    }
    void TearDown() override {
        // Faults are cleared and the loop is run until idle so no transfer outlives the test; the
        // real clock is restored in case a test switched to the manual one.
        server->faults().clear();
        EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
        RunLoop::main().useRealClock();
        PennantDevice::overrideUniqueIdentifier(std::nullopt);
    }

    std::shared_ptr<PennantAd> load() {
        auto ad = PennantAd::create(container.environment());
        ad->setDelegate(host);
        ad->setAdDelegate(controller);
        const auto before = controller->events.size();
        ad->request();
        // Waits for the ad's first outcome, then for idle, so follow-up downloads are finished and
        // logged before the test reads the server's log; exactly one new event is expected.
        EXPECT_TRUE(ads_test::runUntil([&] { return controller->events.size() > before; }));
        EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
        EXPECT_EQ(controller->events.size(), before + 1);
        return ad;
    }

    std::vector<nlohmann::json> events(std::string_view kind = {}) {
        std::vector<nlohmann::json> result;
        // Each line of the server's event log is one JSON object; an empty kind keeps them all.
        for (const auto& line : server->events().lines()) {
            auto event = nlohmann::json::parse(line);
            if (kind.empty() || event.value("kind", "") == kind)
                result.push_back(std::move(event));
        }
        return result;
    }
    std::size_t countPath(std::string_view prefix) {
        std::size_t n = 0;
        for (const auto& event : events())
            if (event.value("path", "").starts_with(prefix))
                ++n;
        return n;
    }
    // The catalog kind of the ad the server answered last.
    std::string lastKind() {
        // Looks up the last ad_request's "ad" id in the catalog; it is empty when there is no
        // request or the id is unknown.
        const auto requests = events("ad_request");
        if (requests.empty())
            return "";
        const auto* ad = server->catalog().find(requests.back().value("ad", ""));
        return ad ? ad->kind : "";
    }
    std::string header(const nlohmann::json& event, std::string_view name) {
        // Header names are matched without regard to case; "(absent)" makes a missing header fail
        // any comparison visibly.
        for (const auto& [key, value] : event["headers"].items())
            if (g_ascii_strcasecmp(key.c_str(), std::string(name).c_str()) == 0)
                return value.get<std::string>();
        return "(absent)";
    }

    ads_test::TempContainer container;
    std::unique_ptr<adserver::AdServer> server;
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<Controller> controller = std::make_shared<Controller>();
};

TEST_F(PennantAdServerTest, EveryKindOfTheCatalogReachesItsOutcome) {
    // Test mode with the action "url" rotates over an ad of every kind, the markup ad included.
    host->testMode = true;
    host->testAction = "url";
    std::set<std::string> seen;
    // At most 40 loads, stopping once all four kinds have been seen.
    for (int i = 0; i < 40 && seen.size() < 4; ++i) {
        auto ad = load();
        const std::string kind = lastKind();
        seen.insert(kind);
        if (kind == "markup") {
            // No markup decoder is linked here: such an ad fails cleanly.
            EXPECT_EQ(controller->events.back(), "fail");
            continue;
        }
        ASSERT_EQ(controller->events.back(), "load") << kind << " " << ad->description();
        EXPECT_TRUE(ad->userImage()) << kind;
        EXPECT_TRUE(ad->actionImage()) << kind;
        // The expected medium is 1 for a banner, 2 for a search ad and 0 otherwise.
        EXPECT_EQ(ad->medium(), kind == "banner" ? 1 : kind == "search" ? 2 : 0) << kind;
        if (kind == "text") {
            EXPECT_TRUE(ad->text()) << kind;
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"text", "banner", "search", "markup"}));
}

TEST_F(PennantAdServerTest, TheRequestCarriesTheParametersAndHeadersAndIconsComeOnce) {
    load();
    load();
    const auto requests = events("ad_request");
    ASSERT_EQ(requests.size(), 2u);
    const auto& request = requests[0];
    std::set<std::string> keys;
    for (const auto& [key, value] : request["query"].items())
        keys.insert(key);
    // The exact parameter set; the pub_data keys are expected only when the app data provides
    // them.
    std::set<std::string> expected{"s", "f", "v", "ex", "client_sdk", "ad_type", "isu", "l"};
    const auto& app = PennantAppData::sharedAppData();
    if (app.bundleDisplayName())
        expected.insert("pub_data[display_name]");
    if (app.bundleName())
        expected.insert("pub_data[name]");
    if (app.bundleIdentifier())
        expected.insert("pub_data[identifier]");
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(request["query"]["isu"], "0123456789abcdef");
    EXPECT_EQ(header(request, "User-Agent"), PennantURLDownload::userAgent());
    EXPECT_EQ(header(request, "X-PENNANT-ISU"), "0123456789abcdef");

    // The four browser icons were fetched for the first ad only.
    EXPECT_EQ(countPath("/static/iphone/browser/"), 4u);
    // Every transfer carries the user agent.
    for (const auto& event : events())
        EXPECT_EQ(header(event, "User-Agent"), PennantURLDownload::userAgent());
}

TEST_F(PennantAdServerTest, FaultsOnEveryStepEndInOneFailure) {
    host->testMode = true;
    host->testAction = "call"; // a text ad with a picture and an action icon
    const struct {
        const char* name;
        const char* rule;
    } cases[] = {
        {"empty answer", R"({"path":"/ad_source.php","truncate":0})"},
        {"garbage answer", R"({"path":"/ad_source.php","garbage":64})"},
        {"cut answer", R"({"path":"/ad_source.php","truncate":20})"},
        {"server error", R"({"path":"/ad_source.php","status":503})"},
        {"dropped connection", R"({"path":"/ad_source.php","drop":true})"},
        {"picture is garbage", R"({"path":"/static/iphone/pictures/*","garbage":200})"},
        {"icon answers 404", R"({"path":"/static/iphone/img/*","status":404})"},
        {"browser icon answers 404", R"({"path":"/static/iphone/browser/forward.png","status":404})"},
    };
    // Each case applies one fault rule to a cold cache and a fresh environment; the final load
    // without faults shows the client recovers.
    for (const auto& c : cases) {
        // Start each case with nothing cached, so every step is taken.
        std::filesystem::remove_all(container.environment()->imageCache().cacheDirectory());
        container.relaunch();
        server->faults().clear();
        server->faults().add(adserver::FaultRule::fromJson(nlohmann::json::parse(c.rule)));
        auto ad = load();
        EXPECT_EQ(controller->events.back(), "fail") << c.name;
        EXPECT_EQ(ad->state(), PennantAd::State::Failed) << c.name;
    }
    server->faults().clear();
    load();
    EXPECT_EQ(controller->events.back(), "load");
}

TEST_F(PennantAdServerTest, ASlowServerTimesOutOnTheRunLoopClock) {
    // The 30-second delay is on the server side, while the client's timeout runs on the manual
    // clock, so only advance() can bring it about.
    server->faults().add(adserver::FaultRule::fromJson({{"path", "/ad_source.php"}, {"delay", 30}}));
    RunLoop::main().useManualClock();
    auto ad = PennantAd::create(container.environment());
    ad->setDelegate(host);
    ad->setAdDelegate(controller);
    ad->request();
    // The server logs a request only once it answers: wait for the ad to be waiting instead.
    ASSERT_TRUE(ads_test::runUntil([&] { return ad->state() == PennantAd::State::WaitingForAnswer; }));
    // Running the ready work first shows nothing is reported before the clock moves.
    ads_test::runReadyWork();
    EXPECT_TRUE(controller->events.empty());
    // 61 seconds of clock pass the client's timeout, which then reports a single failure.
    RunLoop::main().advance(61);
    ASSERT_TRUE(ads_test::runUntil([&] { return !controller->events.empty(); }));
    EXPECT_EQ(controller->events, std::vector<std::string>{"fail"});
}

TEST_F(PennantAdServerTest, ImpressionPixelsOfABannerFireOnce) {
    std::shared_ptr<PennantAd> banner;
    // Loads until the server answers a banner, at most 20 times.
    for (int i = 0; i < 20 && !banner; ++i) {
        auto ad = load();
        if (lastKind() == "banner")
            banner = ad;
    }
    ASSERT_TRUE(banner);
    ASSERT_TRUE(banner->accountingPixelUrl());
    banner->loadAccountingPixel();
    banner->loadAccountingPixel();
    // Idle: both pixel transfers have ended, so each was answered (and logged) by the server.
    ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    const auto pixels = events("pixel");
    // The two calls leave two pixel events on different paths, so no path was requested twice.
    ASSERT_EQ(pixels.size(), 2u);
    std::set<std::string> paths{pixels[0]["path"], pixels[1]["path"]};
    EXPECT_EQ(paths.size(), 2u);
}

TEST_F(PennantAdServerTest, TheLocalizerFetchesItsTableOrRemembersThereIsNone) {
    auto& defaults = core::UserDefaults::standard();
    const struct {
        const char* language;
        bool translated;
    } cases[] = {{"de", true}, {"xx", false}};
    // "de" has a table on the server and "xx" has none; either way a file appears at the strings
    // path, so the outcome is remembered.
    for (const auto& c : cases) {
        ASSERT_TRUE(defaults.set("AppleLanguages",
                                 core::Value(core::Value::Array{core::Value::fromUtf8(c.language)})));
        container.relaunch();
        auto& localizer = container.environment()->localizer();
        ASSERT_EQ(localizer.preferredLanguage(), c.language);
        localizer.downloadResourcesIfNecessary();
        const std::string file = *localizer.stringsPathForLanguage(c.language);
        ASSERT_TRUE(ads_test::runUntil([&] { return core::FileSystem::exists(file); })) << c.language;
        // A fresh environment reads what was stored, and "Cancel" is translated only when a table
        // existed.
        container.relaunch();
        EXPECT_EQ(container.environment()->localizer().localizedStringForKey("Cancel") != "Cancel",
                  c.translated)
            << c.language;
    }
    // The language setting is removed so later tests use the default language.
    defaults.remove("AppleLanguages");
}

} // namespace
