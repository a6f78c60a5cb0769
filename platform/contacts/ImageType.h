#pragma once

#include "platform/foundation/Data.h"

#include <string>

namespace contacts {

// The media type of a picture, told from its first bytes (PNG, JPEG, GIF, WebP, BMP, TIFF);
// "application/octet-stream" for anything else.
std::string imageMediaType(const core::Data& bytes);

} // namespace contacts
