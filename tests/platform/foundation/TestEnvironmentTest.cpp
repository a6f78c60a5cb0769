#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

// Test programs keep GLib's settings in memory, so nothing they run writes the settings
// database in the user's home.
TEST(TestEnvironment, SettingsStayInMemory) {
    GSettingsBackend* backend = g_settings_backend_get_default();
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(backend), "GMemorySettingsBackend");
    g_object_unref(backend);
}
