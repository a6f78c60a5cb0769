/*
 * Exercises net::Transfer end to end against a local TestServer on the main run loop. Each test
 * routes paths to replies and starts a transfer whose handlers append to the fixture's Record. It
 * then drives the loop until the single completion arrives and checks both the result and what the
 * server saw. The loop runs on a manual clock, so time-outs fire only when a test advances virtual
 * time, while socket I/O still needs real loop turns. Cases cover headers, bodies, statuses,
 * redirect rules and limits, resends, cancellation, time-outs, body caps, unsendable requests and
 * host aliases.
 */
#include "platform/net/Transfer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/HostAliases.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using core::RunLoop;
using net::ErrorKind;
using net::Request;
using net::Transfer;
using testing_support::TestServer;
using Reply = TestServer::Reply;

// Everything a transfer told its owner.
struct Record {
    // Final responses only: redirect hops go to hops and never show here, and results should end
    // with exactly one entry per transfer.
    std::vector<net::Response> responses;
    std::vector<net::RedirectHop> hops;
    std::vector<net::Result> results;
};

class TransferTest : public ::testing::Test {
protected:
    // Virtual time starts from a fixed point, so time-outs depend on advance() calls rather than
    // on how long the test takes to run.
    void SetUp() override { RunLoop::main().useManualClock(1'000'000); }
    void TearDown() override {
        // Let cancelled I/O unwind before the server goes away.
        RunLoop::main().runFor(0.02);
        // Pending timers, such as time-outs of cancelled transfers, are dropped so none can fire
        // in the next test, and the real clock is restored for whatever runs after.
        RunLoop::main().cancelAllTimers();
        RunLoop::main().useRealClock();
    }

    // The handlers capture this, so every callback writes into the fixture's record. With no
    // onRedirect given, the lambda returns true and every hop is followed.
    std::shared_ptr<Transfer> start(Request request,
                                    std::function<bool(const net::RedirectHop&)> onRedirect = {}) {
        Transfer::Handlers handlers;
        handlers.onResponse = [this](const net::Response& response) { record.responses.push_back(response); };
        handlers.onRedirect = [this, onRedirect](const net::RedirectHop& hop) {
            record.hops.push_back(hop);
            return onRedirect ? onRedirect(hop) : true;
        };
        handlers.onComplete = [this](const net::Result& result) { record.results.push_back(result); };
        return Transfer::start(std::move(request), std::move(handlers));
    }

    // Runs the loop until the transfer completed; the single result.
    const net::Result& finish() {
        // Allows up to ten seconds for the completion, then a short extra run, so a duplicate
        // onComplete would push the count above one.
        EXPECT_TRUE(RunLoop::main().runUntil([this] { return !record.results.empty(); }, 10));
        RunLoop::main().runFor(0.02); // a second completion would show here
        EXPECT_EQ(record.results.size(), 1u);
        // A static empty Result keeps the returned reference valid when nothing completed, so the
        // callers' checks fail instead of reading past an empty vector.
        static const net::Result none;
        return record.results.empty() ? none : record.results.front();
    }

    // Waits until the server has recorded at least one request for path, so the test acts on a
    // request known to be held rather than one still connecting.
    bool serverSaw(std::string_view path) {
        return RunLoop::main().runUntil([&] { return server.countReceived(path) > 0; }, 10);
    }

    TestServer server;
    Record record;
};

