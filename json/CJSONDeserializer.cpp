/*
 * Reads a JSON buffer into a dictionary or into any value. An empty buffer fails at once with
 * kErrorNoData; otherwise a fresh scanner is loaded and its dictionary rule or value rule runs
 * once, and the result is handed out only when that rule succeeds.
 */
#include "json/CJSONDeserializer.h"

#include "json/CJSONScanner.h"

std::shared_ptr<CJSONDeserializer> CJSONDeserializer::deserializer() {
    return std::make_shared<CJSONDeserializer>();
}

std::optional<core::Dictionary> CJSONDeserializer::deserializeAsDictionary(const core::Data& data,
                                                                           core::Error* error) {
    if (data.empty()) {
        if (error)
            *error = core::Error(kErrorDomain, kErrorNoData);
        return std::nullopt;
    }
    CJSONScanner scanner;
    scanner.setData(data);
    core::Dictionary dictionary;
    // On failure the scanner has already written its own error into `error`, and nothing is
    // returned.
    if (!scanner.scanJSONDictionary(&dictionary, error))
        return std::nullopt;
    return dictionary;
}

std::optional<core::Value> CJSONDeserializer::deserialize(const core::Data& data, core::Error* error) {
    if (data.empty()) {
        if (error)
            *error = core::Error(kErrorDomain, kErrorNoData);
        return std::nullopt;
    }
    CJSONScanner scanner;
    scanner.setData(data);
    core::Value value;
    if (!scanner.scanJSONObject(&value, error))
        return std::nullopt;
    return value;
}
