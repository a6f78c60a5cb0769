/*
 * Checks how the location manager filters fixes from the shared LocationSource, saves an accepted
 * position as text in a cache file, reads that file back on a later launch, and stops when access
 * is refused. SetUp stops the run loop clock at Now and puts the source into manual mode, so each
 * test hands in fixes and errors itself. TearDown stops updating and restores both. Positions are
 * written as latitude and longitude with six decimals, a point as decimal separator and a comma
 * between them.
 */
#include "ads/core/PennantLocationManager.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/LocationSource.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/foundation/DecimalCommaLocale.h"

#include <gtest/gtest.h>

namespace {

using core::Date;
using core::FileSystem;
using geo::Location;
using geo::LocationSource;

// The stopped clock's time. Fix times are written as offsets from it, so an age such as one day
// plus a second is exact.
constexpr double Now = 1'700'000'000;

class PennantLocationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(Now);
        LocationSource::shared().useManual();
    }
    void TearDown() override {
        manager().platformManager().stopUpdatingLocation();
        LocationSource::shared().useNone();
        core::RunLoop::main().useRealClock();
    }
    PennantLocationManager& manager() { return container.environment()->locationManager(); }
    ads_test::TempContainer container;
};

// A fix very close to 0,0 and a fix more than a day old are both ignored. A coarse fix (250) is
// saved while updating continues. A finer fix (150) is saved and stops updating.
TEST_F(PennantLocationManagerTest, FiltersFixesAndStopsOnAGoodOne) {
    EXPECT_EQ(manager().cacheFilePath(), container.documents() + "/pennant/location_cache/location.txt");
    EXPECT_FALSE(manager().locationString());
    EXPECT_FALSE(manager().lastUpdated());
    manager().updateIfAppropriate();
    ASSERT_TRUE(manager().platformManager().isUpdating());

    auto& source = LocationSource::shared();
    source.deliverFix(Location{0.0005, -0.0002, Now, 10}); // the "no idea yet" fix near 0,0
    EXPECT_FALSE(manager().locationString());
    // Now - 86401 is one second past a full day.
    source.deliverFix(Location{40, 40, Now - 86401, 10}); // over a day old
    EXPECT_FALSE(manager().locationString());

    // The latitude is as small as in the ignored fix, but the longitude of 5 takes it away from
    // 0,0, so it is accepted.
    source.deliverFix(Location{0.0005, 5.0, Now, 250}); // coarse: kept, still updating
    // Six decimals: 0.0005 is written as 0.000500, and the same text goes into the cache file.
    EXPECT_EQ(manager().locationString(), "0.000500,5.000000");
    EXPECT_EQ(FileSystem::readFile(manager().cacheFilePath())->toString(), "0.000500,5.000000");
    // Now is both the clock time and the fix's time here.
    EXPECT_EQ(manager().lastUpdated(), Date(Now));
    EXPECT_TRUE(manager().platformManager().isUpdating());

    core::RunLoop::main().advance(10);
    source.deliverFix(Location{12.5, -3.25, Now + 10, 150}); // good enough: kept, stops
    EXPECT_EQ(manager().locationString(), "12.500000,-3.250000");
    EXPECT_EQ(manager().lastUpdated(), Date(Now + 10));
    EXPECT_FALSE(manager().platformManager().isUpdating());

    // A fresh position is not refreshed.
    manager().updateIfAppropriate();
    EXPECT_FALSE(manager().platformManager().isUpdating());
}

// A two-day-old file is taken as the current position, with lastUpdated taken from the file's
// date. Being old, it makes updateIfAppropriate start updating.
TEST_F(PennantLocationManagerTest, ACacheFileFromAnEarlierRunIsReadAndRefreshedWhenOld) {
    const std::string path = manager().cacheFilePath();
    ASSERT_TRUE(FileSystem::writeAtomically(path, core::Data::fromString("12.500000,-3.250000")));
    ASSERT_TRUE(FileSystem::setModificationDate(path, Date(Now - 2 * 86400)));
    EXPECT_EQ(manager().locationString(), "12.500000,-3.250000");
    EXPECT_EQ(manager().lastUpdated(), Date(Now - 2 * 86400));
    manager().updateIfAppropriate();
    EXPECT_TRUE(manager().platformManager().isUpdating());

    // A file that is not a position's text is not sent.
    for (const char* junk :
         {"1,2\n&x=\x01", "", "12.5", "12.5,", ",3", "12.5,-3.25,7", "12.5, -3.25", "nan,inf"}) {
        // Relaunching before each write makes a new manager read the file, instead of keeping a
        // position it already loaded.
        container.relaunch();
        ASSERT_TRUE(FileSystem::writeAtomically(path, core::Data::fromString(junk)));
        // Each text must be refused: text after a valid pair, empty text, one number, a missing
        // half, three values, a space after the comma, and non-finite values.
        EXPECT_FALSE(manager().locationString()) << junk;
    }
}

TEST_F(PennantLocationManagerTest, PositionsAreWrittenAndReadBackWithDecimalPointsInAnyLocale) {
    DecimalCommaLocale locale;
    PELMO_REQUIRE_DECIMAL_COMMA(locale);
    // A negative value keeps its sign and a point: -13.405 becomes -13.405000 with the comma
    // locale active.
    EXPECT_EQ(PennantLocationManager::stringForLocation(Location{52.52, -13.405, Now, 10}),
              "52.520000,-13.405000");
    manager().updateIfAppropriate();
    LocationSource::shared().deliverFix(Location{52.52, 13.405, Now, 10});
    EXPECT_EQ(FileSystem::readFile(manager().cacheFilePath())->toString(), "52.520000,13.405000");
    // After a relaunch, the text is parsed back from the file with the point as separator.
    container.relaunch();
    EXPECT_EQ(manager().locationString(), "52.520000,13.405000");

    // A file written with decimal commas (by an earlier build) is not taken for a position.
    container.relaunch();
    // "52,520000,13,405000" splits into four fields at its commas, so it is not read as a
    // position.
    ASSERT_TRUE(FileSystem::writeAtomically(manager().cacheFilePath(),
                                            core::Data::fromString("52,520000,13,405000")));
    EXPECT_FALSE(manager().locationString());
}

// A denial error stops updating and disables the service, and updateIfAppropriate then does
// nothing. A location error other than denial leaves updating running.
TEST_F(PennantLocationManagerTest, RefusalDisablesTheServiceForTheRestOfTheProcess) {
    EXPECT_TRUE(manager().locationServicesEnabled());
    manager().updateIfAppropriate();
    LocationSource::shared().deliverError(core::Error(geo::LocationErrorDomain, 0, "no fix yet"));
    EXPECT_TRUE(manager().platformManager().isUpdating());
    EXPECT_TRUE(manager().locationServicesEnabled());
    LocationSource::shared().deliverError(core::Error(geo::LocationErrorDomain, geo::LocationErrorDenied));
    EXPECT_FALSE(manager().platformManager().isUpdating());
    EXPECT_FALSE(manager().locationServicesEnabled());
    manager().updateIfAppropriate();
    EXPECT_FALSE(manager().platformManager().isUpdating());

    // No source configured: disabled as well.
    container.relaunch();
    // After a relaunch with no source configured, the service also reports disabled.
    LocationSource::shared().useNone();
    EXPECT_FALSE(manager().locationServicesEnabled());
}

} // namespace
