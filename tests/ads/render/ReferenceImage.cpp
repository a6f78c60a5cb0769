/*
 * Resolves a reference name to NAME.png under the source tree's tests/ads/render/reference and
 * passes the comparison to the graphics test helper.
 */
#include "tests/ads/render/ReferenceImage.h"

#include "tests/platform/graphics/ReferenceImage.h"

namespace banner_test {

void expectMatchesReference(const gfx::Image& image, const std::string& name) {
    gfx::testing_support::expectMatchesReferenceFile(
        image, std::string(PELMO_SOURCE_DIR) + "/tests/ads/render/reference/" + name + ".png");
}

} // namespace banner_test
