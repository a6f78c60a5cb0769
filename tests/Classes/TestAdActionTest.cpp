#include "Classes/PelmoAdAnswers.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/TempDir.h"

#include <gtest/gtest.h>

// Test ads of one action kind: the command line's choice wins over the setting, and neither (or
// an empty setting) asks for the network's live ads.
TEST(TestAdAction, CommandLineWinsOverTheSetting) {
    TempDir dir;
    auto& defaults = core::UserDefaults::standard();
    defaults.setStoragePath(dir.file("defaults.plist"));
    PelmoAdAnswers answers;

    EXPECT_FALSE(answers.useTestAd());
    EXPECT_FALSE(answers.testAdAction());
    defaults.set(PelmoAdAnswers::kTestAdActionKey, core::Value::fromUtf8(""));
    EXPECT_FALSE(answers.useTestAd());
    defaults.set(PelmoAdAnswers::kTestAdActionKey, core::Value::fromUtf8("contact"));
    EXPECT_TRUE(answers.useTestAd());
    EXPECT_EQ(answers.testAdAction(), "contact");
    PelmoAdAnswers::setTestAdAction("call");
    EXPECT_EQ(answers.testAdAction(), "call");

    PelmoAdAnswers::setTestAdAction(std::nullopt);
    defaults.setStoragePath("");
}
