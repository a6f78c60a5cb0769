// Any bytes as the ad network's answer, taken by an ad that is waiting for one: decoded as the
// ad decodes it, then turned into the ad's state. No crash, leak or undefined behaviour, and the
// ad either fails at once, reporting exactly once, or goes on to fetch its pictures with
// everything that needs in hand.
//
// Nothing reaches the network: the hosts are not http addresses, and the ad is released (its
// fetches cancelled) before the loop turns, so not even a picture address taken from the answer
// is fetched.

#include "ads/core/PennantAd.h"
#include "ads/core/PennantConfiguration.h"
#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantImageCache.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "json/CJSONDeserializer.h"

#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Host : PennantDelegate {
    std::optional<std::string> publisherId() override { return std::string("fuzz"); }
    std::optional<std::string> adserverEndpoint() override { return std::string("fuzz:ad_source"); }
};

struct Controller : PennantAdDelegate {
    int loads = 0;
    int failures = 0;
    gfx::Size adSize() override { return {320, 48}; }
    void adDidFailToLoad(PennantAd&) override { ++failures; }
    void adDidLoad(PennantAd&) override { ++loads; }
    void clickDidSucceed(PennantAd&, const std::optional<core::Dictionary>&) override {}
    void clickDidFail(PennantAd&) override {}
};

std::shared_ptr<PennantEnvironment>& environment() {
    static std::shared_ptr<PennantEnvironment> made;
    return made;
}

std::string& containerRoot() {
    static std::string root;
    return root;
}

void removeContainer() {
    std::error_code ignored;
    std::filesystem::remove_all(containerRoot(), ignored);
}

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A private container, so the icon names an answer gives are looked up in an empty folder.
    gchar* made = g_dir_make_tmp("pennant-fuzz-XXXXXX", nullptr);
    require(made != nullptr);
    containerRoot() = made;
    g_free(made);
    std::atexit(removeContainer);
    core::Container::setRoot(containerRoot());
    environment() = PennantEnvironment::create();
    environment()->configuration().setAdServer(std::string("fuzz:"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    auto host = std::make_shared<Host>();
    auto controller = std::make_shared<Controller>();
    auto ad = PennantAd::create(environment());
    ad->setDelegate(host);
    ad->setAdDelegate(controller);
    ad->browserIconsDidFinishLoading(); // the icons are in hand: the request goes out
    require(ad->state() == PennantAd::State::WaitingForAnswer);

    ad->didFinishParsingAdData(
        CJSONDeserializer::deserializer()->deserializeAsDictionary(core::Data(bytes, size)));
    (void)ad->description();
    if (ad->state() == PennantAd::State::Failed) {
        require(controller->failures == 1 && controller->loads == 0);
        require(ad->activeDownloadCount() == 0);
    } else {
        // No markup decoder is installed, so only a picture ad can still be on its way.
        require(ad->state() == PennantAd::State::FetchingImages);
        require(controller->failures == 0 && controller->loads == 0);
        require(ad->action() && ad->jsonpUrl() && ad->actionImageName());
        require(ad->medium() != PennantAd::TextAd || ad->text());
        require(ad->activeDownloadCount() >= 2); // the request, and at least the picture
    }

    ad.reset();
    require(core::RunLoop::main().runUntilIdle(10));
    require(controller->loads == 0 && controller->failures <= 1);
    return 0;
}
