#include "PelmoRun.h"

#include "platform/foundation/FileSystem.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <algorithm>

// A tap on a search banner opens the search screen; typing fetches suggestions from the ad
// network, and a tapped suggestion goes out as the search ad's click, with the query in its body.

namespace {

const char* kSearchAd = R"({
  "kind": "search",
  "weight": 1,
  "answer": {
    "text": "Search the Pelmo sound library",
    "6": "url",
    "18": "url",
    "20": "1",
    "21": "Search sounds",
    "204": "/static/iphone/pictures/search-tile.png",
    "suggestion_url": "{base}/suggest?ad={id}",
    "jsonp_url": "{base}/click/{id}"
  },
  "click": {"redirect_url": "{base}/landing/search-results.html?q={query}"},
  "suggestions": ["bell", "bicycle bell", "birds", "cat"]
})";

core::Value readDump(const std::string& path) {
    auto text = core::FileSystem::readFile(path);
    if (!text)
        return {};
    auto dump = CJSONDeserializer::deserializer()->deserialize(*text);
    return dump ? *dump : core::Value();
}

// Every view of a tree with the class, depth first.
void collect(const core::Value& view, const std::string& className, std::vector<core::Value>& found) {
    if (view["class"].utf8() == className)
        found.push_back(view);
    for (const auto& child : view["children"].array())
        collect(child, className, found);
}

std::vector<core::Value> viewsOf(const core::Value& tree, const std::string& className) {
    std::vector<core::Value> found;
    if (tree["windows"].isArray()) {
        for (const auto& window : tree["windows"].array())
            collect(window, className, found);
    } else {
        collect(tree, className, found);
    }
    return found;
}

// The windows of a dump holding a view of the class.
std::vector<core::Value> windowsWith(const core::Value& dump, const std::string& className) {
    std::vector<core::Value> found;
    for (const auto& window : dump["windows"].array())
        if (!viewsOf(window, className).empty())
            found.push_back(window);
    return found;
}

// The texts of the suggestion rows shown, top to bottom (cells are reused in any order).
std::vector<std::string> rowTexts(const core::Value& dump) {
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& table : viewsOf(dump, "TableView")) {
        if (table["hidden"].boolean())
            continue;
        for (const auto& cell : viewsOf(table, "TableViewCell"))
            for (const auto& label : viewsOf(cell, "Label"))
                rows.emplace_back(cell["frame"].array()[1].number(), label["text"].utf8());
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> texts;
    for (auto& row : rows)
        texts.push_back(std::move(row.second));
    return texts;
}

} // namespace

TEST(SearchScenario, ASuggestionTappedIsTheClicksQuery) {
    PelmoRun run;
    const std::string url = run.startAdServer(run.makeCatalog({{"search", kSearchAd}}));
    ASSERT_FALSE(url.empty()) << "the ad server did not start";
    // The banner at the bottom; then the bar at the top of the screen and the first suggestion's
    // row under it, 48 points down, whether or not a status bar is above.
    const std::string script = "wait 1.5\ntap 160 450\nadvance 2\nwait 0.5\ntype b\nwait 1\nadvance 0.5\n"
                               "dump-views " +
                               run.path("search.json") + "\nscreenshot " + run.path("search.png") +
                               "\ntap 160 70\nwait 1\nadvance 1\nwait 0.5\n";
    ASSERT_EQ(run.run(script, {"--virtual-time", "--ad-server", url}), 0) << run.output();

    std::vector<std::string> queries, clicks;
    for (const auto& event : run.serverEvents()) {
        if (event["kind"].utf8() == "suggest")
            queries.push_back(event["query"]["query"].utf8());
        if (event["kind"].utf8() == "click")
            clicks.push_back(event["body"].utf8());
    }
    EXPECT_EQ(queries, std::vector<std::string>{"b"});
    ASSERT_EQ(clicks.size(), 1u) << run.output();
    auto body = CJSONDeserializer::deserializer()->deserializeAsDictionary(core::Data::fromString(clicks[0]));
    ASSERT_TRUE(body && body->find("query"));
    EXPECT_EQ(body->find("query")->utf8(), "bell");
}

