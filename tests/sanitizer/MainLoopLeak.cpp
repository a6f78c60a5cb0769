// Leaks one block from a GLib main-loop callback, then exits. Run by CTest in the sanitizer build
// with the project's leak suppressions: LeakSanitizer must still report the block, so a
// suppression that matches GLib's dispatch frames (and with them everything our callbacks
// allocate) fails this test.
#include <glib.h>

#include <cstdio>

namespace {

void* volatile g_sink = nullptr;

__attribute__((noinline)) void leakFromIdle() {
    g_sink = new char[4242];
    g_sink = nullptr; // the only pointer is dropped: a true leak
}

gboolean onIdle(gpointer) {
    leakFromIdle();
    return G_SOURCE_REMOVE;
}

} // namespace

int main() {
    g_idle_add(onIdle, nullptr);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::puts("leaked one block from a main-loop callback");
    return 0;
}
