/*
 * Checks how the localizer answers lookups from a strings table, downloads that table for the
 * preferred language from the configured ad server, and decides which server answers leave a local
 * file. SetUp points the configuration at a local TestServer and derives the language, the server
 * path of its table and the local file path. A table is loaded by the first lookup of a launch, so
 * a file that appears later is only seen after container.relaunch(). The download helper waits
 * until nothing is in flight and the run loop is idle before a test inspects the file.
 */
#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantURLDownload.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/net/TestServer.h"

#include <gtest/gtest.h>

namespace {

using core::FileSystem;
using core::RunLoop;
using testing_support::TestServer;
using Reply = TestServer::Reply;

// One real translation plus an entry with an empty value, after a comment line. "Ok" checks that
// an empty value counts as no translation.
const char* GermanTable = "/* buttons */\n\"Cancel\" = \"Abbrechen\";\n\"Ok\" = \"\";\n";

class PennantLocalizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useRealClock();
        container.environment()->configuration().setAdServer(server.url(""));
        language = localizer().preferredLanguage();
        // The server path for the language's table, matching the path the localizer requests.
        tablePath = "/static/iphone/i18n/20090609/" + language + ".strings";
        // Dereferenced without a check, so the preferred language must map to a path.
        file = *localizer().stringsPathForLanguage(language);
    }
    // Each test must leave the run loop idle within the limit, or this expectation fails.
    void TearDown() override { EXPECT_TRUE(RunLoop::main().runUntilIdle(10)); }
    PennantLocalizer& localizer() { return container.environment()->localizer(); }
    // Starts the download (if the file is missing) and waits until its outcome is handled.
    void download() {
        localizer().downloadResourcesIfNecessary();
        waitForDownloads();
    }
    // Waits in two steps: first until the localizer reports no downloads, then until the run loop
    // has no work left, so whatever the finished download queued has also run.
    void waitForDownloads() {
        ASSERT_TRUE(ads_test::runUntil([this] { return localizer().downloadsInFlight() == 0; }));
        ASSERT_TRUE(RunLoop::main().runUntilIdle(10));
    }

    TestServer server;
    ads_test::TempContainer container;
    std::string language, tablePath, file;
};

// Without a table, a key comes back unchanged.
TEST_F(PennantLocalizerTest, KeysAreTheirOwnAnswerWithoutATranslation) {
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel");

    ASSERT_TRUE(FileSystem::writeAtomically(file, core::Data::fromString(GermanTable)));
    // The first lookup already loaded an empty table, so a relaunch is needed for a new localizer
    // to read the file.
    container.relaunch(); // the next launch
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Abbrechen");
    EXPECT_EQ(localizer().localizedStringForKey("Ok"), "Ok"); // an empty translation is no translation
    // A key the table lacks, such as a format string, also comes back as itself.
    EXPECT_EQ(localizer().localizedStringForKey("Call %@?"), "Call %@?");

    // A damaged file or another top-level kind reads as an empty table.
    for (const char* content :
         {"<plist><array><string>x</string></array></plist>", "\"Cancel\" = ", "\xff\xfe\x00"}) {
        // Each damaged content is tried in turn: another top-level kind, an entry cut off after
        // "=", and a few raw bytes. Each must read as an empty table after a relaunch.
        ASSERT_TRUE(FileSystem::writeAtomically(file, core::Data::fromString(content)));
        container.relaunch();
        EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel") << content;
    }
}

// The download writes the file, but lookups keep the table loaded before it arrived. A second
// download is skipped because the file now exists.
TEST_F(PennantLocalizerTest, DownloadsOnceAndATableArrivingAfterTheFirstLookupWaitsForTheNextLaunch) {
    server.route(tablePath, Reply::text(GermanTable));
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel"); // loads the (missing) table
    download();
    EXPECT_EQ(FileSystem::readFile(file)->toString(), GermanTable);
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel");

    download(); // the file exists now: nothing to fetch
    // Exactly one request reached the server across both download calls.
    EXPECT_EQ(server.countReceived(tablePath), 1u);

    container.relaunch();
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Abbrechen");
}

