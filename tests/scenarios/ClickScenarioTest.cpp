#include "PelmoRun.h"

#include "platform/foundation/FileSystem.h"
#include "tests/tools/RunCommand.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <algorithm>

// One tap on the banner for each action kind the ad network's test mode can serve, from the
// click to what leaves the application: the prompt, the address book, the redirect chain and
// the URL handed over. The banner is the default interface's, full width at the bottom.

namespace {

std::ptrdiff_t indexOf(const std::vector<std::string>& events, const std::string& event) {
    auto it = std::find(events.begin(), events.end(), event);
    return it == events.end() ? -1 : it - events.begin();
}

std::string joined(const std::vector<std::string>& events) {
    std::string text;
    for (const auto& e : events)
        text += e + "\n";
    return text;
}

// What the address book tool prints for the run's container.
std::string contactsTool(PelmoRun& run, const std::string& arguments) {
    return tool_test::runCommand(std::string(PELMO_CONTACTS) + " --container " + run.path("container") + " " +
                                 arguments + " 2>&1")
        .out;
}

// The script's start: the first ad has arrived and is on screen; then the tap on it.
const char* kTapTheBanner = "wait 1.5\ntap 160 450\n";

class ClickScenario : public ::testing::Test {
protected:
    void SetUp() override {
        m_url = m_run.startAdServer();
        ASSERT_FALSE(m_url.empty()) << "the ad server did not start";
    }
    int run(const std::string& action, const std::string& script) {
        return m_run.run(kTapTheBanner + script,
                         {"--virtual-time", "--ad-server", m_url, "--test-ad-action", action});
    }
    // The event log's requests in order, as "kind path" (the ad's id for ad requests and clicks).
    std::vector<std::string> events() {
        std::vector<std::string> events;
        for (const auto& event : m_run.serverEvents())
            events.push_back(event["kind"].utf8() + " " + event["path"].utf8());
        return events;
    }

    PelmoRun m_run;
    std::string m_url;
};

} // namespace

TEST_F(ClickScenario, CallRecordsTheAcquisitionThenAsksToCall) {
    const std::string script = "expect-log ^Opening.URL.tel:\\+15555550123.in.Phone\\.$ 5\n"
                               "advance 0.5\n"
                               "screenshot " +
                               m_run.path("confirm.png") + "\ndump-views " + m_run.path("confirm.json") +
                               "\ntap-alert Cancel\n" +
                               "expect-log ^Call.to.\\+15555550123.cancelled\\.$ 1\n";
    ASSERT_EQ(run("call", script), 0) << m_run.output();
    // The phone's confirmation is up over the soundboard.
    auto dump = CJSONDeserializer::deserializer()->deserialize(
        *core::FileSystem::readFile(m_run.path("confirm.json")));
    ASSERT_TRUE(dump);
    const auto& windows = (*dump)["windows"].array();
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_FALSE(windows[1]["children"].array().empty());
    EXPECT_EQ(windows[1]["children"].array().back()["class"].utf8(), "AlertView");
    auto log = events();
    const auto acquisition = indexOf(log, "acquisition /acquisition/text-call");
    ASSERT_GE(acquisition, 0) << joined(log);
    EXPECT_GT(acquisition, indexOf(log, "click /click/text-call")) << joined(log);
}

TEST_F(ClickScenario, ContactIsAddedWithItsPictureThenTheAcquisitionRecorded) {
    const std::string script = "advance 0.5\nscreenshot " + m_run.path("alert.png") +
                               "\n"
                               "tap-alert Add\n"
                               // Once the picture is in, the entry is added again with it.
                               "expect-log ^Address.Pelmo.Sound.Studio.is.already.in.the.address.book 5\n"
                               // The acquisition went out with the first add; let it arrive.
                               "wait 0.5\n";
    ASSERT_EQ(run("contact", script), 0) << m_run.output();
    const std::string list = contactsTool(m_run, "list");
    ASSERT_NE(list.find("\torganization\tPelmo Sound Studio\n"), std::string::npos) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
    const std::string shown = contactsTool(m_run, "show " + list.substr(0, list.find('\t')));
    EXPECT_NE(shown.find("phone (work): +1 555 555 0123"), std::string::npos) << shown;
    EXPECT_NE(shown.find("image/png"), std::string::npos) << shown;
    // The entry is added before the acquisition is asked for; the picture is fetched alongside it
    // and the entry added again with it, so only the click is sure to come before either.
    auto log = events();
    const auto click = indexOf(log, "click /click/text-contact");
    ASSERT_GE(click, 0) << joined(log);
    EXPECT_GT(indexOf(log, "asset /static/iphone/pictures/contact-logo.png"), click) << joined(log);
    EXPECT_GT(indexOf(log, "acquisition /acquisition/text-contact"), click) << joined(log);
    EXPECT_NE(m_run.output().find("Added contact Pelmo Sound Studio to the address book."), std::string::npos)
        << m_run.output();
}

