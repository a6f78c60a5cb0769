#include "PelmoRun.h"

#include "platform/audio/ClipDetector.h"
#include "platform/audio/WaveFile.h"
#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"
#include "json/CJSONDeserializer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

// The banner's area of a screenshot, as bytes, to tell ads apart.
std::string bannerPixels(const std::string& png) {
    auto image = gfx::Image::decode(*core::FileSystem::readFile(png));
    std::string pixels;
    for (int y = 0; y < 100; y += 2)
        for (int x = 0; x < 60; x += 2) {
            gfx::Color c = image->pixelAt(x, y);
            pixels += char(c.r * 255) + std::string(1, char(c.g * 255)) + char(c.b * 255);
        }
    return pixels;
}

const core::Value* findView(const core::Value& view, const std::string& className) {
    if (view["class"].utf8() == className)
        return &view;
    for (const auto& child : view["children"].array())
        if (auto found = findView(child, className))
            return found;
    return nullptr;
}

} // namespace

TEST(BannerScenario, TenMinutesOfRefreshesAgainstTheDemoNetwork) {
    PelmoRun run;
    std::string url = run.startAdServer();
    ASSERT_FALSE(url.empty()) << "the ad server did not start";
    std::string script = "wait 1.5\ndump-views " + run.path("first.json") + "\nscreenshot " + run.path("shot0.png") + "\n";
    for (int minute = 1; minute <= 10; ++minute)
        script += "advance 60\nscreenshot " + run.path("shot" + std::to_string(minute) + ".png") + "\n";
    // The application delegate's own hosting: the interface that leaves the banner to it.
    ASSERT_EQ(run.run(script, {"--virtual-time", "--ad-server", url, "--interface", "MainWindow"}), 0)
        << run.output();

    // The banner went into the window after its first ad, at the host's frame, showing the ad.
    auto dump = CJSONDeserializer::deserializer()->deserialize(*core::FileSystem::readFile(run.path("first.json")));
    ASSERT_TRUE(dump);
    const core::Value* banner = findView((*dump)["windows"][0], "PennantView");
    ASSERT_NE(banner, nullptr) << "no banner in the window";
    EXPECT_EQ((*banner)["frame"][2].number(), 60);
    EXPECT_EQ((*banner)["frame"][3].number(), 100);
    ASSERT_EQ((*banner)["children"].array().size(), 1u);
    EXPECT_EQ((*banner)["children"][0]["tag"].number(), 1);

    auto events = run.serverEvents();
    std::vector<std::string> ads;
    std::map<std::string, int> pixels;
    for (const auto& e : events) {
        if (e["kind"].utf8() == "ad_request")
            ads.push_back(e["ad"].utf8());
        if (e["kind"].utf8() == "pixel")
            ++pixels[e["path"].utf8()];
    }
    // The first ad, then one fresh ad per 60-second refresh until an image banner arrives and stays.
    ASSERT_GE(ads.size(), 2u);
    EXPECT_LE(ads.size(), 11u);
    auto banner_at = std::find(ads.begin(), ads.end(), "banner");
    if (banner_at != ads.end())
        EXPECT_EQ(banner_at + 1, ads.end()) << "no ad is asked for while an image banner shows";
    else
        EXPECT_EQ(ads.size(), 11u);
    for (const auto& [path, count] : pixels)
        EXPECT_EQ(count, 1) << path << " was fired more than once";

    // Each new ad shows on screen: the banner's picture changes with every fresh ad.
    std::set<std::string> pictures;
    for (int minute = 0; minute <= 10; ++minute)
        pictures.insert(bannerPixels(run.path("shot" + std::to_string(minute) + ".png")));
    EXPECT_GE(pictures.size(), std::min<std::size_t>(ads.size(), 3));
}

// A headless run writes nothing outside its container: not even the settings database GLib's
// default backend keeps in the home folder, which the network's proxy settings would open.
TEST(BannerScenario, HeadlessRunWritesNothingInTheHomeFolder) {
    PelmoRun run;
    std::string url = run.startAdServer();
    ASSERT_FALSE(url.empty()) << "the ad server did not start";
    const std::string home = run.path("home");
    ASSERT_TRUE(core::FileSystem::createDirectories(home));
    run.setEnvironment("HOME", home);
    for (const char* name : {"GSETTINGS_BACKEND", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        run.setEnvironment(name, std::nullopt);
    const std::string script = "wait 1.5\nscreenshot " + run.path("shot.png") + "\n";
    ASSERT_EQ(run.run(script, {"--virtual-time", "--ad-server", url}), 0) << run.output();
    ASSERT_TRUE(core::FileSystem::exists(run.path("shot.png")));
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        written.push_back(entry.path().string());
    EXPECT_TRUE(written.empty()) << written.front();
}

// The main interface by default: the banner runs full width under the buttons, and a tap on the
// first button plays its clip rather than clicking the ad.
TEST(BannerScenario, TheDefaultScreenHasAFullWidthBannerUnderTheButtons) {
    PelmoRun run;
    std::string url = run.startAdServer();
    ASSERT_FALSE(url.empty()) << "the ad server did not start";
    ASSERT_EQ(
        run.run("expect-log ^$ 5\nwait 0.5\ndump-views " + run.path("views.json") + "\ntap 44 58\nwait 1.2\n",
                {"--ad-server", url, "--audio-capture", run.path("capture.wav")}),
        0)
        << run.output();

    auto dump =
        CJSONDeserializer::deserializer()->deserialize(*core::FileSystem::readFile(run.path("views.json")));
    ASSERT_TRUE(dump);
    const core::Value* banner = findView((*dump)["windows"][0], "PennantView");
    ASSERT_NE(banner, nullptr) << "no banner in the window";
    const auto& frame = (*banner)["frame"];
    EXPECT_EQ(frame[0].number(), 0);
    EXPECT_EQ(frame[2].number(), 320);
    EXPECT_GE(frame[1].number(), 400) << "below the buttons";
    EXPECT_EQ(frame[1].number() + frame[3].number(), 480);

    auto wave = audio::WaveFile::read(run.path("capture.wav"));
    ASSERT_TRUE(wave);
    EXPECT_EQ(audio::ClipDetector::soundboard().detectedNames(*wave), std::vector<std::string>{"Dorvik"});
    for (const auto& e : run.serverEvents())
        EXPECT_NE(e["kind"].utf8(), "click") << "the tap reached the ad";
}