TEST_F(TransferTest, GetSendsTheCallersHeadersAndReportsTheResponse) {
    Reply reply = Reply::text("hello");
    reply.headers.push_back({"X-Reply", "yes"});
    server.route("/ad", reply);

    // The percent escape survives both ways: the server sees the query "s=1&t=%20x" and result.url
    // is the same text, so the transfer neither decodes nor re-encodes it.
    Request request = Request::get(server.url("/ad?s=1&t=%20x"));
    // The header names are sent in upper case; the server's lookup ignores case, so the checks
    // below confirm each value arrived exactly once, whatever the spelling.
    request.headers = {{"USER-AGENT", "Pelmo/1.0 (test)"}, {"X-PENNANT-ISU", "device-1"}};
    auto transfer = start(request);
    EXPECT_FALSE(RunLoop::main().isIdle()) << "a transfer in flight keeps the loop busy";
    const net::Result& result = finish();

    EXPECT_TRUE(result.ok()) << result.errorMessage;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body.toString(), "hello");
    EXPECT_EQ(result.url, server.url("/ad?s=1&t=%20x"));
    EXPECT_EQ(net::findHeader(result.headers, "x-reply"), "yes");
    ASSERT_EQ(record.responses.size(), 1u);
    EXPECT_EQ(record.responses[0].status, 200);
    EXPECT_TRUE(record.hops.empty());
    EXPECT_TRUE(transfer->isFinished());
    // Once the transfer has completed, it no longer keeps the loop busy.
    EXPECT_TRUE(RunLoop::main().isIdle());

    ASSERT_EQ(server.received().size(), 1u);
    const TestServer::Received& seen = server.received()[0];
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.query, "s=1&t=%20x");
    EXPECT_EQ(seen.body, "");
    // The caller's agent is the only one: the HTTP library adds none of its own.
    EXPECT_EQ(seen.headerValues("User-Agent"), std::vector<std::string>{"Pelmo/1.0 (test)"});
    EXPECT_EQ(seen.headerValues("X-Pennant-Isu"), std::vector<std::string>{"device-1"});
}

TEST_F(TransferTest, PostSendsItsBodyEvenWhenEmpty) {
    server.route("/click", Reply::text("{}"));
    struct Case {
        std::string body;
        std::optional<std::string> contentType;
    };
    // Two cases. An empty body with no type must still carry Content-Length "0". A 19-byte JSON
    // body must carry "19", with its caller-set Content-Type passed through once.
    for (const Case& c : {Case{"", std::nullopt}, Case{"{\"interactions\":{}}", "application/json"}}) {
        SCOPED_TRACE(c.body);
        // The record is reset per case, but server.received() keeps growing across cases, hence
        // the before count.
        record = {};
        std::size_t before = server.received().size();
        Request request = Request::post(server.url("/click"), core::Data::fromString(c.body));
        if (c.contentType)
            request.headers.push_back({"Content-Type", *c.contentType});
        start(request);
        EXPECT_TRUE(finish().ok());
        ASSERT_EQ(server.received().size(), before + 1);
        const TestServer::Received& seen = server.received().back();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.headerValues("Content-Length"),
                  std::vector<std::string>{std::to_string(c.body.size())});
        EXPECT_EQ(seen.headerValues("Content-Type"),
                  c.contentType ? std::vector<std::string>{*c.contentType} : std::vector<std::string>{});
    }
}

TEST_F(TransferTest, AnyStatusIsReportedWithItsBody) {
    // Judging a status is the caller's business: 404 is not a transport failure, 399 is no redirect.
    for (int status : {404, 399, 500, 300, 304}) {
        SCOPED_TRACE(status);
        record = {};
        // A 304 carries no body, so its case uses an empty body on both the sending and the
        // checking side.
        server.route("/s", Reply::text(status == 304 ? "" : "page " + std::to_string(status), status));
        start(Request::get(server.url("/s")));
        const net::Result& result = finish();
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(result.body.toString(), status == 304 ? "" : "page " + std::to_string(status));
        // None of these statuses, 300 and 304 included, produces a hop or a failure; the owner
        // gets the status and the body as they came.
        EXPECT_TRUE(record.hops.empty());
    }
}

