/*
 * Test doubles for the ad client: Host answers every PennantDelegate query from public fields that
 * a test sets, and Controller records each PennantAdDelegate callback as a string, in order, and
 * keeps the latest click response. It also declares the query-string decoder and PNG maker that
 * the test server routes use, defined with the other support code.
 */
#pragma once

#include "ads/core/PennantAd.h"
#include "ads/core/PennantAdDelegate.h"
#include "ads/public/PennantDelegate.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ads_test {

// A host that answers only what a test gives it.
struct Host : PennantDelegate {
    // The publisher is the only answer set by default; everything else is empty or false until a
    // test sets it.
    std::optional<std::string> publisher = std::string("pub-1");
    bool mayAsk = false;
    // Returned exactly as set; a test fills it in to exercise location handling.
    PennantAnswer<geo::Location> locationAnswer;
    bool testMode = false;
    std::optional<std::string> testAction, postal, area, genderText, keywordText, search, endpoint;
    std::optional<core::Date> birth;
    std::optional<gfx::Color> background;

    std::optional<std::string> publisherId() override { return publisher; }
    bool mayAskForLocation() override { return mayAsk; }
    PennantAnswer<geo::Location> location() override { return locationAnswer; }
    bool useTestAd() override { return testMode; }
    std::optional<std::string> testAdAction() override { return testAction; }
    std::optional<std::string> postalCode() override { return postal; }
    std::optional<std::string> areaCode() override { return area; }
    std::optional<core::Date> dateOfBirth() override { return birth; }
    std::optional<std::string> gender() override { return genderText; }
    std::optional<std::string> keywords() override { return keywordText; }
    std::optional<std::string> searchString() override { return search; }
    std::optional<std::string> adserverEndpoint() override { return endpoint; }
    std::optional<gfx::Color> adBackgroundColor() override { return background; }
};

// A controller that records what its ads report.
struct Controller : PennantAdDelegate {
    // Appended in callback order; tests clear it to see only what happens next.
    std::vector<std::string> events; // "load" / "fail" / "click" / "clickfail"
    // Overwritten by every successful click, so it holds the latest response.
    std::optional<core::Dictionary> clickResponse;

    // A fixed 320-by-48 size, the same as the banner view the search test presents from.
    gfx::Size adSize() override { return {320, 48}; }
    void adDidFailToLoad(PennantAd&) override { events.push_back("fail"); }
    void adDidLoad(PennantAd&) override { events.push_back("load"); }
    void clickDidSucceed(PennantAd&, const std::optional<core::Dictionary>& response) override {
        events.push_back("click");
        clickResponse = response;
    }
    void clickDidFail(PennantAd&) override { events.push_back("clickfail"); }
};

// A decoded query string.
std::map<std::string, std::string> parseQuery(const std::string& query);

// A small PNG picture.
std::string pngBytes(int width = 8, int height = 8);

} // namespace ads_test
