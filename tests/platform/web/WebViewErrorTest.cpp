/*
 * Checks how failed loads reach the delegate: real failures against the local server and
 * unreachable hosts, time-outs driven by the run loop's manual clock, cancellation through
 * stopLoading, and the table that maps engine error domains and codes to the phone's URL error
 * codes. WebViewErrorTest adds failure(), which waits for a load to end and requires exactly one
 * failure and no finish, and waitForStart(). It also restores the page size cap one test lowers,
 * since that cap is set through a static call and would otherwise carry over into later tests.
 */
#include "tests/platform/web/WebTestSupport.h"

#include <gio/gio.h>

namespace {

using namespace webtest;
namespace URLError = web::URLError;

class WebViewErrorTest : public WebViewTest {
protected:
    void TearDown() override {
        // 16 × 1024 × 1024 = 16,777,216 bytes.
        web::WebView::setMaximumPageSize(16u * 1024u * 1024u);
        WebViewTest::TearDown();
    }

    // The single failure a load ends with.
    web::WebError failure() {
        // Counts from the first event, so it is only meaningful for a delegate that has seen just
        // this one load.
        EXPECT_TRUE(waitForEnd(0));
        EXPECT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->finishes, 0);
        EXPECT_FALSE(view->isLoading());
        // A default error is returned when none arrived, so callers can still read its fields
        // after the expectations above have failed.
        return delegate->errors.empty() ? web::WebError{} : delegate->errors.front();
    }

    void waitForStart() {
        // An ASSERT inside a helper only leaves the helper; the test goes on after a failed wait.
        ASSERT_TRUE(waitUntil([&] { return !delegate->events.empty(); }));
        ASSERT_EQ(delegate->events.front(), "start");
    }
};

TEST_F(WebViewErrorTest, RealFailuresGetThePhonesCodes) {
    // A 4096-byte cap against 10,000-byte pages: the load must fail both when the server sends a
    // length and when it streams chunks with no length known in advance.
    web::WebView::setMaximumPageSize(4096);
    server.route("/large", html(std::string(10000, 'x')));
    server.route("/large-chunked", [](const TestServer::Received&) {
        auto reply = TestServer::Reply::chunkedText(std::string(10000, 'x'));
        reply.headers = {{"Content-Type", "text/html"}};
        return reply;
    });
    struct Case {
        const char* name;
        std::string url;
        int code;
    };
    // The .invalid top-level domain never resolves, and unusedPort gives a port nothing listens
    // on, so the connection is refused.
    const Case cases[] = {
        {"unknown host", "http://no-such-host.invalid/", URLError::CannotFindHost},
        {"refused connection", "http://127.0.0.1:" + std::to_string(TestServer::unusedPort()) + "/",
         URLError::CannotConnectToHost},
        {"page over the size cap", server.url("/large"), URLError::DataLengthExceedsMaximum},
        {"page over the size cap, length unknown", server.url("/large-chunked"),
         URLError::DataLengthExceedsMaximum},
        {"scheme nothing takes", "bogus:thing", URLError::UnsupportedURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh delegate and view for each case, so failure() sees only that case's events and
        // error count.
        delegate = std::make_shared<RecordingDelegate>();
        view = web::WebView::create({0, 0, 320, 400});
        view->setDelegate(delegate);
        view->loadRequest(requestFor(c.url));
        const auto error = failure();
        EXPECT_EQ(error.code, c.code);
        // The failing URL is reported as the very string that was requested.
        EXPECT_EQ(error.failingURL, c.url);
        EXPECT_FALSE(error.description.empty());
    }
}

TEST_F(WebViewErrorTest, ATimeOutOnTheRunLoopsClockFailsWithTimedOut) {
    server.route("/never", TestServer::Reply::hanging());
    // A 5-second time-out on a route that never answers.
    view->loadRequest(requestFor(server.url("/never"), 5));
    waitForStart();
    // At 4.9 seconds the load is still running even after the loop has had time to process events;
    // another 0.1 reaches the 5-second limit.
    core::RunLoop::main().advance(4.9);
    core::RunLoop::main().runFor(0.1);
    EXPECT_TRUE(view->isLoading());
    core::RunLoop::main().advance(0.1);
    EXPECT_EQ(failure().code, URLError::TimedOut);
    // A further run shows nothing comes after the failure: the delegate saw start and a single
    // TimedOut failure, whose code is -1001.
    core::RunLoop::main().runFor(0.2);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "fail -1001"}));
}

TEST_F(WebViewErrorTest, StoppingALoadFailsWithCancelled) {
    server.route("/never", TestServer::Reply::hanging());
    view->loadRequest(requestFor(server.url("/never")));
    waitForStart();
    // Stopping after the start gives a Cancelled failure and no finish.
    view->stopLoading();
    EXPECT_EQ(failure().code, URLError::Cancelled);
}

