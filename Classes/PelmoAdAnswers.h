#pragma once

#include "ads/public/PennantDelegate.h"
#include "platform/foundation/UserDefaults.h"

// What the soundboard tells the ad client wherever it hosts a banner: its publisher
// identifier, a black banner background, and that the ad client may use the location.
// A test run may ask for the network's test ads of one action kind: the command line's
// choice (setTestAdAction) wins over the "PelmoTestAdAction" setting.
class PelmoAdAnswers : public PennantDelegate {
public:
    static constexpr const char* kPublisherId = "c37d9e12b5f0a64";
    static constexpr const char* kTestAdActionKey = "PelmoTestAdAction";

    static void setTestAdAction(std::optional<std::string> action) { s_testAdAction = std::move(action); }

    std::optional<std::string> publisherId() override { return kPublisherId; }
    std::optional<gfx::Color> adBackgroundColor() override { return gfx::Color(0, 0, 0, 1); }
    bool mayAskForLocation() override { return true; }
    bool useTestAd() override { return testAdAction().has_value(); }
    std::optional<std::string> testAdAction() override {
        auto action =
            s_testAdAction ? s_testAdAction : core::UserDefaults::standard().string(kTestAdActionKey);
        if (action && action->empty())
            return std::nullopt;
        return action;
    }

private:
    static inline std::optional<std::string> s_testAdAction;
};
