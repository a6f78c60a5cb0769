/*
 * Drives PennantAd end to end against a local TestServer. The fixture points the ad server at the
 * test server, serves the browser icons, an action icon and a picture, and answers each ad request
 * with the fixture's `answer` and `status`, which tests edit before calling load(). load() creates
 * an ad, wires the Host and Controller test doubles, requests, and spins the main RunLoop until
 * the controller records one new event and the loop is idle. Tests then read what the server
 * received (query keys, headers, counts per path) and the ad's state, images and events. Some
 * tests hold the answerDecoder worker behind gates, or switch the RunLoop clock, to observe
 * ordering and timeouts.
 */
#include "ads/core/PennantAd.h"
#include "ads/core/PennantAnswerDecoder.h"
#include "ads/core/PennantAppData.h"
#include "ads/core/PennantBrowserIcons.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantDevice.h"
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantLocationManager.h"
#include "ads/core/PennantMarkupAd.h"
#include "ads/core/PennantServerNotice.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "tests/ads/core/AdTestDoubles.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/foundation/DecimalCommaLocale.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <set>

namespace {

using ads_test::Controller;
using ads_test::Host;
using core::RunLoop;
using testing_support::TestServer;
using Reply = TestServer::Reply;

// Default text-ad answer: a text, the "6" and "jsonp_url" keys that every loading answer here
// carries, and a picture path "204" relative to the server, which SetUp serves as a 32×32 PNG.
const std::string TextAnswer = R"({"text":"Hello","6":"url","jsonp_url":"http://x/click","204":"/pic.png"})";

class PennantAdTest : public ::testing::Test {
protected:
    // The real clock is restored first because several tests switch to a manual or virtual one.
    // The ad server is pointed here so every relative path below resolves to this server.
    void SetUp() override {
        RunLoop::main().useRealClock();
        container.environment()->configuration().setAdServer(server.url(""));
        // Fixes the device identifier so the first test can expect "dev-1" in both the
        // X-PENNANT-ISU header and the isu parameter; TearDown clears the override.
        PennantDevice::overrideUniqueIdentifier(std::optional<std::string>("dev-1"));
        // Every browser icon is served as a valid PNG. Ads fetch these before their own request,
        // so one bad icon fails the ad with no request sent.
        for (const auto name : PennantBrowserIcons::names)
            server.route("/static/iphone/browser/" + std::string(name) + ".png",
                         Reply::text(ads_test::pngBytes()));
        // Served for the action icon named "url", which the default answer resolves to; a 16×16
        // size lets tests tell it apart from the 32×32 picture.
        server.route("/static/iphone/img/url.png", Reply::text(ads_test::pngBytes(16, 16)));
        server.route("/pic.png", Reply::text(ads_test::pngBytes(32, 32)));
        // The lambda reads `answer` and `status` when each request arrives, so a test can change
        // them between load() calls without re-routing.
        server.route("/ad_source.php",
                     [this](const TestServer::Received&) { return Reply::text(answer, status); });
    }
    // Clears the identifier override, then requires the loop to drain within the bound of 10 so no
    // transfer outlives the test. It then returns to the real clock for the next test.
    void TearDown() override {
        PennantDevice::overrideUniqueIdentifier(std::nullopt);
        EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
        RunLoop::main().useRealClock();
    }

    // Runs one ad from request to its outcome; checks that the controller heard exactly once.
    std::shared_ptr<PennantAd> load() {
        auto ad = PennantAd::create(container.environment());
        ad->setDelegate(host);
        ad->setAdDelegate(controller);
        // Counting from the events already recorded lets one test call load() many times. The
        // final check then catches a second callback, such as a load followed by a fail.
        const auto before = controller->events.size();
        ad->request();
        EXPECT_TRUE(ads_test::runUntil([&] { return controller->events.size() > before; }));
        // Draining the loop after the first event gives any duplicate callback time to arrive
        // before the count is compared.
        EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
        EXPECT_EQ(controller->events.size(), before + 1);
        return ad;
    }

    // Returns the index-th request to /ad_source.php in arrival order. When fewer arrived, the
    // EXPECT fails the test and a static empty Received is returned, so callers can still read its
    // fields.
    const TestServer::Received& adRequest(std::size_t index = 0) {
        std::vector<const TestServer::Received*> found;
        for (const auto& r : server.received())
            if (r.path == "/ad_source.php")
                found.push_back(&r);
        static const TestServer::Received none;
        EXPECT_GT(found.size(), index);
        return found.size() > index ? *found[index] : none;
    }

    // Keeps only the parameter names, so a test compares exactly which keys were sent, whatever
    // their values.
    std::set<std::string> keys(const std::map<std::string, std::string>& params) {
        std::set<std::string> result;
        for (const auto& [key, value] : params)
            result.insert(key);
        return result;
    }

