/*
 * Tests the settings layer: UserDefaults takes languages and locale from the POSIX locale
 * variables, stores values in a plist under a temporary container, and copes with damaged or
 * unwritable files. Bundle reads its info dictionary and keeps resource lookups inside its
 * resources directory. Device reports a profile that the environment or a setter can override, and
 * turns a machine id into a 40-digit hex identifier. The SettingsTest fixture points the
 * process-wide Container and UserDefaults at a fresh TempDir before each test, then resets them
 * and Bundle's resources directory afterwards, so state does not carry from one test to the next.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/foundation/TempDir.h"

#include <gtest/gtest.h>

#include <regex>

using core::Bundle;
using core::Container;
using core::Data;
using core::Device;
using core::Dictionary;
using core::FileSystem;
using core::UserDefaults;
using core::Value;

namespace {

// Points the process-wide objects at a temporary container and restores them afterwards.
class SettingsTest : public ::testing::Test {
protected:
    // Constructed with the fixture, so the directory exists before SetUp runs and is removed when
    // the fixture is destroyed after TearDown.
    TempDir tmp;
    void SetUp() override {
        // Rooting the container in tmp keeps the preferences plist inside the temporary directory,
        // where UserDefaultsPersistInTheContainer expects to find it.
        Container::setRoot(tmp.path());
        UserDefaults::standard().setStoragePath("");
    }
    void TearDown() override {
        Container::setRoot("");
        UserDefaults::standard().setStoragePath("");
        // BundleReadsInfoAndFindsResources points the bundle at a directory inside tmp, which is
        // deleted with the fixture; clearing it here keeps later tests from reading a removed
        // path.
        Bundle::main().setResourcesDirectory("");
    }
};

// Sets one environment variable for the object's lifetime, or removes it when given nullptr, and
// restores the earlier state on destruction. Several objects in one declaration are undone in
// reverse order.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied into a std::string because the pointer from g_getenv may not
        // stay valid once g_setenv changes the same variable.
        if (const char* old = g_getenv(name))
            m_old = old;
        if (value)
            g_setenv(name, value, TRUE);
        else
            g_unsetenv(name);
    }
    ~ScopedEnv() {
        // An empty m_old means the variable was absent before, so it is removed rather than set to
        // an empty string.
        if (m_old)
            g_setenv(m_name, m_old->c_str(), TRUE);
        else
            g_unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

// Each POSIX name maps to one language and one locale. The codeset after '.' and the modifier
// after '@' are dropped, so de_DE@euro gives de and de_DE. A bare language stays bare, and C,
// POSIX, C.UTF-8, empty and path-like names all fall back to en and en_US.
TEST(UserDefaultsLocale, FromPosixLocaleNames) {
    struct Case {
        const char* posix;
        const char* language;
        const char* locale;
    } cases[] = {
        {"en_US.UTF-8", "en", "en_US"}, {"de_DE@euro", "de", "de_DE"}, {"fr_CA.ISO-8859-1@x", "fr", "fr_CA"},
        {"ja", "ja", "ja"},              {"C", "en", "en_US"},          {"POSIX", "en", "en_US"},
        {"C.UTF-8", "en", "en_US"},      {"", "en", "en_US"},           {"../../x", "en", "en_US"},
    };
    for (const auto& c : cases) {
        auto [languages, locale] = UserDefaults::languagesAndLocaleFor(c.posix);
        // Streaming c.posix names the failing case in the message.
        EXPECT_EQ(languages, std::vector<std::string>{c.language}) << c.posix;
        EXPECT_EQ(locale, c.locale) << c.posix;
    }
}

// Unset keys follow the environment as it is when they are read: changing LC_ALL inside the block
// changes AppleLocale at once. Only an explicit set replaces the languages taken from the
// environment.
TEST_F(SettingsTest, LanguageDefaultsFollowTheEnvironmentUntilSet) {
    // With LC_ALL removed, LC_MESSAGES takes precedence over LANG, so sv_SE.UTF-8 rather than
    // de_DE@euro decides both values.
    ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", "sv_SE.UTF-8"), lang("LANG", "de_DE@euro");
    auto& defaults = UserDefaults::standard();
    EXPECT_EQ(defaults.stringArray("AppleLanguages"), std::vector<std::string>{"sv"});
    EXPECT_EQ(defaults.string("AppleLocale"), "sv_SE");
    {
        // Once set, LC_ALL overrides LC_MESSAGES; its scope ends before the set below.
        ScopedEnv allSet("LC_ALL", "pt_BR.UTF-8");
        EXPECT_EQ(defaults.string("AppleLocale"), "pt_BR");
    }
    EXPECT_TRUE(defaults.set("AppleLanguages", Value(Value::Array{Value::fromUtf8("fr"), Value::fromUtf8("en")})));
    EXPECT_EQ(defaults.stringArray("AppleLanguages"), (std::vector<std::string>{"fr", "en"}));
}

// Values survive reload, which reads the plist again as a new launch would. A removed key stays
// gone, and registered defaults only fill keys that have no stored value.
TEST_F(SettingsTest, UserDefaultsPersistInTheContainer) {
    auto& defaults = UserDefaults::standard();
    EXPECT_FALSE(defaults.object("server"));
    ASSERT_TRUE(defaults.set("server", Value::fromUtf8("http://127.0.0.1:8080")));
    ASSERT_TRUE(defaults.set("volume", Value(0.5)));
    ASSERT_TRUE(defaults.set("gone", Value(1)));
    ASSERT_TRUE(defaults.remove("gone"));
    EXPECT_EQ(defaults.storagePath(), tmp.file("Library/Preferences/com.pelmo.soundboard.plist"));

    defaults.reload();  // as on the next launch
    EXPECT_EQ(defaults.string("server"), "http://127.0.0.1:8080");
    EXPECT_EQ(defaults.object("volume"), Value(0.5));
    EXPECT_FALSE(defaults.object("gone"));

    // volume is stored as 0.5, so the registered 1 is ignored for it, while fresh has no stored
    // value and reads as 2.
    defaults.registerDefaults(Dictionary{{"volume", Value(1)}, {"fresh", Value(2)}});
    EXPECT_EQ(defaults.object("volume"), Value(0.5));  // stored values win
    EXPECT_EQ(defaults.object("fresh"), Value(2));
}

// A truncated plist reads as empty but is replaced by the next successful set. When the path
// cannot be written, set returns false yet keeps the value in memory, and synchronize also fails.
TEST_F(SettingsTest, DamagedOrUnwritableSettingsFile) {
    std::string path = tmp.file("prefs.plist");
    ASSERT_TRUE(FileSystem::writeAtomically(path, Data::fromString("<plist><dict><key>a</key>")));
    auto& defaults = UserDefaults::standard();
    defaults.setStoragePath(path);
    EXPECT_FALSE(defaults.object("a"));  // damaged file reads as empty
    EXPECT_TRUE(defaults.set("a", Value(1)));
    defaults.reload();
    EXPECT_EQ(defaults.object("a"), Value(1));

    // blocker is a regular file, so blocker/prefs.plist has no directory to be written into.
    FileSystem::writeAtomically(tmp.file("blocker"), Data::fromString("x"));
    defaults.setStoragePath(tmp.file("blocker/prefs.plist"));
    EXPECT_FALSE(defaults.set("b", Value(2)));
    EXPECT_EQ(defaults.object("b"), Value(2));  // kept in memory
    EXPECT_FALSE(defaults.synchronize());
}

// Reads the info dictionary first from PELMO_RESOURCES_DIR, then from a temporary Info.plist whose
// identifier is a number, and checks that resource lookups stay inside the resources directory.
TEST_F(SettingsTest, BundleReadsInfoAndFindsResources) {
    auto& bundle = Bundle::main();
    bundle.setResourcesDirectory(PELMO_RESOURCES_DIR);
    EXPECT_EQ(bundle.bundleIdentifier(), "com.pelmo.soundboard");
    EXPECT_EQ(bundle.bundleName(), "Pelmo");
    EXPECT_EQ(bundle.bundleDisplayName(), "Pelmo");
    EXPECT_EQ(bundle.infoString("NSMainNibFile"), "MainWindowAdController");
    // The extension is given here without a dot and in the sounds lookup with one; both resolve to
    // name.extension.
    EXPECT_EQ(bundle.pathForResource("Info", "plist"), std::string(PELMO_RESOURCES_DIR) + "/Info.plist");

    FileSystem::createDirectories(tmp.file("res/sounds"));
    FileSystem::writeAtomically(tmp.file("res/sounds/a.wav"), Data::fromString("RIFF"));
    FileSystem::writeAtomically(tmp.file("res/Info.plist"),
                                Data::fromString(*core::PropertyList::writeXml(Value(Dictionary{
                                    {"CFBundleName", Value::fromUtf8("Other")}, {"CFBundleIdentifier", Value(3)}}))));
    bundle.setResourcesDirectory(tmp.file("res"));
    EXPECT_EQ(bundle.bundleName(), "Other");
    // The identifier is stored as the number 3, and a non-text value reads as absent.
    EXPECT_FALSE(bundle.bundleIdentifier());  // not a text
    // The temporary plist has no display name, and the display name does not fall back to the
    // bundle name.
    EXPECT_FALSE(bundle.bundleDisplayName());
    EXPECT_EQ(bundle.pathForResource("a", ".wav", "sounds"), tmp.file("res/sounds/a.wav"));
    EXPECT_EQ(bundle.pathForResource("sounds/a.wav"), tmp.file("res/sounds/a.wav"));
    EXPECT_FALSE(bundle.pathForResource("b", "wav", "sounds"));
    // Lookups are refused when they climb out with .., use an absolute subdirectory, or give an
    // empty name, even though the first target file exists.
    EXPECT_FALSE(bundle.pathForResource("../res/Info", "plist"));
    EXPECT_FALSE(bundle.pathForResource("Info", "plist", "/etc"));
    EXPECT_FALSE(bundle.pathForResource(""));

    // A directory without Info.plist gives an empty info dictionary rather than keeping the
    // previous one.
    bundle.setResourcesDirectory(tmp.file("nowhere"));
    EXPECT_TRUE(bundle.infoDictionary().empty());
}

// Without PELMO_DEVICE_PROFILE the profile is iPhone, iPhone OS and 3.0. The variable's
// comma-separated fields override it, and an empty middle field keeps the default system name.
// setProfile takes precedence over the variable until resetProfile.
TEST(Device, ProfileAndIdentifier) {
    EXPECT_EQ(Device::model(), "iPhone");
    EXPECT_EQ(Device::systemName(), "iPhone OS");
    EXPECT_EQ(Device::systemVersion(), "3.0");
    {
        ScopedEnv profile("PELMO_DEVICE_PROFILE", "iPod touch,,2.2.1");
        EXPECT_EQ(Device::model(), "iPod touch");
        EXPECT_EQ(Device::systemName(), "iPhone OS");
        EXPECT_EQ(Device::systemVersion(), "2.2.1");
        Device::setProfile("iPad", "iPhone OS", "3.2");
        EXPECT_EQ(Device::model(), "iPad");
        Device::resetProfile();
    }

    std::regex hex40("^[0-9a-f]{40}$");
    // A trailing newline in the machine id is ignored, so both spellings give the same 40-digit
    // hex value. A different id gives a different value, and whitespace-only input gives none.
    auto a = Device::identifierFromMachineId("0123456789abcdef0123456789abcdef\n");
    ASSERT_TRUE(a);
    EXPECT_TRUE(std::regex_match(*a, hex40));
    EXPECT_EQ(a, Device::identifierFromMachineId("0123456789abcdef0123456789abcdef"));  // stable
    EXPECT_NE(a, Device::identifierFromMachineId("fedcba9876543210fedcba9876543210"));
    EXPECT_FALSE(Device::identifierFromMachineId(" \n"));
    // The host may have no machine id, so the identifier is checked only when one exists.
    if (auto id = Device::uniqueIdentifier()) {
        EXPECT_TRUE(std::regex_match(*id, hex40));
    }

    // Passing nullopt forces the identifier to be absent; resetUniqueIdentifier goes back to the
    // real lookup so other tests are unaffected.
    Device::setUniqueIdentifier(std::nullopt);
    EXPECT_FALSE(Device::uniqueIdentifier());
    Device::resetUniqueIdentifier();
    EXPECT_FALSE(Device::machine().empty());
}
