#pragma once

#include <string>

namespace gfx {
class Image;
}

namespace banner_test {

// Fails when more than a few pixels differ noticeably from the reference picture NAME.png in
// tests/ads/render/reference. With PELMO_UPDATE_REFERENCES=1 the picture is written instead:
// look at it before committing.
void expectMatchesReference(const gfx::Image& image, const std::string& name);

} // namespace banner_test
