#pragma once

#include <functional>
#include <string>

namespace host {

struct Options;

// Runs the application: reads the command line, prepares the container, the bundle, the clock
// and the sound capture, loads the main interface file (which creates the application delegate,
// its window and controllers), tells the delegate that launching has finished, and then hands
// over to the chosen front end until it ends. Returns the process exit status.
//
// `configure` lets the caller apply its own settings from the command line (the ad client's
// hosts, a simulated location) before the interface is loaded; it returns false with a reason
// to stop the launch.
int ApplicationMain(int argc, char** argv,
                    const std::function<bool(const Options&, std::string& error)>& configure = {});

} // namespace host