TEST_F(TransferTest, RedirectsAreFollowedAndEachHopIsObserved) {
    server.route("/a", Reply::redirect(302, "/b?x=1"));         // relative target
    server.route("/b", Reply::redirect(301, server.url("/c"))); // absolute target
    // "d" resolves against the directory of /c and gives /d. Hops report absolute from and to
    // URLs, while the hop's headers keep the raw Location, e.g. "/b?x=1".
    server.route("/c", Reply::redirect(307, "d"));              // relative to the path
    server.route("/d", Reply::text("landed"));
    start(Request::get(server.url("/a")));
    const net::Result& result = finish();

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body.toString(), "landed");
    EXPECT_EQ(result.url, server.url("/d"));
    ASSERT_EQ(record.hops.size(), 3u);
    EXPECT_EQ(record.hops[0].from, server.url("/a"));
    EXPECT_EQ(record.hops[0].to, server.url("/b?x=1"));
    EXPECT_EQ(record.hops[0].status, 302);
    EXPECT_EQ(net::findHeader(record.hops[0].headers, "Location"), "/b?x=1");
    // Each hop's from is the previous hop's resolved to, query included.
    EXPECT_EQ(record.hops[1].from, server.url("/b?x=1"));
    EXPECT_EQ(record.hops[1].to, server.url("/c"));
    EXPECT_EQ(record.hops[2].to, server.url("/d"));
    ASSERT_EQ(record.responses.size(), 1u) << "redirects are not final responses";
    EXPECT_EQ(record.responses[0].url, server.url("/d"));
}

TEST_F(TransferTest, RedirectedPostBecomesGetExceptFor307And308) {
    server.route("/end", Reply::text("ok"));
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        record = {};
        server.route("/post", Reply::redirect(status, "/end"));
        Request request = Request::post(server.url("/post"), core::Data::fromString("a=1"));
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Keep", "1"}};
        start(request);
        EXPECT_TRUE(finish().ok());
        const TestServer::Received& seen = server.received().back();
        ASSERT_EQ(seen.path, "/end");
        // 301, 302 and 303 turn the POST into a bodiless GET and drop its Content-Type. 307 and
        // 308 resend the method, body and type. Other caller headers such as X-Keep survive in
        // every case.
        bool keepsPost = status == 307 || status == 308;
        EXPECT_EQ(seen.method, keepsPost ? "POST" : "GET");
        EXPECT_EQ(seen.body, keepsPost ? "a=1" : "");
        EXPECT_EQ(seen.headerValues("Content-Type").size(), keepsPost ? 1u : 0u);
        EXPECT_EQ(seen.headerValues("X-Keep"), std::vector<std::string>{"1"});
    }
}

TEST_F(TransferTest, OwnerCanStopAtAHop) {
    server.route("/affiliate", Reply::redirect(302, "/store/app?id=7"));
    server.route("/store/app", Reply::text("store page"));
    // Returning false from onRedirect stops at the first hop. The 302 becomes the final result,
    // with its own URL, Location header and body, and /store/app is never requested.
    start(Request::get(server.url("/affiliate")), [](const net::RedirectHop&) { return false; });
    const net::Result& result = finish();

    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.status, 302);
    EXPECT_EQ(result.url, server.url("/affiliate"));
    EXPECT_EQ(net::findHeader(result.headers, "Location"), "/store/app?id=7");
    // The redirect reply's own body is kept as the result body when the chain stops there.
    EXPECT_EQ(result.body.toString(), "moved");
    ASSERT_EQ(record.hops.size(), 1u);
    EXPECT_EQ(record.hops[0].to, server.url("/store/app?id=7"));
    ASSERT_EQ(record.responses.size(), 1u);
    EXPECT_EQ(record.responses[0].status, 302);
    EXPECT_EQ(server.countReceived("/store/app"), 0u);
}

TEST_F(TransferTest, RedirectsAreNotFollowedWhenTheRequestSaysSo) {
    server.route("/a", Reply::redirect(301, "/b"));
    Request request = Request::get(server.url("/a"));
    // Unlike the stop-at-a-hop case, no hop is even reported to the owner when the request itself
    // turns redirects off.
    request.followRedirects = false;
    start(request);
    const net::Result& result = finish();
    EXPECT_EQ(result.status, 301);
    EXPECT_TRUE(record.hops.empty());
    EXPECT_EQ(server.countReceived("/b"), 0u);
}

