// The web engine's plugin: WebKitGTK pages in offscreen GTK windows. Loaded at run time by the web
// view (never linked), it links no library of ours and talks to the view only through
// platform/web/WebEngine.h. Everything runs on GLib's default main context.

#include "platform/web/WebEngine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

using namespace web::engine;

// Marks a web view whose next navigation was already allowed.
constexpr const char* kPreapproved = "pelmo-preapproved-navigation";

// Wraps a WebKit policy decision and holds its own reference until it is answered. Only the first
// allow() or refuse() reaches WebKit, and later calls do nothing. A decision destroyed without an
// answer is refused, so WebKit is never left waiting.
class GtkDecision final : public Decision {
public:
    explicit GtkDecision(WebKitPolicyDecision* decision)
        : m_decision(WEBKIT_POLICY_DECISION(g_object_ref(decision))) {}
    ~GtkDecision() override {
        if (m_decision)
            refuse();
    }
    void allow() override { answer(true); }
    void refuse() override { answer(false); }

private:
    // Clearing m_decision after the answer is what makes every later answer, and the destructor's
    // refuse, a no-op.
    void answer(bool allow) {
        if (!m_decision)
            return;
        if (allow)
            webkit_policy_decision_use(m_decision);
        else
            webkit_policy_decision_ignore(m_decision);
        g_object_unref(m_decision);
        m_decision = nullptr;
    }
    WebKitPolicyDecision* m_decision;
};

// A navigation to a new window: allowing it loads its URL in the page's own view instead.
class NewWindowDecision final : public Decision {
public:
    // The weak pointer nulls m_view if the WebKit view is destroyed first. The decision can then
    // outlive the page, and allow() does nothing instead of loading into a dead view.
    NewWindowDecision(WebKitWebView* view, std::string url) : m_view(view), m_url(std::move(url)) {
        g_object_add_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
    }
    ~NewWindowDecision() override {
        if (m_view)
            g_object_remove_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
    }
    // The flag makes the next navigation decide-policy for this view allowed without asking the
    // client a second time; decidePolicy clears it on that first use.
    void allow() override {
        if (!m_view)
            return;
        // The load below asks again; it was just answered.
        g_object_set_data(G_OBJECT(m_view), kPreapproved, GINT_TO_POINTER(1));
        webkit_web_view_load_uri(m_view, m_url.c_str());
    }
    // Nothing to undo: the original request was already ignored in decidePolicy, or no window was
    // created in createWebView.
    void refuse() override {}

private:
    WebKitWebView* m_view;
    std::string m_url;
};

// Any navigation type not listed here, including types added by later WebKit releases, counts as
// Other.
NavigationKind kindOf(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return NavigationKind::Link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return NavigationKind::FormSubmission;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return NavigationKind::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return NavigationKind::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return NavigationKind::FormResubmission;
    default:
        return NavigationKind::Other;
    }
}

// A request with no URL gives an empty string, and one with no HTTP method is taken as a GET.
Navigation navigationOf(WebKitNavigationAction* action) {
    Navigation navigation;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    navigation.url = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    const char* method = webkit_uri_request_get_http_method(request);
    navigation.method = method ? method : "GET";
    navigation.kind = kindOf(webkit_navigation_action_get_navigation_type(action));
    return navigation;
}

