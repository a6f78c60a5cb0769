// The server over real HTTP on loopback, serving the demo catalog.
#include "HttpClient.h"
#include "TestServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <thread>

using namespace adserver;

namespace {

// With no callback and exceptions off, text that is not JSON gives a discarded value instead of
// throwing; tests check for it with is_discarded.
nlohmann::json parseJson(const std::string& text) {
    return nlohmann::json::parse(text, nullptr, false);
}

// The catalog id an ad answer belongs to, read from its click URL.
std::string adIdOf(const HttpResult& answer) {
    auto json = parseJson(answer.body);
    std::string click = json.value("jsonp_url", "");
    // Keeps what follows the last '/'; with no '/' at all, npos + 1 wraps to 0 and the whole URL
    // is kept, and a missing jsonp_url gives "".
    return click.substr(click.rfind('/') + 1);
}

// Unlike parseJson, parse here throws on a line that is not JSON, which fails the test.
std::vector<nlohmann::json> readEvents(const std::filesystem::path& file) {
    std::vector<nlohmann::json> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

class AdServerTest : public ::testing::Test {
protected:
    // The new server is made before the old one in m_server is released; the test that needs a
    // restart calls reset first.
    void start(ServerConfig config = TestServer::demoConfig()) {
        m_server = std::make_unique<TestServer>(config);
    }
    int port() const { return m_server->port(); }
    std::string base() const { return m_server->url(); }

    // Until a rule with a count of 1 on this path has been used up, i.e. its request has arrived.
    void waitUntilTaken(const std::string& path) {
        // Polls /admin/faults every 5 ms, up to 2000 times (about 10 s), and returns once no
        // listed rule has this path, whatever its count.
        for (int i = 0; i < 2000; ++i) {
            auto rules = parseJson(httpGet(port(), "/admin/faults").body)["faults"];
            if (std::none_of(rules.begin(), rules.end(),
                             [&](const auto& rule) { return rule["path"] == path; }))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // FAIL only returns from this helper: the calling test goes on, marked failed.
        FAIL() << "the request to " << path << " never arrived";
    }

    std::unique_ptr<TestServer> m_server;
};

} // namespace

// Each case checks the status, that the content type starts with the expected one (so "text/plain"
// also matches a type with a charset), and that the body holds the given text; an empty text
// matches any body.
TEST_F(AdServerTest, EveryPathAnswersWithItsContent) {
    start();
    struct Case {
        std::string target;
        int status;
        std::string contentType;
        std::string bodyHolds;
    } cases[] = {
        {"/ad_source.php?s=pub&f=jsonp", 200, "application/json", "\"jsonp_url\":\"" + base() + "/click/"},
        {"/click/text-url", 200, "application/json",
         "\"redirect_url\":\"" + base() + "/landing/pelmo-pro.html\""},
        {"/click/nope", 404, "application/json", "no ad"},
        {"/pixel/banner/cpm", 200, "image/gif", "GIF89a"},
        {"/pixel/banner/tracking", 200, "image/gif", "GIF89a"},
        {"/pixel/banner/other", 404, "text/plain", ""},
        {"/static/iphone/browser/back_disable.png", 200, "image/png", "\x89PNG"},
        {"/static/iphone/img/contact.png", 200, "image/png", "\x89PNG"},
        {"/static/iphone/pictures/banner-pelmo.png", 200, "image/png", "\x89PNG"},
        {"/static/iphone/img/missing.png", 404, "text/plain", ""},
        {"/static/iphone/i18n/20090609/en.strings", 200, "text/plain; charset=utf-8",
         "\"Cancel\" = \"Cancel\";"},
        {"/static/iphone/i18n/20090609/fr.strings", 200, "text/plain; charset=utf-8",
         "\"Add\" = \"Ajouter\";"},
        {"/static/iphone/i18n/20090609/de_AT.strings", 200, "text/plain", "\"Call\" = \"Anrufen\";"},
        {"/static/iphone/i18n/20090609/xx.strings", 404, "text/plain", ""},
        {"/static/iphone/canvas.html", 200, "text/html; charset=utf-8", "function cb(url, title)"},
        {"/landing/pelmo-pro.html", 200, "text/html", "href=\"" + base() + "/landing/style.css\""},
        {"/landing/style.css", 200, "text/css", "body {"},
        {"/suggest?ad=search&query=Dr&d%5Bgender%5D=f", 200, "application/json", R"({"data":["drum roll"]})"},
        {"/suggest?ad=search&query=zzz", 200, "application/json", R"({"data":[]})"},
        {"/suggest?ad=nope&query=a", 404, "application/json", ""},
        {"/store/app?id=42", 200, "text/html", "show 42"},
        {"/store/redirect/11", 404, "text/plain", ""},
        {"/acquisition/text-call", 200, "application/json", R"("recorded":true)"},
        {"/acquisition/nope", 404, "application/json", ""},
        {"/", 404, "text/plain", ""},
        {"/admin/nope", 404, "text/plain", ""},
    };
    for (const auto& c : cases) {
        auto result = httpGet(port(), c.target);
        EXPECT_EQ(result.status, c.status) << c.target;
        EXPECT_EQ(result.header("content-type").rfind(c.contentType, 0), 0u)
            << c.target << ": " << result.header("content-type");
        EXPECT_NE(result.body.find(c.bodyHolds), std::string::npos) << c.target << ": " << result.body;
    }
    // The exact byte count of the pixel answer.
    EXPECT_EQ(httpGet(port(), "/pixel/banner/cpm").body.size(), 43u);
    // A method other than GET on a static file is refused with 405.
    EXPECT_EQ(httpRequest(port(), "DELETE", "/static/iphone/canvas.html").status, 405);
}

TEST_F(AdServerTest, ClickTakesGetAndPostAndCarriesTheSearchQuery) {
    start();
    // A GET carries no query, so the landing URL ends in an empty q.
    auto get = httpGet(port(), "/click/search");
    EXPECT_EQ(parseJson(get.body)["redirect_url"], base() + "/landing/search-results.html?q=");
    auto post =
        httpRequest(port(), "POST", "/click/search", R"({"query":"sad trombone & co","d[gender]":"m"})",
                    {{"Content-Type", "application/json"}});
    EXPECT_EQ(post.status, 200);
    // The query from the POST body is percent-encoded into the URL: spaces become %20 and &
    // becomes %26.
    EXPECT_EQ(parseJson(post.body)["redirect_url"],
              base() + "/landing/search-results.html?q=sad%20trombone%20%26%20co");
    // A body that is not JSON is still a click.
    EXPECT_EQ(httpRequest(port(), "POST", "/click/text-url", "\x01\xff").status, 200);
    // Click takes only GET and POST; PUT is refused.
    EXPECT_EQ(httpRequest(port(), "PUT", "/click/text-url", "{}").status, 405);
}

TEST_F(AdServerTest, StoreLinkReachesTheStoreThroughRedirects) {
    start();
    // Each 302 must point back at this server; its base is stripped so the next hop can be
    // requested by path. The count goes 3, 2, 1, then view, then app, which answers 200; the loop
    // stops after 10 hops at most.
    std::string target = "/store/redirect/3?id=1000001";
    std::vector<std::string> hops;
    HttpResult result;
    for (int i = 0; i < 10; ++i) {
        result = httpGet(port(), target);
        if (result.status != 302)
            break;
        std::string location = result.header("location");
        ASSERT_EQ(location.rfind(base(), 0), 0u) << location;
        target = location.substr(base().size());
        hops.push_back(target);
    }
    EXPECT_EQ(hops, (std::vector<std::string>{"/store/redirect/2?id=1000001", "/store/redirect/1?id=1000001",
                                              "/store/view?id=1000001", "/store/app?id=1000001"}));
    EXPECT_EQ(result.status, 200);
}

TEST_F(AdServerTest, RotationFollowsTheWeights) {
    start();
    std::map<std::string, int> expected;
    int total = 0;
    // Takes each catalog ad's weight; the sum of the weights is how many requests make one full
    // rotation.
    for (const auto& ad : m_server->server().catalog().ads()) {
        expected[ad.id] = ad.weight;
        total += ad.weight;
    }
    std::map<std::string, int> served;
    std::string previous;
    for (int i = 0; i < total; ++i) {
        auto answer = httpGet(port(), "/ad_source.php?s=pub");
        ASSERT_EQ(answer.status, 200);
        std::string id = adIdOf(answer);
        ++served[id];
        // No ad may be served twice in a row.
        EXPECT_NE(id, previous) << "the rotation should not serve an ad twice running when others are due";
        previous = id;
    }
    // Ads of weight 0 never appear in served, so they are dropped before the maps are compared;
    // every other ad must have been served exactly its weight's number of times.
    std::erase_if(expected, [](const auto& entry) { return entry.second == 0; });
    EXPECT_EQ(served, expected);
}

TEST_F(AdServerTest, TestModePicksAnAdOfTheAskedAction) {
    start();
    // Each action is asked for three times, and every answer's "6" field must be the action asked
    // for.
    for (const char* action : {"url", "canvas", "call", "contact", "app", "itunes", "video"}) {
        for (int i = 0; i < 3; ++i) {
            auto answer = httpGet(port(), std::string("/ad_source.php?s=pub&m=test&test_action=") + action);
            ASSERT_EQ(answer.status, 200) << action;
            EXPECT_EQ(parseJson(answer.body)["6"], action);
        }
    }
    // An action no ad has gives 404, with the action named in the body.
    auto none = httpGet(port(), "/ad_source.php?s=pub&m=test&test_action=teleport");
    EXPECT_EQ(none.status, 404);
    EXPECT_NE(none.body.find("teleport"), std::string::npos);
    // Without test mode the action asked for is ignored.
    EXPECT_EQ(httpGet(port(), "/ad_source.php?s=pub&test_action=teleport").status, 200);
    // A request with no s parameter is refused with 400.
    EXPECT_EQ(httpGet(port(), "/ad_source.php?f=jsonp").status, 400);
}

TEST_F(AdServerTest, AnswersNameThisServerWhereverTheClientReachedIt) {
    start();
    // For every catalog ad, both its test-mode answer and its click answer must have {base} and
    // {id} filled in.
    for (const auto& ad : m_server->server().catalog().ads()) {
        for (const std::string& target :
             {"/ad_source.php?s=pub&m=test&test_action=" + ad.action(), "/click/" + ad.id}) {
            auto result = httpGet(port(), target);
            EXPECT_EQ(result.body.find("{base}"), std::string::npos) << target;
            EXPECT_EQ(result.body.find("{id}"), std::string::npos) << target;
        }
    }
    // A Host header with a valid host and port becomes the base of the answer's URLs.
    auto viaName = httpRequest(port(), "GET", "/click/text-url", "", {{"Host", "ads.example:8080"}});
    EXPECT_EQ(parseJson(viaName.body)["redirect_url"], "http://ads.example:8080/landing/pelmo-pro.html");
    // A Host that is no host name is not pasted into answers.
    for (const char* hostile : {"a b", "evil_host", "x\"/><script>"}) {
        auto result = httpRequest(port(), "GET", "/click/text-url", "", {{"Host", hostile}});
        if (result.status == 200)
            EXPECT_EQ(parseJson(result.body)["redirect_url"], base() + "/landing/pelmo-pro.html") << hostile;
        else
            EXPECT_EQ(result.status, 400) << hostile;
    }

    // The server is released before a new one is configured with a fixed baseUrl, which then takes
    // the place of the address the client reached it by.
    m_server.reset();
    auto config = TestServer::demoConfig();
    config.baseUrl = "https://cdn.example";
    start(config);
    EXPECT_EQ(parseJson(httpGet(port(), "/click/banner").body)["redirect_url"],
              "https://cdn.example/landing/pelmo-pro.html");
}

TEST_F(AdServerTest, EventLogHasOneLinePerRequest) {
    auto config = TestServer::demoConfig();
    // The log name includes the process id, and the file is removed both before the server starts
    // and after it stops.
    config.eventLog =
        std::filesystem::temp_directory_path() / ("events-" + std::to_string(getpid()) + ".jsonl");
    std::filesystem::remove(config.eventLog);
    start(config);

    // Twelve requests, one of each kind; the order of the kinds expected below follows them.
    httpRequest(port(), "GET", "/ad_source.php?s=pub&d%5Bcoord%5D=1.5,2.5&k=a%20b", "",
                {{"User-Agent", "Pelmo/1.0"}, {"X-PENNANT-ISU", "abc123"}});
    httpRequest(port(), "POST", "/click/banner", R"({"interactions":{}})");
    httpGet(port(), "/pixel/banner/cpm");
    httpGet(port(), "/static/iphone/img/url.png");
    httpGet(port(), "/static/iphone/i18n/20090609/de.strings");
    httpGet(port(), "/static/iphone/canvas.html");
    httpGet(port(), "/suggest?ad=search&query=b");
    httpGet(port(), "/landing/video.html");
    httpGet(port(), "/store/view?id=1");
    httpGet(port(), "/acquisition/text-call");
    httpGet(port(), "/admin/faults");
    httpGet(port(), "/nowhere");

    auto events = readEvents(config.eventLog);
    ASSERT_EQ(events.size(), 12u);
    std::vector<std::string> kinds;
    for (const auto& event : events) {
        for (const char* field : {"time", "method", "path", "query", "headers", "body", "status", "kind"})
            EXPECT_TRUE(event.contains(field)) << field << " in " << event.dump();
        // Times are UTC with milliseconds, for example 2000-01-01T00:00:00.000Z.
        EXPECT_TRUE(std::regex_match(event["time"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
        kinds.push_back(event["kind"]);
    }
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"ad_request", "click", "pixel", "asset", "strings", "canvas",
                                        "suggest", "landing", "store", "acquisition", "admin", "not_found"}));

    const auto& request = events[0];
    EXPECT_EQ(request["method"], "GET");
    EXPECT_EQ(request["path"], "/ad_source.php");
    // The query is decoded: %5B and %5D become brackets and %20 becomes a space.
    EXPECT_EQ(request["query"], nlohmann::json({{"s", "pub"}, {"d[coord]", "1.5,2.5"}, {"k", "a b"}}));
    EXPECT_EQ(request["headers"]["X-PENNANT-ISU"], "abc123");
    EXPECT_EQ(request["headers"]["User-Agent"], "Pelmo/1.0");
    EXPECT_EQ(request["status"], 200);
    // A GET with no body logs a null body, while the POST below logs its body as text.
    EXPECT_TRUE(request["body"].is_null());
    EXPECT_FALSE(request["ad"].get<std::string>().empty());
    EXPECT_EQ(events[1]["method"], "POST");
    EXPECT_EQ(events[1]["body"], R"({"interactions":{}})");
    EXPECT_EQ(events[1]["ad"], "banner");
    // The last event is /nowhere, logged with status 404.
    EXPECT_EQ(events[11]["status"], 404);

    // The admin endpoint shows the same lines.
    auto served = httpGet(port(), "/admin/events");
    // /admin/events serves the same log as newline-delimited JSON.
    EXPECT_EQ(served.header("content-type"), "application/x-ndjson");
    std::istringstream lines(served.body);
    size_t n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
        // The guard keeps extra lines from indexing past events, but n still counts them, so the
        // check after the loop fails on any extra or missing line.
        if (n < events.size()) {
            EXPECT_EQ(nlohmann::json::parse(line), events[n]);
        }
    }
    EXPECT_EQ(n, events.size());
    m_server.reset();
    std::filesystem::remove(config.eventLog);
}

TEST_F(AdServerTest, EventLogKeepsBinaryBodiesReadable) {
    start();
    // The body is the four bytes FF, FE, NUL and 'x'.
    httpRequest(port(), "POST", "/click/banner", std::string("\xff\xfe\0x", 4));
    auto line = m_server->server().events().lines().back();
    auto event = nlohmann::json::parse(line);
    // Each byte that is not valid UTF-8 becomes U+FFFD (EF BF BD), while the NUL and the 'x' are
    // kept.
    EXPECT_EQ(event["body"], "\xEF\xBF\xBD\xEF\xBF\xBD" + std::string("\0x", 2));
}

TEST_F(AdServerTest, InjectedStatusExpiresAfterItsCount) {
    auto config = TestServer::demoConfig();
    // The spec form is path:key=value,...; count=2 makes the first two matching requests fail and
    // then removes the rule.
    config.faults.push_back(FaultRule::fromSpec("/ad_source.php:status=503,count=2"));
    start(config);
    EXPECT_EQ(httpGet(port(), "/ad_source.php?s=pub").status, 503);
    EXPECT_EQ(httpGet(port(), "/pixel/banner/cpm").status, 200) << "other paths are untouched";
    EXPECT_EQ(httpGet(port(), "/ad_source.php?s=pub").status, 503);
    EXPECT_EQ(httpGet(port(), "/ad_source.php?s=pub").status, 200);
    EXPECT_EQ(parseJson(httpGet(port(), "/admin/faults").body), parseJson(R"({"faults":[]})"));
    auto last = nlohmann::json::parse(m_server->server().events().lines()[2]);
    EXPECT_EQ(last["status"], 503);
    EXPECT_EQ(last["fault"]["status"], 503);
}

TEST_F(AdServerTest, InjectedBodiesAreCutOrGarbled) {
    start();
    auto post = [&](const std::string& rule) { return httpRequest(port(), "POST", "/admin/faults", rule); };
    ASSERT_EQ(post(R"({"path":"/click/*","truncate":10,"count":1})").status, 200);
    auto cut = httpGet(port(), "/click/text-url");
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.body, R"({"redirect)");
    EXPECT_EQ(cut.header("content-length"), "10");

    // garbage true replaces the body with 64 bytes that are not JSON; a number, as in the next
    // rule, gives that many bytes instead.
    ASSERT_EQ(post(R"({"path":"/ad_source.php","garbage":true,"count":1})").status, 200);
    auto garbled = httpGet(port(), "/ad_source.php?s=pub");
    EXPECT_EQ(garbled.status, 200);
    EXPECT_EQ(garbled.body.size(), 64u);
    EXPECT_TRUE(parseJson(garbled.body).is_discarded());

    // A status and garbage can apply together; with count 1, the next request for the same file is
    // served normally.
    ASSERT_EQ(post(R"({"path":"/static/iphone/img/url.png","status":500,"garbage":5,"count":1})").status,
              200);
    auto both = httpGet(port(), "/static/iphone/img/url.png");
    EXPECT_EQ(both.status, 500);
    EXPECT_EQ(both.body.size(), 5u);
    EXPECT_EQ(httpGet(port(), "/static/iphone/img/url.png").status, 200);
}

TEST_F(AdServerTest, DroppedConnectionAnswersNothing) {
    start();
    ASSERT_EQ(
        httpRequest(port(), "POST", "/admin/faults", R"({"path":"/ad_source.php","drop":true,"count":1})")
            .status,
        200);
    auto dropped = httpGet(port(), "/ad_source.php?s=pub");
    // The client connected but got no response; the log records a null status and the drop.
    EXPECT_TRUE(dropped.connected);
    EXPECT_FALSE(dropped.gotResponse);
    auto event = nlohmann::json::parse(m_server->server().events().lines().back());
    EXPECT_TRUE(event["status"].is_null());
    EXPECT_TRUE(event["fault"]["drop"]);
    EXPECT_EQ(httpGet(port(), "/ad_source.php?s=pub").status, 200) << "the server goes on serving";
}

TEST_F(AdServerTest, DelayedAnswerDoesNotHoldUpOthers) {
    start();
    // Two rules in one array: a single 2 s delay on ad requests, and on every click, with no
    // count, a 0.2 s delay followed by a drop.
    ASSERT_EQ(httpRequest(port(), "POST", "/admin/faults", R"([{"path":"/ad_source.php","delay":2,"count":1},
                                                             {"path":"/click/*","delay":0.2,"drop":true}])")
                  .status,
              200);
    std::atomic<bool> slowDone = false;
    HttpResult slow;
    std::thread slowClient([&] {
        slow = httpGet(port(), "/ad_source.php?s=pub");
        slowDone = true;
    });
    // Waiting until the rule is taken makes sure the slow request has arrived before the fast one
    // is sent, so the fast answer is given while the slow one is still waiting out its 2 s.
    waitUntilTaken("/ad_source.php");
    auto fast = httpGet(port(), "/static/iphone/img/url.png");
    EXPECT_EQ(fast.status, 200);
    // slowDone is atomic because the client thread writes it while this thread reads it.
    EXPECT_FALSE(slowDone) << "a delayed answer must not block the server";
    auto delayedDrop = httpGet(port(), "/click/banner");
    // The delay comes first and then the drop, so after 0.2 s there is still no response.
    EXPECT_FALSE(delayedDrop.gotResponse);
    slowClient.join();
    EXPECT_EQ(slow.status, 200);
    EXPECT_FALSE(parseJson(slow.body).is_discarded());
}

TEST_F(AdServerTest, StoppingWithAnAnswerStillDelayedClosesItsConnection) {
    start();
    ASSERT_EQ(
        httpRequest(port(), "POST", "/admin/faults", R"({"path":"/ad_source.php","delay":60,"count":1})")
            .status,
        200);
    HttpResult pending;
    // The port is captured by value, so the thread never reads m_server, which is reset while the
    // thread waits.
    std::thread client([&, port = port()] { pending = httpGet(port, "/ad_source.php?s=pub"); });
    waitUntilTaken("/ad_source.php");
    // Destroying the server while the 60 s delay is pending must close the connection; otherwise
    // join would wait out the full delay.
    m_server.reset();
    client.join();
    EXPECT_TRUE(pending.connected);
    EXPECT_FALSE(pending.gotResponse);
}

TEST_F(AdServerTest, AdminRefusesBadRulesAndIsNeverFaulted) {
    start();
    auto post = [&](const std::string& rule) { return httpRequest(port(), "POST", "/admin/faults", rule); };
    EXPECT_EQ(post("not json").status, 400);
    // The second rule has the unknown key "stauts": the error names it, and the first, valid rule
    // is not kept either.
    auto bad = post(R"([{"path":"/a","status":500},{"path":"/b","stauts":500}])");
    EXPECT_EQ(bad.status, 400);
    EXPECT_NE(parseJson(bad.body)["error"].get<std::string>().find("stauts"), std::string::npos);
    EXPECT_EQ(parseJson(httpGet(port(), "/admin/faults").body)["faults"].size(), 0u) << "all or nothing";

    ASSERT_EQ(post(R"({"path":"/*","drop":true})").status, 200);
    EXPECT_FALSE(httpGet(port(), "/ad_source.php?s=pub").gotResponse);
    auto listed = httpGet(port(), "/admin/faults");
    EXPECT_EQ(parseJson(listed.body), parseJson(R"({"faults":[{"path":"/*","drop":true}]})"));
    // DELETE clears every rule, after which ad requests are served again; other methods on the
    // endpoint give 405.
    EXPECT_EQ(httpRequest(port(), "DELETE", "/admin/faults").status, 200);
    EXPECT_EQ(httpGet(port(), "/ad_source.php?s=pub").status, 200);
    EXPECT_EQ(httpRequest(port(), "PATCH", "/admin/faults").status, 405);
}

TEST_F(AdServerTest, PathTraversalIsRefused) {
    start();
    // Dot segments plain and encoded, encoded slashes and backslashes, absolute paths, and an
    // encoded NUL: each must give 400 or 404, and the body must hold neither an ad file's "answer"
    // field nor "root:".
    for (const char* target : {
             "/static/../ads/banner.json",
             "/static/%2e%2e/ads/banner.json",
             "/static/iphone/..%2f..%2fads%2fbanner.json",
             "/static/iphone/%2e%2e%2f%2e%2e%2fads/banner.json",
             "/static/iphone/i18n/20090609/..%2f..%2f..%2f..%2fads%2fbanner.json",
             "/static/iphone/i18n/20090609/%2e%2e%2F%2e%2e%2F%2e%2e%2F%2e%2e%2Fads%2Fbanner",
             "/landing/..%2fads%2fbanner.json",
             "/landing/%2e%2e/%2e%2e/CMakeLists.txt",
             "/static//etc/passwd",
             "/static/%2fetc%2fpasswd",
             "/static/iphone/img/url.png%00.txt",
             "/static/iphone/%5c..%5c..%5cads%5cbanner.json",
         }) {
        auto result = httpGet(port(), target);
        EXPECT_TRUE(result.status == 400 || result.status == 404) << target << " -> " << result.status;
        EXPECT_EQ(result.body.find("\"answer\""), std::string::npos) << target;
        EXPECT_EQ(result.body.find("root:"), std::string::npos) << target;
    }
}
