// Requests meant to break the server: bytes that are not UTF-8, bodies that never end, rules that
// would stall it. Each gets an answer or a clean refusal, and what the server keeps stays small.
#include "HttpClient.h"
#include "TestServer.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace adserver;

namespace {

// The limit both goes into the server's maxBodyBytes in SetUp and sizes the bodies below, so every
// 413 case here depends on the two agreeing; a body of kBodyLimit + 1 bytes is the smallest that
// must be refused.
constexpr size_t kBodyLimit = 64 * 1024;
const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Builds a chunked body from 8192-byte pieces, each with the hex size header "2000", which must
// match piece.size(), and ends with the zero-length chunk. The total rounds up to whole pieces:
// for total 73728 the loop runs with sent 0, 8192, up to 65536, giving 9 chunks; for total 0 only
// the terminator is produced.
std::string chunked(size_t total) {
    std::string body;
    const std::string piece(8192, 'x');
    for (size_t sent = 0; sent < total; sent += piece.size())
        body += "2000\r\n" + piece + "\r\n";
    return body + "0\r\n\r\n";
}

// Connection: close lets httpRaw read until the server hangs up. Content-Length is added only for
// a non-empty body, so the GET cases carry no length header.
std::string request(const std::string& head, const std::string& body = "") {
    return head + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           (body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n") + "\r\n" + body;
}

// Each test gets a fresh server on a port chosen by the system (demoConfig sets port 0), with its
// body limit lowered to kBodyLimit.
class HostileRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto config = TestServer::demoConfig();
        config.maxBodyBytes = kBodyLimit;
        m_server = std::make_unique<TestServer>(config);
    }
    int port() const { return m_server->port(); }

    std::unique_ptr<TestServer> m_server;
};

} // namespace

// Each case goes out on its own connection. Afterwards the test checks that the server still
// serves a normal request, holds no fault rule from the refused admin posts, and wrote an event
// log whose every line is JSON.
TEST_F(HostileRequestTest, EveryRequestGetsAnAnswerAndTheServerGoesOn) {
    struct Case {
        const char* what;
        std::string raw;
        int status; // 0: any client error
        bool json;
    } cases[] = {
        {"a click on a byte that is not UTF-8", request("GET /click/%ff HTTP/1.1"), 404, true},
        {"an acquisition of one", request("GET /acquisition/%ff HTTP/1.1"), 404, true},
        {"a test action of one", request("GET /ad_source.php?s=pub&m=test&test_action=%ff HTTP/1.1"), 404,
         true},
        {"a cut-off sequence", request("GET /ad_source.php?s=pub&m=test&test_action=%c3 HTTP/1.1"), 404,
         true},
        {"a publisher of one", request("GET /ad_source.php?s=%ff%fe HTTP/1.1"), 200, true},
        {"a half emoji to suggest for", request("GET /suggest?ad=search&query=%f0%9f HTTP/1.1"), 200, true},
        {"an ad to suggest for", request("GET /suggest?ad=%ff HTTP/1.1"), 404, true},
        {"a store page", request("GET /store/app?id=%ff HTTP/1.1"), 200, false},
        {"a raw byte in the path", request("GET /click/\xff\xfe HTTP/1.1"), 0, false},
        {"a key of one", request("GET /ad_source.php?%ff=1&s=pub HTTP/1.1"), 200, true},
        {"a body over the limit", request("POST /click/banner HTTP/1.1", std::string(kBodyLimit + 1, '{')),
         413, true},
        {"a chunked body over the limit",
         "POST /click/banner HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" +
             chunked(16 * kBodyLimit),
         413, true},
        {"a body announced too large, waiting for leave to send",
         "POST /click/banner HTTP/1.1\r\nHost: x\r\nConnection: close\r\nExpect: 100-continue\r\n"
         "Content-Length: 300000000\r\n\r\n",
         413, true},
        {"a fault rule that would answer 100 Continue forever",
         request("POST /admin/faults HTTP/1.1", R"({"path":"/nowhere","status":100})"), 400, true},
        {"an admin body that is not UTF-8", request("POST /admin/faults HTTP/1.1", "\xff"), 400, true},
    };
    for (const auto& c : cases) {
        auto result = httpRaw(port(), c.raw);
        ASSERT_TRUE(result.gotResponse) << c.what;
        // A status of 0 relaxes the check to any 4xx, which covers the raw-byte path whose exact
        // refusal is left open.
        if (c.status) {
            EXPECT_EQ(result.status, c.status) << c.what << ": " << result.body;
        } else {
            EXPECT_TRUE(result.status >= 400 && result.status < 500) << c.what << ": " << result.status;
        }
        if (c.json) {
            // Parsing with exceptions off gives a discarded value rather than throwing, so a
            // non-JSON body fails this one expectation and the loop goes on to the remaining
            // cases.
            EXPECT_FALSE(nlohmann::json::parse(result.body, nullptr, false).is_discarded())
                << c.what << ": " << result.body;
        }
    }

    // A request head over libsoup's limit (64 KiB) has its connection closed unanswered.
    auto longHead =
        httpRaw(port(), request("GET /ad_source.php?s=pub&x=" + std::string(100000, 'a') + " HTTP/1.1"));
    // gotResponse is false both when nothing arrived and when the bytes did not begin with a
    // status line.
    EXPECT_FALSE(longHead.gotResponse);

    EXPECT_NE(httpGet(port(), "/click/%ff").body.find(kReplacement), std::string::npos)
        << "the byte shows as a replacement character";
    EXPECT_EQ(httpGet(port(), "/ad_source.php?s=pub").status, 200);
    // Both refused POSTs to /admin/faults, the status-100 rule and the non-UTF-8 body, must have
    // left the rule list empty.
    EXPECT_EQ(httpGet(port(), "/admin/faults").body, R"({"faults":[]})");
    auto events = httpGet(port(), "/admin/events");
    std::istringstream lines(events.body);
    size_t count = 0;
    // The count rises once per log line, and every line must parse. The bound only asks for at
    // least one line per case, in total.
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
    EXPECT_GE(count, std::size(cases));
}