    TestServer server;
    ads_test::TempContainer container;
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<Controller> controller = std::make_shared<Controller>();
    // Body and status for the next /ad_source.php request; tests set these before load().
    std::string answer = TextAnswer;
    int status = 200;
};

// With the Host double's defaults, the request carries exactly the eight base keys plus whichever
// pub_data entries the app bundle provides.
TEST_F(PennantAdTest, HostAnsweringOnlyThePublisherSendsTheBaseParameters) {
    auto ad = load();
    const auto& request = adRequest();
    EXPECT_EQ(request.headerValues("User-Agent"), std::vector<std::string>{PennantURLDownload::userAgent()});
    EXPECT_EQ(request.headerValues("X-PENNANT-ISU"), std::vector<std::string>{"dev-1"});
    const auto params = ads_test::parseQuery(request.query);
    std::set<std::string> expected{"s", "f", "v", "ex", "client_sdk", "ad_type", "isu", "l"};
    const auto& app = PennantAppData::sharedAppData();
    // The pub_data keys depend on the bundle the test binary runs in, so the expected set is built
    // from the same optional values.
    if (app.bundleDisplayName())
        expected.insert("pub_data[display_name]");
    if (app.bundleName())
        expected.insert("pub_data[name]");
    if (app.bundleIdentifier())
        expected.insert("pub_data[identifier]");
    // Set equality also rejects extra keys, such as m, search or any d[...] entry, that a host
    // left silent must not cause.
    EXPECT_EQ(keys(params), expected);
    EXPECT_EQ(params.at("s"), "pub-1");
    EXPECT_EQ(params.at("f"), "jsonp");
    EXPECT_EQ(params.at("v"), "20090609-iSDK-0762fd079afcce70");
    EXPECT_EQ(params.at("ex"), "1");
    EXPECT_EQ(params.at("client_sdk"), "1");
    EXPECT_EQ(params.at("ad_type"), "bar");
    EXPECT_EQ(params.at("isu"), "dev-1");
    EXPECT_EQ(params.at("l"), container.environment()->localizer().preferredLanguage());
    EXPECT_EQ(ad->state(), PennantAd::State::Ready);

    // Defaults of the host-derived values.
    EXPECT_EQ(ad->textColor(), gfx::Color::white());
    EXPECT_EQ(ad->spinnerStyle(), 1);
    EXPECT_NEAR(ad->backgroundColor().g, 0.514, 1e-6);
    // The background colour follows the host whenever it is read: changing host->background after
    // the load shows at once.
    host->background = gfx::Color::black();
    EXPECT_EQ(ad->backgroundColor(), gfx::Color::black());
}

TEST_F(PennantAdTest, HostAnsweringEverythingSendsEveryParameter) {
    // An empty identifier turns off both the header and the isu parameter, as the next checks
    // show.
    PennantDevice::overrideUniqueIdentifier(std::optional<std::string>());
    host->mayAsk = true;
    // Every optional host value is answered here, so each maps to its own parameter below.
    host->locationAnswer = std::optional<geo::Location>(geo::Location{12.5, -3.25, 0, 10});
    host->testMode = true;
    host->testAction = "canvas";
    host->postal = "10115";
    host->area = "030";
    host->genderText = "f";
    host->birth =
        core::Date(315'662'400); // 1980-01-02 12:00 UTC: the same day in every zone but the farthest
    host->keywordText = "a b&c";
    host->search = "shoes";
    load();
    const auto& request = adRequest();
    EXPECT_TRUE(request.headerValues("X-PENNANT-ISU").empty());
    // The ampersand of a value is not escaped: the keywords cut into "k" and a stray "c".
    EXPECT_NE(request.query.find("k=a%20b&c"), std::string::npos) << request.query;
    const auto params = ads_test::parseQuery(request.query);
    EXPECT_EQ(params.count("isu"), 0u);
    EXPECT_EQ(params.at("m"), "test");
    EXPECT_EQ(params.at("test_action"), "canvas");
    // Coordinates are written with six decimals, latitude first: 12.5 and -3.25 become
    // "12.500000,-3.250000". A host-supplied location carries no timestamp.
    EXPECT_EQ(params.at("d[coord]"), "12.500000,-3.250000");
    EXPECT_EQ(params.count("d[coord_timestamp]"), 0u);
    EXPECT_EQ(params.at("d[pc]"), "10115");
    EXPECT_EQ(params.at("d[ac]"), "030");
    EXPECT_EQ(params.at("d[gender]"), "f");
    // Only year and month are compared, so the test does not depend on the zone the birth date is
    // formatted in.
    EXPECT_EQ(params.at("d[dob]").substr(0, 6), "198001");
    EXPECT_EQ(params.at("search"), "shoes");
    // parseQuery splits at the unescaped ampersand, so "k" holds only "a b".
    EXPECT_EQ(params.at("k"), "a b");
}

TEST_F(PennantAdTest, LocationComesFromTheHostOrTheProviderNeverBoth) {
    auto& provider = container.environment()->locationManager();
    // The provider has a position and an update time. It is consulted only when the host may be
    // asked and gives no answer of its own.
    provider.setLocationString(std::string("1.000000,2.000000"));
    provider.setLastUpdated(core::Date(1'234'567'890.5));
    // Parses the index-th ad request; each load() below adds one, so 0, 1 and 2 match the three
    // scenarios.
    const auto& query = [this](std::size_t index) { return ads_test::parseQuery(adRequest(index).query); };

    // Location not allowed: nothing.
    load();
    EXPECT_EQ(query(0).count("d[coord]"), 0u);
    // Allowed, host does not answer: the provider's position and its time.
    host->mayAsk = true;
    load();
    EXPECT_EQ(query(1).at("d[coord]"), "1.000000,2.000000");
    // The provider's time 1234567890.5 is sent with six decimals.
    EXPECT_EQ(query(1).at("d[coord_timestamp]"), "1234567890.500000");
    // Allowed, host answers with nothing: nothing, although the provider has a position.
    host->locationAnswer = std::optional<geo::Location>();
    load();
    EXPECT_EQ(query(2).count("d[coord]"), 0u);
    EXPECT_EQ(query(2).count("d[coord_timestamp]"), 0u);
}

TEST_F(PennantAdTest, LocationNumbersIgnoreTheUsersLocale) {
    // Switches to a locale whose decimal separator is a comma. Both numbers must still use a
    // point, so the comma between latitude and longitude stays the only comma.
    DecimalCommaLocale locale;
    PELMO_REQUIRE_DECIMAL_COMMA(locale);
    auto& provider = container.environment()->locationManager();
    provider.setLocationString(std::string("52.520000,13.405000"));
    provider.setLastUpdated(core::Date(1'234'567'890.5));
    host->mayAsk = true;
    load();
    EXPECT_EQ(ads_test::parseQuery(adRequest(0).query).at("d[coord_timestamp]"), "1234567890.500000");
    // A negative longitude checks that the sign is kept in the same fixed format.
    host->locationAnswer = std::optional<geo::Location>(geo::Location{52.52, -13.405, 0, 10});
    load();
    EXPECT_EQ(ads_test::parseQuery(adRequest(1).query).at("d[coord]"), "52.520000,-13.405000");
}

TEST_F(PennantAdTest, EndpointHookAndMissingPublisher) {
    server.route("/custom", Reply::text(TextAnswer));
    // A host endpoint replaces the configured URL entirely, so /ad_source.php receives nothing for
    // this load.
    host->endpoint = server.url("/custom");
    load();
    EXPECT_EQ(server.countReceived("/custom"), 1u);
    EXPECT_EQ(server.countReceived("/ad_source.php"), 0u);

    // No publisher: the request still goes out, with nothing after the "?".
    host->endpoint.reset();
    host->publisher.reset();
    load();
    // Index 0 is this second load's request, because the first load went to /custom rather than
    // /ad_source.php.
    EXPECT_EQ(adRequest().query, "");
}

TEST_F(PennantAdTest, BrowserIconsAreFetchedOnceThenServedFromTheCache) {
    auto first = load();
    for (const auto name : PennantBrowserIcons::names) {
        EXPECT_EQ(server.countReceived("/static/iphone/browser/" + std::string(name) + ".png"), 1u);
        // Icons are stored in the image cache under their bare names.
        EXPECT_TRUE(container.environment()->imageCache().imageIsInCache(name));
    }
    auto second = load();
    for (const auto name : PennantBrowserIcons::names)
        EXPECT_EQ(server.countReceived("/static/iphone/browser/" + std::string(name) + ".png"), 1u);
    // The action icon was stored too, so the second ad fetched only its picture.
    EXPECT_EQ(server.countReceived("/static/iphone/img/url.png"), 1u);
    // Pictures are fetched once per ad, while the icons above come from the cache.
    EXPECT_EQ(server.countReceived("/pic.png"), 2u);
    ASSERT_TRUE(second->actionImage());
    // The cached icon keeps its 16×16 size.
    EXPECT_EQ(second->actionImage()->size(), gfx::Size(16, 16));

    // A request in any state but "new" sends nothing.
    const auto before = server.received().size();
    // A Ready ad ignores both entry points. Comparing the total count of received requests catches
    // a request to any path.
    second->request();
    second->requestAdFromServer();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(server.received().size(), before);
}

TEST_F(PennantAdTest, AnswerKindsAndTheirPictures) {
    struct Case {
        const char* name;
        std::string answer;
        int medium;
        const char* iconPath;
        bool pixel;
    };
    // The cases cover a text ad with a relative "204" picture, an image banner with an absolute
    // "banner" URL and pixel keys, and a search ad where "20" wins over "banner".
    const Case cases[] = {
        {"text ad, icon named like the action", TextAnswer, PennantAd::TextAd, "/static/iphone/img/url.png",
         false},
        {"image banner with pixels",
         R"({"6":"other","18":"url","jsonp_url":"j","banner":")" + server.url("/pic.png") +
             R"(","cpm_url":"c","tracking_pixel":"t"})",
         PennantAd::ImageBanner, nullptr, true},
        {"search ad: \"20\" wins over \"banner\", pixels not read",
         R"({"text":"Find","6":"url","jsonp_url":"j","20":"","banner":")" + server.url("/pic.png") +
             R"(","cpm_url":"c","suggestion_url":"s","21":"ph","22":"help"})",
         PennantAd::SearchAd, nullptr, false},
    };
    // Each case loads a new ad from the edited answer; load() already checks that exactly one
    // event was recorded.
    for (const auto& c : cases) {
        answer = c.answer;
        auto ad = load();
        EXPECT_EQ(controller->events.back(), "load") << c.name;
        EXPECT_EQ(ad->medium(), c.medium) << c.name;
        ASSERT_TRUE(ad->userImage()) << c.name;
        EXPECT_EQ(ad->userImage()->size(), gfx::Size(32, 32)) << c.name;
        EXPECT_TRUE(ad->actionImage()) << c.name;
        // Only the banner case exposes an accounting pixel. The search answer also has "cpm_url",
        // but it is not read.
        EXPECT_EQ(ad->accountingPixelUrl().has_value(), c.pixel) << c.name;
        EXPECT_TRUE(ad->readyForDisplay());
    }
    // All three cases resolve their icon to "url": from "6" in the text and search cases, and from
    // "18" in the banner, whose "6" is "other". So the icon was fetched once and then served from
    // the cache.
    EXPECT_EQ(server.countReceived("/static/iphone/img/url.png"), 1u);
    // The search case is loaded again to read the fields only a search ad exposes.
    answer = cases[2].answer;
    auto search = load();
    EXPECT_EQ(search->suggestionUrl(), "s");
    EXPECT_EQ(search->searchPlaceholder(), "ph");
    EXPECT_EQ(search->searchHelpURL(), "help");
    EXPECT_EQ(search->text(), "Find");
}

