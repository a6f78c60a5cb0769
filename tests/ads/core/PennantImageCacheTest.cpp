/*
 * Checks how the image cache turns names into file names, judges freshness by file date, stores
 * every picture as PNG and limits the decoded images it keeps in memory. Each fixture test gets a
 * new temporary container whose environment supplies the cache. SetUp stops the run loop clock and
 * TearDown restores the real one. Tests store through storeImage, then change, replace or remove
 * the files directly with FileSystem calls to see how imageIsInCache and fetchImageNamed react.
 */
#include "ads/core/PennantImageCache.h"
#include "ads/core/PennantCacheName.h"
#include "ads/core/PennantDecodedImages.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "tests/ads/core/AdsTestSupport.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using core::FileSystem;

// Each name maps to itself, to a percent-encoded form, or to nullopt. The encoded forms escape a
// leading dot, slash, backslash, percent, white space, colon and non-ASCII bytes. Nullopt comes
// for an empty name or one longer than MaxLength, while exactly MaxLength characters still pass.
// In "..", only the first dot is encoded.
TEST(PennantCacheName, OrdinaryNamesStayAndDangerousOnesAreEncoded) {
    const struct {
        std::string name;
        std::optional<std::string> file;
    } cases[] = {
        {"back_disable", "back_disable"},
        {"zh-Hans", "zh-Hans"},
        {"icon.v2", "icon.v2"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
        {"a\\b", "a%5Cb"},
        {"50%", "50%25"},
        {"a b\n", "a%20b%0A"},
        {"c:", "c%3A"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"", std::nullopt},
        {std::string(PennantCacheName::MaxLength, 'a'), std::string(PennantCacheName::MaxLength, 'a')},
        {std::string(PennantCacheName::MaxLength + 1, 'a'), std::nullopt},
    };
    // Streaming the name labels any failing case. Because "%" itself becomes "%25", as "50%"
    // shows, an input that already looks encoded, such as "%2E", cannot collide with the encoding
    // of ".".
    for (const auto& c : cases)
        EXPECT_EQ(PennantCacheName::fileNameFor(c.name), c.file) << c.name;
    // One file per name: encoding never merges two names.
    EXPECT_NE(PennantCacheName::fileNameFor("%2E"), PennantCacheName::fileNameFor("."));
}

// A fresh TempContainer is built for every test, and cache() reaches the cache through that
// container's environment.
class PennantImageCacheTest : public ::testing::Test {
protected:
    // The clock stands still at the real time, which the files' dates follow.
    void SetUp() override { core::RunLoop::main().useManualClock(); }
    // Puts the real clock back so a later test that sets no clock does not inherit a stopped one.
    void TearDown() override { core::RunLoop::main().useRealClock(); }
    PennantImageCache& cache() { return container.environment()->imageCache(); }
    ads_test::TempContainer container;
};

// Freshness, as reported by imageIsInCache, follows the file's modification date, while
// fetchImageNamed reads the file whatever its age.
TEST_F(PennantImageCacheTest, FreshnessFollowsTheFileDateAndFetchIgnoresIt) {
    EXPECT_EQ(cache().cacheDirectory(), container.caches() + "/pennant/image_cache");
    EXPECT_FALSE(cache().imageIsInCache("back"));
    EXPECT_FALSE(cache().fetchImageNamed("back"));

    auto image = gfx::Image::create(gfx::Size(5, 3));
    cache().storeImage(*image, "back");
    const std::string path = *cache().pathForName("back");
    // Every age below is an offset back from this single reading of the clock.
    const core::Date now = core::Date::now();
    // An age of 36 days and an age of exactly FreshnessSeconds are fresh, while 37 days is stale.
    // So the limit lies between 36 and 37 days and an age equal to it still counts. A date one
    // hour in the future (age -3600) is fresh as well.
    const struct {
        double age;
        bool fresh;
    } cases[] = {{36 * 86400.0, true},
                 {PennantImageCache::FreshnessSeconds, true},
                 {37 * 86400.0, false},
                 {-3600, true}};
    for (const auto& c : cases) {
        // Only the file's date changes between cases; its content stays the stored 5x3 image.
        ASSERT_TRUE(FileSystem::setModificationDate(path, now.addingTimeInterval(-c.age)));
        EXPECT_EQ(cache().imageIsInCache("back"), c.fresh) << c.age;
        // Even the stale 37-day case must decode to the stored 5x3 image.
        auto fetched = cache().fetchImageNamed("back");
        ASSERT_TRUE(fetched) << c.age;
        EXPECT_EQ(fetched->size(), gfx::Size(5, 3));
    }
}

TEST_F(PennantImageCacheTest, AFileReplacedBehindTheCachesBackIsReadAgain) {
    cache().storeImage(*gfx::Image::create(gfx::Size(5, 3)), "icon");
    const auto first = cache().fetchImageNamed("icon");
    // Comparing the shared pointers shows the second fetch returned the same decoded object rather
    // than decoding again.
    EXPECT_EQ(cache().fetchImageNamed("icon"), first); // decoded once
    const std::string path = *cache().pathForName("icon");
    // The file is replaced behind the cache with a 7x7 PNG, without going through storeImage.
    ASSERT_TRUE(FileSystem::writeAtomically(path, gfx::Image::create(gfx::Size(7, 7))->encodePng()));
    ASSERT_TRUE(FileSystem::setModificationDate(path, core::Date::now().addingTimeInterval(-10)));
    // The remembered 5x3 object must not be returned once the file's content and date have
    // changed.
    EXPECT_EQ(cache().fetchImageNamed("icon")->size(), gfx::Size(7, 7));
    // Storing through the cache replaces the image it remembered for the name.
    cache().storeImage(*gfx::Image::create(gfx::Size(2, 2)), "icon");
    EXPECT_EQ(cache().fetchImageNamed("icon")->size(), gfx::Size(2, 2));
    // Once the file is gone, the fetch fails even though a decoded copy had been remembered.
    ASSERT_TRUE(FileSystem::remove(path));
    EXPECT_FALSE(cache().fetchImageNamed("icon"));
}

// Covers three things: stored files are PNG even for a JPEG source, hostile names are either
// encoded or refused, and a non-picture file counts as present but does not decode.
TEST_F(PennantImageCacheTest, StoresPngWhateverTheSourceFormatAndNeverLeavesItsDirectory) {
    // A JPEG picture, made with gdk-pixbuf.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 6, 4);
    gdk_pixbuf_fill(pixbuf, 0xff0000ff);
    gchar* buffer = nullptr;
    gsize size = 0;
    // Saving as JPEG gives source bytes that are not PNG. The 6x4 size is checked again after the
    // cache's round trip.
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, nullptr));
    auto jpeg = gfx::Image::decode(core::Data(buffer, size));
    g_free(buffer);
    g_object_unref(pixbuf);
    ASSERT_TRUE(jpeg);

    cache().storeImage(*jpeg, "photo");
    const auto stored = FileSystem::readFile(*cache().pathForName("photo"));
    ASSERT_TRUE(stored);
    // The first eight bytes must be the PNG signature, so the cache re-encoded the JPEG source.
    EXPECT_EQ(stored->view().substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(cache().fetchImageNamed("photo")->size(), gfx::Size(6, 4));

    // Hostile names: stored (encoded) inside the directory, or not at all.
    cache().storeImage(*jpeg, "../escaped");
    // A 500-character name gets no file name, so nothing is written for it.
    cache().storeImage(*jpeg, std::string(500, 'x'));
    // The encoded "../escaped" must not create a file one level up, next to image_cache.
    EXPECT_FALSE(FileSystem::exists(container.caches() + "/pennant/escaped"));
    // The name is still stored, under its encoded form inside the directory.
    EXPECT_TRUE(cache().imageIsInCache("../escaped"));
    EXPECT_FALSE(cache().imageIsInCache(std::string(500, 'x')));
    // Every entry must be a plain file, so no name produced a subdirectory.
    for (const auto& entry : std::filesystem::directory_iterator(cache().cacheDirectory()))
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();

    // A file that is not a picture is "in the cache" but gives no image.
    ASSERT_TRUE(FileSystem::writeAtomically(*cache().pathForName("junk"), core::Data::fromString("junk")));
    // Presence depends on the file, not on whether it decodes; only fetching tries to decode, and
    // it fails here.
    EXPECT_TRUE(cache().imageIsInCache("junk"));
    EXPECT_FALSE(cache().fetchImageNamed("junk"));
}

} // namespace

