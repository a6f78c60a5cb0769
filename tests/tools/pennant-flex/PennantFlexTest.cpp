/*
 * Checks the pennant-flex tool in two ways: FlexToolOptions::parse is called directly on argument
 * lists, and the built program, whose path comes in as PENNANT_FLEX, is run through a shell in a
 * scratch folder laid out like a catalog. The run tests compare the exit status and the merged
 * output against expected phrases. The render test also decodes the written PNGs and reads pixel
 * colours. SetUp gives each fixture test a fresh folder, and TearDown deletes it.
 */
#include "platform/graphics/Image.h"
#include "tests/tools/RunCommand.h"
#include "tools/pennant-flex/FlexToolOptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Splits on runs of whitespace, so no argument in a test line can hold a space; an empty line
// gives an empty list.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

TEST(PennantFlexOptions, ReadsTheCommandLineOrNamesTheFault) {
    const auto render =
        FlexToolOptions::parse(words("render ad.json --at 0,0.25,1.5 --out frames --size 300x50 "
                                     "--page 2 --assets pics"));
    EXPECT_EQ(render.command, FlexToolOptions::Command::Render);
    EXPECT_EQ(render.adFile, "ad.json");
    EXPECT_EQ(render.times, (std::vector<double>{0, 0.25, 1.5}));
    EXPECT_EQ(render.outDir, "frames");
    EXPECT_EQ(render.width, 300);
    EXPECT_EQ(render.height, 50);
    EXPECT_EQ(render.page, 2);
    EXPECT_EQ(render.assetsDir, "pics");
    const auto lint = FlexToolOptions::parse(words("lint ad.json"));
    EXPECT_EQ(lint.command, FlexToolOptions::Command::Lint);
    // Without --size, the width and height are 320 and 48.
    EXPECT_EQ(lint.width, 320);
    EXPECT_EQ(lint.height, 48);
    // No arguments at all is not an error: parse answers the help command.
    EXPECT_EQ(FlexToolOptions::parse({}).command, FlexToolOptions::Command::Help);

    // Each line must make parse throw std::invalid_argument whose message contains the fault text.
    // Only a substring is matched, so the wording around it can change; "--at -1", for instance,
    // fails the range check and is quoted back as not "-1".
    const struct {
        const char* line;
        const char* fault;
    } faults[] = {
        {"draw ad.json", "unknown command"},
        {"lint", "which ad file"},
        {"lint a.json b.json", "one ad file"},
        {"lint ad.json --at 1", "for render"},
        {"lint ad.json --frobnicate", "unknown option"},
        {"render ad.json --out x", "needs --at"},
        {"render ad.json --at 1", "needs --out"},
        {"render ad.json --out x --at", "needs a value"},
        {"render ad.json --out x --at 1,,2", "not \"\""},
        {"render ad.json --out x --at -1", "not \"-1\""},
        {"render ad.json --out x --at 0.5s", "not \"0.5s\""},
        {"render ad.json --out x --at 1e9", "from 0 to 3600"},
        {"render ad.json --out x --at 1 --size 320", "WIDTHxHEIGHT"},
        {"render ad.json --out x --at 1 --size 0x48", "width"},
        {"render ad.json --out x --at 1 --size 320x99999", "height"},
        {"render ad.json --out x --at 1 --page -1", "--page"},
    };
    for (const auto& f : faults) {
        try {
            FlexToolOptions::parse(words(f.line));
            ADD_FAILURE() << f.line << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(f.fault), std::string::npos) << f.line << ": " << e.what();
        }
    }
}

// A scratch folder laid out like a catalog: ads/ and static/.
class PennantFlexRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test programs running at once from sharing, or deleting, each
        // other's folder.
        root = std::filesystem::temp_directory_path() / ("pennant-flex-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "ads");
        // Nested like a catalog, so a "{base}/static/iphone/..." address in an ad under ads/
        // resolves to a file here.
        std::filesystem::create_directories(root / "static/iphone");
        // A folder outside the catalog, which some cases hand to --assets.
        std::filesystem::create_directories(root / "pictures");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void write(const std::string& relative, const std::string& text) {
        std::ofstream(root / relative, std::ios::binary) << text;
    }

    using Outcome = tool_test::CommandOutcome;
    Outcome run(const std::string& arguments) {
        // Standard error is merged into the captured output, so a case can find a message
        // whichever stream the tool wrote it to.
        return tool_test::runCommand(std::string(PENNANT_FLEX) + " " + arguments + " 2>&1");
    }

    std::filesystem::path root;
};

