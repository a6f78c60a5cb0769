/*
 * Tests the flex ad decoder and its asset downloads. Markup is parsed from JSON, then either
 * decoded with assets supplied up front through decode(), or built through PennantFlexAd::create
 * and buildFlexAd(), which fetches asset URLs from a test server and reports back to an Outcomes
 * delegate. The markup tests check how malformed or oddly shaped values are treated, where
 * diagnostics place their findings, how text colours are taken from the host, and that markup over
 * a size limit fails with an OverLimit error. The download tests check that a single failing asset
 * fails the ad once, and that a complete fetch builds the tree and then releases its inputs.
 */
#include "ads/core/PennantFlexColors.h"
#include "ads/core/PennantURLDownload.h"
#include "ads/public/PennantDelegate.h"
#include "ads/render/PennantFlexAd.h"
#include "ads/render/PennantFlexAdContainerView.h"
#include "ads/render/PennantFlexDiagnostics.h"
#include "ads/render/PennantGradientView.h"
#include "ads/render/PennantImageView.h"
#include "ads/render/PennantLabelView.h"
#include "ads/render/PennantPagingScrollView.h"
#include "ads/render/PennantPlainView.h"
#include "ads/render/PennantTouchForwardingView.h"
#include "platform/controls/PageControl.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "tests/ads/render/BannerTestSupport.h"
#include "tests/platform/net/TestServer.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A 320 x 48 banner frame; markups without a valid touchable area fall back to the whole of it.
const gfx::Rect kFrame(0, 0, 320, 48);

// A parse failure is recorded as a test failure, and an empty dictionary is decoded in its place.
core::Dictionary markupFrom(const std::string& json) {
    auto markup = CJSONDeserializer::deserializer()->deserializeAsDictionary(core::Data::fromString(json));
    EXPECT_TRUE(markup) << json;
    return markup.value_or(core::Dictionary());
}

// The fill covers the image whatever its size, so every pixel is red.
core::Data png(int width, int height) {
    return gfx::Image::render({double(width), double(height)}, 1,
                              [](gfx::Context& c) {
                                  c.setFillColor(gfx::Color::red());
                                  c.fillRect({0, 0, 1000, 1000});
                              })
        ->encodePng();
}

// Decodes synchronously with assets supplied by name, so no download takes place.
PennantFlexAd::Outcome decode(const std::string& json, const std::map<std::string, core::Data>& assets = {},
                              PennantFlexDiagnostics* diagnostics = nullptr,
                              const PennantFlexLimits& limits = {}) {
    return PennantFlexAd::decodeWithAssets(markupFrom(json), kFrame, assets, diagnostics, limits);
}

// Counts what a decoder reports.
struct Outcomes : PennantFlexAdDelegate {
    int loaded = 0;
    std::vector<core::Error> failures;
    std::function<void()> onOutcome;
    void flexAdDidLoad(PennantFlexAd&) override {
        ++loaded;
        if (onOutcome)
            onOutcome();
    }
    void flexAdDidFailLoadWithError(PennantFlexAd&, const core::Error& error) override {
        failures.push_back(error);
        if (onOutcome)
            onOutcome();
    }
};

// Each colour is distinct, so a test can tell which one the host supplied for each role.
struct ColourfulHost : PennantDelegate {
    gfx::Color primary = gfx::Color::red();
    std::optional<std::string> publisherId() override { return "p"; }
    std::optional<gfx::Color> primaryTextColor() override { return primary; }
    std::optional<gfx::Color> secondaryTextColor() override { return gfx::Color::green(); }
    std::optional<gfx::Color> adBackgroundColor() override { return gfx::Color::blue(); }
};

// Returns null when there is no container, when the index is out of range or when the view has
// another type.
template <typename V> std::shared_ptr<V> subview(const PennantFlexAd::Outcome& outcome, std::size_t index) {
    if (!outcome.container || outcome.container->subviews().size() <= index)
        return nullptr;
    return std::dynamic_pointer_cast<V>(outcome.container->subviews()[index]);
}

} // namespace