namespace {

// Decoded images are remembered up to MaxRememberedBytes, and the least recently used is evicted
// first.
TEST_F(PennantImageCacheTest, DecodedImagesStayWithinTheirBudgetLeastRecentlyUsedFirst) {
    constexpr int side = PennantImageCache::MaxIconDimension;
    // each is the remembered size of one icon at the largest accepted side, as
    // PennantDecodedImages counts it.
    const std::size_t each = PennantDecodedImages::bytesOf(*gfx::Image::create(gfx::Size(side, side)));
    // Integer division rounds down, so fit * each never exceeds the budget. For example, a budget
    // of 1000 with each at 300 gives fit 3 and 900 bytes.
    const std::size_t fit = PennantImageCache::MaxRememberedBytes / each;
    ASSERT_GE(fit, 4u);
    // Twice as many icons as the budget holds, each fetched once in order.
    std::vector<std::shared_ptr<gfx::Image>> first;
    // Storing and fetching 2 * fit icons overruns the budget by fit icons. After every step, the
    // remembered total must still be within the budget.
    for (std::size_t i = 0; i < 2 * fit; ++i) {
        cache().storeImage(*gfx::Image::create(gfx::Size(side, side)), "icon" + std::to_string(i));
        first.push_back(cache().fetchImageNamed("icon" + std::to_string(i)));
        ASSERT_TRUE(first.back());
        EXPECT_LE(cache().rememberedBytes(), PennantImageCache::MaxRememberedBytes);
    }
    first.clear(); // only the cache holds them now
    const auto last = "icon" + std::to_string(2 * fit - 1);
    // Two fetches of the most recent icon yielding the same object show it was still remembered.
    const auto kept = cache().fetchImageNamed(last);
    EXPECT_EQ(cache().fetchImageNamed(last), kept);
    // The total is exactly fit icons, so the budget is full but not exceeded.
    EXPECT_EQ(cache().rememberedBytes(), fit * each);

    // Using the oldest again brings it back and pushes out the least recently used, not `last`.
    EXPECT_TRUE(cache().fetchImageNamed("icon0"));
    EXPECT_EQ(cache().rememberedBytes(), fit * each);
    // last was used just before, so it survives, and a less recently used icon is the one pushed
    // out.
    EXPECT_EQ(cache().fetchImageNamed(last), kept);
}

// The limit applies per side. A (MaxIconDimension + 1) x 2 picture is refused although its area is
// smaller than the accepted MaxIconDimension x MaxIconDimension picture.
TEST_F(PennantImageCacheTest, PicturesFarLargerThanAnIconAreNeitherStoredNorRead) {
    constexpr int largest = PennantImageCache::MaxIconDimension;
    cache().storeImage(*gfx::Image::create(gfx::Size(largest + 1, 2)), "wide");
    EXPECT_FALSE(FileSystem::exists(*cache().pathForName("wide")));
    cache().storeImage(*gfx::Image::create(gfx::Size(largest, largest)), "largest");
    EXPECT_TRUE(cache().fetchImageNamed("largest"));

    // Put there by something else: not read back, not remembered.
    ASSERT_TRUE(FileSystem::writeAtomically(*cache().pathForName("tall"),
                                            gfx::Image::create(gfx::Size(2, largest + 1))->encodePng()));
    // The refused fetch must leave the remembered total as it was, so an oversized file never
    // takes up the budget.
    const auto before = cache().rememberedBytes();
    EXPECT_FALSE(cache().fetchImageNamed("tall"));
    EXPECT_EQ(cache().rememberedBytes(), before);
}

} // namespace
