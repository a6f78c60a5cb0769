#include "ads/core/PennantLocalizer.h"
#include "ads/core/PennantConfiguration.h"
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

const char* GermanTable = "/* buttons */\n\"Cancel\" = \"Abbrechen\";\n\"Ok\" = \"\";\n";

class PennantLocalizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().useRealClock();
        PennantConfiguration::shared().setAdServer(server.url(""));
        language = localizer().preferredLanguage();
        tablePath = "/static/iphone/i18n/20090609/" + language + ".strings";
        file = *localizer().stringsPathForLanguage(language);
    }
    void TearDown() override {
        PennantConfiguration::shared().setAdServer(std::nullopt);
        RunLoop::main().runFor(0.02);
    }
    static PennantLocalizer& localizer() { return PennantLocalizer::sharedLocalizer(); }
    // Starts the download and waits until the server has answered and the outcome is handled.
    void download() {
        const auto before = server.countReceived(tablePath);
        localizer().downloadResourcesIfNecessary();
        ASSERT_TRUE(ads_test::runUntil([&] { return server.countReceived(tablePath) > before; }));
        RunLoop::main().runFor(0.1);
    }

    TestServer server;
    ads_test::TempContainer container;
    std::string language, tablePath, file;
};

TEST_F(PennantLocalizerTest, KeysAreTheirOwnAnswerWithoutATranslation) {
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel");

    ASSERT_TRUE(FileSystem::writeAtomically(file, core::Data::fromString(GermanTable)));
    localizer().resetForTesting(); // the next launch
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Abbrechen");
    EXPECT_EQ(localizer().localizedStringForKey("Ok"), "Ok"); // an empty translation is no translation
    EXPECT_EQ(localizer().localizedStringForKey("Call %@?"), "Call %@?");

    // A damaged file or another top-level kind reads as an empty table.
    for (const char* content :
         {"<plist><array><string>x</string></array></plist>", "\"Cancel\" = ", "\xff\xfe\x00"}) {
        ASSERT_TRUE(FileSystem::writeAtomically(file, core::Data::fromString(content)));
        localizer().resetForTesting();
        EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel") << content;
    }
}

TEST_F(PennantLocalizerTest, DownloadsOnceAndATableArrivingAfterTheFirstLookupWaitsForTheNextLaunch) {
    server.route(tablePath, Reply::text(GermanTable));
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel"); // loads the (missing) table
    download();
    EXPECT_EQ(FileSystem::readFile(file)->toString(), GermanTable);
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel");

    localizer().downloadResourcesIfNecessary(); // the file exists now: nothing to fetch
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(server.countReceived(tablePath), 1u);

    localizer().resetForTesting();
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Abbrechen");
}

TEST_F(PennantLocalizerTest, HttpErrorLeavesAnEmptyFileOtherFailuresLeaveNone) {
    PennantConfiguration::shared().setAdServer("http://127.0.0.1:" +
                                               std::to_string(TestServer::unusedPort()));
    localizer().downloadResourcesIfNecessary();
    RunLoop::main().runFor(0.3);
    EXPECT_FALSE(FileSystem::exists(file));

    PennantConfiguration::shared().setAdServer(server.url(""));
    server.route(tablePath, Reply::text("missing", 404));
    download();
    ASSERT_TRUE(FileSystem::exists(file));
    EXPECT_TRUE(FileSystem::readFile(file)->empty());
    localizer().downloadResourcesIfNecessary();
    RunLoop::main().runFor(0.1);
    EXPECT_EQ(server.countReceived(tablePath), 1u);
    EXPECT_EQ(localizer().localizedStringForKey("Cancel"), "Cancel");
}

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