// Minimal PennantMarkupAd that keeps the markup it was given and offers no view. The markup maker
// below returns it in place of a decoder-built ad.
struct FakeFlexAd : PennantMarkupAd {
    explicit FakeFlexAd(core::Dictionary m) : markup(std::move(m)) {}
    std::shared_ptr<PennantAdView> containerAdView() const override { return nullptr; }
    core::Dictionary markup;
};

TEST_F(PennantAdTest, MarkupAnswersGoToTheDecoderAndNeedNoPicture) {
    // A markup answer has no picture key. It loads only if a markup maker produces a flex ad that
    // reports success.
    answer = R"({"6":"url","jsonp_url":"j","markup":{"v":[]}})";
    // No decoder in this build: the ad fails cleanly.
    load();
    EXPECT_EQ(controller->events.back(), "fail");

    bool succeed = true;
    gfx::Rect frame;
    // The maker records the frame it was given and builds the fake. It then posts the outcome to
    // the main loop, so the delegate hears after the maker has returned.
    container.environment()->setMarkupMaker([&](const core::Dictionary& markup,
                                                std::weak_ptr<PennantFlexAdDelegate> delegate,
                                                std::weak_ptr<PennantDelegate>, gfx::Rect givenFrame) {
        frame = givenFrame;
        auto flex = std::make_shared<FakeFlexAd>(markup);
        // The delegate only tells decoders apart; the fake stands in for the real one.
        auto opaque = std::shared_ptr<PennantFlexAd>(flex, reinterpret_cast<PennantFlexAd*>(flex.get()));
        // `succeed` is copied when the maker runs, so setting it to false before the third load
        // changes only that load's outcome.
        RunLoop::main().post([delegate, opaque, succeed] {
            // If the ad's delegate is gone by the time the post runs, nothing is called.
            if (auto d = delegate.lock()) {
                if (succeed)
                    d->flexAdDidLoad(*opaque);
                else
                    d->flexAdDidFailLoadWithError(*opaque, core::Error("kPennantFlexAdErrorDomain", -1));
            }
        });
        return std::static_pointer_cast<PennantMarkupAd>(flex);
    });
    auto ad = load();
    EXPECT_EQ(controller->events.back(), "load");
    EXPECT_TRUE(ad->flexAd());
    // The maker receives a 320×48 frame at the origin.
    EXPECT_EQ(frame, gfx::Rect(0, 0, 320, 48));
    EXPECT_FALSE(ad->userImage());
    // A markup ad fetches no picture at all.
    EXPECT_EQ(server.countReceived("/pic.png"), 0u);
    succeed = false;
    load();
    EXPECT_EQ(controller->events.back(), "fail");
}