TEST_F(TransferTest, ARedirectLoopEndsAtTheLimit) {
    server.route("/loop", Reply::redirect(302, "/loop"));
    // With a limit of 20, the owner sees 20 hops and the server 21 requests, and the last 302 ends
    // in TooManyRedirects. With a limit of 0, no hop is reported and the single request fails the
    // same way. Either failure keeps status 302 but no body.
    for (int limit : {20, 0}) {
        SCOPED_TRACE(limit);
        record = {};
        // The route answers every request and counts accumulate across cases, so only the
        // difference is checked.
        std::size_t before = server.countReceived("/loop");
        Request request = Request::get(server.url("/loop"));
        request.maxRedirects = limit;
        start(request);
        const net::Result& result = finish();
        EXPECT_EQ(result.error, ErrorKind::TooManyRedirects);
        EXPECT_EQ(result.status, 302);
        EXPECT_EQ(result.body.size(), 0u);
        EXPECT_EQ(record.hops.size(), static_cast<std::size_t>(limit));
        EXPECT_EQ(server.countReceived("/loop") - before, static_cast<std::size_t>(limit) + 1);
    }
}

TEST_F(TransferTest, RedirectToAnUnloadableTargetIsObservedThenFails) {
    // Store links end in a scheme no HTTP client loads; the hop shows where it was going.
    server.route("/store", Reply::redirect(302, "itms://phobos.example/app?id=1"));
    server.route("/broken", Reply::redirect(302, "http://[not a host/"));
    start(Request::get(server.url("/store")));
    const net::Result& result = finish();
    // The itms target parses as a URL, so its hop is reported before the transfer fails with
    // BadRedirect and keeps the 302 status.
    EXPECT_EQ(result.error, ErrorKind::BadRedirect);
    EXPECT_EQ(result.status, 302);
    ASSERT_EQ(record.hops.size(), 1u);
    EXPECT_EQ(record.hops[0].from, server.url("/store"));
    EXPECT_EQ(record.hops[0].to, "itms://phobos.example/app?id=1");

    server.route("/spaced", Reply::redirect(302, "/a b"));
    server.route("/piped", Reply::redirect(302, "/a|b")); // the request's own URL rule
    // Targets that do not parse, a broken host, a space or a pipe, fail before any hop is
    // reported, so the owner never sees an unusable to value.
    for (const char* path : {"/broken", "/spaced", "/piped"}) {
        SCOPED_TRACE(path);
        record = {};
        start(Request::get(server.url(path)));
        EXPECT_EQ(finish().error, ErrorKind::BadRedirect);
        EXPECT_TRUE(record.hops.empty());
    }
}