TEST_F(WebViewErrorTest, StoppingALoadBeforeItStartsFailsOnceAndLaterThanTheCall) {
    server.route("/page", html("<title>T</title>"));
    view->loadRequest(requestFor(server.url("/page")));
    // Stopping at once: no event is delivered inside the call, yet the delegate still gets one
    // Cancelled failure (code -999) later, with no start before it.
    view->stopLoading();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(failure().code, URLError::Cancelled);
    core::RunLoop::main().runFor(0.5);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail -999"}));
    // The request never reached the server.
    EXPECT_EQ(server.countReceived("/page"), 0u);
    // 120 seconds passes the request's 60-second default time-out, yet no second failure comes,
    // and nothing is left scheduled on the loop.
    core::RunLoop::main().advance(120);
    EXPECT_EQ(delegate->events.size(), 1u) << "no time-out for a stopped load";
    EXPECT_TRUE(core::RunLoop::main().isIdle());
}

TEST_F(WebViewErrorTest, EngineErrorsMapToThePhonesCodes) {
    // Domain names come from GLib's own quarks, so they match the strings GLib errors carry.
    const std::string io = g_quark_to_string(G_IO_ERROR);
    const std::string resolver = g_quark_to_string(G_RESOLVER_ERROR);
    const std::string tls = g_quark_to_string(G_TLS_ERROR);
    struct Case {
        std::string domain;
        int code;
        int expected;
    };
    // Each row is a domain, a code and the expected result; where certificate flags combine,
    // expired with an unknown CA, the bad date is reported rather than the root, and a domain the
    // mapping does not know gives Unknown.
    const Case cases[] = {
        {"WebKitNetworkError", 302, URLError::Cancelled},
        {"WebKitNetworkError", 301, URLError::UnsupportedURL},
        {"WebKitNetworkError", 303, URLError::FileDoesNotExist},
        {"WebKitNetworkError", 300, URLError::NetworkConnectionLost},
        {"WebKitNetworkError", 399, URLError::CannotLoadFromNetwork},
        {"WebKitPolicyError", 101, URLError::UnsupportedURL},
        {"WebKitPolicyError", 102, URLError::Cancelled},
        {io, G_IO_ERROR_CANCELLED, URLError::Cancelled},
        {io, G_IO_ERROR_TIMED_OUT, URLError::TimedOut},
        {io, G_IO_ERROR_CONNECTION_REFUSED, URLError::CannotConnectToHost},
        {io, G_IO_ERROR_HOST_NOT_FOUND, URLError::CannotFindHost},
        {io, G_IO_ERROR_NETWORK_UNREACHABLE, URLError::NotConnectedToInternet},
        {io, G_IO_ERROR_CONNECTION_CLOSED, URLError::NetworkConnectionLost},
        {io, G_IO_ERROR_NOT_FOUND, URLError::FileDoesNotExist},
        {io, G_IO_ERROR_IS_DIRECTORY, URLError::FileIsDirectory},
        {io, G_IO_ERROR_MESSAGE_TOO_LARGE, URLError::DataLengthExceedsMaximum},
        {resolver, G_RESOLVER_ERROR_NOT_FOUND, URLError::CannotFindHost},
        {resolver, G_RESOLVER_ERROR_TEMPORARY_FAILURE, URLError::DNSLookupFailed},
        {tls, G_TLS_ERROR_HANDSHAKE, URLError::SecureConnectionFailed},
        {tls, G_TLS_ERROR_BAD_CERTIFICATE, URLError::ServerCertificateUntrusted},
        {"GTlsCertificateFlags", G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_UNKNOWN_CA,
         URLError::ServerCertificateHasBadDate},
        {"GTlsCertificateFlags", G_TLS_CERTIFICATE_NOT_ACTIVATED, URLError::ServerCertificateNotYetValid},
        {"GTlsCertificateFlags", G_TLS_CERTIFICATE_UNKNOWN_CA, URLError::ServerCertificateHasUnknownRoot},
        {"GTlsCertificateFlags", G_TLS_CERTIFICATE_BAD_IDENTITY, URLError::ServerCertificateUntrusted},
        {"soup-session-error-quark", 2, URLError::HTTPTooManyRedirects},
        {"soup-session-error-quark", 0, URLError::BadServerResponse},
        {"some-other-quark", 7, URLError::Unknown},
    };
    // urlErrorCode is static and needs no view or load, so the table is checked directly.
    for (const auto& c : cases)
        EXPECT_EQ(web::WebView::urlErrorCode(c.domain, c.code), c.expected) << c.domain << " " << c.code;
}

} // namespace
