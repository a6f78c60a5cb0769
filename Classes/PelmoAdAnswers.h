#pragma once

#include "ads/public/PennantDelegate.h"

// What the soundboard tells the ad client wherever it hosts a banner: its publisher
// identifier, a black banner background, and that the ad client may use the location.
class PelmoAdAnswers : public PennantDelegate {
public:
    static constexpr const char* kPublisherId = "c37d9e12b5f0a64";

    std::optional<std::string> publisherId() override { return kPublisherId; }
    std::optional<gfx::Color> adBackgroundColor() override { return gfx::Color(0, 0, 0, 1); }
    bool mayAskForLocation() override { return true; }
};