TEST_F(TransferTest, ARequestDroppedOnAReusedConnectionIsSentAgainOnceAtMost) {
    // A server may close an idle kept-alive connection just as a request goes out on it; that
    // request is worth one more try on a new connection, but no more, and never when the
    // request must not reach the server twice.
    struct Case {
        const char* name;
        bool mayResend;
        bool dropsOnlyFirst;
        std::size_t expectedSent;
        bool expectedOk;
    };
    const Case cases[] = {
        {"always dropped", true, false, 2, false},
        {"dropped once", true, true, 2, true},
        {"must not be resent", false, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record = {};
        const std::string path =
            std::string("/drop-") + (c.mayResend ? "a" : "b") + (c.dropsOnlyFirst ? "1" : "n");
        // The count already includes the request being answered, so a count of 1 marks the first
        // try.
        server.route(path, [&server = server, c, path](const TestServer::Received&) {
            bool first = server.countReceived(path) == 1;
            return !c.dropsOnlyFirst || first ? Reply::dropped() : Reply::text("second time lucky");
        });
        // Three idle pooled connections make the request go out on a reused one, the situation in
        // which a drop earns a single resend.
        server.openIdleConnections(3);
        Request request = Request::get(server.url(path));
        request.mayResend = c.mayResend;
        start(request);
        const net::Result& result = finish();
        RunLoop::main().runFor(0.1); // a late resend would show here
        // Always dropped: 2 sends, then a failure. Dropped once: 2 sends, the second succeeding.
        // mayResend false: 1 send and a failure. Each failure is ConnectionFailed.
        EXPECT_EQ(server.countReceived(path), c.expectedSent);
        EXPECT_EQ(result.ok(), c.expectedOk) << result.errorMessage;
        if (!c.expectedOk) {
            EXPECT_EQ(result.error, ErrorKind::ConnectionFailed);
        }
    }
}

TEST_F(TransferTest, CancelSilencesTheTransferWhereverItIsCalled) {
    server.route("/a", Reply::redirect(302, "/b"));
    server.route("/b", Reply::text("body"));
    server.route("/slow", Reply::hanging());
    enum class Where { AfterStart, WhileWaiting, InRedirect, InResponse, BeforeInvalidUrlFails };
    for (Where where : {Where::AfterStart, Where::WhileWaiting, Where::InRedirect, Where::InResponse,
                        Where::BeforeInvalidUrlFails}) {
        SCOPED_TRACE(static_cast<int>(where));
        int completions = 0;
        auto owner = std::make_shared<int>(0); // stands for what an owner's handlers capture
        std::shared_ptr<Transfer> transfer;
        Transfer::Handlers handlers;
        // Handlers capture the loop's locals by reference and owner by value. After cancel,
        // owner's use count must fall back to 1, showing the transfer released every handler copy.
        handlers.onRedirect = [&, owner](const net::RedirectHop&) {
            if (where == Where::InRedirect)
                transfer->cancel();
            return true;
        };
        handlers.onResponse = [&, owner](const net::Response&) {
            if (where == Where::InResponse)
                transfer->cancel();
        };
        handlers.onComplete = [&, owner](const net::Result&) { ++completions; };
        std::string path = where == Where::WhileWaiting ? "/slow" : "/a";
        // "nonsense" fails as a URL, and that failure is reported on a later loop turn. Cancelling
        // right after start must also silence that pending failure.
        std::string url = where == Where::BeforeInvalidUrlFails ? "nonsense" : server.url(path);
        transfer = Transfer::start(Request::get(url), std::move(handlers));
        if (where == Where::AfterStart || where == Where::BeforeInvalidUrlFails)
            transfer->cancel();
        // WhileWaiting uses the hanging route and cancels only once the server holds the request.
        if (where == Where::WhileWaiting) {
            ASSERT_TRUE(serverSaw("/slow"));
            transfer->cancel();
        }
        // The outcome of runUntil is not checked here; isFinished is asserted after the time-out
        // window has also been passed.
        RunLoop::main().runUntil([&] { return transfer->isFinished(); }, 10);
        RunLoop::main().advance(120); // the time-out has nothing left to report either
        RunLoop::main().runFor(0.1);
        EXPECT_TRUE(transfer->isFinished());
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(owner.use_count(), 1) << "cancel lets go of the handlers";
        transfer->cancel(); // again: no effect
        EXPECT_TRUE(RunLoop::main().isIdle());
    }
}

TEST_F(TransferTest, ATransferNobodyHoldsStillCompletes) {
    server.route("/pixel", Reply::text("GIF89a"));
    // The returned shared_ptr is discarded at once; the transfer still runs to completion and
    // reports to its handlers.
    start(Request::get(server.url("/pixel"))); // handle dropped at once
    EXPECT_EQ(finish().body.toString(), "GIF89a");
}

TEST_F(TransferTest, TimeOutFollowsTheRunLoopClock) {
    server.route("/silent", Reply::hanging());
    server.route("/trickle", Reply::stalling("partial"));
    for (std::string path : {"/silent", "/trickle"}) {
        SCOPED_TRACE(path);
        record = {};
        start(Request::get(server.url(path)));
        ASSERT_TRUE(serverSaw(path));
        // For the stalling route the head arrives first, so a response is reported and the result
        // later carries status 200. The silent route never answers and ends with status 0.
        if (path == "/trickle") {
            ASSERT_TRUE(RunLoop::main().runUntil([this] { return !record.responses.empty(); }, 10));
        }
        RunLoop::main().runFor(0.05);
        // The time-out runs on the loop's virtual clock. At 59.9 seconds nothing has fired; 0.2
        // more puts it at 60.1 and the transfer ends TimedOut.
        RunLoop::main().advance(59.9);
        RunLoop::main().runFor(0.05);
        EXPECT_TRUE(record.results.empty()) << "not yet at 59.9 seconds";
        RunLoop::main().advance(0.2);
        const net::Result& result = finish();
        EXPECT_EQ(result.error, ErrorKind::TimedOut);
        EXPECT_EQ(result.status, path == "/trickle" ? 200 : 0);
        EXPECT_TRUE(result.body.empty()) << "a timed-out body is not kept";
    }
}

TEST_F(TransferTest, ASilentTransferLetsTheLoopGoIdleUntilBytesArrive) {
    // Virtual time waits while a transfer holds the loop; one the server holds open must not
    // hold it, or every step of virtual time would wait out the idle limit.
    server.route("/silent", Reply::hanging());
    bool busyWhenAnswered = false;
    Transfer::Handlers handlers;
    handlers.onResponse = [&](const net::Response& response) {
        busyWhenAnswered = !RunLoop::main().isIdle();
        record.responses.push_back(response);
    };
    handlers.onComplete = [this](const net::Result& result) { record.results.push_back(result); };
    Transfer::start(Request::get(server.url("/silent")), std::move(handlers));
    ASSERT_TRUE(serverSaw("/silent"));
    // With the request held by the server and no bytes arriving, the loop must report idle within
    // five seconds.
    EXPECT_TRUE(RunLoop::main().runUntilIdle(5)) << "nothing came, so nothing holds the loop";

    // answerHeld releases the held request with a head and a partial body. These wake the loop,
    // and once they are handled, the stalled body leaves it idle again.
    server.answerHeld(Reply::stalling("partial"));
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return !record.responses.empty(); }, 10));
    EXPECT_TRUE(busyWhenAnswered) << "arriving bytes take the loop again";
    EXPECT_TRUE(RunLoop::main().runUntilIdle(5)) << "the body stalled: idle again";

    // Sixty virtual seconds end the transfer, and the status from the head that did arrive, 200,
    // is kept.
    RunLoop::main().advance(60);
    const net::Result& result = finish();
    EXPECT_EQ(result.error, ErrorKind::TimedOut) << "the owner still hears the outcome";
    EXPECT_EQ(result.status, 200);
}