// Each markup is decoded with a 4 x 4 picture supplied as asset "pic"; SCOPED_TRACE names the case
// that fails.
TEST(FlexAdMarkup, EdgeCasesOfTheMarkup) {
    const core::Data picture = png(4, 4);
    const struct {
        const char* markup;
        std::function<void(const PennantFlexAd::Outcome&)> check;
    } cases[] = {
        {R"({})",
         [](const auto& o) {
             ASSERT_TRUE(o.container);
             EXPECT_EQ(o.container->touchableArea(), kFrame);
             EXPECT_TRUE(o.container->subviews().empty());
         }},
        {R"({"$":[{"u":"http://127.0.0.1:1/a.png"}]})",
         [](const auto& o) {
             ASSERT_TRUE(o.error);
             EXPECT_EQ(*o.error, core::Error("kPennantFlexAdErrorDomain", -1));
         }},
        {R"({"$":{"a":{"x":"no u"},"b":7}})", [](const auto& o) { EXPECT_TRUE(o.container); }},
        {R"({"ta":[0,0,43.9,100]})", [](const auto& o) { EXPECT_EQ(o.container->touchableArea(), kFrame); }},
        {R"({"ta":[10,10,44,44],"itid":"1.5","ucat":0})",
         [](const auto& o) {
             EXPECT_EQ(o.container->touchableArea(), gfx::Rect(10, 10, 44, 44));
             EXPECT_EQ(o.container->initialTouchIgnoreDuration(), 1.5f);
             EXPECT_FALSE(o.container->useCATransaction());
         }},
        {R"({"$":{"pic":{"u":"x"}},"v":[{"t":"i","$":"nope"},{"t":"i","$":"pic","f":[1,2,3,4]},{"t":"P"}]})",
         [](const auto& o) {
             ASSERT_EQ(o.container->subviews().size(), 2u) << "the image without its asset is left out";
             auto image = subview<PennantImageView>(o, 0);
             ASSERT_TRUE(image);
             EXPECT_EQ(image->frame(), gfx::Rect(1, 2, 3, 4));
             EXPECT_TRUE(subview<PennantPlainView>(o, 1));
         }},
        {R"({"v":[{"t":"P"},{"t":"P","cav":false,"bgc":[0,0,1,1],"ut":"box"}]})",
         [](const auto& o) {
             auto marked = subview<PennantPlainView>(o, 1);
             ASSERT_TRUE(marked);
             EXPECT_EQ(o.container->clickAnimationView(), marked);
             EXPECT_EQ(marked->backgroundColor(), gfx::Color::blue());
             EXPECT_EQ(marked->uiTag(), "box");
             EXPECT_EQ(subview<PennantPlainView>(o, 0)->backgroundColor().value_or(gfx::Color::clear()),
                       gfx::Color::clear());
         }},
        // Values of the wrong shape where a list, a page or a text belongs count as absent.
        {R"({"v":{"t":"P"}})", [](const auto& o) { EXPECT_TRUE(o.container->subviews().empty()); }},
        {R"({"v":[1,"P",null,[],{"t":7},{"t":"?"},{"t":"p","p":"x"},{"t":"p","p":[1,null,{"v":3}]}]})",
         [](const auto& o) {
             ASSERT_EQ(o.container->subviews().size(), 2u) << "only the two paged areas";
             auto none = subview<PennantPagingScrollView>(o, 0);
             auto three = subview<PennantPagingScrollView>(o, 1);
             ASSERT_TRUE(none && three);
             EXPECT_EQ(none->pageControl()->numberOfPages(), 0);
             EXPECT_EQ(three->pageControl()->numberOfPages(), 3);
             EXPECT_TRUE(three->touchForwardingView()->subviews().empty());
         }},
        {R"({"v":[{"t":"l","x":["a"]},{"t":"l","x":"Hi","fs":"1e30","nol":3}]})",
         [](const auto& o) {
             ASSERT_EQ(o.container->subviews().size(), 2u);
             EXPECT_EQ(subview<PennantLabelView>(o, 0)->text(), "");
             auto label = subview<PennantLabelView>(o, 1);
             EXPECT_EQ(label->text(), "Hi");
             EXPECT_EQ(label->numberOfLines(), 3);
             EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
             EXPECT_EQ(label->minimumFontSize(), 8);
             EXPECT_EQ(label->font().pointSize(), gfx::Font::kSystemFontSize)
                 << "an absurd size takes the default";
         }},
        {R"({"v":[{"t":"bg"},{"t":"bg","ia":0.25,"bc":[1,0,0,1]}]})",
         [](const auto& o) {
             auto plain = subview<PennantGradientView>(o, 0);
             ASSERT_TRUE(plain);
             EXPECT_EQ(plain->initialAlpha(), 0.5f);
             EXPECT_EQ(plain->endPointY(), 0.4375f);
             auto given = subview<PennantGradientView>(o, 1);
             EXPECT_EQ(given->initialAlpha(), 0.25f);
             EXPECT_EQ(given->endPointY(), 0.25f) << "\"ia\" sets the end point too";
             EXPECT_EQ(given->baseGradientColor(), gfx::Color::red());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        c.check(decode(c.markup, {{"pic", picture}}));
    }
}

// Findings keep the element order, and within v[0] the "f" given as a string comes before "fco"
// with a single number; v[1] has an unknown type and v[2] a field "a" that is not expected there.
TEST(FlexAdMarkup, FindingsNameWhereInTheMarkup) {
    PennantFlexDiagnostics diagnostics;
    auto outcome =
        decode(R"({"v":[{"t":"l","f":"0,0,1,1","fco":[1]},{"t":"zz"},{"t":"P","a":{}}]})", {}, &diagnostics);
    ASSERT_TRUE(outcome.container);
    std::vector<std::string> paths;
    for (const auto& finding : diagnostics.findings())
        paths.push_back(finding.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"v[0].f", "v[0].fco", "v[1].t", "v[2].a"}));
}