TEST_F(PennantFlexRun, LintFailsAnAdWhoseAssetsWouldNotArrive) {
    // The contents are not a picture; these lint cases only need the asset file to be found.
    write("static/iphone/logo.png", "bytes");
    write("pictures/logo.png", "bytes");
    const std::string catalogAd = R"({"kind": "markup", "answer": {"markup": {"$": {"logo":
        {"u": "{base}/static/iphone/logo.png"}}, "v": []}}})";
    const std::string missingAsset = R"({"$": {"logo": {"u": "{base}/static/iphone/gone.png"}}})";
    // Status 0 means the ad loads, 1 that it would fail to load, and 2 that the file is no ad at
    // all. Files under ads/ get the catalog's static folder, and files at the top do not. The same
    // catalogAd therefore fails as bare.json until --assets points at pictures/, where logo.png is
    // found by the last segment of its URL.
    const struct {
        const char* file;
        std::string text;
        std::string options;
        int status;
        const char* says;
    } cases[] = {
        {"ads/good.json", catalogAd, "", 0, "loads"},
        {"ads/array.json", R"({"$": [], "v": []})", "", 1, "failure $: the asset table is not a dictionary"},
        {"ads/gone.json", missingAsset, "", 1, "failure $.logo: the download would fail"},
        // Outside a catalog a "{base}" address means nothing without --assets.
        {"bare.json", catalogAd, "", 1, "not in a catalog's ads/ folder"},
        {"bare.json", catalogAd, "--assets " + (root / "pictures").string(), 0, "loads"},
        {"gone.json", missingAsset, "--assets " + (root / "pictures").string(), 1, "no file for it"},
        {"answer.json", R"({"6": "url", "markup": {"$": {"x": {"u": "ftp://a/b.png"}}}})", "", 1,
         "not an http or https URL"},
        {"list.json", "[1]", "", 2, "neither an ad file nor a markup object"},
        {"broken.json", "{", "", 2, "not JSON"},
        {"nomarkup.json", R"({"kind": "text", "answer": {"text": "hi"}})", "", 2, "no markup object"},
    };
    for (const auto& c : cases) {
        write(c.file, c.text);
        const auto outcome = run("lint " + (root / c.file).string() + " " + c.options);
        EXPECT_EQ(outcome.status, c.status) << c.file << ": " << outcome.out;
        EXPECT_NE(outcome.out.find(c.says), std::string::npos) << c.file << ": " << outcome.out;
    }
}

TEST_F(PennantFlexRun, LintSaysWhatTheClientWouldLeaveOutOrDefault) {
    // Three things lint reports while still exiting 0: a font size it defaults (v[0]), an element
    // of unknown type "Q" it skips (v[1]), and a keyframe animation whose key times stop at 0.5,
    // skipped at v[2].a[0].
    write("ad.json", R"({"v": [
        {"t": "l", "x": "Hi", "fs": [12]},
        {"t": "Q"},
        {"t": "P", "a": [{"t": "K", "kp": "opacity", "vt": "F", "vs": [0, 1], "kt": [0, 0.5]}]}
    ]})");
    const auto outcome = run("lint " + (root / "ad.json").string());
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    for (const char* line : {"defaulted v[0].fs: ", "skipped v[1]",
                             "skipped v[2].a[0]: \"kt\" does not end at 1\n", "ad.json: loads, "}) {
        EXPECT_NE(outcome.out.find(line), std::string::npos) << line << " in\n" << outcome.out;
    }

    // Over a limit of the client's: the cap, then the failure.
    std::string many;
    // A thousand plain elements, which is over one of the client's limits.
    for (int i = 0; i < 1000; ++i)
        many += std::string(i ? "," : "") + R"({"t": "P"})";
    write("many.json", R"({"v": [)" + many + "]}");
    const auto capped = run("lint " + (root / "many.json").string());
    EXPECT_EQ(capped.status, 1) << capped.out;
    // rfind with a start of 0 can only match at position 0, so this checks that the output begins
    // with "cap ".
    EXPECT_EQ(capped.out.rfind("cap ", 0), 0u) << capped.out;
    EXPECT_NE(capped.out.find("\nfailure "), std::string::npos) << capped.out;
}