TEST_F(TransferTest, TimeOutCoversTheWholeRedirectChain) {
    server.route("/hop", Reply::redirect(302, "/silent"));
    server.route("/silent", Reply::hanging());
    Request request = Request::get(server.url("/hop"));
    request.timeoutSeconds = 5;
    start(request);
    ASSERT_TRUE(serverSaw("/silent"));
    // The 5-second limit counts from the start of the transfer, not from the hop. Advancing 5
    // seconds while /silent is held ends it TimedOut after one observed hop.
    RunLoop::main().advance(5);
    EXPECT_EQ(finish().error, ErrorKind::TimedOut);
    EXPECT_EQ(record.hops.size(), 1u);
}

TEST_F(TransferTest, BodyPastTheCapFailsAndKeepsNothing) {
    const std::string big(1000, 'x');
    server.route("/sized", Reply::text(big));
    server.route("/chunked", Reply::chunkedText(big));
    struct Case {
        std::string path;
        std::size_t cap;
        bool fits;
    };
    // The body is 1000 bytes. A cap of 999 fails with BodyTooLarge and an empty body, whether the
    // length is declared or chunked. A cap of 1000 fits exactly, and a cap of 0 sets no limit.
    // Status 200 is reported in every case.
    for (const Case& c :
         {Case{"/sized", 999, false}, Case{"/chunked", 999, false}, Case{"/sized", 1000, true},
          Case{"/chunked", 1000, true}, Case{"/chunked", 0, true}}) {
        SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap));
        record = {};
        Request request = Request::get(server.url(c.path));
        request.maxBodyBytes = c.cap;
        start(request);
        const net::Result& result = finish();
        EXPECT_EQ(result.error, c.fits ? ErrorKind::None : ErrorKind::BodyTooLarge);
        EXPECT_EQ(result.body.size(), c.fits ? big.size() : 0u);
        EXPECT_EQ(result.status, 200);
    }
}

