/*
 * Drives pelmo's soundboard with scripted taps and checks what it plays and draws. tapCommand
 * turns a button's index in the 4 by 4 grid into a tap at that button's centre. Runs that play
 * sound capture their audio to a WAV file, and a clip detector names the clips heard in it. A view
 * dump and a screenshot check the layout of the sixteen buttons. The last test checks the exit
 * statuses the scenario runner gives for bad or failing scripts. Every run gets its own PelmoRun,
 * so each one starts with a fresh container.
 */
#include "PelmoRun.h"

#include "json/CJSONDeserializer.h"
#include "platform/audio/ClipDetector.h"
#include "platform/audio/WaveFile.h"
#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// The centre of the soundboard button at a table position (0-based), laid out 4 by 4.
std::string tapCommand(int clip) {
    // On the 320 by 480 screen, w = (320 - 20 - 24) / 4 = 69 and h = (480 - 20 - 24) / 4 = 109.
    const double margin = 10, gap = 8, w = (320 - 2 * margin - 3 * gap) / 4, h = (480 - 2 * margin - 3 * gap) / 4;
    // For clip 9, row 2 and column 1: x = 10 + 77 + 34.5 = 121.5 and y = 10 + 234 + 54.5 = 298.5,
    // which int truncates to "tap 121 298".
    int row = clip / 4, column = clip % 4;
    return "tap " + std::to_string(int(margin + column * (w + gap) + w / 2)) + " " +
           std::to_string(int(margin + row * (h + gap) + h / 2)) + "\n";
}

// EXPECT instead of ASSERT, because gtest's ASSERT cannot return from a function that returns a
// value; a missing capture yields no detections, so the caller's count check fails too.
std::vector<audio::ClipDetector::Detection> detectionsIn(const std::string& capture) {
    auto wave = audio::WaveFile::read(capture);
    EXPECT_TRUE(wave.has_value()) << "no capture at " << capture;
    if (!wave)
        return {};
    return audio::ClipDetector::soundboard().detect(*wave);
}

} // namespace

TEST(SoundboardScenario, EachButtonPlaysExactlyItsOwnClip) {
    struct Case {
        int clip;
        const char* name;
    };
    // The cases take both corners (0 top left, 15 bottom right) and two buttons between them.
    for (Case c : {Case{7, "Plovey"}, Case{9, "Ondle"}, Case{0, "Dorvik"}, Case{15, "Vantry"}}) {
        PelmoRun run;
        // The 1.2 s wait after the tap leaves time for the clip to reach the capture.
        ASSERT_EQ(run.run(tapCommand(c.clip) + "wait 1.2\n", {"--audio-capture", run.path("capture.wav")}), 0)
            << run.output();
        auto wave = audio::WaveFile::read(run.path("capture.wav"));
        ASSERT_TRUE(wave.has_value());
        // Exactly one name, so the tap played its own clip and no other.
        EXPECT_EQ(audio::ClipDetector::soundboard().detectedNames(*wave), std::vector<std::string>{c.name});
    }
}

TEST(SoundboardScenario, QuickTapsOverlap) {
    PelmoRun run;
    // The two taps have no wait between them.
    ASSERT_EQ(run.run(tapCommand(0) + tapCommand(9) + "wait 1.2\n", {"--audio-capture", run.path("capture.wav")}), 0)
        << run.output();
    auto detections = detectionsIn(run.path("capture.wav"));
    ASSERT_EQ(detections.size(), 2u);
    // A set, so the test does not depend on the order the detector reports the clips in.
    std::set<std::string> names{detections[0].name, detections[1].name};
    EXPECT_EQ(names, (std::set<std::string>{"Dorvik", "Ondle"}));
    // Taps a few milliseconds apart: both clips sound at once.
    EXPECT_LT(detections[1].start, detections[0].end);
}