// The whole search, step by step and drawn: the banner, its picture moving up to become the bar,
// the keyboard up, two letters typed with the first letter's suggestions held back by the network
// (its late answer must not replace the second's), a suggestion tapped, and the browser the click
// opens taking over from the search screen, until Done returns to the soundboard.
TEST(SearchScenario, LateSuggestionsLoseAndTheBrowserTakesOver) {
    PelmoRun run;
    // The first suggestion request waits 2 s; the second is answered at once.
    const std::string url =
        run.startAdServer(run.makeCatalog({{"search", kSearchAd}}), {"--fault", "/suggest:delay=2,count=1"});
    ASSERT_FALSE(url.empty()) << "the ad server did not start";
    const auto step = [&](const std::string& name) {
        return "screenshot " + run.path(name + ".png") + "\ndump-views " + run.path(name + ".json") + "\n";
    };
    const std::string script =
        "wait 1.5\n" + step("banner") +
        "tap 160 450\n"
        // The move to the top takes 0.72 s from the bottom.
        "advance 0.35\n" +
        step("moving") + "advance 2\nwait 0.5\n" + step("keyboard") +
        // The first letter's request reaches the network before the second.
        "type b\nwait 0.5\ntype i\n"
        // Both answers in, the held one last.
        "wait 3\nadvance 0.5\n" +
        step("typed") +
        // The first row.
        "tap 160 70\n"
        "expect-log ^Showing.http://.*/landing/search-results\\.html\\?q=bicycle.* 10\n"
        // Half way through the browser's fade-in, then past it.
        "advance 0.2\n" +
        step("fading") +
        "expect-log ^The.in-ad.browser.shows.http://.* 10\nadvance 1\n"
        // The page paints in its own time.
        "wait 1\n" +
        step("browser") +
        // Done.
        "tap 30 21\nadvance 1.5\n" + step("closed");
    ASSERT_EQ(run.run(script, {"--virtual-time", "--ad-server", url, "--location", "51.5,-0.125"}), 0)
        << run.output();

    // The banner alone, then its picture on its way up, above the soundboard.
    auto banner = readDump(run.path("banner.json"));
    ASSERT_EQ(banner["windows"].array().size(), 1u);
    ASSERT_EQ(viewsOf(banner, "PennantView").size(), 1u);
    auto moving = readDump(run.path("moving.json"));
    ASSERT_EQ(moving["windows"].array().size(), 1u) << "the search screen shows only after the move";
    const auto pictures = viewsOf(moving, "ImageView");
    ASSERT_FALSE(pictures.empty());
    // Model values: the picture is already going to the top.
    EXPECT_EQ(pictures.back()["frame"].array()[1].number(), 0);

    // The search screen with its bar at the top, the keyboard in its own window at the bottom.
    auto keyboard = readDump(run.path("keyboard.json"));
    const auto search = windowsWith(keyboard, "PennantSearchBar");
    ASSERT_EQ(search.size(), 1u);
    EXPECT_EQ(viewsOf(search[0], "PennantSearchBar")[0]["frame"].array()[1].number(), 0);
    const auto keys = windowsWith(keyboard, "KeyboardView");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_GT(keys[0]["frame"].array()[1].number(), 200);
    EXPECT_TRUE(rowTexts(keyboard).empty());

    // Both letters went out, each with the device's location. The log has each request when it
    // was answered: the first letter's, held back, came last; the rows are the second's.
    std::vector<std::string> queries;
    for (const auto& event : run.serverEvents())
        if (event["kind"].utf8() == "suggest") {
            queries.push_back(event["query"]["query"].utf8() +
                              (event["fault"].isDictionary() ? " (held)" : ""));
            EXPECT_FALSE(event["query"]["d[coord]"].utf8().empty()) << event["path"].utf8();
        }
    EXPECT_EQ(queries, (std::vector<std::string>{"bi", "b (held)"}));
    EXPECT_EQ(rowTexts(readDump(run.path("typed.json"))),
              (std::vector<std::string>{"bicycle bell", "birds"}));

    // The click: the tapped row's text as the query, beside the demographic values.
    std::vector<std::string> clicks;
    for (const auto& event : run.serverEvents())
        if (event["kind"].utf8() == "click")
            clicks.push_back(event["body"].utf8());
    ASSERT_EQ(clicks.size(), 1u) << run.output();
    auto body = CJSONDeserializer::deserializer()->deserializeAsDictionary(core::Data::fromString(clicks[0]));
    ASSERT_TRUE(body && body->find("query")) << clicks[0];
    EXPECT_EQ(body->find("query")->utf8(), "bicycle bell");
    ASSERT_TRUE(body->find("d[coord]")) << clicks[0];
    EXPECT_NE(body->find("d[coord]")->utf8().find("51.5"), std::string::npos) << clicks[0];

    // While the browser fades in, the search screen stays fully drawn under it; once in, the
    // search screen is gone at once, with no fade of its own.
    auto fading = readDump(run.path("fading.json"));
    const auto searchUnder = windowsWith(fading, "PennantSearchBar");
    const auto browserOver = windowsWith(fading, "NavigationBar");
    ASSERT_EQ(searchUnder.size(), 1u);
    ASSERT_EQ(browserOver.size(), 1u);
    EXPECT_EQ(searchUnder[0]["alpha"].number(), 1);
    auto browser = readDump(run.path("browser.json"));
    EXPECT_TRUE(windowsWith(browser, "PennantSearchBar").empty());
    ASSERT_EQ(windowsWith(browser, "NavigationBar").size(), 1u);
    EXPECT_EQ(windowsWith(browser, "NavigationBar")[0]["alpha"].number(), 1);

    // Done: the soundboard alone again with its banner.
    auto closed = readDump(run.path("closed.json"));
    EXPECT_EQ(closed["windows"].array().size(), 1u);
    auto banners = viewsOf(closed, "PennantView");
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_FALSE(banners.front()["hidden"].boolean());
}