// After the click, the affiliate link is followed hop by hop until the store answers with a page;
// /store/view, the last address that redirected, is the link handed over, rewritten onto the main
// store host.
TEST_F(ClickScenario, StoreLinkFollowsEveryRedirectThenOpensTheStore) {
    const std::string script =
        "expect-log ^Opening.URL.http://store\\.pelmo\\.example/store/view\\?id=1000001.in.Safari\\.$ 5\n"
        "advance 0.5\n"
        "screenshot " +
        m_run.path("notice.png") + "\n";
    ASSERT_EQ(run("app", script), 0) << m_run.output();
    auto log = events();
    std::vector<std::string> hops;
    const auto click = indexOf(log, "click /click/text-app");
    ASSERT_GE(click, 0) << joined(log);
    for (const auto& e : std::vector<std::string>(log.begin() + click, log.end()))
        if (e.rfind("store ", 0) == 0)
            hops.push_back(e);
    EXPECT_EQ(hops,
              (std::vector<std::string>{"store /store/redirect/3", "store /store/redirect/2",
                                        "store /store/redirect/1", "store /store/view", "store /store/app"}))
        << joined(log);
}

TEST_F(ClickScenario, OtherActionHandsTheURLToTheSystem) {
    const std::string script = "expect-log ^Opening.URL.http://.*/landing/video\\.html.in.Safari\\.$ 5\n"
                               "advance 0.5\n"
                               "screenshot " +
                               m_run.path("other.png") + "\n";
    ASSERT_EQ(run("video", script), 0) << m_run.output();
}

namespace {

// The views of a dump, depth first (their frames are on the screen).
void collect(const core::Value& view, std::vector<core::Value>& into) {
    into.push_back(view);
    for (const auto& child : view["children"].array())
        collect(child, into);
}

} // namespace

// The canvas ad: the canvas opens over the darkened soundboard showing the ad's page under its
// title, and the page's own close control takes it down again.
TEST_F(ClickScenario, CanvasOpensOverTheDarkenedBackdropAndClosesFromThePage) {
    const std::string script = "wait 0.5\nadvance 1.5\n"
                               // The page paints the ad's page and title in its own time.
                               "wait 1\nscreenshot " +
                               m_run.path("canvas.png") + "\ndump-views " + m_run.path("canvas.json") +
                               "\n"
                               // The page's close control, at the right of its title bar.
                               "tap 302 108\nwait 0.5\nadvance 1.5\nscreenshot " +
                               m_run.path("closed.png") + "\ndump-views " + m_run.path("closed.json") + "\n";
    ASSERT_EQ(run("canvas", script), 0) << m_run.output();
    auto shown = CJSONDeserializer::deserializer()->deserialize(
        *core::FileSystem::readFile(m_run.path("canvas.json")));
    ASSERT_TRUE(shown);
    const auto& windows = (*shown)["windows"].array();
    ASSERT_EQ(windows.size(), 2u);
    std::vector<core::Value> views;
    collect(windows[1], views);
    auto canvas = std::find_if(views.begin(), views.end(), [](const auto& view) {
        return view["class"].utf8() == "PennantCanvasWebView";
    });
    ASSERT_NE(canvas, views.end()) << m_run.output();
    // Centred in the application frame (the whole screen: the soundboard hides the status bar).
    EXPECT_EQ((*canvas)["frame"], core::Value(core::Value::Array{core::Value(0.0), core::Value(92.5),
                                                                 core::Value(320.0), core::Value(295.0)}));

    auto closed = CJSONDeserializer::deserializer()->deserialize(
        *core::FileSystem::readFile(m_run.path("closed.json")));
    ASSERT_TRUE(closed);
    EXPECT_EQ((*closed)["windows"].array().size(), 1u);

    auto log = events();
    const auto click = indexOf(log, "click /click/text-canvas");
    ASSERT_GE(click, 0) << joined(log);
    EXPECT_GT(indexOf(log, "canvas /static/iphone/canvas.html"), click) << joined(log);
    EXPECT_GT(indexOf(log, "landing /landing/canvas-tour.html"), click) << joined(log);
}