// One WebKit view inside an offscreen GTK window. It reports loads, navigation and response
// decisions and damage to its PageClient, and takes synthetic pointer, scroll, key and focus
// events. All async work shares m_cancellable, which the destructor cancels, so no callback runs
// on a destroyed page.
class WebKitPage final : public Page {
public:
    // The window is shown at 320 × 480 before any size comes from the view. m_width starts at 0,
    // so this first setSize always applies. Every signal handler gets `this` as its data, which
    // the destructor relies on to disconnect them.
    WebKitPage(PageClient& client, WebKitWebContext* context, WebKitSettings* settings) : m_client(client) {
        m_window = gtk_offscreen_window_new();
        m_view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
        gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
        g_signal_connect(m_view, "decide-policy", G_CALLBACK(decidePolicy), this);
        g_signal_connect(m_view, "create", G_CALLBACK(createWebView), this);
        g_signal_connect(m_view, "load-changed", G_CALLBACK(loadChanged), this);
        g_signal_connect(m_view, "load-failed", G_CALLBACK(loadFailed), this);
        g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(loadFailedWithTlsErrors), this);
        g_signal_connect(m_view, "context-menu", G_CALLBACK(refuseContextMenu), this);
        g_signal_connect(m_window, "damage-event", G_CALLBACK(damaged), this);
        m_cancellable = g_cancellable_new();
        setSize(320, 480);
        gtk_widget_show_all(m_window);
    }

    // The order matters. Cancelling first makes pending script and resource reads finish as
    // cancelled without touching `this`. Disconnecting before stop_loading keeps the signals that
    // stopping may emit from reaching the client. Destroying the window also destroys the view
    // inside it.
    ~WebKitPage() override {
        g_cancellable_cancel(m_cancellable);
        g_object_unref(m_cancellable);
        disconnectMainResource();
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_signal_handlers_disconnect_by_data(m_window, this);
        webkit_web_view_stop_loading(m_view);
        gtk_widget_destroy(m_window);
    }

    void load(const std::string& url, CacheMode cacheMode) override {
        WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
        SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
        if (headers && cacheMode == CacheMode::Bypass) {
            soup_message_headers_replace(headers, "Cache-Control", "no-cache");
            soup_message_headers_replace(headers, "Pragma", "no-cache");
        } else if (headers && cacheMode == CacheMode::Revalidate) {
            soup_message_headers_replace(headers, "Cache-Control", "max-age=0");
        }
        webkit_web_view_load_request(m_view, request);
        g_object_unref(request);
    }
    void stop() override { webkit_web_view_stop_loading(m_view); }
    void reload() override { webkit_web_view_reload(m_view); }
    void goBack() override { webkit_web_view_go_back(m_view); }
    void goForward() override { webkit_web_view_go_forward(m_view); }
    bool isLoading() const override { return webkit_web_view_is_loading(m_view); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(m_view); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(m_view); }
    std::string url() const override {
        const char* uri = webkit_web_view_get_uri(m_view);
        return uri ? uri : "";
    }

    // The callback goes as heap user data; evaluated() takes ownership and deletes it on every
    // path, including cancellation, where it is never called.
    void evaluate(const std::string& script, std::function<void(bool, const std::string&)> done) override {
        auto* call = new std::function<void(bool, const std::string&)>(std::move(done));
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, m_cancellable, evaluated, call);
    }

    // Sizes below 1 become 1, so (0, -5) gives a 1 × 1 page. An unchanged size returns early. A
    // real change refits the page when scaling is on, since the zoom depends on the width.
    void setSize(int width, int height) override {
        width = width > 0 ? width : 1;
        height = height > 0 ? height : 1;
        if (width == m_width && height == m_height)
            return;
        m_width = width;
        m_height = height;
        gtk_widget_set_size_request(GTK_WIDGET(m_view), width, height);
        gtk_window_resize(GTK_WINDOW(m_window), width, height);
        if (m_scalesToFit)
            fitToWidth();
    }

    // Turning scaling off goes straight back to zoom 1; turning it on measures the page again.
    void setScalesToFit(bool scales) override {
        m_scalesToFit = scales;
        if (scales)
            fitToWidth();
        else
            webkit_web_view_set_zoom_level(m_view, 1);
    }

    // The window's surface is painted at the origin, clipped to the page's size, so nothing beyond
    // it reaches the view's context. save and restore keep the caller's own clip.
    void paint(cairo_t* cr) override {
        cairo_surface_t* surface = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(m_window));
        if (!surface)
            return;
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, m_width, m_height);
        cairo_clip(cr);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }

    // x and y are in view coordinates and serve as both window and root coordinates. The window
    // gets an extra reference because gdk_event_free, called in send(), releases one.
    void pointer(PointerPhase phase, double x, double y, std::uint32_t time) override {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_view));
        if (!window)
            return;
        GdkEvent* event = nullptr;
        if (phase == PointerPhase::Move) {
            event = gdk_event_new(GDK_MOTION_NOTIFY);
            event->motion.window = GDK_WINDOW(g_object_ref(window));
            event->motion.time = time;
            event->motion.x = event->motion.x_root = x;
            event->motion.y = event->motion.y_root = y;
            // Motion carries the button-1 mask between a Down and an Up, so the page sees a drag
            // rather than a hover.
            event->motion.state = m_buttonDown ? GDK_BUTTON1_MASK : 0;
        } else {
            event = gdk_event_new(phase == PointerPhase::Down ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
            event->button.window = GDK_WINDOW(g_object_ref(window));
            event->button.time = time;
            event->button.x = event->button.x_root = x;
            event->button.y = event->button.y_root = y;
            event->button.button = 1;
            // GDK states describe the moment before the event: a release still has button 1 held,
            // while a press does not yet.
            event->button.state = phase == PointerPhase::Up ? GDK_BUTTON1_MASK : 0;
            m_buttonDown = phase == PointerPhase::Down;
        }
        send(event);
    }

    // Smooth deltas in scroll units: positive dy scrolls the content down, and WebView turns each
    // 40 px of finger movement into one unit.
    void scroll(double x, double y, double dx, double dy, std::uint32_t time) override {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_view));
        if (!window)
            return;
        GdkEvent* event = gdk_event_new(GDK_SCROLL);
        event->scroll.window = GDK_WINDOW(g_object_ref(window));
        event->scroll.time = time;
        event->scroll.x = event->scroll.x_root = x;
        event->scroll.y = event->scroll.y_root = y;
        event->scroll.direction = GDK_SCROLL_SMOOTH;
        event->scroll.delta_x = dx;
        event->scroll.delta_y = dy;
        send(event);
    }

    // Backspace, newline and tab map to their named keys, other characters to their Unicode
    // keyval. The hardware keycode is the first one the keymap gives for that keyval, or 0 when
    // the layout has none, as for many non-Latin characters.
    void key(std::uint32_t character, std::uint32_t time) override {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_view));
        if (!window)
            return;
        guint keyval = character == '\b'   ? GDK_KEY_BackSpace
                       : character == '\n' ? GDK_KEY_Return
                       : character == '\t' ? GDK_KEY_Tab
                                           : gdk_unicode_to_keyval(character);
        guint16 keycode = 0;
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)),
                                              keyval, &keys, &count) &&
            count > 0)
            keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
        // Press and release carry the same keyval, keycode and text.
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            event->key.window = GDK_WINDOW(g_object_ref(window));
            event->key.time = time;
            event->key.keyval = keyval;
            event->key.hardware_keycode = keycode;
            // Eight bytes hold the longest UTF-8 sequence g_unichar_to_utf8 writes, plus its NUL.
            // Control characters and DEL carry empty text, so BackSpace and Return insert no
            // characters. The copy is g_strdup'd because gdk_event_free frees key.string.
            gchar text[8] = {};
            if (character >= 0x20 && character != 0x7f)
                g_unichar_to_utf8(character, text);
            event->key.string = g_strdup(text);
            event->key.length = static_cast<gint>(std::strlen(text));
            send(event);
        }
    }

    // Widget focus is grabbed only when gaining it; the focus-change event goes in both
    // directions.
    void setFocused(bool focused) override {
        if (focused)
            gtk_widget_grab_focus(GTK_WIDGET(m_view));
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m_view));
        if (!window)
            return;
        GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
        event->focus_change.window = GDK_WINDOW(g_object_ref(window));
        event->focus_change.in = focused ? TRUE : FALSE;
        send(event);
    }