// The host and the colour object are shared by both builds, so the second build shows what colour
// state persists between them.
TEST(FlexAdMarkup, TextColoursComeFromTheFirstHostThatIsAsked) {
    auto host = std::make_shared<ColourfulHost>();
    auto colours = std::make_shared<PennantFlexColors>();
    auto outcomes = std::make_shared<Outcomes>();
    auto labelColours = [&](const std::string& json) {
        auto flexAd = PennantFlexAd::create(markupFrom(json), outcomes, host, kFrame, colours);
        flexAd->buildFlexAd();
        std::vector<gfx::Color> result;
        for (const auto& view : flexAd->containerView()->subviews())
            result.push_back(std::static_pointer_cast<PennantLabelView>(view)->textColor());
        return result;
    };
    const auto first =
        labelColours(R"({"v":[{"t":"l","fc":1},{"t":"l","fc":2},{"t":"l","fc":1,"fco":[0,0,0,1]}]})");
    EXPECT_EQ(first, (std::vector<gfx::Color>{gfx::Color::green(), gfx::Color::red(), gfx::Color::black()}));
    // Changing the host afterwards leaves labels red, as the colour object keeps the first answer
    // it got.
    host->primary = gfx::Color::white();
    EXPECT_EQ(labelColours(R"({"v":[{"t":"l"}]})"), std::vector<gfx::Color>{gfx::Color::red()})
        << "the first answer holds";
    EXPECT_EQ(outcomes->loaded, 2);
}

// Each case fails with no container, an OverLimit error and a final Failure finding.
TEST(FlexAdMarkup, MarkupsOverALimitFailCleanly) {
    std::string many = R"({"v":[)";
    for (int i = 0; i < 257; ++i)
        many += std::string(i ? "," : "") + R"({"t":"P"})";
    many += "]}";
    std::string assets = R"({"$":{)";
    for (int i = 0; i < 17; ++i)
        assets += std::string(i ? "," : "") + "\"a" + std::to_string(i) + R"(":{"u":"http://127.0.0.1:1/"})";
    assets += "}}";
    PennantFlexLimits small;
    // A 20 x 20 PNG decodes to 20 x 20 x 4 = 1600 bytes, over this 1000-byte limit.
    small.maxDecodedBytes = 1000;

    const struct {
        std::string markup;
        PennantFlexLimits limits;
    } cases[] = {
        {many, {}},
        {assets, {}},
        {R"({"$":{"big":{"u":"x"}},"v":[{"t":"i","$":"big"}]})", small}, // 20 x 20 x 4 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup.substr(0, 40));
        PennantFlexDiagnostics diagnostics;
        auto outcome = decode(c.markup, {{"big", png(20, 20)}}, &diagnostics, c.limits);
        EXPECT_FALSE(outcome.container);
        ASSERT_TRUE(outcome.error);
        // The description is copied from the error itself, so only the domain and code are
        // compared.
        EXPECT_EQ(*outcome.error, core::Error("kPennantFlexAdErrorDomain", PennantFlexAd::OverLimit,
                                              outcome.error->description));
        ASSERT_FALSE(diagnostics.findings().empty());
        EXPECT_EQ(diagnostics.findings().back().kind, PennantFlexFinding::Kind::Failure);
    }
    // Removing one 10-character element from the front leaves 256, which must decode.
    many.replace(many.find(R"({"t":"P"},)"), 10, "");
    EXPECT_TRUE(decode(many).container) << "256 elements are allowed";
}

