#pragma once

// What the ad benchmarks share: the host application's answers, a controller that counts what
// its ad tells it, a private folder, and a catalog made from the demo one with chosen ads.

#include "ads/core/PennantAdDelegate.h"
#include "ads/public/PennantDelegate.h"

#include <glib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace bench_ads {

struct Host : PennantDelegate {
    // Test ads of this action kind only, when set.
    std::optional<std::string> testAction;

    std::optional<std::string> publisherId() override { return std::string("bench"); }
    bool useTestAd() override { return testAction.has_value(); }
    std::optional<std::string> testAdAction() override { return testAction; }
};

struct Controller : PennantAdDelegate {
    int loaded = 0;
    int failed = 0;
    int clicks = 0;
    std::optional<core::Dictionary> answer;

    gfx::Size adSize() override { return {320, 48}; }
    void adDidFailToLoad(PennantAd&) override { ++failed; }
    void adDidLoad(PennantAd&) override { ++loaded; }
    void clickDidSucceed(PennantAd&, const std::optional<core::Dictionary>& response) override {
        answer = response;
        ++clicks;
    }
    void clickDidFail(PennantAd&) override { ++clicks; }
    int outcomes() const { return loaded + failed; }
};

// A new private folder under the system's temporary directory; the caller removes it.
inline std::string makeTemporaryRoot(const char* prefix) {
    gchar* made = g_dir_make_tmp((std::string(prefix) + "-XXXXXX").c_str(), nullptr);
    std::string root = made ? made : "";
    g_free(made);
    return root;
}

// A catalog folder at `catalog` with the demo catalog's static content and `files` (paths inside
// the catalog, such as "ads/search.json", to their text; an empty text copies the demo's file).
inline void makeCatalog(const std::filesystem::path& catalog, const std::map<std::string, std::string>& files) {
    namespace fs = std::filesystem;
    const fs::path demo = fs::path(PELMO_SOURCE_DIR) / "server" / "catalog";
    fs::create_directories(catalog);
    fs::copy(demo / "static", catalog / "static", fs::copy_options::recursive);
    for (const auto& [path, text] : files) {
        fs::create_directories((catalog / path).parent_path());
        if (text.empty())
            fs::copy(demo / path, catalog / path);
        else
            std::ofstream(catalog / path) << text;
    }
}

} // namespace bench_ads