private:
    // Each event gets the default seat's keyboard or pointer as its device. It is marked as sent,
    // delivered at once through gtk_widget_event and freed here.
    void send(GdkEvent* event) {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_view));
        if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
            GdkDevice* device = event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE ||
                                        event->type == GDK_FOCUS_CHANGE
                                    ? gdk_seat_get_keyboard(seat)
                                    : gdk_seat_get_pointer(seat);
            if (device)
                gdk_event_set_device(event, device);
        }
        event->any.send_event = TRUE;
        gtk_widget_event(GTK_WIDGET(m_view), event);
        gdk_event_free(event);
    }

    // Pages wider than the view are zoomed out to its width, as a phone shows a desktop page.
    void fitToWidth() {
        // Measures the page once it has loaded: finish() and setSize() call this again later. The
        // zoom is set back to 1 first, so the measured width is not already scaled.
        if (!m_scalesToFit || webkit_web_view_is_loading(m_view))
            return;
        // Measured at zoom 1, where a narrow page's width is the view's.
        webkit_web_view_set_zoom_level(m_view, 1);
        // The wider of the root element's and the body's scroll widths; an element that is missing
        // counts as 0.
        static const char kWidth[] =
            "Math.max(document.documentElement ? document.documentElement.scrollWidth : 0,"
            " document.body ? document.body.scrollWidth : 0)";
        auto* call =
            new std::function<void(bool, const std::string&)>([this](bool ok, const std::string& text) {
                // In CSS pixels, which the zoom does not change.
                const double contentWidth = ok ? g_ascii_strtod(text.c_str(), nullptr) : 0;
                // A page no wider than the view keeps zoom 1. A 980 px page in a 320 px view gets
                // zoom 320 / 980 ≈ 0.327. A failed measure gives 0, which never zooms.
                if (contentWidth > m_width)
                    webkit_web_view_set_zoom_level(m_view, m_width / contentWidth);
            });
        webkit_web_view_evaluate_javascript(m_view, kWidth, -1, nullptr, nullptr, m_cancellable, evaluated,
                                            call);
    }

    // A failed evaluation reports (false, "") and a cancelled one calls nothing. undefined and
    // null give (true, ""), and any other value gives its JavaScript string form, e.g. 42 gives
    // "42".
    static void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool, const std::string&)>> done(
            static_cast<std::function<void(bool, const std::string&)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
            const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_error_free(error);
            if (!cancelled && *done)
                (*done)(false, "");
            return;
        }
        std::string text;
        if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
            char* string = jsc_value_to_string(value);
            text = string ? string : "";
            g_free(string);
        }
        g_object_unref(value);
        if (*done)
            (*done)(true, text);
    }

    // Returning TRUE tells WebKit this code has taken the decision and will answer it, now or
    // through the Decision passed on. FALSE leaves it to WebKit's default.
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            auto* navigationDecision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(navigationDecision);
            Navigation navigation = navigationOf(action);
            if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                // The engine never opens a second window: the page's own view loads it, if allowed.
                navigation.newWindow = true;
                // The new-window request itself is always ignored; if the client allows it,
                // NewWindowDecision starts a fresh load in this view.
                webkit_policy_decision_ignore(decision);
                self->m_client.decideNavigation(
                    navigation, std::make_unique<NewWindowDecision>(self->m_view, navigation.url));
                return TRUE;
            }
            // A load started by NewWindowDecision::allow was already approved, so it passes once
            // without asking the client again.
            if (g_object_get_data(G_OBJECT(self->m_view), kPreapproved)) {
                g_object_set_data(G_OBJECT(self->m_view), kPreapproved, nullptr);
                webkit_policy_decision_use(decision);
                return TRUE;
            }
            self->m_client.decideNavigation(navigation, std::make_unique<GtkDecision>(decision));
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // Responses for subframes and subresources get WebKit's default handling; only the
            // main frame's main resource goes to the client.
            if (!webkit_response_policy_decision_is_main_frame_main_resource(responseDecision))
                return FALSE;
            WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
            const guint64 length = webkit_uri_response_get_content_length(response);
            // A length of 0, which WebKit also reports when the length is unknown, is passed on as
            // -1.
            self->m_client.decideResponse(length > 0 ? static_cast<std::int64_t>(length) : -1,
                                          std::make_unique<GtkDecision>(decision));
            return TRUE;
        }
        default:
            return FALSE;
        }
    }

    // window.open: nothing is created; the page's own view loads the URL if allowed.
    static GtkWidget* createWebView(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
        // Returning null creates no second view; the client decides whether this view loads the
        // URL instead.
        auto* self = static_cast<WebKitPage*>(data);
        Navigation navigation = navigationOf(action);
        navigation.newWindow = true;
        self->m_client.decideNavigation(navigation,
                                        std::make_unique<NewWindowDecision>(self->m_view, navigation.url));
        return nullptr;
    }

    // STARTED clears the previous load's flags and resource watch. REDIRECTED is not reported.
    // COMMITTED starts watching the main resource and then reports the commit.
    static void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        const char* uri = webkit_web_view_get_uri(view);
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            self->m_failed = false;
            self->m_finishPending = false;
            self->disconnectMainResource();
            self->m_client.loadStarted(uri ? uri : "");
            break;
        case WEBKIT_LOAD_REDIRECTED:
            break;
        case WEBKIT_LOAD_COMMITTED:
            self->watchMainResource();
            self->m_client.loadCommitted(uri ? uri : "");
            break;
        case WEBKIT_LOAD_FINISHED:
            // WebKit still emits FINISHED after a failure, and loadFailed has already reported
            // that load.
            if (self->m_failed)
                break;
            // Two orders end the same way. If the resource's data read completes first,
            // m_mainResource is already null and this finishes at once. If FINISHED comes first,
            // m_finishPending makes mainResourceData finish after reporting the size.
            if (self->m_mainResource) {
                // The main resource's size is checked before the load counts as finished.
                self->m_finishPending = true;
                break;
            }
            self->finish();
            break;
        }
    }

    // Refits before loadFinished, so the client sees the page at its fitted zoom.
    void finish() {
        m_finishPending = false;
        if (m_scalesToFit)
            fitToWidth();
        m_client.loadFinished();
    }

    // Holds its own reference on the committed load's main resource until it finishes or fails, or
    // the next load or the destructor drops it.
    void watchMainResource() {
        disconnectMainResource();
        WebKitWebResource* resource = webkit_web_view_get_main_resource(m_view);
        if (!resource)
            return;
        m_mainResource = WEBKIT_WEB_RESOURCE(g_object_ref(resource));
        g_signal_connect(m_mainResource, "finished", G_CALLBACK(mainResourceFinished), this);
        g_signal_connect(m_mainResource, "failed", G_CALLBACK(mainResourceFailed), this);
    }

    void disconnectMainResource() {
        if (!m_mainResource)
            return;
        g_signal_handlers_disconnect_by_data(m_mainResource, this);
        g_object_unref(m_mainResource);
        m_mainResource = nullptr;
    }

    // The watch is dropped before the data read starts, which lets LOAD_FINISHED take the direct
    // finish path from then on.
    static void mainResourceFinished(WebKitWebResource* resource, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        self->disconnectMainResource();
        webkit_web_resource_get_data(resource, self->m_cancellable, mainResourceData, self);
    }

    static void mainResourceFailed(WebKitWebResource*, GError*, gpointer data) {
        static_cast<WebKitPage*>(data)->disconnectMainResource();
    }

    // The destructor cancels m_cancellable, so a cancelled read is the one case where `data` may
    // point to a destroyed page. Any other error still reports, with the length left at 0 when
    // none came back.
    static void mainResourceData(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        gsize length = 0;
        guchar* bytes =
            webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
        if (!bytes && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);
            return; // the page is gone
        }
        if (error)
            g_error_free(error);
        g_free(bytes);
        auto* self = static_cast<WebKitPage*>(data);
        // The client gets the size before loadFinished, so it can end an oversized load before
        // that load counts as finished.
        self->m_client.mainResourceLoaded(length);
        if (self->m_finishPending && !self->m_failed)
            self->finish();
    }

    // Marking the load failed stops a pending or later finish from reporting it too. Returning
    // TRUE stops other handlers, WebKit's own error page among them.
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        self->m_failed = true;
        self->m_finishPending = false;
        self->disconnectMainResource();
        Failure failure;
        failure.domain = g_quark_to_string(error->domain);
        failure.code = error->code;
        failure.message = error->message ? error->message : "";
        failure.url = uri ? uri : "";
        self->m_client.loadFailed(failure);
        return TRUE;
    }

    // The code is the bitmask of certificate problems rather than an error code. Returning TRUE
    // keeps WebKit from also emitting load-failed, so the failure is reported once.
    static gboolean loadFailedWithTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                            GTlsCertificateFlags errors, gpointer data) {
        auto* self = static_cast<WebKitPage*>(data);
        self->m_failed = true;
        self->m_finishPending = false;
        self->disconnectMainResource();
        Failure failure;
        failure.domain = "GTlsCertificateFlags";
        failure.code = static_cast<int>(errors);
        failure.message = "The server's certificate is not trusted.";
        failure.url = uri ? uri : "";
        self->m_client.loadFailed(failure);
        return TRUE;
    }

    // Returning TRUE means no context menu is ever shown.
    static gboolean refuseContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                      gpointer) {
        return TRUE;
    }

    // The client learns the page's pixels changed. FALSE lets GTK go on handling the damage.
    static gboolean damaged(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<WebKitPage*>(data)->m_client.contentChanged();
        return FALSE;
    }

    PageClient& m_client;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    GCancellable* m_cancellable = nullptr;
    // Non-null only between a load's commit and its main resource finishing or failing.
    WebKitWebResource* m_mainResource = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_scalesToFit = false;
    // Set by a pointer Down and cleared by Up; it gives motion events their button state.
    bool m_buttonDown = false;
    // Set by either failure signal and cleared when the next load starts.
    bool m_failed = false;
    // LOAD_FINISHED came before the main resource's size was read; mainResourceData then finishes
    // the load.
    bool m_finishPending = false;
};

