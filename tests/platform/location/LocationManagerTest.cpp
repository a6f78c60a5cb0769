/*
 * Tests LocationSource, the shared provider that can be none, denied, fixed, replaying a file or
 * fed by hand, and LocationManager, which relays its readings to a delegate. Recorder stores every
 * reading, previous reading and error it receives. The fixture uses a manual clock starting at
 * 1,000,000 so timestamps are predictable. settle() runs the loop briefly so readings scheduled by
 * start arrive. As the assertions show, configure returns true when the setting is rejected, and a
 * rejected setting keeps the earlier source.
 */
#include "platform/location/LocationManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/location/LocationSource.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using geo::Location;
using geo::LocationManager;
using geo::LocationSource;

namespace {

struct Recorder : geo::LocationManagerDelegate {
    std::vector<Location> fixes;
    std::vector<std::optional<Location>> previous;
    std::vector<core::Error> errors;
    // When set, the recorder stops its manager from inside the update callback.
    bool stopOnFirstFix = false;
    void didUpdateToLocation(LocationManager& manager, const Location& fix,
                             const std::optional<Location>& old) override {
        fixes.push_back(fix);
        previous.push_back(old);
        if (stopOnFirstFix)
            manager.stopUpdatingLocation();
    }
    void didFailWithError(LocationManager&, const core::Error& error) override { errors.push_back(error); }
};

class LocationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reading timestamps come from this clock, so the first fixed reading is stamped
        // 1,000,000.
        core::RunLoop::main().useManualClock(1'000'000);
        manager = LocationManager::create();
        recorder = std::make_shared<Recorder>();
        manager->setDelegate(recorder);
    }
    void TearDown() override {
        manager->stopUpdatingLocation();
        // The source is shared by all tests, so it is reset to none here.
        LocationSource::shared().useNone();
    }
    // Readings arrive on a later turn of the run loop, not inside start, so tests settle before
    // checking.
    void settle() { core::RunLoop::main().runFor(0.01); }

    std::shared_ptr<LocationManager> manager;
    std::shared_ptr<Recorder> recorder;
};

