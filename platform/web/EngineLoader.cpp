#include "platform/web/EngineLoader.h"

#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace web {

namespace {

struct Loaded {
    engine::Engine* engine = nullptr;
    std::string reason;
};

std::vector<std::string> candidatePaths() {
    std::vector<std::string> paths;
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        paths.push_back((executable.parent_path() / PELMO_WEB_ENGINE_FILE).string());
    paths.emplace_back(PELMO_WEB_ENGINE_BUILD_PATH);
    return paths;
}

Loaded load() {
    Loaded loaded;
    void* library = nullptr;
    std::string failures;
    for (const auto& path : candidatePaths()) {
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            continue;
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library)
            break;
        failures += std::string(failures.empty() ? "" : "; ") + dlerror();
    }
    if (!library) {
        loaded.reason = "the web engine's plugin cannot be loaded (" +
                        (failures.empty() ? std::string("not found") : failures) + ")";
        return loaded;
    }
    auto create = reinterpret_cast<engine::CreateEngineFunction>(dlsym(library, engine::kCreateEngineSymbol));
    if (!create) {
        loaded.reason = "the web engine's plugin has no entry point";
        return loaded;
    }
    engine::EngineSettings settings;
    // The engine's cookies, storage and caches stay in the app's own caches folder.
    const auto root = std::filesystem::path(core::Container::cachesDirectory()) / "WebKit";
    settings.dataDirectory = (root / "Data").string();
    settings.cacheDirectory = (root / "Cache").string();
    loaded.engine = create(settings, loaded.reason);
    if (!loaded.engine && loaded.reason.empty())
        loaded.reason = "the web engine did not start";
    return loaded;
}

} // namespace

engine::Engine* EngineLoader::engine(std::string& reason) {
    static const Loaded loaded = [] {
        Loaded result = load();
        if (!result.engine)
            core::Log::format("Web view: no web engine: %s.", result.reason.c_str());
        return result;
    }();
    reason = loaded.reason;
    return loaded.engine;
}

} // namespace web

// Sanitizer builds: the sanitizer's tracking of dynamically allocated thread-local storage misreads
// the blocks of libraries loaded at run time (the engine and GTK) and crashes the leak check at exit.
// Without that tracking such blocks are not scanned; what the engine keeps only there is listed in
// scripts/lsan.supp. Options given in the environment still take precedence.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
