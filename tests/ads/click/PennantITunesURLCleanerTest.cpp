/*
 * Checks PennantITunesURLCleaner. The cleaner recognises store links and rewrites them onto the
 * configuration's main store host. For links that may redirect, it follows the redirects and then
 * tells its delegate the result. Owner is the delegate: it holds the cleaner in `held` and lets go
 * of it from inside the callback, so the tests also show that the cleaner copes with being
 * released mid-callback. resolve starts one cleaner and waits for its one report. The tests cover
 * the static checks and the rewrite, the immediate open of a link already on the store host,
 * redirect chains and their failures, cancel, and an affiliate chain served by the real AdServer
 * under a host alias.
 */
#include "ads/click/PennantITunesURLCleaner.h"

#include "ads/core/PennantConfiguration.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HostAliases.h"
#include "platform/ui/Application.h"
#include "server/AdServer.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using core::RunLoop;
using testing_support::TestServer;
using Reply = TestServer::Reply;

struct Owner : PennantITunesURLCleanerDelegate {
    std::vector<std::string> urls;
    std::shared_ptr<PennantITunesURLCleaner> held;
    void cleanerDidGenerateURL(PennantITunesURLCleaner& cleaner, const core::Url& url) override {
        // The report must come from the very cleaner the owner holds.
        EXPECT_EQ(&cleaner, held.get());
        urls.push_back(url.absoluteString());
        // Drops the owner's reference while the cleaner is still inside its own call.
        held.reset(); // the owner lets go from inside the callback
    }
};

class PennantITunesURLCleanerTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().useRealClock(); }
    void TearDown() override { EXPECT_TRUE(RunLoop::main().runUntilIdle(10)); }

    // Follows `link` to the end; the one URL the owner heard ("" when none).
    std::string resolve(const std::string& link) {
        auto url = core::Url::parse(link);
        EXPECT_TRUE(url) << link;
        // The cleaner starts loading as soon as it is created.
        owner->held = PennantITunesURLCleaner::create(*url, owner, configuration);
        EXPECT_TRUE(owner->held->isLoading());
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !owner->urls.empty(); }, 10));
        // A short extra run catches a second report, which the size check then rejects.
        RunLoop::main().runFor(0.02);
        EXPECT_EQ(owner->urls.size(), 1u);
        // "" when no report came.
        std::string result = owner->urls.empty() ? "" : owner->urls.front();
        owner->urls.clear();
        return result;
    }

    TestServer server;
    // A default configuration supplies the store host names that the checks and the rewrite use.
    PennantConfiguration configuration;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

TEST_F(PennantITunesURLCleanerTest, RecognisesStoreLinksAndRewritesThemOntoTheMainStoreHost) {
    struct Case {
        const char* link;
        bool store, mightRedirect;
        const char* cleaned;
    };
    // Each case gives a link, whether it counts as a store link, whether it may redirect, and its
    // rewritten form.
    const Case cases[] = {
        {"itms://u:p@Apps.Pelmo.Example:99/app/drums?id=1&x=2#top", true, false,
         "http://store.pelmo.example/app/drums?id=1&x=2"},
        {"https://music.pelmo.example/album", true, false, "http://store.pelmo.example/album"},
        {"http://click.pelmo.example/r/3?id=9", true, true, "http://store.pelmo.example/r/3?id=9"},
        {"itms:/app/drums", true, true, "http://store.pelmo.example/app/drums"},
        {"http://127.0.0.1:8765/landing/a.html", false, true, "http://store.pelmo.example/landing/a.html"},
        {"http://store.pelmo.example.evil.test/app", false, true, "http://store.pelmo.example/app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        auto url = core::Url::parse(c.link);
        ASSERT_TRUE(url);
        EXPECT_EQ(PennantITunesURLCleaner::isITunesURL(*url, configuration), c.store);
        EXPECT_EQ(PennantITunesURLCleaner::iTunesURLMightHaveRedirects(*url, configuration), c.mightRedirect);
        // The rewrite drops the credentials, port and fragment, sets the scheme to http and the
        // host to the main store host, and keeps the path and query; the last two cases show that
        // it does this even for links that are not store links.
        auto cleaned = PennantITunesURLCleaner::cleanITunesURLWithURL(*url, configuration);
        ASSERT_TRUE(cleaned);
        EXPECT_EQ(cleaned->absoluteString(), c.cleaned);
    }
}

// Opened at once and never reported: the owner must not wait for a callback to let it go.
TEST_F(PennantITunesURLCleanerTest, AStoreHostLinkIsOpenedAtOnceWithoutACallback) {
    const auto before = ui::Application::shared().openedURLs().size();
    auto cleaner = PennantITunesURLCleaner::create(*core::Url::parse("itms://books.pelmo.example/b/1?id=3"),
                                                   owner, configuration);
    // A link already on the store host needs no loading: it is rewritten and opened through the
    // application at once.
    EXPECT_FALSE(cleaner->isLoading());
    const auto& opened = ui::Application::shared().openedURLs();
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), "http://store.pelmo.example/b/1?id=3");
    RunLoop::main().runFor(0.02);
    // No report ever follows, so the owner must not keep the cleaner waiting for one.
    EXPECT_TRUE(owner->urls.empty());
}