TEST(LocationSourceParse, FixTexts) {
    struct Case {
        const char* text;
        bool ok;
        double lat, lon, acc;
    };
    // Text is latitude, longitude and an optional accuracy, with surrounding spaces and a leading
    // + allowed; accuracy defaults to DefaultAccuracy. Rejected inputs: latitude beyond 90,
    // longitude beyond 180, negative accuracy, a wrong field count, non-numbers, NaN, values too
    // large to represent, and empty text.
    const Case cases[] = {
        {"48.1,11.5", true, 48.1, 11.5, LocationSource::DefaultAccuracy},
        {" -33.9 , 151.2 , 12 ", true, -33.9, 151.2, 12},
        {"+1,2,0", true, 1, 2, 0},
        {"90.1,0", false, 0, 0, 0},
        {"0,180.5", false, 0, 0, 0},
        {"1,2,-3", false, 0, 0, 0},
        {"1", false, 0, 0, 0},
        {"1,2,3,4", false, 0, 0, 0},
        {"1,x", false, 0, 0, 0},
        {"nan,1", false, 0, 0, 0},
        {"1e999,1", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto fix = LocationSource::parseFix(c.text);
        ASSERT_EQ(fix.has_value(), c.ok) << c.text;
        if (!fix)
            continue;
        EXPECT_DOUBLE_EQ(fix->latitude, c.lat) << c.text;
        EXPECT_DOUBLE_EQ(fix->longitude, c.lon) << c.text;
        EXPECT_DOUBLE_EQ(fix->horizontalAccuracy, c.acc) << c.text;
    }
}

TEST(LocationSourceParse, BadSettingChangesNothing) {
    auto& source = LocationSource::shared();
    // false means the setting was taken. An unparsable setting or an unreadable replay file
    // returns true and leaves Denied in place.
    ASSERT_FALSE(source.configure("denied"));
    EXPECT_TRUE(source.configure("somewhere"));
    EXPECT_TRUE(source.configure("replay:/nonexistent/file"));
    EXPECT_EQ(source.kind(), LocationSource::Kind::Denied);
    ASSERT_FALSE(source.configure("none"));
    // With the source back to none, location services report as disabled.
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
}

TEST_F(LocationManagerTest, NoSourceMeansDisabledAndSilent) {
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    manager->startUpdatingLocation();
    settle();
    EXPECT_TRUE(recorder->fixes.empty());
    EXPECT_TRUE(recorder->errors.empty());
}

TEST_F(LocationManagerTest, FixedSourceReportsOneStampedFixPerStartAndNeverInsideStart) {
    ASSERT_FALSE(LocationSource::shared().configure("12.5,-3.25,20"));
    EXPECT_TRUE(LocationManager::locationServicesEnabled());
    manager->startUpdatingLocation();
    // start never calls the delegate synchronously; the reading comes on a later loop turn.
    EXPECT_TRUE(recorder->fixes.empty());
    settle();
    ASSERT_EQ(recorder->fixes.size(), 1u);
    // The Location fields are latitude, longitude, timestamp and accuracy, matching the parsed
    // "12.5,-3.25,20" stamped at 1,000,000.
    EXPECT_EQ(recorder->fixes[0], (Location{12.5, -3.25, 1'000'000, 20}));
    EXPECT_FALSE(recorder->previous[0]);

    manager->stopUpdatingLocation();
    core::RunLoop::main().advance(5);
    manager->startUpdatingLocation();
    settle();
    ASSERT_EQ(recorder->fixes.size(), 2u);
    // Stopping, advancing 5 seconds and restarting stamps a new reading at 1,000,005, and the
    // earlier reading is passed as previous.
    EXPECT_DOUBLE_EQ(recorder->fixes[1].timestamp, 1'000'005);
    EXPECT_EQ(recorder->previous[1], recorder->fixes[0]);
}

TEST_F(LocationManagerTest, ReplayPlaysOnePerIntervalUntilStopped) {
    const std::string path = ::testing::TempDir() + "replay.txt";
    // The # line and the blank line are skipped, leaving three readings: (1,1), (2,2) with
    // accuracy 5, and (3,3).
    std::ofstream(path) << "# a walk\n1,1\n\n2,2,5\n3,3\n";
    ASSERT_FALSE(LocationSource::shared().configure("replay:" + path));
    recorder->stopOnFirstFix = false;
    manager->startUpdatingLocation();
    settle();
    ASSERT_EQ(recorder->fixes.size(), 1u);
    // Advancing one second plays the next line of the file.
    core::RunLoop::main().advance(1);
    ASSERT_EQ(recorder->fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder->fixes[1].horizontalAccuracy, 5);
    manager->stopUpdatingLocation();
    // Once stopped, no further lines play even over ten seconds.
    core::RunLoop::main().advance(10);
    EXPECT_EQ(recorder->fixes.size(), 2u);
    std::remove(path.c_str());

    std::ofstream(path) << "1,1\nnot a fix\n";
    // A replay file containing an unparsable line is rejected as a whole.
    EXPECT_TRUE(LocationSource::shared().configure("replay:" + path));
    std::remove(path.c_str());
}

TEST_F(LocationManagerTest, DeniedSourceReportsDenialCode) {
    LocationSource::shared().useDenied();
    manager->startUpdatingLocation();
    settle();
    ASSERT_EQ(recorder->errors.size(), 1u);
    // A denied source yields exactly one error with LocationErrorDenied and no reading.
    EXPECT_EQ(recorder->errors[0].code, geo::LocationErrorDenied);
    EXPECT_TRUE(recorder->fixes.empty());
}

TEST_F(LocationManagerTest, ManualDeliveryReachesOnlyUpdatingManagersAndGoneDelegatesAreSkipped) {
    LocationSource::shared().useManual();
    auto idle = LocationManager::create();
    auto idleRecorder = std::make_shared<Recorder>();
    idle->setDelegate(idleRecorder);
    manager->startUpdatingLocation();
    // A manual reading reaches the delegate synchronously, and only for managers that have started
    // updating.
    LocationSource::shared().deliverFix(Location{1, 2, 3, 4});
    EXPECT_EQ(recorder->fixes.size(), 1u);
    EXPECT_TRUE(idleRecorder->fixes.empty());

    recorder.reset(); // the delegate goes away; the manager must not call it
    LocationSource::shared().deliverFix(Location{1, 2, 3, 4});
    // The manager still records the reading as its location even though its delegate is gone.
    EXPECT_EQ(manager->location(), (Location{1, 2, 3, 4}));
}

} // namespace

namespace {

TEST(LocationSourceSettings, TheSettingChoosesTheSource) {
    // A fresh temporary container root keeps the settings written here apart from other runs.
    gchar* root = g_dir_make_tmp("location-settings-XXXXXX", nullptr);
    core::Container::setRoot(root);
    auto& source = LocationSource::shared();
    source.useNone();
    // With no setting stored, configureFromSettings also returns false and leaves the source as it
    // was.
    EXPECT_FALSE(source.configureFromSettings()); // no setting: nothing changes
    EXPECT_EQ(source.kind(), LocationSource::Kind::None);
    ASSERT_TRUE(core::UserDefaults::standard().set(LocationSource::SettingsKey,
                                                   core::Value::fromUtf8("52.5,13.4,30")));
    EXPECT_FALSE(source.configureFromSettings());
    EXPECT_EQ(source.kind(), LocationSource::Kind::Fixed);
    ASSERT_TRUE(
        core::UserDefaults::standard().set(LocationSource::SettingsKey, core::Value::fromUtf8("nowhere")));
    // An unparsable stored setting returns true and keeps the previous fixed source.
    EXPECT_TRUE(source.configureFromSettings());
    EXPECT_EQ(source.kind(), LocationSource::Kind::Fixed);
    source.useNone();
    std::filesystem::remove_all(root);
    g_free(root);
}

} // namespace
