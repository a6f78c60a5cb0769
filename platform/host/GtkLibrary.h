#pragma once

#include <gtk/gtk.h>

namespace host {

// The GTK functions the window front end calls, looked up in GTK's shared library when a window is
// first opened rather than linked: GTK and the windowing libraries it brings would otherwise be
// loaded at the start of every run, headless ones included.
struct GtkLibrary {
    // Loads GTK on the first call; null when its library or one of the functions is missing (the
    // reason is logged once). Never unloaded.
    static const GtkLibrary* get();

    decltype(&::gtk_init_check) init_check = nullptr;
    decltype(&::gtk_window_new) window_new = nullptr;
    decltype(&::gtk_window_set_title) window_set_title = nullptr;
    decltype(&::gtk_window_set_resizable) window_set_resizable = nullptr;
    decltype(&::gtk_drawing_area_new) drawing_area_new = nullptr;
    decltype(&::gtk_widget_set_size_request) widget_set_size_request = nullptr;
    decltype(&::gtk_widget_add_events) widget_add_events = nullptr;
    decltype(&::gtk_widget_set_can_focus) widget_set_can_focus = nullptr;
    decltype(&::gtk_container_add) container_add = nullptr;
    decltype(&::gtk_widget_queue_draw) widget_queue_draw = nullptr;
    decltype(&::gtk_widget_show_all) widget_show_all = nullptr;
    decltype(&::gtk_widget_grab_focus) widget_grab_focus = nullptr;
    decltype(&::gdk_keyval_to_unicode) keyval_to_unicode = nullptr;
};

} // namespace host
