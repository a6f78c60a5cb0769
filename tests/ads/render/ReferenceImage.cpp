#include "tests/ads/render/ReferenceImage.h"

#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace banner_test {

void expectMatchesReference(const gfx::Image& image, const std::string& name) {
    const std::string path = std::string(PELMO_SOURCE_DIR) + "/tests/ads/render/reference/" + name + ".png";
    if (std::getenv("PELMO_UPDATE_REFERENCES")) {
        ASSERT_TRUE(core::FileSystem::writeAtomically(path, image.encodePng()));
        return;
    }
    auto reference = gfx::Image::decodeFile(path);
    ASSERT_TRUE(reference) << "missing reference " << path;
    ASSERT_EQ(reference->pixelWidth(), image.pixelWidth());
    ASSERT_EQ(reference->pixelHeight(), image.pixelHeight());
    int differing = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            gfx::Color a = image.pixelAt(x, y), b = reference->pixelAt(x, y);
            double d = std::max(
                {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
            differing += d > 0.1;
        }
    EXPECT_LE(differing, image.pixelWidth() * image.pixelHeight() / 200)
        << name << ": " << differing << " pixels differ";
}

} // namespace banner_test
