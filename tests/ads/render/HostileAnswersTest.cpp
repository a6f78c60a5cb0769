// Hostile answers from the ad network, served on loopback: whatever comes back, the banner reaches
// one outcome, the loop comes back to rest, drawing finishes, and what is kept stays within its
// caps. The work is bounded by sizes and counts; the clock is the manual one, so stalled
// transfers end by moving it past their time-out, never by waiting.
#include "ads/core/PennantAd.h"
#include "ads/core/PennantController.h"
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantURLDownload.h"
#include "ads/core/PennantViewInternal.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "tests/ads/render/BannerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

namespace {

using testing_support::TestServer;
using Reply = TestServer::Reply;

const std::string kTable = "/static/iphone/i18n/20090609/en.strings";
const std::string kIconPath = "/static/iphone/img/";

std::string png(int width, int height) {
    return gfx::Image::create(gfx::Size(width, height))->encodePng().toString();
}

// A PNG head that claims 100000 x 100000 pixels and has no pixels at all.
const std::string
    kGiantHead("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00"
               "\x00\xa8\x52\x0b\xc8",
               33);

// A text ad whose icon is named `icon` (already JSON-escaped); "$" stands for the server.
std::string textAd(const std::string& icon, const std::string& text = "Hello") {
    return R"({"text":")" + text + R"(","6":"url","18":")" + icon +
           R"(","jsonp_url":"$/click","204":"/icon.png"})";
}

std::string imageBanner(const std::string& picturePath) {
    return R"({"banner":"$)" + picturePath + R"(","6":"url","18":"url","jsonp_url":"$/click"})";
}

struct Case {
    const char* name;
    std::string answer;
    std::vector<std::pair<std::string, Reply>> routes;
    // Whether the banner gets its ad or is told it failed; nothing when either is fine, as long
    // as it is told exactly once.
    std::optional<bool> loads;
    std::string stall = {};      // a path whose answer stalls mid-body, ended by the time-out
    bool labelFromTable = false; // the table reads, so its odd label is kept
};

// One letter followed by `count` combining acute accents, as UTF-8.
std::string accentPile(std::size_t count) {
    std::string text = "a";
    for (std::size_t i = 0; i < count; ++i)
        text += "\xcc\x81";
    return text;
}

