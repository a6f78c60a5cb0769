// Values built from the fuzzer's bytes (any code units in texts and keys, any finite number,
// nesting, repeated keys) are written by the serializer and read back: the result must equal the
// value, and the direct UTF-8 output must equal the 16-bit text converted. Non-finite numbers must
// make both outputs throw instead.

#include "json/CJSONDeserializer.h"
#include "json/CJSONSerializer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

core::String makeText(FuzzedDataProvider& input) {
    std::u16string units;
    const auto length = input.ConsumeIntegralInRange<std::size_t>(0, 24);
    for (std::size_t i = 0; i < length && input.remaining_bytes() > 0; ++i) {
        // Mostly ASCII, with control characters, escapes, non-ASCII and surrogates mixed in.
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            units.push_back(input.ConsumeIntegralInRange<char16_t>(0x20, 0x7E));
            break;
        case 1:
            units.push_back(input.ConsumeIntegralInRange<char16_t>(0, 0x1F));
            break;
        case 2:
            units.push_back(input.ConsumeIntegralInRange<char16_t>(0xD7F0, 0xE010));
            break;
        default:
            units.push_back(input.ConsumeIntegral<char16_t>());
            break;
        }
    }
    return core::String(units);
}

core::Value makeValue(FuzzedDataProvider& input, int depth, bool& finite) {
    switch (input.ConsumeIntegralInRange<int>(0, depth < 12 ? 6 : 3)) {
    case 0:
        return core::Value::null();
    case 1:
        return core::Value::boolean(input.ConsumeBool());
    case 2: {
        const double number = input.ConsumeBool() ? static_cast<double>(input.ConsumeIntegral<std::int32_t>())
                                                  : input.ConsumeFloatingPoint<double>();
        finite = finite && std::isfinite(number);
        return core::Value(number);
    }
    case 3:
        return core::Value(makeText(input));
    case 4:
    case 5: {
        core::Value::Array items;
        const auto count = input.ConsumeIntegralInRange<std::size_t>(0, 6);
        for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i)
            items.push_back(makeValue(input, depth + 1, finite));
        return core::Value(std::move(items));
    }
    default: {
        std::vector<core::Dictionary::Entry> pairs;
        const auto count = input.ConsumeIntegralInRange<std::size_t>(0, 6);
        for (std::size_t i = 0; i < count && input.remaining_bytes() > 0; ++i) {
            core::String key = makeText(input);
            pairs.emplace_back(std::move(key), makeValue(input, depth + 1, finite));
        }
        return core::Value(core::Dictionary::fromPairs(std::move(pairs)));
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    bool finite = true;
    const core::Value value = makeValue(input, 0, finite);
    std::string written;
    try {
        written = CJSONSerializer().serializeObject(value).utf8();
    } catch (const CJSONSerializerException&) {
        if (finite)
            std::abort(); // a writable value was refused
        try {
            CJSONSerializer().serializeObjectAsUtf8(value);
        } catch (const CJSONSerializerException&) {
            return 0;
        }
        std::abort(); // the UTF-8 output wrote what the text output refused
    }
    if (!finite)
        std::abort(); // a non-finite number was written
    // The direct UTF-8 output must give exactly the converted text's bytes.
    if (CJSONSerializer().serializeObjectAsUtf8(value) != written)
        std::abort();
    auto back = CJSONDeserializer().deserialize(core::Data::fromString(written));
    if (!back || !(*back == value))
        std::abort();
    return 0;
}