TEST_F(PennantAdTest, EveryBrokenAnswerEndsInOneFailure) {
    server.route("/notapng", Reply::text("GIF89a but not really"));
    server.route("/static/iphone/img/broken.png", Reply::text("no", 404));
    // Absolute URL of a body that is not an image, used as a banner.
    const std::string bannerAt = server.url("/notapng");
    // Each case breaks one step: the body, the JSON shape, a required key, the picture address or
    // kind, the icon transfer, or the request status.
    const struct {
        const char* name;
        std::string answer;
        int status;
    } cases[] = {
        {"empty answer", "", 200},
        {"garbage", "<html>oops</html>", 200},
        {"not an object", R"(["6","jsonp_url"])", 200},
        {"missing 6", R"({"text":"t","jsonp_url":"j","204":"/pic.png"})", 200},
        {"missing jsonp_url", R"({"text":"t","6":"url","204":"/pic.png"})", 200},
        {"no picture", R"({"text":"t","6":"url","jsonp_url":"j"})", 200},
        // Userinfo trick: "http://ourhost@otherhost/..." (the other host is this server again, so
        // without the check the ad would load).
        {"picture path that names another host",
         R"({"text":"t","6":"url","jsonp_url":"j","204":"@)" + server.url("/pic.png").substr(7) + R"("})",
         200},
        {"picture that is not on the web", R"({"6":"url","jsonp_url":"j","banner":"file:///etc/passwd"})",
         200},
        {"text ad without text", R"({"6":"url","jsonp_url":"j","204":"/pic.png"})", 200},
        {"picture is not an image", R"({"6":"url","jsonp_url":"j","banner":")" + bannerAt + R"("})", 200},
        {"icon answers 404", R"({"text":"t","6":"url","18":"broken","jsonp_url":"j","204":"/pic.png"})", 200},
        {"request answers 500", TextAnswer, 500},
    };
    // Every case must end in exactly one "fail", the Failed state, no transfer still counted
    // against the ad, and an ad not ready for display.
    for (const auto& c : cases) {
        answer = c.answer;
        status = c.status;
        auto ad = load();
        EXPECT_EQ(controller->events.back(), "fail") << c.name;
        EXPECT_EQ(ad->state(), PennantAd::State::Failed) << c.name;
        EXPECT_EQ(ad->activeDownloadCount(), 0u) << c.name;
        EXPECT_FALSE(ad->readyForDisplay()) << c.name;
    }
}

