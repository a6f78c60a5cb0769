#pragma once

#include "json/CDeserializerProtocol.h"

#include <memory>

// The front end the rest of the system calls to read JSON. Stateless: each call makes its own
// scanner, so calls on different threads share nothing.
//
// Errors come from two domains: kErrorDomain (code -1: no bytes at all, no description) and the
// scanner's "CJSONScannerErrorDomain" (see CJSONScanner). Bytes after the value are never looked at.
class CJSONDeserializer : public CDeserializerProtocol {
public:
    static constexpr const char* kErrorDomain = "CJSONDeserializerErrorDomain";
    static constexpr int kErrorNoData = -1;

    static std::shared_ptr<CJSONDeserializer> deserializer();

    // The buffer must start with '{' at its very first byte (no whitespace is skipped before it).
    std::optional<core::Dictionary> deserializeAsDictionary(const core::Data& data,
                                                            core::Error* error = nullptr) override;
    // Any value, after optional whitespace. A byte that starts no value fails with the scanner's
    // code -15 ("Could not scan value. No value starts at this character.").
    std::optional<core::Value> deserialize(const core::Data& data, core::Error* error = nullptr);
};