// Only a screenshot and a view dump; no taps.
TEST(SoundboardScenario, SixteenTitledButtonsFillTheScreenWithoutStatusBar) {
    PelmoRun run;
    // The screen of the main interface that gives the whole window to the buttons.
    ASSERT_EQ(
        run.run("screenshot " + run.path("screen.png") + "\ndump-views " + run.path("views.json") + "\n",
                {"--interface", "MainWindow"}),
        0)
        << run.output();
    auto png = core::FileSystem::readFile(run.path("screen.png"));
    ASSERT_TRUE(png);
    auto image = gfx::Image::decode(*png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 320);
    EXPECT_EQ(image->pixelHeight(), 480);

    auto dump = CJSONDeserializer::deserializer()->deserialize(*core::FileSystem::readFile(run.path("views.json")));
    ASSERT_TRUE(dump);
    // The dump reports whether the status bar is hidden; the window must still give the screen the
    // full 320 by 480.
    EXPECT_TRUE((*dump)["statusBarHidden"].boolean());
    const auto& windows = (*dump)["windows"].array();
    ASSERT_EQ(windows.size(), 1u);
    // The screen is the first child of the only window, and its children are the buttons in table
    // order.
    const auto& screen = windows[0]["children"][0];
    ASSERT_EQ(screen["frame"][2].number(), 320);
    ASSERT_EQ(screen["frame"][3].number(), 480);
    const auto& buttons = screen["children"].array();
    ASSERT_EQ(buttons.size(), 16u);
    const char* names[] = {"Dorvik", "Tessal", "Wimber", "Quorrel", "Lanmoor", "Fennix", "Harnel", "Plovey",
                           "Kestrin", "Ondle", "Brimsel", "Tovath", "Mernock", "Silvo", "Pardle", "Vantry"};
    // Sums the buttons' areas. If the grid matched tapCommand's sizes, that would be 16 × 69 × 109
    // = 120336 of 153600 points, about 78%, above the 75% required.
    double covered = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(buttons[i]["class"].utf8(), "Button");
        EXPECT_EQ(buttons[i]["text"].utf8(), names[i]);
        const auto& f = buttons[i]["frame"];
        EXPECT_GE(f[0].number(), 0);
        EXPECT_LE(f[0].number() + f[2].number(), 320);
        EXPECT_LE(f[1].number() + f[3].number(), 480);
        covered += f[2].number() * f[3].number();
    }
    EXPECT_GT(covered / (320.0 * 480.0), 0.75) << "the buttons should fill the screen";
    // The white title is drawn across the middle of the first button's orange face.
    int white = 0;
    // A 62 by 20 patch (1240 pixels) inside the first button's face, if that button sits where
    // tapCommand puts it (x 10 to 79, y 10 to 119); more than 30 near-white pixels count as the
    // title.
    for (int y = 55; y < 75; ++y)
        for (int x = 14; x < 76; ++x) {
            gfx::Color c = image->pixelAt(x, y);
            white += c.r > 0.9 && c.g > 0.9 && c.b > 0.9;
        }
    EXPECT_GT(white, 30);
}

TEST(SoundboardScenario, AMissingClipLeavesOnlyItsButtonSilent) {
    PelmoRun run;
    std::string resources = run.path("resources");
    // A copy of the resources lets one clip be deleted without touching the shared folder.
    std::filesystem::copy(PELMO_RESOURCES_DIR, resources, std::filesystem::copy_options::recursive);
    std::filesystem::remove(resources + "/Tessal.wav");
    // Tapping button 1 (Tessal, whose file is gone) and then button 2 (Wimber) must still exit 0,
    // and only Wimber must be heard.
    ASSERT_EQ(run.run(tapCommand(1) + "wait 0.8\n" + tapCommand(2) + "wait 1.2\n",
                      {"--audio-capture", run.path("capture.wav"), "--resources", resources}),
              0)
        << run.output();
    auto wave = audio::WaveFile::read(run.path("capture.wav"));
    ASSERT_TRUE(wave);
    EXPECT_EQ(audio::ClipDetector::soundboard().detectedNames(*wave), std::vector<std::string>{"Wimber"});
}

TEST(ScenarioRunner, ReportsBadScenariosAndFailedCommands) {
    struct Case {
        const char* scenario;
        int status;
    } cases[] = {
        {"# nothing but a comment\n\nquit\ntap nonsense\n", 0},  // quit ends before the bad line runs
        {"jump 1 2\n", 2},                                       // unknown command
        {"tap 10\n", 1},                                         // missing coordinate
        {"advance 5\n", 1},                                      // needs virtual time
        {"expect-log ^never said$ 0.2\n", 1},
        {"screenshot /nonexistent-dir/x.png\n", 1},
    };
    // A fresh run per case, so nothing left by one case can change another's status.
    for (const auto& c : cases) {
        PelmoRun run;
        EXPECT_EQ(run.run(c.scenario), c.status) << c.scenario << run.output();
    }
    PelmoRun run;
    // The same "advance 5" that fails without virtual time succeeds with it.
    EXPECT_EQ(run.run("advance 5\n", {"--virtual-time"}), 0) << run.output();
}
