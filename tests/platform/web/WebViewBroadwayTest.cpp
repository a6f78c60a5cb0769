/*
 * Checks that a web view's page can be rendered into a picture when GTK draws through a broadway
 * display. The test is skipped when neither daemon name is on the path; otherwise
 * showPageOnBroadway runs in a child process started by EXPECT_EXIT, launches the daemon there,
 * points GTK at it through the environment, loads a red-topped page from the fixture's server and
 * samples the view's picture. Its exit code tells how far it got, and only 0 passes.
 */
#include "tests/platform/web/WebTestSupport.h"

#include "platform/ui/Compositor.h"

#include <gio/gio.h>
#include <glib.h>

#include <csignal>
#include <cstdlib>
#include <sys/types.h>
#include <sys/wait.h>

namespace {

using namespace webtest;

// Returns the full path of the first daemon found on the path, or an empty string;
// g_find_program_in_path hands back an allocated string, freed here after copying.
std::string broadwayDaemon() {
    for (const char* name : {"broadwayd", "gtk3-broadwayd"})
        if (gchar* path = g_find_program_in_path(name)) {
            std::string found = path;
            g_free(path);
            return found;
        }
    return {};
}

// In a process of its own: a broadway display (the browser front end's), a page of block
// content on it, and its pixels in the view's picture.
void showPageOnBroadway(const std::string& daemon, const std::string& url) {
    // Display number and port come from the process id so parallel test processes rarely collide:
    // pid 12345 gives display :85 (40 + 45) and port 33345 (21000 + 12345).
    const int number = 40 + ::getpid() % 50;
    const std::string display = ":" + std::to_string(number);
    const std::string port = std::to_string(21000 + ::getpid() % 20000);
    gchar* argv[] = {const_cast<gchar*>(daemon.c_str()),
                     const_cast<gchar*>("--address"),
                     const_cast<gchar*>("127.0.0.1"),
                     const_cast<gchar*>("--port"),
                     const_cast<gchar*>(port.c_str()),
                     const_cast<gchar*>(display.c_str()),
                     nullptr};
    GPid pid = 0;
    // Exit code 3: the daemon could not be started.
    if (!g_spawn_async(nullptr, argv, nullptr,
                       GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                       &pid, nullptr))
        std::exit(3);
    // Every later exit goes through here, so the daemon is stopped and reaped whatever the
    // outcome.
    auto finish = [pid](int status) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        // At once: exit handlers would find GTK's display gone and end the process otherwise.
        ::_exit(status);
    };
    // GTK connects once: wait until the daemon listens (nothing on our loop tells when).
    GSocketClient* client = g_socket_client_new();
    bool listening = false;
    // Up to 200 tries with a 0.05-second run of the main loop between them, about 10 seconds,
    // before giving up with exit code 4.
    for (int attempt = 0; attempt < 200 && !listening; ++attempt) {
        GSocketConnection* connection = g_socket_client_connect_to_host(
            client, "127.0.0.1", static_cast<guint16>(std::stoi(port)), nullptr, nullptr);
        listening = connection != nullptr;
        if (connection)
            g_object_unref(connection);
        else
            core::RunLoop::main().runFor(0.05);
    }
    g_object_unref(client);
    if (!listening)
        finish(4);
    // Only this child's environment changes, before its view is created: GTK is made to ignore any
    // X11 or Wayland display and use the broadway one.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "broadway", 1);
    setenv("BROADWAY_DISPLAY", display.c_str(), 1);

    auto delegate = std::make_shared<RecordingDelegate>();
    auto view = web::WebView::create({0, 0, 200, 300});
    view->setDelegate(delegate);
    view->loadRequest(requestFor(url));
    // Exit code 5 when the load fails or never ends.
    if (!waitUntil([&] { return !delegate->events.empty() && delegate->events.back() != "start"; }) ||
        delegate->events.back() != "finish")
        finish(5);
    // The picture can lag the finished load, so it is polled: (50, 50) must be inside the
    // 100-pixel red block and (50, 150) below it on the white page.
    const bool shown = waitUntil([&] {
        auto picture = ui::Compositor::shared().renderView(*view);
        return picture && picture->pixelAt(50, 50) == gfx::Color::red() &&
               picture->pixelAt(50, 150) == gfx::Color::white();
    });
    finish(shown ? 0 : 6);
}

TEST_F(WebViewTest, PagesShowOnTheBroadwayDisplay) {
    const auto daemon = broadwayDaemon();
    if (daemon.empty())
        GTEST_SKIP() << "no broadway daemon installed";
    server.route("/block",
                 html("<body style='margin:0'><div style='height:100px;background:red'></div></body>"));
    // The threadsafe death-test style runs the child as a fresh run of the test binary, so it does
    // not inherit the parent's threads or GTK state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(showPageOnBroadway(daemon, server.url("/block")), ::testing::ExitedWithCode(0), "");
}

} // namespace