// The host hears only that no ad came; the log says from where and why, once a minute at most.
TEST_F(PennantAdTest, AFailedAdIsLoggedWithItsAddressAtMostOnceAMinute) {
    // A manual clock means only the advance calls below move time toward the one-minute limit.
    RunLoop::main().useManualClock(3'000'000);
    core::Log::ScopedCapture log;
    answer = "<html>oops</html>";
    load();
    load(); // within the minute: no second line
    // Stepping one unit past kInterval lets the next failure log again.
    RunLoop::main().advance(PennantServerNotice::kInterval + 1);
    answer = TextAnswer;
    status = 500;
    load();
    RunLoop::main().advance(PennantServerNotice::kInterval + 1);
    // The fourth load fails to connect, and its notice names the configured server rather than the
    // test server.
    container.environment()->configuration().setAdServer("http://127.0.0.1:1"); // nothing listens there
    load();

    std::vector<std::string> notices;
    for (const auto& line : log.lines())
        if (line.starts_with("No ad from "))
            notices.push_back(line);
    // Four loads, three notices: the second load fell inside the minute.
    ASSERT_EQ(notices.size(), 3u);
    const std::string endpoint = server.url("/ad_source.php");
    EXPECT_EQ(notices[0], "No ad from " + endpoint + ": the answer is not a JSON object.");
    EXPECT_EQ(notices[1], "No ad from " + endpoint + ": the server answered with an error status.");
    EXPECT_TRUE(notices[2].starts_with("No ad from http://127.0.0.1:1/")) << notices[2];
    EXPECT_NE(notices[2].find("cannot be reached"), std::string::npos) << notices[2];
    // Each notice shows the endpoint without its query string.
    for (const auto& notice : notices)
        EXPECT_EQ(notice.find('?'), std::string::npos) << "no query: " << notice;
}

TEST_F(PennantAdTest, BrowserIconThatIsNotAnImageFailsTheAd) {
    // Only the "forward" browser icon is broken, and it fails the ad before the ad request.
    server.route("/static/iphone/browser/forward.png", Reply::text("not a picture"));
    load();
    EXPECT_EQ(controller->events.back(), "fail");
    EXPECT_EQ(server.countReceived("/ad_source.php"), 0u);
    // An icon that does not decode is not kept in the cache.
    EXPECT_FALSE(container.environment()->imageCache().imageIsInCache("forward"));
}

TEST_F(PennantAdTest, IconNameIsOnePathSegmentOfTheIconAddress) {
    const struct {
        const char* name;
        const char* path; // where the icon is asked for, as the server decodes it
    } cases[] = {
        {"a b?c#d@e", "/static/iphone/img/a b?c#d@e.png"},
        {"..", "/static/iphone/img/...png"},
        {"%2F", "/static/iphone/img/%2F.png"},
    };
    for (const auto& c : cases) {
        // Each icon path is routed as the server decodes it; a request for any other path would
        // not match it.
        server.route(c.path, Reply::text(ads_test::pngBytes(16, 16)));
        answer = R"({"text":"t","6":"url","jsonp_url":"j","204":"/pic.png","18":")" + std::string(c.name) +
                 R"("})";
        auto ad = load();
        EXPECT_EQ(server.countReceived(c.path), 1u) << c.name;
        EXPECT_EQ(controller->events.back(), "load") << c.name;
        ASSERT_TRUE(ad->actionImage()) << c.name;
        EXPECT_EQ(ad->actionImage()->size(), gfx::Size(16, 16)) << c.name;
    }

    // Names that climb out of the folder: the HTTP server refuses a path with ".." in it, so the
    // ad fails; it never takes another folder's picture as its icon.
    for (const char* name : {"../browser/back", "x/../../browser/back"}) {
        answer =
            R"({"text":"t","6":"url","jsonp_url":"j","204":"/pic.png","18":")" + std::string(name) + R"("})";
        load();
        EXPECT_EQ(controller->events.back(), "fail") << name;
    }
    EXPECT_EQ(server.countReceived("/static/iphone/browser/back.png"), 1u); // the browser's own fetch
    // No request left the known paths: only the ad request, the picture, and files under
    // /static/iphone/.
    for (const auto& r : server.received())
        EXPECT_TRUE(r.path == "/ad_source.php" || r.path == "/pic.png" ||
                    r.path.starts_with("/static/iphone/"))
            << r.path;
}

