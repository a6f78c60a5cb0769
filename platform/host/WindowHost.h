#pragma once

namespace host {

struct Options;

// The interactive front end: a GTK window showing the 320 by 480 screen at scale 1 or 2. The
// mouse is the finger; typed keys go to the focused text field. Under GDK_BACKEND=broadway the
// same window is served to a web browser.
class WindowHost {
public:
    // Runs until the window is closed; returns the process exit status.
    static int run(const Options& options);
};

} // namespace host
