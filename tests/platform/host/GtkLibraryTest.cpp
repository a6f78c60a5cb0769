#include "platform/host/GtkLibrary.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

// GTK is looked up by name at run time, so a misspelt or missing function shows only when a window
// opens: every one of them must be found in the installed library.
TEST(GtkLibrary, FindsEveryFunctionTheWindowUses) {
    const host::GtkLibrary* gtk = host::GtkLibrary::get();
    ASSERT_TRUE(gtk);
    EXPECT_EQ(gtk->keyval_to_unicode(GDK_KEY_a), gunichar('a'));
    EXPECT_EQ(host::GtkLibrary::get(), gtk) << "loaded once";
}