TEST_F(PennantAdTest, IconsFarLargerThanTheyAreDrawnFailTheAdAndAreNotKept) {
    // An icon of exactly MaxIconDimension on both sides loads. One pixel more in either width or
    // height fails the ad.
    constexpr int largest = PennantImageCache::MaxIconDimension;
    server.route("/static/iphone/img/largest.png", Reply::text(ads_test::pngBytes(largest, largest)));
    server.route("/static/iphone/img/wide.png", Reply::text(ads_test::pngBytes(largest + 1, 1)));
    server.route("/static/iphone/img/tall.png", Reply::text(ads_test::pngBytes(1, largest + 1)));
    const auto answerFor = [](const char* icon) {
        return R"({"text":"t","6":"url","jsonp_url":"j","204":"/pic.png","18":")" + std::string(icon) +
               R"("})";
    };
    answer = answerFor("largest");
    auto ad = load();
    EXPECT_EQ(controller->events.back(), "load");
    EXPECT_TRUE(container.environment()->imageCache().imageIsInCache("largest"));
    for (const char* icon : {"wide", "tall"}) {
        answer = answerFor(icon);
        // Reassigning `ad` releases the previous ad before the next case checks the cache.
        ad = load();
        EXPECT_EQ(controller->events.back(), "fail") << icon;
        EXPECT_FALSE(ad->actionImage()) << icon;
        EXPECT_FALSE(container.environment()->imageCache().imageIsInCache(icon)) << icon;
    }

    // A browser icon likewise: the ad fails before its request.
    server.route("/static/iphone/browser/forward.png", Reply::text(ads_test::pngBytes(largest + 1, 8)));
    const auto requests = server.countReceived("/ad_source.php");
    // Removing the cached "forward" file makes the next load fetch the oversized one; the ASSERT
    // confirms the file was there.
    ASSERT_TRUE(core::FileSystem::remove(*container.environment()->imageCache().pathForName("forward")));
    load();
    EXPECT_EQ(controller->events.back(), "fail");
    // The count of ad requests is unchanged, so the ad failed before sending its request.
    EXPECT_EQ(server.countReceived("/ad_source.php"), requests);
    EXPECT_FALSE(container.environment()->imageCache().imageIsInCache("forward"));
}

TEST_F(PennantAdTest, PicturesAreDecodedOffTheMainThread) {
    auto ad = PennantAd::create(container.environment());
    ad->setDelegate(host);
    ad->setAdDelegate(controller);
    ad->request();
    // Waiting for FetchingImages puts the gate on the worker after the answer was decoded but
    // before the pictures arrive.
    ASSERT_TRUE(ads_test::runUntil([&] { return ad->state() == PennantAd::State::FetchingImages; }));

    // Hold the decoding worker: the picture and the icon arrive, and wait their turn there while
    // the main loop goes on.
    struct Gate {
        std::promise<void> promise;
        bool open = false;
        // exchange makes release idempotent. The destructor calls it so a failed ASSERT never
        // leaves the worker blocked forever.
        void release() {
            if (!std::exchange(open, true))
                promise.set_value();
        }
        ~Gate() { release(); }
    } gate;
    // The closure blocks the worker until the gate opens and returns an empty std::function, the
    // result type perform expects.
    container.environment()->answerDecoder().perform([held = gate.promise.get_future().share()] {
        held.wait();
        return std::function<void()>();
    });
    // Downloads finish while the state stays FetchingImages and the controller is silent. Decoding
    // therefore waits on the blocked worker, not on the main thread.
    ASSERT_TRUE(ads_test::runUntil([&] { return ad->activeDownloadCount() == 0; }));
    EXPECT_EQ(server.countReceived("/pic.png"), 1u);
    EXPECT_EQ(ad->state(), PennantAd::State::FetchingImages);
    EXPECT_TRUE(controller->events.empty());

    // Opening the gate lets the queued decodes run, and the ad then reports exactly one load.
    gate.release();
    ASSERT_TRUE(ads_test::runUntil([&] { return !controller->events.empty(); }));
    EXPECT_EQ(controller->events, std::vector<std::string>{"load"});
    ASSERT_TRUE(ad->userImage());
    EXPECT_EQ(ad->userImage()->size(), gfx::Size(32, 32));
}

