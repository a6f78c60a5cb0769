#include "platform/host/Options.h"

#include "platform/foundation/Bundle.h"
#include "platform/interface/InterfaceLoader.h"

#include <gtest/gtest.h>

#include <regex>

using host::Options;

namespace {

std::optional<Options> parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "pelmo");
    return Options::parse(args, error);
}

} // namespace

TEST(Options, ServerAddressesMustBeHttpUrls) {
    const struct {
        const char* value;
        bool accepted;
    } cases[] = {
        {"http://127.0.0.1:8080", true}, {"https://ads.example.com/base", true}, {"HTTP://example.com", true},
        {"127.0.0.1:8080", false},       {"ftp://example.com", false},           {"http://", false},
        {"http:///path", false},         {"http://exa mple.com", false},         {"", false},
        {"file:///etc/passwd", false},
    };
    // All three server options follow the same rule.
    for (const char* option : {"--ad-server", "--request-host", "--static-host"}) {
        for (const auto& c : cases) {
            std::string error;
            auto options = parse({option, c.value}, error);
            EXPECT_EQ(options.has_value(), c.accepted) << option << " " << c.value;
            if (!c.accepted) {
                EXPECT_NE(error.find("http://"), std::string::npos)
                    << "the error says what is wanted: " << error;
            }
        }
    }
    std::string error;
    // The --name=value form is accepted too.
    EXPECT_EQ(parse({"--ad-server=http://localhost:9"}, error)->adServer, "http://localhost:9");
}

TEST(Options, HeadlessNeedsAScenario) {
    std::string error;
    EXPECT_FALSE(parse({"--headless"}, error));
    EXPECT_NE(error.find("--script"), std::string::npos) << error;
    EXPECT_TRUE(parse({"--headless", "--script", "s.txt"}, error));
    // --help is accepted with --headless even when no --script is given.
    EXPECT_TRUE(parse({"--headless", "--help"}, error)) << "help is still shown";
}

TEST(Options, ScenariosAndVirtualTimeNeedTheHeadlessRun) {
    for (const char* option : {"--script", "--virtual-time"}) {
        std::vector<std::string> args{option};
        if (std::string(option) == "--script")
            args.push_back("s.txt");
        std::string error;
        EXPECT_FALSE(parse(args, error)) << option;
        EXPECT_NE(error.find("--headless"), std::string::npos) << error;
        args.insert(args.begin(), "--headless");
        // Once headless, --virtual-time still needs a script, since --headless alone fails.
        if (std::string(option) == "--virtual-time")
            args.insert(args.end(), {"--script", "s.txt"});
        EXPECT_TRUE(parse(args, error)) << error;
    }
}

// Every interface the help text names as an example exists in the bundle.
TEST(Options, TheHelpNamesOnlyInterfacesThatExist) {
    // Resources are read from the build's resource directory so the check sees the real bundle
    // contents.
    core::Bundle::main().setResourcesDirectory(PELMO_RESOURCES_DIR);
    const std::string usage = Options::usage("pelmo");
    // Any word starting with MainWindow in the usage text is taken as an interface name and must
    // have a matching ui.json resource.
    const std::regex name(R"(\bMainWindow\w*)");
    int named = 0;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), name); it != std::sregex_iterator();
         ++it) {
        ++named;
        EXPECT_TRUE(core::Bundle::main().pathForResource(it->str(), "ui.json")) << it->str();
    }
    // Requiring at least two matches keeps an emptied help text or a broken regex from passing by
    // matching nothing.
    EXPECT_GE(named, 2);
}

TEST(Options, OpeningURLsOnTheDesktopNeedsTheWindow) {
    std::string error;
    EXPECT_TRUE(parse({"--open-urls"}, error)->openUrls);
    // --open-urls cannot be combined with the headless run, and the error names that option.
    EXPECT_FALSE(parse({"--headless", "--script", "s.txt", "--open-urls"}, error));
    EXPECT_NE(error.find("--open-urls"), std::string::npos) << error;
}

TEST(Options, PausingTheRefreshWhileCoveredIsAnOptIn) {
    std::string error;
    EXPECT_FALSE(parse({}, error)->pauseRefreshWhileCovered);
    EXPECT_TRUE(parse({"--pause-refresh-while-covered"}, error)->pauseRefreshWhileCovered);
    // The flag takes no value; "=no" is a parse error, not a way to turn it off.
    EXPECT_FALSE(parse({"--pause-refresh-while-covered=no"}, error));
}

TEST(Options, TestAdActionIsOneActionKindName) {
    // The accepted cases use letters, a hyphen, an underscore and a digit. Empty, spaced or
    // query-like values fail with an "action kind" message.
    const struct {
        const char* value;
        bool accepted;
    } cases[] = {
        {"call", true}, {"store-link_2", true}, {"", false}, {"call contact", false}, {"call&m=live", false},
    };
    for (const auto& c : cases) {
        std::string error;
        auto options = parse({"--test-ad-action", c.value}, error);
        ASSERT_EQ(options.has_value(), c.accepted) << c.value;
        if (c.accepted)
            EXPECT_EQ(options->testAdAction, c.value);
        else
            EXPECT_NE(error.find("action kind"), std::string::npos) << error;
    }
    std::string error;
    // Without the option, testAdAction is left unset.
    EXPECT_FALSE(parse({}, error)->testAdAction);
    EXPECT_NE(Options::usage("pelmo").find("--test-ad-action ACTION"), std::string::npos);
}