// A 40x20 black panel carries a 20x10 white panel at (10,5) whose opacity goes from 0 to 1 in one
// second. Pixel (20,10) lies inside the white panel, so its red channel reads the opacity: 0 at 0
// s, about 0.5 at 0.5 s, and 1 at 1.5 s, after the animation ends. The times are given out of
// order, and each frame is still named by its own time.
TEST_F(PennantFlexRun, RenderDrawsTheAdAtEachTime) {
    // A white square fading in over one second on black.
    write("ad.json", R"({"v": [{"t": "P", "f": [0, 0, 40, 20], "bgc": [0, 0, 0, 1]},
        {"t": "P", "f": [10, 5, 20, 10], "bgc": [1, 1, 1, 1],
         "a": [{"t": "B", "kp": "opacity", "vt": "F", "fv": 0, "tv": 1, "d": 1}]}]})");
    const auto frames = root / "frames";
    const auto outcome = run("render " + (root / "ad.json").string() + " --size 40x20 --at 1.5,0,0.5 --out " +
                             frames.string());
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    // Answers -1 when a frame cannot be decoded, which also fails the EXPECT_NEAR that follows.
    auto grey = [&](const char* name) {
        auto image = gfx::Image::decodeFile((frames / name).string());
        EXPECT_TRUE(image) << name;
        if (!image)
            return -1.0;
        EXPECT_EQ(image->pixelWidth(), 40);
        EXPECT_EQ(image->pixelHeight(), 20);
        return image->pixelAt(20, 10).r;
    };
    EXPECT_NEAR(grey("frame-0.png"), 0, 0.02);
    EXPECT_NEAR(grey("frame-0.5.png"), 0.5, 0.05);
    EXPECT_NEAR(grey("frame-1.5.png"), 1, 0.02);

    // --page opens paged areas on that page: here the second, red where the first is blue.
    write("pages.json", R"({"v": [{"t": "p", "f": [0, 0, 40, 20], "p": [
        {"v": [{"t": "P", "f": [0, 0, 40, 20], "bgc": [0, 0, 1, 1]}]},
        {"v": [{"t": "P", "f": [0, 0, 40, 20], "bgc": [1, 0, 0, 1]}]}]}]})");
    // Each page renders into its own subfolder so the two frame-0.png files do not overwrite each
    // other. The red channel is 0 on page 0, which is blue, and 1 on page 1, which is red.
    for (const char* page : {"0", "1"}) {
        const auto paged = run("render " + (root / "pages.json").string() + " --size 40x20 --at 0 --page " +
                               page + " --out " + (frames / page).string());
        ASSERT_EQ(paged.status, 0) << paged.out;
        auto image = gfx::Image::decodeFile((frames / page / "frame-0.png").string());
        ASSERT_TRUE(image);
        EXPECT_NEAR(image->pixelAt(5, 5).r, page == std::string("1") ? 1 : 0, 0.02) << page;
    }

    // A {base} address in a file outside any ads/ folder, with no --assets, cannot be fetched, so
    // render exits 1 and says the ad would fail to load.
    write("gone.json", R"({"$": {"a": {"u": "{base}/x.png"}}})");
    const auto failing = run("render " + (root / "gone.json").string() + " --at 0 --out " + frames.string());
    EXPECT_EQ(failing.status, 1) << failing.out;
    EXPECT_NE(failing.out.find("would fail to load"), std::string::npos) << failing.out;
}

} // namespace
