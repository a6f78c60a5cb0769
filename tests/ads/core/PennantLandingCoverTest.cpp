#include "ads/core/PennantLandingCover.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two overlapping tokens: covered from the first taken to the last released, told once each way.
TEST(PennantLandingCover, CoveredWhileAnyTokenLivesAndToldOnEachFlip) {
    auto& cover = PennantLandingCover::shared();
    ASSERT_FALSE(cover.isCovered());
    std::vector<bool> told;
    const int id = cover.addObserver([&](bool covered) { told.push_back(covered); });

    auto first = cover.cover();
    auto second = cover.cover();
    EXPECT_TRUE(cover.isCovered());
    first.reset();
    EXPECT_TRUE(cover.isCovered());
    auto copy = second;
    second.reset();
    EXPECT_TRUE(cover.isCovered());
    copy.reset();
    EXPECT_FALSE(cover.isCovered());
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    cover.removeObserver(id);
    auto again = cover.cover();
    again.reset();
    EXPECT_EQ(told.size(), 2u);
}

// An observer that removes another during a round: the removed one is not told.
TEST(PennantLandingCover, ObserverRemovedDuringARoundIsNotTold) {
    auto& cover = PennantLandingCover::shared();
    int secondTold = 0;
    int second = 0;
    const int first = cover.addObserver([&](bool) { cover.removeObserver(second); });
    second = cover.addObserver([&](bool) { ++secondTold; });
    cover.cover().reset();
    EXPECT_EQ(secondTold, 0);
    cover.removeObserver(first);
    EXPECT_FALSE(cover.isCovered());
}

} // namespace
