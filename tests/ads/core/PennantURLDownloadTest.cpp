/*
 * Checks the download object: its user agent and device header, white-space trimming of the URL,
 * how HTTP statuses and transport problems map to its error codes, the choice between GET and
 * POST, the time-out on the run loop clock, and that the owner is called once or not at all. Most
 * tests go through fetch. It attaches a DownloadOwner, starts the download, waits for a callback
 * and then for the run loop to go idle, and expects exactly one callback. TearDown resets the
 * device identifier override and waits for pending work.
 */
#include "ads/core/PennantURLDownload.h"
#include "ads/core/PennantDevice.h"
#include "platform/foundation/RunLoop.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

namespace {

using ads_test::DownloadOwner;
using core::RunLoop;
using testing_support::TestServer;
using Reply = TestServer::Reply;

class PennantURLDownloadTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().useRealClock(); }
    void TearDown() override {
        PennantDevice::overrideUniqueIdentifier(std::nullopt);
        EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
        RunLoop::main().useRealClock();
    }

    // Starts a download of `url`, waits for its outcome and then until nothing is pending (a
    // second callback would show), and checks there was exactly one.
    std::shared_ptr<DownloadOwner> fetch(std::optional<std::string> url,
                                         std::optional<core::Data> body = std::nullopt,
                                         std::size_t cap = PennantURLDownload::DefaultMaxBodyBytes) {
        auto owner = std::make_shared<DownloadOwner>();
        // The fixture keeps the download so tests can read targetURL, data and error after the
        // outcome.
        download = DownloadOwner::attach(owner);
        // The body cap is set before loading, so it governs this transfer.
        download->setMaxBodyBytes(cap);
        download->loadContentsOfURLAtString(url, std::move(body));
        EXPECT_TRUE(ads_test::runUntil([&] { return !owner->calls.empty(); }));
        EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
        EXPECT_EQ(owner->calls.size(), 1u);
        return owner;
    }

    TestServer server;
    ads_test::TempContainer container;
    std::shared_ptr<PennantURLDownload> download;
};

// Dots in the OS version become underscores and the locale is lowercased: 3.1.2 becomes 3_1_2 and
// de_DE becomes de_de.
TEST(PennantUserAgent, FormatFillsDeviceValuesInOrder) {
    EXPECT_EQ(PennantURLDownload::makeUserAgent("iPhone", "iPhone OS", "3.1.2", "x86_64", "de_DE"),
              "Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_1_2 like Mac OS X; HW x86_64; de_de) "
              "AppleWebKit/525.18.1 (KHTML, like Gecko) (Pennant-iSDK-20090609)");
    // Built once and reused: the same object every time.
    EXPECT_EQ(&PennantURLDownload::userAgent(), &PennantURLDownload::userAgent());
}

// Spaces and CR LF around the URL are dropped, and targetURL reports the trimmed text. The query
// reaches the server intact, and exactly one User-Agent header is sent. X-PENNANT-ISU carries the
// overridden identifier "device-1".
TEST_F(PennantURLDownloadTest, TrimsTheURLAndSendsOneUserAgentAndTheDeviceHeaderOnlyWhenThereIsOne) {
    server.route("/h", Reply::text("hello"));
    PennantDevice::overrideUniqueIdentifier(std::optional<std::string>("device-1"));
    auto owner = fetch("  " + server.url("/h?x=1") + " \r\n");
    EXPECT_EQ(owner->calls[0], "success");
    EXPECT_EQ(owner->body, "hello");
    EXPECT_EQ(download->targetURL(), server.url("/h?x=1"));
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].query, "x=1");
    EXPECT_EQ(server.received()[0].headerValues("User-Agent"),
              std::vector<std::string>{PennantURLDownload::userAgent()});
    EXPECT_EQ(server.received()[0].headerValues("X-PENNANT-ISU"), std::vector<std::string>{"device-1"});

    // After this call, the next request must carry no device header and still exactly one
    // User-Agent.
    PennantDevice::overrideUniqueIdentifier(std::optional<std::string>());
    fetch(server.url("/h"));
    ASSERT_EQ(server.received().size(), 2u);
    EXPECT_TRUE(server.received()[1].headerValues("X-PENNANT-ISU").empty());
    EXPECT_EQ(server.received()[1].headerValues("User-Agent").size(), 1u);
}

