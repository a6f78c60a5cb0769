// Linked into every test program: what the whole run needs before main starts.

#include <cstdlib>

namespace {

// GLib's settings stay in memory: the default backend opens (and creates) the settings database
// in the user's home as soon as a library asks for a setting, and tests write nothing outside
// their temporary folders. Set before main, so before anything can have started GIO; programs
// the tests start inherit it.
const bool kMemorySettings = [] { return setenv("GSETTINGS_BACKEND", "memory", 1) == 0; }();

} // namespace
