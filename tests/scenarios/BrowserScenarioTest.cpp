#include "PelmoRun.h"

#include "platform/foundation/FileSystem.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

// A tap on a web ad opens the in-ad browser over the soundboard: the backdrop grows from the
// banner, the landing page shows with its title, a link inside it is followed, and Done brings
// the soundboard and its banner back. Each step is also drawn (the screenshots).

namespace {

core::Value readDump(const std::string& path) {
    auto text = core::FileSystem::readFile(path);
    if (!text)
        return {};
    auto dump = CJSONDeserializer::deserializer()->deserialize(*text);
    return dump ? *dump : core::Value();
}

// Every view of a dump's window with the class, depth first.
void collect(const core::Value& view, const std::string& className, std::vector<core::Value>& found) {
    if (view["class"].utf8() == className)
        found.push_back(view);
    for (const auto& child : view["children"].array())
        collect(child, className, found);
}

std::vector<core::Value> viewsOf(const core::Value& dump, const std::string& className) {
    std::vector<core::Value> found;
    for (const auto& window : dump["windows"].array())
        collect(window, className, found);
    return found;
}

// The top bar's title, or "<none>" when no browser is up.
std::string browserTitle(const core::Value& dump) {
    auto bars = viewsOf(dump, "NavigationBar");
    return bars.size() == 1 ? bars.front()["text"].utf8() : "<none>";
}

TEST(BrowserScenario, WebAdOpensTheBrowserFollowsALinkAndReturnsOnDone) {
    PelmoRun run;
    auto ad = core::FileSystem::readFile(std::string(PELMO_SOURCE_DIR) + "/server/catalog/ads/text-url.json");
    ASSERT_TRUE(ad);
    const std::string url = run.startAdServer(run.makeCatalog({{"text-url", ad->toString()}}));
    ASSERT_FALSE(url.empty()) << "the ad server did not start";

    const std::string landing = "^The.in-ad.browser.shows.http://.*/landing/";
    const std::string script =
        "wait 1.5\n"
        "tap 160 450\n"
        "expect-log ^Showing.http://.*/landing/pelmo-pro\\.html.in.the.in-ad.browser\\.$ 5\n"
        // Half way through the backdrop's growth.
        "advance 0.2\n"
        "screenshot " +
        run.path("expanding.png") +
        "\n"
        "dump-views " +
        run.path("expanding.json") +
        "\n"
        "expect-log " +
        landing +
        "pelmo-pro\\.html\\.$ 10\n"
        "advance 1\n"
        "screenshot " +
        run.path("browser.png") +
        "\n"
        "dump-views " +
        run.path("browser.json") +
        "\n"
        // The page's second link.
        "tap 115 367\n"
        "expect-log " +
        landing +
        "video\\.html\\.$ 10\n"
        "advance 0.5\n"
        "screenshot " +
        run.path("linked.png") +
        "\n"
        "dump-views " +
        run.path("linked.json") +
        "\n"
        // Done.
        "tap 30 21\n"
        "advance 1.5\n"
        "screenshot " +
        run.path("closed.png") +
        "\n"
        "dump-views " +
        run.path("closed.json") + "\n";
    ASSERT_EQ(run.run(script, {"--virtual-time", "--ad-server", url}), 0) << run.output();

    // Mid-way the backdrop, a plain view on top of the soundboard's window, is growing towards
    // the whole screen (the dump shows where it is going); the browser's window is not shown yet.
    auto expanding = readDump(run.path("expanding.json"));
    ASSERT_EQ(expanding["windows"].array().size(), 1u);
    const auto soundboard = expanding["windows"].array()[0]["children"].array();
    ASSERT_FALSE(soundboard.empty());
    const auto& backdrop = soundboard.back();
    EXPECT_EQ(backdrop["class"].utf8(), "View");
    EXPECT_TRUE(backdrop["children"].array().empty());
    EXPECT_EQ(backdrop["frame"].array()[3].number(), 480);

    auto browser = readDump(run.path("browser.json"));
    EXPECT_EQ(browser["windows"].array().size(), 2u);
    EXPECT_EQ(browserTitle(browser), "Pelmo Pro");
    EXPECT_EQ(viewsOf(browser, "WebView").size(), 1u);
    EXPECT_EQ(browserTitle(readDump(run.path("linked.json"))), "How Pelmo sounds are made");

    // Done: the soundboard alone again, its banner shown and the backdrop gone.
    auto closed = readDump(run.path("closed.json"));
    EXPECT_EQ(closed["windows"].array().size(), 1u);
    EXPECT_EQ(browserTitle(closed), "<none>");
    auto banners = viewsOf(closed, "PennantView");
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_FALSE(banners.front()["hidden"].boolean());
    EXPECT_EQ(closed["windows"].array()[0]["children"].array().size(), soundboard.size() - 1);
}

} // namespace