// An asset table given as a string fails once, leaving neither an asset table nor a download set.
TEST(FlexAdMarkup, RejectedAssetTableLeavesNoAssetsOrDownloads) {
    auto outcomes = std::make_shared<Outcomes>();
    auto flexAd = PennantFlexAd::create(markupFrom(R"({"$":"x"})"), outcomes, {}, kFrame, nullptr);
    flexAd->buildFlexAd();
    ASSERT_EQ(outcomes->failures.size(), 1u);
    EXPECT_FALSE(flexAd->assets());
    EXPECT_FALSE(flexAd->downloads());
}

TEST(FlexAdDownloads, OneFailingAssetFailsTheAdOnceAndCancelsTheOther) {
    // Real network I/O requires the real clock.
    core::RunLoop::main().useRealClock();
    testing_support::TestServer server;
    server.route("/slow.png", testing_support::TestServer::Reply::hanging());
    server.route("/gone.png", testing_support::TestServer::Reply::text("", 404));
    auto outcomes = std::make_shared<Outcomes>();
    auto flexAd = PennantFlexAd::create(markupFrom(R"({"$":{"a":{"u":")" + server.url("/slow.png") +
                                                   R"("},"b":{"u":")" + server.url("/gone.png") +
                                                   R"("}},"v":[{"t":"P"}]})"),
                                        outcomes, {}, kFrame, nullptr);
    flexAd->buildFlexAd();
    ASSERT_TRUE(banner_test::runUntil([&] { return !outcomes->failures.empty(); }));
    EXPECT_EQ(outcomes->failures[0].domain, PennantURLDownload::ErrorDomain);
    EXPECT_EQ(outcomes->failures[0].code, PennantURLDownload::HTTPError);
    // After the 404 the download set is dropped, which cancels the request still hanging on
    // /slow.png.
    EXPECT_FALSE(flexAd->downloads()) << "the download set is dropped";
    // The slow asset arrives after all: nobody hears of it.
    server.answerHeld(testing_support::TestServer::Reply::text(png(2, 2).toString()));
    core::RunLoop::main().runUntilIdle(5);
    EXPECT_EQ(outcomes->failures.size(), 1u);
    EXPECT_EQ(outcomes->loaded, 0);
    EXPECT_TRUE(flexAd->containerView()->subviews().empty());
}

TEST(FlexAdDownloads, AssetsAreFetchedThenTheTreeIsBuilt) {
    core::RunLoop::main().useRealClock();
    testing_support::TestServer server;
    server.route("/a.png", testing_support::TestServer::Reply::text(png(6, 6).toString()));
    auto outcomes = std::make_shared<Outcomes>();
    auto flexAd = PennantFlexAd::create(markupFrom(R"({"$":{"a":{"u":")" + server.url("/a.png") +
                                                   R"("}},"v":[{"t":"i","$":"a"},{"t":"i","$":"a"}]})"),
                                        outcomes, {}, kFrame, nullptr);
    flexAd->buildFlexAd();
    // buildFlexAd only starts the download, so nothing is reported until the run loop delivers the
    // asset.
    EXPECT_EQ(outcomes->loaded, 0) << "waits for its asset";
    ASSERT_TRUE(banner_test::runUntil([&] { return outcomes->loaded > 0; }));
    ASSERT_EQ(flexAd->containerView()->subviews().size(), 2u);
    // Both image views use the one 6-pixel-wide asset.
    EXPECT_EQ(std::static_pointer_cast<PennantImageView>(flexAd->containerView()->subviews()[1])
                  ->image()
                  ->pixelWidth(),
              6);
    // Once the tree is built, the asset table and the decoded markup are both released.
    EXPECT_FALSE(flexAd->assets());
    EXPECT_FALSE(flexAd->decodedMarkup());
    EXPECT_TRUE(outcomes->failures.empty());
}
