// pennant-adserver: the reference ad network. Serves a catalog folder on loopback, prints
// "listening on http://127.0.0.1:PORT" as its first line and runs until SIGINT or SIGTERM.
#include "server/AdServer.h"
#include "server/ServerOptions.h"

#include <cstdio>
#include <glib-unix.h>
#include <glib.h>
#include <iostream>

int main(int argc, char** argv) {
    // Drops argv[0], so the parser sees only the options.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    adserver::ServerOptions options;
    try {
        options = adserver::ServerOptions::parse(arguments, PENNANT_DEFAULT_CATALOG);
    } catch (const std::invalid_argument& e) {
        // A bad command line exits with status 2, after the message and the usage are written to
        // stderr.
        std::cerr << "pennant-adserver: " << e.what() << "\n" << adserver::ServerOptions::usage();
        return 2;
    }
    if (options.help) {
        std::cout << adserver::ServerOptions::usage();
        return 0;
    }

    try {
        adserver::AdServer server(options.config);
        server.listen();
        // Printed only after listen succeeds, and flushed at once because stdout to a pipe is
        // fully buffered and a waiting reader would otherwise not see the line.
        std::printf("listening on %s\n", server.url().c_str());
        std::fflush(stdout);

        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        // Captureless, so it converts to a GSourceFunc; returning G_SOURCE_REMOVE drops the
        // handler once it has quit the loop.
        auto quit = [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        };
        g_unix_signal_add(SIGINT, quit, loop);
        g_unix_signal_add(SIGTERM, quit, loop);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
    } catch (const std::exception& e) {
        std::cerr << "pennant-adserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
