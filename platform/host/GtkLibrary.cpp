/*
 * Loads GTK's shared library at run time and fills one static table of function pointers from it.
 * get runs the load once through a function-local static, so every later caller gets the same
 * table, or the same null when the load failed.
 */
#include "platform/host/GtkLibrary.h"

#include <dlfcn.h>

namespace host {

namespace {

// Looks up a symbol and casts it to the pointer type of the field; false when the library does not
// export the name.
template <typename Function> bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const GtkLibrary* load() {
    static GtkLibrary gtk;
    // GDK comes with GTK: a look-up in GTK's handle also searches the libraries it loaded.
    void* library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        g_printerr("pelmo: cannot load GTK (%s).\n", dlerror());
        return nullptr;
    }
    // The && chain stops at the first missing name, so the dlerror reported below describes that
    // look-up; the fields after it stay null and the table is not returned.
    const bool complete = bind(library, "gtk_init_check", gtk.init_check) &&
                          bind(library, "gtk_window_new", gtk.window_new) &&
                          bind(library, "gtk_window_set_title", gtk.window_set_title) &&
                          bind(library, "gtk_window_set_resizable", gtk.window_set_resizable) &&
                          bind(library, "gtk_drawing_area_new", gtk.drawing_area_new) &&
                          bind(library, "gtk_widget_set_size_request", gtk.widget_set_size_request) &&
                          bind(library, "gtk_widget_add_events", gtk.widget_add_events) &&
                          bind(library, "gtk_widget_set_can_focus", gtk.widget_set_can_focus) &&
                          bind(library, "gtk_container_add", gtk.container_add) &&
                          bind(library, "gtk_widget_queue_draw", gtk.widget_queue_draw) &&
                          bind(library, "gtk_widget_show_all", gtk.widget_show_all) &&
                          bind(library, "gtk_widget_grab_focus", gtk.widget_grab_focus) &&
                          bind(library, "gdk_keyval_to_unicode", gtk.keyval_to_unicode);
    if (!complete) {
        g_printerr("pelmo: the GTK library lacks a function (%s).\n", dlerror());
        return nullptr;
    }
    return &gtk;
}

} // namespace

const GtkLibrary* GtkLibrary::get() {
    // Initialised once, thread-safely under C++ static-initialisation rules; a failed load is not
    // retried.
    static const GtkLibrary* gtk = load();
    return gtk;
}

} // namespace host
