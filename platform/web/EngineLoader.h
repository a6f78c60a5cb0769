#pragma once

#include "platform/web/WebEngine.h"

#include <string>

namespace web {

// Loads the web engine's plugin on first use: from beside the executable, else from where the
// build put it. Never unloaded.
class EngineLoader {
public:
    // The engine, or null with `reason` saying why there is none (logged once).
    static engine::Engine* engine(std::string& reason);
};

} // namespace web