// An action icon found in the image cache but not yet in memory (a new run, say) is read and
// decoded on the worker, like a picture: the main thread never waits for the disk or the decoder.
TEST_F(PennantAdTest, CachedIconsAreReadOffTheMainThread) {
    load(); // fetches and stores the icon; a stored file is read back from disk on its next use
    ASSERT_EQ(server.countReceived("/static/iphone/img/url.png"), 1u);

    struct Gate {
        std::promise<void> promise;
        std::shared_future<void> future = promise.get_future().share();
        bool open = false;
        void release() {
            if (!std::exchange(open, true))
                promise.set_value();
        }
        ~Gate() { release(); }
    } first, second;
    const auto hold = [](std::shared_future<void> held) {
        return [held] {
            held.wait();
            return std::function<void()>();
        };
    };
    auto& worker = container.environment()->answerDecoder();
    // The worker is blocked before the request, so the answer's decode queues behind the first
    // gate.
    worker.perform(hold(first.future));
    auto ad = PennantAd::create(container.environment());
    ad->setDelegate(host);
    ad->setAdDelegate(controller);
    ad->request();
    // The answer waits behind the first gate; the second goes in behind the answer, so whatever
    // the answer starts on the worker waits there.
    ASSERT_TRUE(ads_test::runUntil(
        [&] { return ad->state() == PennantAd::State::WaitingForAnswer && ad->activeDownloadCount() == 0; }));
    worker.perform(hold(second.future));
    first.release();
    // With the first gate open the answer decodes, but the second gate still blocks the worker. An
    // empty actionImage here shows that the cached icon is read on the worker.
    ASSERT_TRUE(ads_test::runUntil(
        [&] { return ad->state() == PennantAd::State::FetchingImages && ad->activeDownloadCount() == 0; }));
    EXPECT_FALSE(ad->actionImage()) << "the cached icon was read on the main thread";
    EXPECT_EQ(ad->state(), PennantAd::State::FetchingImages);

    second.release();
    // Two events: one from the first load(), one from this ad.
    ASSERT_TRUE(ads_test::runUntil([&] { return controller->events.size() == 2; }));
    EXPECT_EQ(controller->events.back(), "load");
    ASSERT_TRUE(ad->actionImage());
    EXPECT_EQ(ad->actionImage()->size(), gfx::Size(16, 16));
    EXPECT_EQ(server.countReceived("/static/iphone/img/url.png"), 1u) << "a cached icon is not fetched again";
}

TEST_F(PennantAdTest, RequestTimesOutOnTheRunLoopClock) {
    server.route("/ad_source.php", Reply::hanging());
    // A manual clock makes the timeout depend only on advance calls, not on real waiting.
    RunLoop::main().useManualClock(2'000'000);
    auto ad = PennantAd::create(container.environment());
    ad->setDelegate(host);
    ad->setAdDelegate(controller);
    ad->request();
    ASSERT_TRUE(ads_test::runUntil([&] { return server.countReceived("/ad_source.php") > 0; }));
    // Advancing the clock by 61 is enough to end the hanging request with a failure.
    RunLoop::main().advance(61);
    ASSERT_TRUE(ads_test::runUntil([&] { return !controller->events.empty(); }));
    EXPECT_EQ(controller->events, std::vector<std::string>{"fail"});
}

TEST_F(PennantAdTest, TheLoopStaysBusyFromRequestToOutcomeSoVirtualTimeWaits) {
    // Transfers and the decode each hold the loop busy; no gap between them may let a scenario's
    // "advance" move on while the ad is still loading.
    RunLoop::main().useVirtualClock();
    auto ad = PennantAd::create(container.environment());
    ad->setDelegate(host);
    ad->setAdDelegate(controller);
    ad->request();
    ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(controller->events, std::vector<std::string>{"load"});
}

TEST_F(PennantAdTest, ImpressionPixelsFireOnceAndKeepTheAdAlive) {
    server.route("/cpm", Reply::text("1"));
    server.route("/track", Reply::text("1"));
    answer = R"({"6":"url","jsonp_url":"j","banner":")" + server.url("/pic.png") + R"(","cpm_url":")" +
             server.url("/cpm") + R"(","tracking_pixel":")" + server.url("/track") + R"("})";
    auto ad = load();
    std::weak_ptr<PennantAd> weak = ad;
    // The second call sends nothing; each pixel URL is counted once below.
    ad->loadAccountingPixel();
    ad->loadAccountingPixel();
    EXPECT_TRUE(ad->accountingPixelLoaded());
    // Dropping the test's only reference: the pending pixel transfers still own the ad.
    ad.reset();
    EXPECT_FALSE(weak.expired()); // the pixels hold it until they end
    ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(server.countReceived("/cpm"), 1u);
    EXPECT_EQ(server.countReceived("/track"), 1u);
    // Once both pixels end, nothing holds the ad any more.
    EXPECT_TRUE(weak.expired());

    // An empty "cpm_url" sets no pixel.
    answer = R"({"6":"url","jsonp_url":"j","banner":")" + server.url("/pic.png") + R"(","cpm_url":""})";
    auto quiet = load();
    EXPECT_FALSE(quiet->accountingPixelUrl());
    quiet->loadAccountingPixel();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    // The count stays at 1 from the first ad.
    EXPECT_EQ(server.countReceived("/cpm"), 1u);
}

TEST_F(PennantAdTest, PixelsAndClicksDroppedOnAReusedConnectionAreNotSentAgain) {
    // The server counts every arrival, so a connection closed without an answer is a failure,
    // never a reason to send the same impression or click again.
    server.route("/cpm", Reply::dropped());
    server.route("/click", Reply::dropped());
    answer = R"({"6":"url","jsonp_url":")" + server.url("/click") + R"(","banner":")" +
             server.url("/pic.png") + R"(","cpm_url":")" + server.url("/cpm") + R"("})";
    auto ad = load();
    // Idle connections are opened ahead of time so the pixel and the click can go out on reused
    // ones, which the server closes without answering.
    server.openIdleConnections(3);
    ad->loadAccountingPixel();
    ad->clickWithData(std::nullopt);
    // Two events: the load, then the click's outcome.
    ASSERT_TRUE(ads_test::runUntil([&] { return controller->events.size() == 2; }));
    RunLoop::main().runFor(0.2); // a resend would show here
    EXPECT_EQ(controller->events.back(), "clickfail");
    EXPECT_EQ(server.countReceived("/cpm"), 1u);
    EXPECT_EQ(server.countReceived("/click"), 1u);
}

