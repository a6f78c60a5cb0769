#pragma once

#include "ads/core/PennantAdView.h"
#include "json/CJSONSerializer.h"

#include <string>
#include <vector>

namespace flex_test {

// Stands in for the banner controller: keeps each click's data as JSON text.
struct ClickCatcher : PennantAdViewDelegate {
    std::vector<std::string> clicks;
    void click(PennantAdView&) override { clicks.push_back("(no data)"); }
    void clickWithData(PennantAdView&, const core::Dictionary& data) override {
        clicks.push_back(CJSONSerializer::serializer()->serializeDictionary(data).utf8());
    }
};

} // namespace flex_test
