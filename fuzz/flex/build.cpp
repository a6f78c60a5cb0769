// Any bytes as an ad's markup: read as JSON, decoded and built into the container's view tree with
// every asset the markup names answered locally (a small picture, or for names starting with "x"
// bytes that are no picture), then drawn once and clicked. No crash, hang, leak or undefined
// behaviour, memory bounded by the decoder's limits, and exactly one outcome: a container or an
// error. Nothing reaches the network.

#include "ads/core/PennantAdView.h"
#include "ads/render/PennantFlexAd.h"
#include "ads/render/PennantFlexAdContainerView.h"
#include "ads/render/PennantFlexDiagnostics.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "json/CJSONDeserializer.h"
#include "json/CJSONSerializer.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

const core::Data& picture() {
    static const core::Data bytes = gfx::Image::render({3, 2}, 1, [](gfx::Context& c) {
                                        c.setFillColor(gfx::Color::blue());
                                        c.fillRect({0, 0, 3, 2});
                                    })->encodePng();
    return bytes;
}

// Takes the click the container hands over and checks that its report can be sent.
struct Controller : PennantAdViewDelegate {
    int clicks = 0;
    void click(PennantAdView&) override { ++clicks; }
    void clickWithData(PennantAdView&, const core::Dictionary& data) override {
        ++clicks;
        require(data.size() == 1 && data.find("interactions") && data.find("interactions")->isDictionary());
        (void)CJSONSerializer::serializer()->serializeDictionary(data);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    auto markup = CJSONDeserializer::deserializer()->deserializeAsDictionary(core::Data(bytes, size));
    if (!markup)
        return 0;
    std::map<std::string, core::Data> assets;
    if (const core::Value* table = markup->find("$"); table && table->isDictionary()) {
        for (const auto& [name, entry] : table->dictionary()) {
            const std::string key = name.utf8();
            assets[key] = key.rfind('x', 0) == 0 ? core::Data::fromString("not a picture") : picture();
        }
    }

    PennantFlexDiagnostics diagnostics;
    auto outcome = PennantFlexAd::decodeWithAssets(*markup, {0, 0, 320, 48}, assets, &diagnostics);
    require((outcome.container != nullptr) != outcome.error.has_value());
    if (!outcome.container)
        return 0;

    auto controller = std::make_shared<Controller>();
    auto& container = *outcome.container;
    container.setController(controller);
    require(ui::Compositor::shared().renderView(container) != nullptr);
    container.click();
    require(controller->clicks == 1);
    return 0;
}