// Unicode white space at either end is trimmed. A non-ASCII letter, an incomplete UTF-8 sequence
// or a zero-width space is not trimmed, so the text stays an invalid URL.
TEST_F(PennantURLDownloadTest, TrimsUnicodeWhiteSpaceButNothingElse) {
    server.route("/t", Reply::text("trimmed"));
    const std::string url = server.url("/t");
    const struct {
        const char* name;
        std::string text;
        bool fetched;
    } cases[] = {
        {"trailing no-break space", url + "\xC2\xA0", true},
        {"trailing line separator", url + "\xE2\x80\xA8", true},
        {"trailing next line", url + "\xC2\x85", true},
        {"leading ideographic space", "\xE3\x80\x80" + url, true},
        {"mixed on both ends", "\t\xE2\x80\xA9 \xE2\x80\x83" + url + "\v\xC2\xA0\r\n", true},
        {"trailing letter outside ASCII", url + "\xC3\xA9", false},
        {"trailing broken UTF-8", url + "\xC2", false},
        {"zero-width space is not white space", url + "\xE2\x80\x8B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = fetch(c.text);
        if (c.fetched) {
            EXPECT_EQ(owner->body, "trimmed");
            EXPECT_EQ(download->targetURL(), url);
        } else {
            // A refused text yields only InvalidURL, and targetURL keeps the untouched input.
            EXPECT_EQ(owner->codes, std::vector<int>{PennantURLDownload::InvalidURL});
            EXPECT_EQ(download->targetURL(), c.text);
        }
    }
}

// Any status below 400 is a success, including 204 and 399. A status of 400 and above fails with
// HTTPError.
TEST_F(PennantURLDownloadTest, StatusCodesFromFourHundredAreFailuresWithCodeMinusThree) {
    const struct {
        int status;
        const char* outcome;
    } cases[] = {{200, "success"}, {204, "success"}, {399, "success"},
                 {400, "failure"}, {404, "failure"}, {503, "failure"}};
    for (const auto& c : cases) {
        const std::string path = "/status" + std::to_string(c.status);
        server.route(path, Reply::text("body", c.status));
        auto owner = fetch(server.url(path));
        ASSERT_EQ(owner->calls.size(), 1u);
        EXPECT_EQ(owner->calls[0], c.outcome) << c.status;
        if (owner->calls[0] == "failure") {
            EXPECT_EQ(owner->codes[0], PennantURLDownload::HTTPError) << c.status;
        }
    }
}

// The route echoes method and body. An absent body gives GET, while any body, even an empty Data,
// gives POST with that body.
TEST_F(PennantURLDownloadTest, NoBodyIsAGetAnyBodyEvenEmptyIsAPost) {
    server.route("/m", [](const TestServer::Received& r) { return Reply::text(r.method + ":" + r.body); });
    EXPECT_EQ(fetch(server.url("/m"))->body, "GET:");
    EXPECT_EQ(fetch(server.url("/m"), core::Data())->body, "POST:");
    EXPECT_EQ(fetch(server.url("/m"), core::Data::fromString("{\"a\":1}"))->body, "POST:{\"a\":1}");
}

// Each problem yields one code in ErrorDomain and leaves data empty. A missing or schemeless URL
// gives InvalidURL. A refused port gives ConnectionFailed, as does a body over the cap, plain (100
// bytes, cap 10) or chunked (5000, cap 1000). So do redirects to schemes other than HTTP.
TEST_F(PennantURLDownloadTest, TransportFailuresHaveTheirCodes) {
    server.route("/big", Reply::text(std::string(100, 'x')));
    server.route("/bigchunked", Reply::chunkedText(std::string(5000, 'x')));
    // A redirect that cannot be followed fails after the connection was made, not as a bad URL.
    server.route("/store", Reply::redirect(302, "itms://phobos.example/app?id=1"));
    server.route("/ftp", Reply::redirect(301, "ftp://files.example/ad.png"));
    struct Case {
        std::optional<std::string> url;
        std::size_t cap;
        int code;
    };
    const Case cases[] = {
        {std::nullopt, PennantURLDownload::DefaultMaxBodyBytes, PennantURLDownload::InvalidURL},
        {"no scheme at all", PennantURLDownload::DefaultMaxBodyBytes, PennantURLDownload::InvalidURL},
        {"http://127.0.0.1:" + std::to_string(TestServer::unusedPort()) + "/",
         PennantURLDownload::DefaultMaxBodyBytes, PennantURLDownload::ConnectionFailed},
        {server.url("/big"), 10, PennantURLDownload::ConnectionFailed},
        {server.url("/bigchunked"), 1000, PennantURLDownload::ConnectionFailed},
        {server.url("/store"), PennantURLDownload::DefaultMaxBodyBytes, PennantURLDownload::ConnectionFailed},
        {server.url("/ftp"), PennantURLDownload::DefaultMaxBodyBytes, PennantURLDownload::ConnectionFailed},
    };
    for (const auto& c : cases) {
        auto owner = fetch(c.url, std::nullopt, c.cap);
        // value_or("nil") labels the case with no URL.
        ASSERT_EQ(owner->codes.size(), 1u) << c.url.value_or("nil");
        EXPECT_EQ(owner->codes[0], c.code) << c.url.value_or("nil");
        EXPECT_EQ(download->error()->domain, PennantURLDownload::ErrorDomain);
        EXPECT_TRUE(download->data().empty());
    }
}

TEST_F(PennantURLDownloadTest, TimesOutAfterSixtySecondsOfTheRunLoopClock) {
    server.route("/hang", Reply::hanging());
    RunLoop::main().useManualClock(1'000'000);
    auto owner = std::make_shared<DownloadOwner>();
    download = DownloadOwner::attach(owner);
    download->loadContentsOfURLAtString(server.url("/hang"));
    // Waiting until the request has arrived ensures the transfer is running before the clock
    // moves.
    ASSERT_TRUE(ads_test::runUntil([&] { return server.countReceived("/hang") > 0; }));
    RunLoop::main().advance(59);
    // Runs only the work that is due now, so a time-out already due at 59 seconds would show up
    // here.
    ads_test::runReadyWork();
    EXPECT_TRUE(owner->calls.empty());
    // 59 + 1.5 = 60.5 seconds passes the 60-second limit, so the transfer fails with
    // ConnectionFailed.
    RunLoop::main().advance(1.5);
    ASSERT_TRUE(ads_test::runUntil([&] { return !owner->calls.empty(); }));
    EXPECT_EQ(owner->codes, std::vector<int>{PennantURLDownload::ConnectionFailed});
}

TEST_F(PennantURLDownloadTest, CancelledOrOrphanedDownloadsCallNobody) {
    server.route("/slow", Reply::hanging());
    server.route("/ok", Reply::text("ok"));

    // Cancelled while running.
    auto owner = std::make_shared<DownloadOwner>();
    download = DownloadOwner::attach(owner);
    download->loadContentsOfURLAtString(server.url("/slow"));
    ASSERT_TRUE(ads_test::runUntil([&] { return server.countReceived("/slow") > 0; }));
    // After cancel, the owner must get no callback, even though the server still holds the
    // request.
    download->cancel();

    // The owner goes away before the answer arrives.
    auto calls = std::make_shared<int>(0);
    auto orphan = PennantURLDownload::create();
    {
        auto gone = std::make_shared<int>(0);
        // The delegate is destroyed at the end of this block. From then on, neither selector may
        // run, which the shared counter would show.
        orphan->setDelegate(gone);
        orphan->setSuccessSelector([calls](PennantURLDownload&) { ++*calls; });
        orphan->setFailureSelector([calls](PennantURLDownload&) { ++*calls; });
        orphan->loadContentsOfURLAtString(server.url("/ok"));
    }
    // Idle: the cancelled transfer is gone and the orphan's answer has been dealt with.
    ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    // The request for /ok did reach the server, so the absent callback comes from the lost
    // delegate and not from a lost request.
    EXPECT_EQ(server.countReceived("/ok"), 1u);
    EXPECT_TRUE(owner->calls.empty());
    EXPECT_EQ(*calls, 0);

    // Restarting drops the first transfer: one outcome, for the second.
    auto restarted = std::make_shared<DownloadOwner>();
    download = DownloadOwner::attach(restarted);
    download->loadContentsOfURLAtString(server.url("/slow"));
    // Loading again drops the hanging /slow transfer. Only the /ok outcome is reported, as a
    // single success.
    download->loadContentsOfURLAtString(server.url("/ok"));
    ASSERT_TRUE(ads_test::runUntil([&] { return !restarted->calls.empty(); }));
    ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(restarted->calls, std::vector<std::string>{"success"});
}

// The success callback may drop the last owning reference to the download, and the download must
// still be usable for the rest of that call.
TEST_F(PennantURLDownloadTest, OwnerMayLetGoOfTheDownloadInsideItsCallback) {
    server.route("/ok", Reply::text("ok"));
    struct Holder {
        std::shared_ptr<PennantURLDownload> download;
        std::string seen;
    };
    auto holder = std::make_shared<Holder>();
    holder->download = PennantURLDownload::create();
    holder->download->setDelegate(holder);
    holder->download->setIdentifier(std::string("tag"));
    // Capturing a raw pointer means the lambda holds no reference to holder. Resetting
    // holder->download inside it therefore releases the download's owning reference.
    holder->download->setSuccessSelector([raw = holder.get()](PennantURLDownload& d) {
        raw->download.reset(); // the last owning reference goes here
        // d is read after the reset: its identifier, data and the start of its description.
        raw->seen =
            d.identifier().value_or("") + ":" + d.data().toString() + ":" + d.description().substr(0, 20);
    });
    holder->download->loadContentsOfURLAtString(server.url("/ok"));
    ASSERT_TRUE(ads_test::runUntil([&] { return !holder->seen.empty(); }));
    // The expected value is "tag", the body "ok" and the first 20 characters of the description.
    EXPECT_EQ(holder->seen, "tag:ok:<PennantURLDownload ");
}

} // namespace