TEST_F(TransferTest, AnUnlimitedBodyDoesNotTrustTheDeclaredLength) {
    // A petabyte announced, seven bytes sent: nothing is set aside for the announcement.
    Reply liar = Reply::stalling("partial");
    // The declared length is far beyond what arrives. With maxBodyBytes 0, the header is still
    // reported unchanged, and the transfer ends only by time-out because the body never finishes.
    liar.headers.push_back({"Content-Length", "1000000000000000"});
    server.route("/liar", liar);
    Request request = Request::get(server.url("/liar"));
    request.maxBodyBytes = 0;
    start(request);
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return !record.responses.empty(); }, 10));
    EXPECT_EQ(net::findHeader(record.responses[0].headers, "Content-Length"), "1000000000000000");
    RunLoop::main().runFor(0.05);
    RunLoop::main().advance(60);
    EXPECT_EQ(finish().error, ErrorKind::TimedOut);
}

TEST_F(TransferTest, ABodyOfDeclaredLengthIsWholeWithItsLastByte) {
    // Empty, within one read, and across several reads: each ends as its declared length is met.
    std::string large(150 * 1024 + 3, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 13 % 253);
    const std::string bodies[] = {std::string(), std::string("short"), large};
    for (const std::string& body : bodies)
        server.route("/sized" + std::to_string(body.size()), Reply::text(body));
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body.size());
        record = {};
        start(Request::get(server.url("/sized" + std::to_string(body.size()))));
        const net::Result& result = finish();
        EXPECT_TRUE(result.ok()) << result.errorMessage;
        // view() is compared byte for byte, so embedded zero bytes count.
        EXPECT_TRUE(result.body.view() == body);
    }
}

TEST_F(TransferTest, ALargeBodyArrivesWhole) {
    // 3 MiB plus 17 bytes, sent chunked with a varying pattern, so the body arrives over many
    // reads with no declared length.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 % 251);
    server.route("/big", Reply::chunkedText(big));
    start(Request::get(server.url("/big")));
    const net::Result& result = finish();
    EXPECT_TRUE(result.ok()) << result.errorMessage;
    EXPECT_TRUE(result.body.view() == big);
}

TEST_F(TransferTest, RequestsThatCannotBeSentFailOnALaterTurnOfTheLoop) {
    struct Case {
        std::string url;
        net::Headers headers;
        std::string method;
        ErrorKind error;
    };
    const std::string good = server.url("/x");
    for (const Case& c : {
             Case{"", {}, "GET", ErrorKind::InvalidUrl},
             Case{"not a url", {}, "GET", ErrorKind::InvalidUrl},
             Case{"ftp://example.com/file", {}, "GET", ErrorKind::InvalidUrl},
             Case{"file:///etc/passwd", {}, "GET", ErrorKind::InvalidUrl},
             Case{"itms://phobos.example/app", {}, "GET", ErrorKind::InvalidUrl},
             Case{"http://", {}, "GET", ErrorKind::InvalidUrl},
             Case{"http:///path-only", {}, "GET", ErrorKind::InvalidUrl},
             Case{"http://exa mple.com/", {}, "GET", ErrorKind::InvalidUrl},
             Case{"http://example.com/a b", {}, "GET", ErrorKind::InvalidUrl},
             Case{"http://example.com/\r\nX-Evil: 1", {}, "GET", ErrorKind::InvalidUrl},
             Case{"http://example.com/caf\xC3\xA9", {}, "GET", ErrorKind::InvalidUrl},
             // The one URL rule (core::Url) refuses what GLib's parser would pass on.
             Case{"http://example.com/a|b", {}, "GET", ErrorKind::InvalidUrl},
             Case{"http://example.com/%zz", {}, "GET", ErrorKind::InvalidUrl},
             Case{" " + good, {}, "GET", ErrorKind::InvalidUrl}, // trimming is the caller's choice
             Case{good, {{"Bad Name", "v"}}, "GET", ErrorKind::InvalidRequest},
             Case{good, {{"X-Ok", "v\r\nX-Evil: 1"}}, "GET", ErrorKind::InvalidRequest},
             Case{good, {}, "GE T", ErrorKind::InvalidRequest},
         }) {
        SCOPED_TRACE(c.url);
        record = {};
        Request request = Request::get(c.url);
        request.headers = c.headers;
        request.method = c.method;
        // Each bad request is started normally, and its error must not be reported synchronously
        // from inside start().
        start(request);
        EXPECT_TRUE(record.results.empty()) << "never from inside start()";
        const net::Result& result = finish();
        // URL faults give InvalidUrl. A header name with a space, a header value with CR LF, or a
        // method with a space gives InvalidRequest. Status stays 0 because nothing was sent.
        EXPECT_EQ(result.error, c.error) << result.errorMessage;
        EXPECT_FALSE(result.errorMessage.empty());
        EXPECT_EQ(result.status, 0);
    }
    // No case reached the server, including those aimed at its own good URL with bad headers or a
    // bad method.
    EXPECT_EQ(server.received().size(), 0u);
}