TEST_F(PennantAdTest, AdReleasedWhileLoadingCallsNobody) {
    server.route("/ad_source.php", Reply::hanging());
    auto ad = PennantAd::create(container.environment());
    ad->setDelegate(host);
    ad->setAdDelegate(controller);
    ad->request();
    ASSERT_TRUE(ads_test::runUntil([&] { return server.countReceived("/ad_source.php") > 0; }));
    // Releasing the only reference while the request hangs.
    ad.reset();
    // Idle means the hanging transfer was cancelled with the ad, not merely left unanswered.
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_TRUE(controller->events.empty());
}

TEST_F(PennantAdTest, ClicksGoToTheClickURLAndTheirAnswersToTheController) {
    // The click route echoes the method and body, so the controller's response shows how the click
    // was sent.
    server.route("/click", [](const TestServer::Received& r) {
        return Reply::text(R"({"redirect_url":"http://landing/","method":")" + r.method + R"(","body":)" +
                           (r.body.empty() ? std::string("null") : r.body) + "}");
    });
    server.route("/badclick", Reply::text("gone", 404));
    answer = R"({"text":"t","6":"url","jsonp_url":")" + server.url("/click") + R"(","204":"/pic.png"})";
    auto ad = load();
    // A click moves the ad to ClickInProgress at once, while it stays ready for display. The ad
    // returns to Ready when the controller hears the outcome.
    const auto clickAndWait = [&](const std::optional<core::Dictionary>& data) {
        const auto before = controller->events.size();
        ad->clickWithData(data);
        EXPECT_EQ(ad->state(), PennantAd::State::ClickInProgress);
        EXPECT_TRUE(ad->readyForDisplay());
        EXPECT_TRUE(ads_test::runUntil([&] { return controller->events.size() > before; }));
        EXPECT_EQ(ad->state(), PennantAd::State::Ready);
    };

    clickAndWait(std::nullopt);
    ASSERT_EQ(controller->events.back(), "click");
    // No data means a GET.
    EXPECT_EQ(controller->clickResponse->find("method")->utf8(), "GET");
    EXPECT_EQ(controller->clickResponse->find("redirect_url")->utf8(), "http://landing/");

    // Data means a POST whose JSON body carries the dictionary, echoed back here.
    clickAndWait(
        core::Dictionary{{"interactions", core::Value(core::Dictionary{{"1", core::Value::fromUtf8("x")}})}});
    ASSERT_EQ(controller->events.back(), "click");
    EXPECT_EQ(controller->clickResponse->find("method")->utf8(), "POST");
    EXPECT_EQ((*controller->clickResponse->find("body"))["interactions"]["1"].utf8(), "x");

    // Data JSON cannot carry fails the click without sending anything.
    const auto sent = server.countReceived("/click");
    // JSON has no infinity, so encoding fails and nothing is sent.
    clickAndWait(core::Dictionary{{"n", core::Value(std::numeric_limits<double>::infinity())}});
    EXPECT_EQ(controller->events.back(), "clickfail");
    EXPECT_EQ(server.countReceived("/click"), sent);

    // An empty or undecodable answer.
    ad->performClickWithData(core::Data());
    EXPECT_EQ(controller->events.back(), "clickfail");
    ad->performClickWithData(core::Data::fromString("nonsense"));
    EXPECT_EQ(controller->events.back(), "click");
    EXPECT_FALSE(controller->clickResponse);

    // A click download that fails.
    answer = R"({"text":"t","6":"url","jsonp_url":")" + server.url("/badclick") + R"(","204":"/pic.png"})";
    ad = load();
    clickAndWait(std::nullopt);
    EXPECT_EQ(controller->events.back(), "clickfail");

    // An ad that has not loaded cannot be clicked.
    auto fresh = PennantAd::create(container.environment());
    fresh->click();
    EXPECT_EQ(fresh->state(), PennantAd::State::New);
}

TEST(PennantAdQuery, EscapesKeysAndValuesWithTheURLTextRule) {
    // An empty dictionary gives an empty string. Brackets, space, quote, #, %, <, >, backslash, ^,
    // backtick, braces and | are escaped, while comma, &, =, / and ? pass unchanged.
    EXPECT_EQ(PennantAd::queryStringFromDictionary({}), "");
    EXPECT_EQ(PennantAd::queryStringFromDictionary(
                  {{"d[coord]", "1.0,2.0"}, {"k", "a b&c=d/e?"}, {"x", "\"#%<>\\^`{|}"}}),
              "d%5Bcoord%5D=1.0,2.0&k=a%20b&c=d/e?&x=%22%23%25%3C%3E%5C%5E%60%7B%7C%7D");
}

} // namespace