class WebKitEngine final : public Engine {
public:
    // One web context and one settings object, shared by every page. The context keeps the data
    // manager, so the local reference is dropped at once.
    explicit WebKitEngine(const EngineSettings& settings) {
        WebKitWebsiteDataManager* manager =
            webkit_website_data_manager_new("base-data-directory", settings.dataDirectory.c_str(),
                                            "base-cache-directory", settings.cacheDirectory.c_str(), nullptr);
        m_context = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
        m_settings = webkit_settings_new();
        webkit_settings_set_enable_javascript(m_settings, TRUE);
        // Scripts run, but cannot open windows by themselves, read other files from file URLs, or
        // use the developer tools, WebGL, Web Audio or media capture.
        webkit_settings_set_javascript_can_open_windows_automatically(m_settings, FALSE);
        webkit_settings_set_allow_file_access_from_file_urls(m_settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(m_settings, FALSE);
        webkit_settings_set_enable_developer_extras(m_settings, FALSE);
        webkit_settings_set_enable_webgl(m_settings, FALSE);
        webkit_settings_set_enable_webaudio(m_settings, FALSE);
        webkit_settings_set_enable_media_stream(m_settings, FALSE);
        // Software rendering: it works on every display, Xvfb and broadway included, and the
        // pixels are ours to composite.
        webkit_settings_set_hardware_acceleration_policy(m_settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    // `reason` is not set here: this engine always makes a page.
    std::unique_ptr<Page> createPage(PageClient& client, std::string&) override {
        return std::make_unique<WebKitPage>(client, m_context, m_settings);
    }

private:
    WebKitWebContext* m_context = nullptr;
    WebKitSettings* m_settings = nullptr;
};

} // namespace

// C linkage and default visibility let the web view find this function by its plain name when it
// loads the plugin at run time.
extern "C" __attribute__((visibility("default"))) Engine*
pelmo_web_create_engine(const EngineSettings& settings, std::string& reason) {
    // Fails, with a reason for the caller, when GTK cannot open a display.
    if (!gtk_init_check(nullptr, nullptr)) {
        reason = "no display to render web pages on";
        return nullptr;
    }
    // Broadway reports no resolution (-1), which the engine turns into a negative page scale:
    // nothing but the page's background would show.
    if (GdkScreen* screen = gdk_screen_get_default(); screen && gdk_screen_get_resolution(screen) <= 0)
        gdk_screen_set_resolution(screen, 96);
    // Made once per process: later calls return the same engine and do not read `settings` again.
    static WebKitEngine* engine = new WebKitEngine(settings);
    return engine;
}