// A picture that only an SVG loader would take, and an icon only the XPM loader would.
const std::string kSvg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000">)svg"
                         R"svg(<filter id="f"><feGaussianBlur stdDeviation="9999"/></filter>)svg"
                         R"svg(<rect width="100%" height="100%" filter="url(#f)"/></svg>)svg";
const std::string kXpm = "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"  c #000000\", \" \"};\n";

class HostileAnswers : public ::testing::Test {
protected:
    void SetUp() override { core::RunLoop::main().useManualClock(100000); }
    void TearDown() override {
        core::RunLoop::main().cancelAllTimers();
        core::RunLoop::main().useRealClock();
    }
};

TEST_F(HostileAnswers, EveryAnswerEndsOnceAndStaysWithinItsCaps) {
    auto& loop = core::RunLoop::main();
    const std::string longName(20000, 'n');
    const Case cases[] = {
        // Icons.
        {"icon of 1024 x 1024",
         textAd("huge"),
         {{kIconPath + "huge.png", Reply::text(png(1024, 1024))}},
         false},
        {"icon claiming 100000 x 100000",
         textAd("giant"),
         {{kIconPath + "giant.png", Reply::text(kGiantHead)}},
         false},
        {"icon that is not a picture",
         textAd("junk"),
         {{kIconPath + "junk.png", Reply::text("<html>")}},
         false},
        {"icon answering 503", textAd("busy"), {{kIconPath + "busy.png", Reply::text("busy", 503)}}, false},
        {"icon over the body cap",
         textAd("fat"),
         {{kIconPath + "fat.png", Reply::text(std::string(PennantAd::MaxDownloadBytes + 1, 'x'))}},
         false},
        {"icon stalling mid-body",
         textAd("slow"),
         {{kIconPath + "slow.png", Reply::stalling(png(8, 8))}},
         false,
         kIconPath + "slow.png"},
        {"icon name climbing out", textAd("../../../browser/back"), {}, false},
        {"icon name with a line break and a header", textAd(R"(url\r\nX-Injected: 1)"), {}, false},
        {"icon name of 20000 bytes",
         textAd(longName),
         {{kIconPath + longName + ".png", Reply::text(png(8, 8))}},
         true},
        // Pictures.
        {"picture claiming 100000 x 100000",
         imageBanner("/giant"),
         {{"/giant", Reply::text(kGiantHead)}},
         false},
        // Whether a cut-short picture shows what arrived is the image decoder's choice.
        {"picture cut in half",
         imageBanner("/half"),
         {{"/half", Reply::text(png(320, 48).substr(0, 60))}},
         std::nullopt},
        {"picture over the body cap",
         imageBanner("/fat"),
         {{"/fat", Reply::text(std::string(PennantAd::MaxDownloadBytes + 1, 'x'))}},
         false},
        {"picture of zero bytes", imageBanner("/empty"), {{"/empty", Reply::text("")}}, false},
        // Answers.
        {"answer over the body cap", std::string(PennantAd::MaxDownloadBytes + 1, ' '), {}, false},
        {"answer nested a million deep", std::string(1000000, '['), {}, false},
        {"answer of the wrong kinds",
         R"({"text":7,"6":{"a":1},"18":[],"jsonp_url":null,"204":true})",
         {},
         false},
        {"answer with NUL bytes", std::string("{\"text\":\"a\0b\",\0", 15), {}, false},
        {"text of 2000 characters", textAd("url", std::string(2000, 'W')), {}, true},
        {"text of a letter and 100000 accents", textAd("url", accentPile(100000)), {}, true},
        {"picture as SVG", imageBanner("/svg"), {{"/svg", Reply::text(kSvg)}}, false},
        {"icon as XPM", textAd("xpm"), {{kIconPath + "xpm.png", Reply::text(kXpm)}}, false},
        // String tables (the ad itself is fine).
        {"table answering 503", textAd("url"), {{kTable, Reply::text("busy", 503)}}, true},
        {"table of garbage", textAd("url"), {{kTable, Reply::text("<html><body>oops")}}, true},
        {"table cut short", textAd("url"), {{kTable, Reply::text("\"\" = \"ads by Pen")}}, true},
        {"table over its cap",
         textAd("url"),
         {{kTable, Reply::text("/*" + std::string(1024 * 1024, '*') + "*/")}},
         true},
        {"table stalling mid-body", textAd("url"), {{kTable, Reply::stalling("\"\" = \"ads")}}, true, kTable},
        {"label of a letter and 100000 accents",
         textAd("url"),
         {{kTable, Reply::text("\"\" = \"" + accentPile(100000) + "\";")}},
         true,
         "",
         true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        banner_test::ScriptedNetwork network;
        auto& server = network.server();
        for (const auto& [path, reply] : c.routes)
            server.route(path, reply);
        std::string answer = c.answer;
        for (auto at = answer.find('$'); at != std::string::npos; at = answer.find('$', at))
            answer.replace(at, 1, server.url(""));
        network.queueAnswer(answer);

        auto host = std::make_shared<banner_test::CountingHost>();
        auto banner = network.requestBanner(host);
        const auto told = [&] { return host->received + host->failed > 0; };
        if (!c.stall.empty() && c.stall != kTable) {
            ASSERT_TRUE(banner_test::runUntil([&] { return server.countReceived(c.stall) > 0; }));
            loop.advance(PennantURLDownload::TimeoutSeconds + 1);
        }
        ASSERT_TRUE(banner_test::runUntil(told));
        if (c.stall == kTable)
            loop.advance(PennantURLDownload::TimeoutSeconds + 1);
        ASSERT_TRUE(loop.runUntilIdle(10));

        // One outcome, nothing left loading, and the one drawn frame finishes.
        EXPECT_EQ(host->received + host->failed, 1);
        if (c.loads) {
            EXPECT_EQ(host->received, *c.loads ? 1 : 0);
        }
        auto& controller = *std::static_pointer_cast<PennantViewInternal>(banner)->controller();
        EXPECT_EQ(controller.loadingAd(), nullptr);
        EXPECT_TRUE(ui::Compositor::shared().renderView(*banner));
        if (const auto& ad = controller.currentlyDisplayedAd()) {
            ASSERT_TRUE(ad->actionImage());
            EXPECT_TRUE(PennantImageCache::isIconSized(*ad->actionImage()));
        }

        // Nothing is asked for twice: no retry storm.
        std::map<std::string, int> asked;
        for (const auto& r : server.received())
            EXPECT_EQ(++asked[r.path], 1) << r.path;

        // What is kept stays within its caps: icons are icon-sized, the table is a table.
        auto& cache = network.environment()->imageCache();
        EXPECT_LE(cache.rememberedBytes(), PennantImageCache::MaxRememberedBytes);
        for (const auto& entry : std::filesystem::directory_iterator(cache.cacheDirectory())) {
            auto image = gfx::Image::decodeFile(entry.path().string());
            ASSERT_TRUE(image) << entry.path();
            EXPECT_TRUE(PennantImageCache::isIconSized(*image)) << entry.path();
        }
        const auto table = network.environment()->localizer().stringsPathForLanguage(
            network.environment()->localizer().preferredLanguage());
        ASSERT_TRUE(table);
        if (const auto bytes = core::FileSystem::readFile(*table)) {
            const auto read = core::PropertyList::read(*bytes);
            EXPECT_TRUE(read && read->isDictionary() && !read->dictionary().empty());
        }
        network.relaunch(); // the next launch reads what was kept
        const auto label = network.environment()->localizer().localizedStringForKey("");
        if (!c.labelFromTable) {
            EXPECT_TRUE(label.empty() || label == "ads by Pennant") << label;
        }
        EXPECT_TRUE(ui::Compositor::shared().renderView(*banner)); // and the banner still draws

        banner.reset();
        loop.cancelAllTimers();
        ASSERT_TRUE(loop.runUntilIdle(10));
    }
}

} // namespace
