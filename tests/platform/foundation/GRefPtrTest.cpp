#include "platform/foundation/GRefPtr.h"

#include <gtest/gtest.h>

using core::adoptGRef;
using core::GRefPtr;
using core::GUniquePtr;

namespace {

// Clears `alive` when the object is finalized.
void watch(GObject* object, bool& alive) {
    alive = true;
    g_object_weak_ref(
        object, [](gpointer data, GObject*) { *static_cast<bool*>(data) = false; }, &alive);
}

} // namespace

TEST(GRefPtr, OwnsExactlyTheReferencesItTakes) {
    bool alive = false;
    {
        auto first = adoptGRef(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
        watch(first.get(), alive);
        EXPECT_EQ(first->ref_count, 1u); // adopting takes no extra reference
        GRefPtr<GObject> copy = first;
        EXPECT_EQ(first->ref_count, 2u);
        GRefPtr<GObject> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(first->ref_count, 2u);
        GRefPtr<GObject> borrowed(first.get()); // a borrowed pointer gets its own reference
        EXPECT_EQ(first->ref_count, 3u);
        moved = borrowed; // assigning the same object keeps the count right
        EXPECT_EQ(first->ref_count, 3u);
        borrowed.reset();
        moved = nullptr;
        EXPECT_EQ(first->ref_count, 1u);
        EXPECT_TRUE(alive);
    }
    EXPECT_FALSE(alive);

    // Handing the reference to a GLib call that takes it over.
    auto handed = adoptGRef(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
    watch(handed.get(), alive);
    GObject* raw = handed.release();
    EXPECT_FALSE(handed);
    EXPECT_TRUE(alive);
    g_object_unref(raw);
    EXPECT_FALSE(alive);
}

TEST(GRefPtr, BoxedTypesAndOwnedMemory) {
    auto bytes = adoptGRef(g_bytes_new("abc", 3));
    GRefPtr<GBytes> other = bytes;
    bytes.reset();
    EXPECT_EQ(g_bytes_get_size(other.get()), 3u);

    auto uri = adoptGRef(g_uri_parse("http://example.com/a", G_URI_FLAGS_NONE, nullptr));
    ASSERT_TRUE(uri);
    GRefPtr<GUri> uriCopy = uri;
    EXPECT_STREQ(g_uri_get_host(uriCopy.get()), "example.com");

    GUniquePtr<char> text(g_strdup("owned"));
    EXPECT_STREQ(text.get(), "owned");
    GError* raw = nullptr;
    EXPECT_FALSE(g_uri_parse("::", G_URI_FLAGS_NONE, &raw));
    GUniquePtr<GError> error(raw);
    EXPECT_TRUE(error); // freed by the owner, as the sanitizer's leak check confirms
}