TEST_F(TransferTest, RefusedConnectionFails) {
    // unusedPort gives a port where nothing listens, so the connect is refused: ConnectionFailed,
    // status 0, a message, and no response reported.
    start(Request::get("http://127.0.0.1:" + std::to_string(TestServer::unusedPort()) + "/"));
    const net::Result& result = finish();
    EXPECT_EQ(result.error, ErrorKind::ConnectionFailed);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.errorMessage.empty());
    EXPECT_TRUE(record.responses.empty());
}

TEST_F(TransferTest, AnAliasedHostIsFetchedFromItsAddressUnderItsOwnName) {
    auto echoHost = [](const TestServer::Received& received) {
        auto hosts = received.headerValues("Host");
        return Reply::text(hosts.size() == 1 ? hosts[0] : "hosts: " + std::to_string(hosts.size()));
    };
    server.route("/hop", Reply::redirect(302, "http://other.partner.test:81/end?q=1"));
    server.route("/end", echoHost);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    // Both names map to the server's address. The mixed-case second name still covers the redirect
    // to other.partner.test, because alias names match without regard to case.
    ASSERT_TRUE(net::HostAliases::set("partner.test", address));
    ASSERT_TRUE(net::HostAliases::set("Other.Partner.TEST", address));
    // The connection goes to the aliased address, but the Host header keeps the URL's own name and
    // port, so /end echoes "other.partner.test:81".
    start(Request::get("http://partner.test/hop"));
    const net::Result& result = finish();
    // Aliases are set through static calls and outlive the request, so they are cleared right
    // after it, before any assertion can end the test.
    net::HostAliases::clear();

    EXPECT_TRUE(result.ok()) << result.errorMessage;
    EXPECT_EQ(result.body.toString(), "other.partner.test:81");
    EXPECT_EQ(result.url, "http://other.partner.test:81/end?q=1");
    ASSERT_EQ(record.hops.size(), 1u);
    EXPECT_EQ(record.hops[0].from, "http://partner.test/hop");

    // Addresses that are not a host with an optional port are refused.
    for (const char* bad : {"", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:99999", "a b", "[::1", "h:8a"})
        EXPECT_FALSE(net::HostAliases::set("bad.test", bad)) << bad;
    // A bracketed IPv6 address with a port is accepted; lookup ignores case and returns the host
    // without brackets.
    EXPECT_TRUE(net::HostAliases::set("v6.test", "[::1]:8765"));
    EXPECT_EQ(net::HostAliases::lookup("V6.test")->host, "::1");
    net::HostAliases::clear();
    // After clear, lookup finds nothing for a name that was set.
    EXPECT_FALSE(net::HostAliases::lookup("v6.test"));
}

} // namespace
