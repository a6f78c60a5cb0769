#pragma once

#include "platform/foundation/Data.h"

#include <string>

namespace contacts {

// The media type of a picture, told from its first bytes: PNG, JPEG, GIF or WebP, the kinds an ad
// server sends; "application/octet-stream" for anything else.
std::string imageMediaType(const core::Data& bytes);

} // namespace contacts
