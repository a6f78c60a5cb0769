/*
 * Shows the screen in a GTK window. A drawing area is sized to the screen times the scale.
 * Presses, moves and releases of mouse button 1 become touches in screen points, and key presses
 * go to KeyInput. Each GTK draw renders a compositor frame and paints its image. The compositor
 * asks for redraws through a frame handler that queues a GTK draw. WindowState lives on run()'s
 * stack and is passed by pointer to every callback, and closing the window quits the main run
 * loop, which ends run().
 */
#include "platform/host/WindowHost.h"

#include "platform/foundation/RunLoop.h"
#include "platform/host/GtkLibrary.h"
#include "platform/host/KeyInput.h"
#include "platform/host/Options.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"

#include <cairo.h>

#include <string>

namespace host {

namespace {

// `pressed` is true only between a button-1 press and its release, so motion without a press and
// stray releases make no touches.
struct WindowState {
    const GtkLibrary* gtk = nullptr;
    GtkWidget* area = nullptr;
    double scale = 1;
    bool pressed = false;
};

// A frame is rendered for every draw signal, then copied to the widget.
gboolean onDraw(GtkWidget* /*widget*/, cairo_t* cr, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    auto& compositor = ui::Compositor::shared();
    compositor.renderFrame();
    auto image = compositor.screenImage();
    if (image) {
        cairo_save(cr);
        // The screen image is already at the window's scale: one image pixel per device pixel.
        cairo_scale(cr, 1.0 / image->scale() * state->scale, 1.0 / image->scale() * state->scale);
        cairo_set_source_surface(cr, image->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return TRUE;
}

// Divides widget coordinates by the scale: at scale 2, (200, 300) becomes the screen point (100,
// 150).
gfx::Point toScreen(const WindowState* state, double x, double y) {
    return {x / state->scale, y / state->scale};
}

gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // Other buttons, and the extra double- and triple-click events GTK sends for button 1, are
    // swallowed without a touch.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS)
        return TRUE;
    state->pressed = true;
    ui::Application::shared().touchDown(toScreen(state, event->x, event->y));
    return TRUE;
}

gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (state->pressed)
        ui::Application::shared().touchMove(toScreen(state, event->x, event->y));
    return TRUE;
}

gboolean onRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // A release counts only after a press has been recorded, so every touchUp follows a touchDown.
    if (event->button != 1 || !state->pressed)
        return TRUE;
    state->pressed = false;
    ui::Application::shared().touchUp(toScreen(state, event->x, event->y));
    return TRUE;
}

gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // Returns FALSE when KeyInput does not take the key, so GTK can go on handling it.
    return KeyInput::deliverKeyPress(event->keyval, event->state,
                                     state->gtk->keyval_to_unicode(event->keyval))
               ? TRUE
               : FALSE;
}

void onDestroy(GtkWidget*, gpointer) {
    core::RunLoop::main().quit();
}

} // namespace

int WindowHost::run(const Options& options) {
    const GtkLibrary* gtk = GtkLibrary::get();
    // Exits with status 1 when the GTK library is unavailable or no display can be opened.
    if (!gtk || !gtk->init_check(nullptr, nullptr)) {
        g_printerr("pelmo: cannot open a display; use --headless with --script, or scripts/run for the "
                   "browser mode.\n");
        return 1;
    }
    WindowState state;
    state.gtk = gtk;
    state.scale = options.scale;
    auto& compositor = ui::Compositor::shared();
    compositor.setScale(options.scale);

    GtkWidget* window = gtk->window_new(GTK_WINDOW_TOPLEVEL);
    gtk->window_set_title(reinterpret_cast<GtkWindow*>(window), "Pelmo");
    gtk->window_set_resizable(reinterpret_cast<GtkWindow*>(window), FALSE);
    state.area = gtk->drawing_area_new();
    // At scale 2 the area asks for twice the screen's point size in pixels.
    gtk->widget_set_size_request(state.area, static_cast<int>(ui::Screen::kWidth * options.scale),
                                 static_cast<int>(ui::Screen::kHeight * options.scale));
    gtk->widget_add_events(state.area,
                           GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk->widget_set_can_focus(state.area, TRUE);
    gtk->container_add(reinterpret_cast<GtkContainer*>(window), state.area);
    g_signal_connect(state.area, "draw", G_CALLBACK(onDraw), &state);
    g_signal_connect(state.area, "button-press-event", G_CALLBACK(onPress), &state);
    g_signal_connect(state.area, "motion-notify-event", G_CALLBACK(onMotion), &state);
    g_signal_connect(state.area, "button-release-event", G_CALLBACK(onRelease), &state);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), &state);
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), &state);

    // The handler captures the stack's WindowState by reference; it is valid only while run() is
    // on the stack, so it is cleared after the loop.
    compositor.setFrameRequestHandler([&state] {
        if (state.area)
            state.gtk->widget_queue_draw(state.area);
    });

    gtk->widget_show_all(window);
    gtk->widget_grab_focus(state.area);
    // Blocks until onDestroy quits the loop.
    core::RunLoop::main().run();
    compositor.setFrameRequestHandler(nullptr);
    state.area = nullptr;
    return 0;
}

} // namespace host