TEST_F(PennantITunesURLCleanerTest, FollowsTheLinkAndReportsTheLastAddressThatRedirected) {
    server.route("/link", Reply::redirect(302, "/a?id=7"));
    server.route("/a", Reply::redirect(301, "/b"));
    server.route("/b", Reply::text("the store page"));
    server.route("/content", Reply::text("no redirect"));
    server.route("/loop", Reply::redirect(302, "/loop"));
    server.route("/to-store-app", Reply::redirect(302, "itms://store.pelmo.example/app"));

    // /link goes to /a?id=7, which goes to /b; the report is /a?id=7, the last address that
    // redirected, put on the store host.
    EXPECT_EQ(resolve(server.url("/link")), "http://store.pelmo.example/a?id=7");
    // Without any redirect, the link itself is rewritten, and no "?" is added when there is no
    // query.
    EXPECT_EQ(resolve(server.url("/content")), "http://store.pelmo.example/content")
        << "no \"?\" without a query";
    // Failures hand back the link as given.
    for (const std::string& link :
         {server.url("/loop?id=1"), server.url("/to-store-app"), std::string("itms:/app/drums"),
          "http://127.0.0.1:" + std::to_string(TestServer::unusedPort()) + "/x?id=2"})
        EXPECT_EQ(resolve(link), link);
    // The loop was requested more than five times, so the cleaner followed several hops before
    // giving up and handing back the link.
    EXPECT_GT(server.countReceived("/loop"), 5u);
}

TEST_F(PennantITunesURLCleanerTest, CancelEndsTheLoadWithoutACallback) {
    server.route("/held", Reply::hanging());
    owner->held =
        PennantITunesURLCleaner::create(*core::Url::parse(server.url("/held")), owner, configuration);
    // Cancel is tested only once the request is known to be held by the server.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return server.countReceived("/held") > 0; }, 10));
    owner->held->cancel();
    EXPECT_FALSE(owner->held->isLoading());
    // A late answer after cancel must not produce a report.
    server.answerHeld(Reply::text("late"));
    RunLoop::main().runFor(0.05);
    EXPECT_TRUE(owner->urls.empty());
}

// The demo network serves the affiliate host's whole chain under that name.
TEST_F(PennantITunesURLCleanerTest, AnAffiliateChainRunsAgainstTheAdServerUnderItsHostName) {
    adserver::ServerConfig config;
    config.catalog = std::filesystem::path(PELMO_SOURCE_DIR) / "server" / "catalog";
    // Port 0 lets the system choose a free port, read back through adServer.url().
    config.port = 0;
    adserver::AdServer adServer(config);
    adServer.listen();
    // Keeps host:port without the scheme, which is the form the alias takes.
    const std::string address = adServer.url().substr(std::string("http://").size());
    // Requests for the affiliate host name now go to the local AdServer.
    ASSERT_TRUE(net::HostAliases::set(configuration.affiliateHost(), address));

    EXPECT_EQ(resolve("http://click.pelmo.example/store/redirect/3?id=1000001"),
              "http://store.pelmo.example/store/view?id=1000001");
    net::HostAliases::clear();

    std::vector<std::string> paths;
    // Each line of the server's event log is a JSON object; its "path" shows the order in which
    // the chain was walked.
    for (const auto& line : adServer.events().lines()) {
        auto event = nlohmann::json::parse(line);
        paths.push_back(event.value("path", ""));
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/store/redirect/3", "/store/redirect/2", "/store/redirect/1",
                                               "/store/view", "/store/app"}));
}

} // namespace
