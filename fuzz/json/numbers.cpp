// The reader has two ways to a number: the value rule converts the run of number characters in
// one pass, the number rule goes through the byte scanner. Wherever a number starts in any bytes,
// both must give the same value (to the bit) and stop at the same place, and neither may give a
// NaN: no run of number characters spells one.

#include "json/CJSONScanner.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const core::Data data(bytes, size);
    auto fast = CJSONScanner::scannerWithData(data);
    auto slow = CJSONScanner::scannerWithData(data);
    for (std::size_t i = 0; i < fast->length(); ++i) {
        fast->setScanLocation(i);
        const char16_t c = fast->currentCharacter();
        if (c != '-' && (c < '0' || c > '9'))
            continue;
        core::Value value;
        if (!fast->scanJSONObject(&value) || !value.isNumber())
            std::abort(); // a number starts here
        slow->setScanLocation(i);
        double number = 0;
        if (!slow->scanJSONNumberConstant(&number))
            std::abort();
        if (std::isnan(number) ||
            std::bit_cast<std::uint64_t>(number) != std::bit_cast<std::uint64_t>(value.number()))
            std::abort();
        if (fast->scanLocation() != slow->scanLocation())
            std::abort();
    }
    return 0;
}
