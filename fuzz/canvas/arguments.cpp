// Any bytes as the query of a page's pennant:// navigation: no crash, hang, leak or undefined
// behaviour; every argument kept has a key, and keys and values are plain ASCII once decoded.

#include "ads/click/PennantCanvasWebView.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto arguments =
        PennantCanvasWebView::dictionaryWithQueryString(std::string_view(reinterpret_cast<const char*>(bytes), size));
    for (const auto& [key, value] : arguments) {
        if (key.empty())
            std::abort();
        for (const std::string* text : {&key, &value})
            for (unsigned char c : *text)
                if (c >= 0x80)
                    std::abort();
    }
    return 0;
}
