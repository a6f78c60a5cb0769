// Any bytes through both entry points of the reader: no crash, hang, leak or undefined behaviour,
// and whatever is read can be shown and, when finite, written and read back to an equal value.

#include "json/CJSONDeserializer.h"
#include "json/CJSONSerializer.h"
#include "json/CanonicalForm.h"

#include <cmath>
#include <cstdlib>

namespace {

bool finite(const core::Value& value) {
    if (value.isNumber())
        return std::isfinite(value.number());
    for (const auto& element : value.array())
        if (!finite(element))
            return false;
    for (const auto& [key, element] : value.dictionary())
        if (!finite(element))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const core::Data data(bytes, size);
    CJSONDeserializer deserializer;
    core::Error error;
    (void)deserializer.deserializeAsDictionary(data, &error);
    auto value = deserializer.deserialize(data, &error);
    if (!value)
        return 0;
    (void)json::canonicalForm(*value);
    if (!finite(*value))
        return 0;
    const std::string written = CJSONSerializer().serializeObject(*value).utf8();
    auto back = deserializer.deserialize(core::Data::fromString(written));
    if (!back || !(*back == *value))
        std::abort();
    return 0;
}
