#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <optional>

// What the ad client needs of a reader of server answers: a buffer in, a dictionary out.
class CDeserializerProtocol {
public:
    virtual ~CDeserializerProtocol() = default;
    // The dictionary the buffer holds, or nothing; `error` (optional) then says why.
    virtual std::optional<core::Dictionary> deserializeAsDictionary(const core::Data& data,
                                                                    core::Error* error = nullptr) = 0;
};
