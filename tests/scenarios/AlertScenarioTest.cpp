/*
 * Runs the application through PelmoRun on scripts of commands, then checks what the run left
 * behind. Those are view dumps in JSON, screenshots, an audio capture and the run's output.
 * windowClasses reduces each dumped window to the class of its topmost child, brightness averages
 * a colour, and clipsIn lists the clips heard in a capture. The tests cover a phone number's
 * confirmation and call screen, an alert stopping taps beneath it, refused file and javascript
 * URLs, and the errors the alert commands report on bad input.
 */
#include "PelmoRun.h"

#include "platform/audio/ClipDetector.h"
#include "platform/audio/WaveFile.h"
#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<gfx::Image> screenshot(const std::string& path) {
    auto png = core::FileSystem::readFile(path);
    // A missing file gives null, which the tests assert against before reading pixels.
    return png ? gfx::Image::decode(*png) : nullptr;
}

// The windows of a view dump, bottom first, by class name.
std::vector<std::string> windowClasses(const std::string& path) {
    auto dump = CJSONDeserializer::deserializer()->deserialize(*core::FileSystem::readFile(path));
    std::vector<std::string> classes;
    // An unparsable dump yields an empty list, which fails the size and content checks below.
    if (!dump)
        return classes;
    for (const auto& window : (*dump)["windows"].array()) {
        const auto& children = window["children"].array();
        // The last child is the topmost view; a window with none is recorded as "Window".
        classes.push_back(children.empty() ? "Window" : children.back()["class"].string().utf8());
    }
    return classes;
}

double brightness(gfx::Color c) {
    // An unweighted mean of the three channels, 0 for black and 1 for white.
    return (c.r + c.g + c.b) / 3;
}

// The clips a capture holds, in order.
std::vector<std::string> clipsIn(const std::string& capture) {
    auto wave = audio::WaveFile::read(capture);
    // A missing capture becomes a single "no capture" entry, so the comparison fails with a
    // readable value.
    return wave ? audio::ClipDetector::soundboard().detectedNames(*wave)
                : std::vector<std::string>{"no capture"};
}

} // namespace

TEST(AlertScenario, PhoneNumberAsksFirstThenShowsTheCallUntilEnded) {
    PelmoRun run;
    const std::string script = "screenshot " + run.path("before.png") +
                               "\n"
                               "open-url tel:555%200100\n"
                               "expect-log ^Opening.URL.tel:555%200100.in.Phone\\.$ 1\n"
                               "advance 0.5\n"
                               "screenshot " +
                               run.path("confirm.png") + "\ndump-views " + run.path("confirm.json") +
                               "\n"
                               "tap-alert Call\n"
                               "advance 0.5\n"
                               "expect-log ^Calling.555.0100\\.$ 1\n"
                               "screenshot " +
                               run.path("call.png") + "\ndump-views " + run.path("call.json") +
                               "\n"
                               "tap 160 424\n"
                               "expect-log ^Call.to.555.0100.ended\\.$ 1\n"
                               "dump-views " +
                               run.path("after.json") + "\n";
    ASSERT_EQ(run.run(script, {"--virtual-time", "--interface", "MainWindow"}), 0) << run.output();

    // Two windows while the confirmation is up, its top view the alert; one window once the call
    // has ended.
    EXPECT_EQ(windowClasses(run.path("confirm.json")), (std::vector<std::string>{"View", "AlertView"}));
    EXPECT_EQ(windowClasses(run.path("call.json")), (std::vector<std::string>{"View", "InCallScreen"}));
    EXPECT_EQ(windowClasses(run.path("after.json")).size(), 1u);

    auto before = screenshot(run.path("before.png")), confirm = screenshot(run.path("confirm.png")),
         call = screenshot(run.path("call.png"));
    ASSERT_TRUE(before && confirm && call);
    // The screen is dimmed around the box, and the box is the alerts' blue.
    EXPECT_LT(brightness(confirm->pixelAt(5, 470)), brightness(before->pixelAt(5, 470)) * 0.7);
    gfx::Color box = confirm->pixelAt(160, 226);
    EXPECT_GT(box.b, box.r + 0.1);
    // The call screen is dark with a red button at the bottom.
    EXPECT_LT(brightness(call->pixelAt(160, 300)), 0.2);
    gfx::Color end = call->pixelAt(40, 424);
    // The end button sits at 40, 424, in the row the script tapped at 160, 424 to end the call.
    EXPECT_GT(end.r, end.g + 0.3);
}

TEST(AlertScenario, AlertBlocksTheButtonsBelowUntilTapped) {
    PelmoRun run;
    // The first soundboard button is at the top left; the alert covers the whole screen.
    const std::string script = "show-alert Whoops|That page could not be loaded.|Ok\n"
                               "advance 0.5\n"
                               "screenshot " +
                               run.path("alert.png") +
                               "\n"
                               "tap 45 62\n"
                               "advance 1\n"
                               "tap-alert 0\n"
                               "expect-log ^Alert.button.0.\\(Ok\\).tapped\\.$ 1\n"
                               "advance 0.5\n"
                               "tap 45 62\n"
                               "advance 1.2\n";
    ASSERT_EQ(run.run(script, {"--virtual-time", "--interface", "MainWindow", "--audio-capture",
                               run.path("capture.wav")}),
              0)
        << run.output();
    // Exactly one clip: the first tap on the button falls on the alert, and only the tap after it
    // is dismissed plays.
    EXPECT_EQ(clipsIn(run.path("capture.wav")), std::vector<std::string>{"Dorvik"});
}

TEST(AlertScenario, LocalAndScriptURLsAreRefusedWithALogLineAndNothingShown) {
    PelmoRun run;
    const std::string script = "open-url file:///etc/passwd\n"
                               "expect-log ^Refused.to.open.URL.file:///etc/passwd: 1\n"
                               "open-url javascript:alert(1)\n"
                               "expect-log ^Refused.to.open.URL.javascript:alert\\(1\\): 1\n"
                               "dump-views " +
                               run.path("views.json") + "\n";
    ASSERT_EQ(run.run(script, {"--interface", "MainWindow"}), 0) << run.output();
    // A single window shows that neither refused URL put anything on screen.
    EXPECT_EQ(windowClasses(run.path("views.json")).size(), 1u);
}

TEST(AlertScenario, AlertCommandsFailClearly) {
    struct Case {
        const char* scenario;
        // Text that must appear in the run's output.
        const char* error;
    } cases[] = {
        {"tap-alert 0\n", "no alert is shown"},
        {"show-alert Title only\n", "needs a button"},
        {"show-alert |message|Ok\n", "needs TITLE"},
        {"show-alert Hi||Cancel|Go\ntap-alert Nope\n", "has no button 'Nope' (it has: 0 Cancel, 1 Go)"},
        {"show-alert Hi||Cancel|Go\ntap-alert 2\n", "has no button '2'"},
    };
    for (const auto& c : cases) {
        PelmoRun run;
        // A fresh run for each case; every bad script must exit with 1 and print its message.
        EXPECT_EQ(run.run(c.scenario, {"--interface", "MainWindow"}), 1) << c.scenario;
        EXPECT_NE(run.output().find(c.error), std::string::npos) << c.scenario << run.output();
    }
}