TEST_F(PennantLocalizerTest, OnlyAReadableTableOrAClientErrorLeavesAFile) {
    // Only the table itself, or the server saying it has none (4xx, remembered as an empty file),
    // settles the language for good; anything that may be a passing fault leaves no file, so the
    // next launch asks again.
    const struct {
        const char* name;
        Reply reply;
        std::optional<std::string> file; // the file's content afterwards, if any
    } cases[] = {
        {"table", Reply::text(GermanTable), std::string(GermanTable)},
        {"404", Reply::text("missing", 404), std::string()},
        {"410", Reply::text("gone", 410), std::string()},
        {"503", Reply::text("busy", 503), std::nullopt},
        {"500 carrying a table", Reply::text(GermanTable, 500), std::nullopt},
        {"cut short", Reply::text("\"Cancel\" = \"Abbre"), std::nullopt},
        {"garbage", Reply::text("<html><body>Service Unavailable"), std::nullopt},
        {"not text", Reply::text(std::string("\xff\xfe\x00\xd8\x01", 5)), std::nullopt},
        {"empty", Reply::text(""), std::nullopt},
        {"no entries", Reply::text("/* nothing */"), std::nullopt},
        {"another kind", Reply::text("<plist><array><string>x</string></array></plist>"), std::nullopt},
        {"over the size of any table", Reply::text(std::string(1024 * 1024 + 1, ' ')), std::nullopt},
        {"cut off mid-body", Reply::stalling(GermanTable), std::nullopt},
    };
    // Each case starts with no file and serves one reply. It then serves a 404 and downloads
    // again, which should reach the server only when the first reply left no file. That gives
    // before + 1 requests when a file exists and before + 2 otherwise.
    for (const auto& c : cases) {
        FileSystem::remove(file);
        server.route(tablePath, c.reply);
        const auto before = server.countReceived(tablePath);
        // A stalling reply never completes its body, so the transfer can only end by time-out.
        // Advancing the manual clock past TimeoutSeconds triggers it without waiting in real time.
        if (c.reply.stall) {
            // The transfer stalls; its time-out ends it on the run loop's clock.
            RunLoop::main().useManualClock();
            localizer().downloadResourcesIfNecessary();
            // Waiting for the request to reach the server makes sure the transfer is running
            // before time is advanced.
            ASSERT_TRUE(ads_test::runUntil([&] { return server.countReceived(tablePath) > before; }));
            RunLoop::main().advance(PennantURLDownload::TimeoutSeconds + 1);
            waitForDownloads();
            RunLoop::main().useRealClock();
        } else {
            download();
        }
        EXPECT_EQ(server.countReceived(tablePath), before + 1) << c.name;
        const auto content = FileSystem::readFile(file);
        // A missing file maps to nullopt and an existing one to its text. So the 4xx cases expect
        // an empty string and the passing faults expect nullopt.
        EXPECT_EQ(content ? std::optional(content->toString()) : std::nullopt, c.file) << c.name;
        server.route(tablePath, Reply::text("missing", 404));
        download(); // the next launch
        EXPECT_EQ(server.countReceived(tablePath), before + (c.file ? 1 : 2)) << c.name;
    }

    // A refused connection leaves no file either.
    FileSystem::remove(file);
    // Nothing listens on this port, so the connection fails, and that too must leave no file.
    container.environment()->configuration().setAdServer("http://127.0.0.1:" +
                                                         std::to_string(TestServer::unusedPort()));
    localizer().downloadResourcesIfNecessary();
    // The download counts as in flight right after it starts, before any network outcome.
    EXPECT_EQ(localizer().downloadsInFlight(), 1u);
    waitForDownloads();
    EXPECT_FALSE(FileSystem::exists(file));
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel");
}

// Language codes get the same encoding as cache names: "@" stays, "../../x" is escaped, and an
// over-long code has no path. In the download URL, the space and the non-ASCII bytes are
// percent-encoded.
TEST_F(PennantLocalizerTest, LanguageCodesAreEscapedInTheAddressAndKeptInsideTheDirectory) {
    const std::string directory = container.caches() + "/pennant/localization_cache/20090609/";
    EXPECT_EQ(*localizer().stringsPathForLanguage("en"), directory + "en.strings");
    EXPECT_EQ(*localizer().stringsPathForLanguage("sr@latin"), directory + "sr@latin.strings");
    EXPECT_EQ(*localizer().stringsPathForLanguage("../../x"), directory + "%2E.%2F..%2Fx.strings");
    EXPECT_FALSE(localizer().stringsPathForLanguage(std::string(500, 'a')));
    EXPECT_EQ(localizer().downloadURLForLanguage("zh Hant\xc3\xa9"),
              server.url("/static/iphone/i18n/20090609/zh%20Hant%C3%A9.strings"));
}

} // namespace
