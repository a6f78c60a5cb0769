#include "PelmoRun.h"

#include "platform/foundation/FileSystem.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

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
