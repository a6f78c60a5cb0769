#include "PelmoRun.h"

#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A markup ad made to be measured: a white square fading in over exactly one second on the left,
// and a pages element of two plain coloured pages filling the rest.
const char* kFlexAd = R"({
  "kind": "markup",
  "weight": 1,
  "answer": {
    "6": "url",
    "8": "Fade and pages",
    "jsonp_url": "{base}/click/{id}",
    "markup": {
      "v": [
        {"t": "P", "f": [0, 0, 40, 48], "bgc": [0, 0, 0, 1]},
        {"t": "P", "f": [4, 8, 32, 32], "bgc": [1, 1, 1, 1], "ut": "square",
         "a": [{"t": "B", "kp": "opacity", "vt": "F", "fv": 0, "tv": 1, "d": 1, "tf": "l"}]},
        {"t": "p", "f": [40, 0, 280, 48], "p": [
          {"v": [{"t": "P", "f": [0, 0, 280, 48], "bgc": [1, 0, 0, 1], "ut": "red"}]},
          {"v": [{"t": "P", "f": [0, 0, 280, 48], "bgc": [0, 0, 1, 1], "ut": "blue"}]}
        ]}
      ]
    }
  },
  "click": {"redirect_url": "{base}/landing/pelmo-pro.html"}
})";

struct Rgb {
    int r, g, b;
};

Rgb pixel(const gfx::Image& image, int x, int y) {
    gfx::Color c = image.pixelAt(x, y);
    return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
}

::testing::AssertionResult near(Rgb actual, Rgb expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of (" << expected.r
           << ", " << expected.g << ", " << expected.b << ")";
}

} // namespace

// The banner runs full width along the bottom of the 320 x 480 screen, 48 points high: y 432 to 480.
TEST(FlexAdScenario, AnimatesSwipesAndClicksWithTheInteractionReport) {
    PelmoRun run;
    std::string url = run.startAdServer(run.makeCatalog({{"fade-pages", kFlexAd}}));
    ASSERT_FALSE(url.empty()) << "the ad server did not start";
    std::string script = "wait 2\nscreenshot " + run.path("start.png") + "\nadvance 0.5\nscreenshot " +
                         run.path("half.png") + "\n";
    // A swipe to the left across the pages, 40 points a frame, then time for the pages to settle.
    script += "down 300 456\n";
    for (int x = 260; x >= 60; x -= 40)
        script += "advance 0.016\nmove " + std::to_string(x) + " 456\n";
    script += "advance 0.016\nup 60 456\nadvance 1.5\nscreenshot " + run.path("page1.png") + "\n";
    script += "tap 200 456\nwait 1.5\n";
    ASSERT_EQ(run.run(script, {"--virtual-time", "--ad-server", url}), 0) << run.output();

    auto start = gfx::Image::decodeFile(run.path("start.png"));
    auto half = gfx::Image::decodeFile(run.path("half.png"));
    auto page1 = gfx::Image::decodeFile(run.path("page1.png"));
    ASSERT_TRUE(start && half && page1);
    ASSERT_EQ(start->pixelWidth(), 320);
    ASSERT_EQ(start->pixelHeight(), 480);
    // The square starts unseen, is half-way at 0.5 s, and has faded in fully later on.
    EXPECT_TRUE(near(pixel(*start, 20, 456), {0, 0, 0}, 8));
    EXPECT_TRUE(near(pixel(*half, 20, 456), {128, 128, 128}, 10));
    EXPECT_TRUE(near(pixel(*page1, 20, 456), {255, 255, 255}, 8));
    // The black strip ends at the banner's edges: nothing of the ad above it.
    EXPECT_TRUE(near(pixel(*half, 2, 433), {0, 0, 0}, 8));
    EXPECT_FALSE(near(pixel(*half, 2, 430), {0, 0, 0}, 8));
    // The first page, then the second after the swipe, with nothing of the first left in view.
    EXPECT_TRUE(near(pixel(*half, 200, 445), {255, 0, 0}, 8));
    for (int x : {42, 200, 318})
        EXPECT_TRUE(near(pixel(*page1, x, 445), {0, 0, 255}, 8)) << "at x " << x;

    // The tap clicked; the swipe did not.
    std::vector<core::Value> clicks;
    for (const auto& e : run.serverEvents())
        if (e["kind"].utf8() == "click")
            clicks.push_back(e);
    ASSERT_EQ(clicks.size(), 1u);
    const core::Value* click = &clicks[0];
    EXPECT_EQ((*click)["method"].utf8(), "POST");
    EXPECT_EQ((*click)["path"].utf8(), "/click/fade-pages");
    auto body =
        CJSONDeserializer::deserializer()->deserialize(core::Data::fromString((*click)["body"].utf8()));
    ASSERT_TRUE(body) << (*click)["body"].utf8();
    const core::Value& interactions = (*body)["interactions"];

    // One page change, to page 1, stamped with the seconds since the ad was first drawn (about
    // 0.5 s in, once half of the next page was in view).
    ASSERT_EQ(interactions["scroll"].array().size(), 1u) << (*click)["body"].utf8();
    const std::string scroll = interactions["scroll"][0].utf8();
    ASSERT_EQ(scroll.rfind("1,", 0), 0u) << scroll;
    EXPECT_NEAR(std::stod(scroll.substr(2)), 0.55, 0.06) << scroll;

    // The tap in the container's coordinates and in the second page's own, start then end; the
    // swipe left nothing behind, and the square and the first page were never touched.
    const auto& container = interactions["container"]["touches"].array();
    ASSERT_EQ(container.size(), 2u) << (*click)["body"].utf8();
    EXPECT_EQ(container[0].utf8().rfind("0,200,24,", 0), 0u) << container[0].utf8();
    EXPECT_EQ(container[1].utf8().rfind("1,200,24,", 0), 0u) << container[1].utf8();
    const auto& blue = interactions["blue"]["touches"].array();
    ASSERT_EQ(blue.size(), 2u) << (*click)["body"].utf8();
    EXPECT_EQ(blue[0].utf8().rfind("0,160,24,", 0), 0u) << blue[0].utf8();
    EXPECT_EQ(blue[1].utf8().rfind("1,160,24,", 0), 0u) << blue[1].utf8();
    EXPECT_TRUE(interactions["red"].isNull());
    EXPECT_TRUE(interactions["square"].isNull());
}
