/*
 * Checks that a web view asks its delegate about every way a page can leave itself, and that the
 * answer decides what loads. Each entry of kDepartures is a script run in a host page and the
 * navigation type the delegate should see for the target. SetUp serves a host page with a link, a
 * blank-target link and a form, a target page, and a 302 from /redirect to /target. depart loads
 * the host, runs one script and waits for the question about the target. The tests then cover yes,
 * no, file URLs and system schemes such as tel and mailto.
 */
#include "tests/platform/web/WebTestSupport.h"

namespace {

using namespace webtest;
using web::NavigationType;

// A way a page leaves itself, and how the delegate is asked about it.
struct Departure {
    // Shown in failure messages and passed to SCOPED_TRACE, so a failing row names itself.
    const char* name;
    const char* script; // run in the host page
    // For the redirect row this is /target, not /redirect, because the delegate must also be asked
    // about where the redirect leads.
    const char* target; // the path the delegate is asked about
    NavigationType type;
};

// The blank-target and window.open rows are still expected to load in this same view, as the yes
// test asserts for every row.
const Departure kDepartures[] = {
    {"link", "document.getElementById('link').click()", "/target", NavigationType::LinkClicked},
    {"script", "location.href = '/target'", "/target", NavigationType::Other},
    {"redirect", "location.href = '/redirect'", "/target", NavigationType::Other},
    {"form post", "document.getElementById('form').submit()", "/target", NavigationType::FormSubmitted},
    {"blank target", "document.getElementById('blank').click()", "/target", NavigationType::LinkClicked},
    {"window.open", "window.open('/target')", "/target", NavigationType::Other},
};

class NavigationPolicyTest : public WebViewTest {
protected:
    void SetUp() override {
        WebViewTest::SetUp();
        server.route("/host",
                     html("<title>Host</title>"
                          "<a id=link href='/target'>go</a>"
                          "<a id=blank href='/target' target=_blank>new</a>"
                          "<form id=form method=post action='/target'><input name=q value=1></form>"));
        server.route("/target", html("<title>Target</title>"));
        server.route("/redirect", TestServer::Reply::redirect(302, "/target"));
    }

    // Loads the host page and leaves it; the delegate is asked about the target as expected.
    void depart(const Departure& departure) {
        ASSERT_TRUE(load(server.url("/host")));
        const auto target = server.url(departure.target);
        // Taken before the script runs and handed to wasAsked, so questions left over from earlier
        // rows or the host load do not count.
        const auto first = delegate->asked.size();
        evaluate(departure.script);
        ASSERT_TRUE(waitUntil([&] { return delegate->wasAsked(target, first); })) << departure.name;
        // Every question about the target since first must carry the row's type, not just the
        // first one.
        for (auto i = first; i < delegate->asked.size(); ++i) {
            if (delegate->asked[i].url == target) {
                EXPECT_EQ(delegate->asked[i].type, departure.type) << departure.name;
            }
        }
    }
};

TEST_F(NavigationPolicyTest, YesLoadsEveryDepartureInTheSameView) {
    for (const auto& departure : kDepartures) {
        SCOPED_TRACE(departure.name);
        const auto finishes = delegate->finishes;
        depart(departure);
        // One finish for the host load and one for the target, so with 4 finishes before the row
        // it waits for 6.
        ASSERT_TRUE(waitUntil([&] { return delegate->finishes == finishes + 2; }));
        EXPECT_EQ(currentURL(), server.url("/target"));
        EXPECT_EQ(evaluate("document.title"), "Target");
    }
    // The form's single input q=1 must reach the server as a POST body.
    const auto& posts = server.received();
    EXPECT_TRUE(std::any_of(posts.begin(), posts.end(), [](const auto& r) {
        return r.method == "POST" && r.path == "/target" && r.body == "q=1";
    }));
}

TEST_F(NavigationPolicyTest, NoStopsEveryDeparture) {
    const auto host = server.url("/host");
    // Only the host page and /redirect are allowed, so the redirect row gets as far as the 302 and
    // is stopped at its target.
    delegate->answer = [&](const web::URLRequest& request, NavigationType) {
        return request.url.absoluteString() == host || request.url.path() == "/redirect";
    };
    for (const auto& departure : kDepartures) {
        SCOPED_TRACE(departure.name);
        depart(departure);
        // A refusal signals nothing, so the loop waits to give a wrongly allowed load time to
        // show.
        core::RunLoop::main().runFor(0.3);
        EXPECT_EQ(evaluate("document.title"), "Host");
        // Checked after every row: no departure, including the redirect, ever fetched the target.
        EXPECT_EQ(server.countReceived("/target"), 0u);
        EXPECT_FALSE(view->isLoading());
    }
}

TEST_F(NavigationPolicyTest, FileURLsNeverLoadWhateverTheDelegateSays) {
    const auto file = std::filesystem::temp_directory_path() / "pelmo-web-local.html";
    {
        std::ofstream out(file);
        out << "<title>Local</title>";
    }
    const auto url = core::Url::fileUrl(file.string()).absoluteString();

    view->loadRequest(requestFor(url));
    ASSERT_TRUE(waitForEnd(0));
    EXPECT_TRUE(delegate->wasAsked(url));
    // The delegate is consulted, yet the only event is a load failure.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail -1002"}));

    ASSERT_TRUE(load(server.url("/host")));
    // Quoting the path as a script literal keeps it from breaking the script.
    evaluate("location.href = " + web::WebView::scriptStringLiteral(url));
    core::RunLoop::main().runFor(0.5);
    EXPECT_EQ(evaluate("document.title"), "Host");
    std::filesystem::remove(file);
}

TEST_F(NavigationPolicyTest, ASchemeForTheSystemIsLeftToTheCallerWithoutAnError) {
    // A tel request is put to the delegate and the view does not stay loading.
    view->loadRequest(requestFor("tel:5551234"));
    ASSERT_TRUE(waitUntil([&] { return delegate->wasAsked("tel:5551234"); }));
    EXPECT_FALSE(view->isLoading());

    ASSERT_TRUE(load(server.url("/host")));
    // Snapshot taken so the mailto departure can be shown to add no events, leave the page and
    // raise no error.
    const auto events = delegate->events;
    evaluate("location.href = 'mailto:someone@example.com'");
    ASSERT_TRUE(waitUntil([&] { return delegate->wasAsked("mailto:someone@example.com"); }));
    core::RunLoop::main().runFor(0.3);
    EXPECT_EQ(delegate->events, events);
    EXPECT_EQ(evaluate("document.title"), "Host");
    EXPECT_TRUE(delegate->errors.empty());
}

} // namespace