TEST_F(HostileRequestTest, RefusedBodiesAreLoggedWithoutTheirBytes) {
    auto tooLarge = httpRaw(port(), request("POST /click/banner HTTP/1.1", std::string(kBodyLimit + 1, 'x')));
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_NE(tooLarge.body.find(std::to_string(kBodyLimit)), std::string::npos) << tooLarge.body;
    // lines().back() is read straight from the server object on the test thread, and must already
    // be the refusal's event by the time the 413 has come back.
    auto refused = nlohmann::json::parse(m_server->server().events().lines().back());
    EXPECT_EQ(refused["status"], 413);
    EXPECT_EQ(refused["body_bytes"], kBodyLimit + 1);
    // A refused body is logged by size alone: body_bytes is 65537 here while body is empty.
    EXPECT_TRUE(refused["body"].get<std::string>().empty());

    // A body within the limit is served, and logged only in part.
    std::string large(40000, 'y');
    // 40000 bytes is under the 65536 limit, so it is served. The log keeps only
    // EventLog::kMaxBodyBytes of it, while body_bytes still records all 40000.
    EXPECT_EQ(httpRequest(port(), "POST", "/click/banner", large).status, 200);
    auto logged = nlohmann::json::parse(m_server->server().events().lines().back());
    EXPECT_EQ(logged["body"].get<std::string>().size(), EventLog::kMaxBodyBytes);
    EXPECT_EQ(logged["body_bytes"], large.size());

    // A body announced within the limit but sent in chunks beyond it is refused all the same.
    auto chunkedOver = httpRaw(port(), "POST /click/banner HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                       "Transfer-Encoding: chunked\r\n\r\n" +
                                           chunked(kBodyLimit + 8192));
    // No Content-Length is sent, so the limit has to be applied while chunks arrive: 9 pieces make
    // 73728 bytes, past 65536.
    EXPECT_EQ(chunkedOver.status, 413);
}

// The Router is exercised without sockets. A thousand distinct unknown test actions must each get
// 404 without adding rotation state. A known action ("url") then gets 200, and the rotation count
// may not exceed the catalog's distinct actions.
TEST(RouterLimitsTest, TestActionsNoAdHasAddNothingToKeep) {
    Router router(Catalog::load(TestServer::demoCatalog()));
    std::set<std::string> actions;
    // A set, so ads sharing an action count once toward the upper bound.
    for (const auto& ad : router.catalog().ads())
        actions.insert(ad.action());
    ServerRequest request;
    for (int i = 0; i < 1000; ++i) {
        // The query is reassigned whole on every pass, so only the current made-up action is
        // present.
        request.query = {{"s", "pub"}, {"m", "test"}, {"test_action", "made-up-" + std::to_string(i)}};
        request.path = "/ad_source.php";
        EXPECT_EQ(router.route(request).status, 404);
    }
    request.query["test_action"] = "url";
    EXPECT_EQ(router.route(request).status, 200);
    EXPECT_LE(router.testRotationCount(), actions.size());
}
