#pragma once

#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace gfx::testing_support {

// Fails when more than a few pixels differ noticeably from the reference picture at `path` (a
// PNG). With PELMO_UPDATE_REFERENCES=1 the picture is written there instead: look at it before
// committing.
inline void expectMatchesReferenceFile(const Image& image, const std::string& path) {
    if (std::getenv("PELMO_UPDATE_REFERENCES")) {
        ASSERT_TRUE(core::FileSystem::writeAtomically(path, image.encodePng()));
        return;
    }
    auto reference = Image::decodeFile(path);
    ASSERT_TRUE(reference) << "missing reference " << path;
    ASSERT_EQ(reference->pixelWidth(), image.pixelWidth());
    ASSERT_EQ(reference->pixelHeight(), image.pixelHeight());
    int differing = 0;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            Color a = image.pixelAt(x, y), b = reference->pixelAt(x, y);
            double d = std::max(
                {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
            differing += d > 0.1;
        }
    EXPECT_LE(differing, image.pixelWidth() * image.pixelHeight() / 200)
        << path << ": " << differing << " pixels differ";
}

} // namespace gfx::testing_support
