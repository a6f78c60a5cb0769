#include "platform/host/ApplicationMain.h"

#include "platform/audio/SystemSounds.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/host/Options.h"
#include "platform/host/ScenarioRunner.h"
#include "platform/host/URLPresenter.h"
#include "platform/host/WindowHost.h"
#include "platform/interface/InterfaceLoader.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"

#include <glib.h>

#include <cstdio>

namespace host {

namespace {

constexpr const char* kVersion = "1.0";

// The owner of the main interface file: the application, whose one outlet is its delegate.
class ApplicationOwner : public ui::InterfaceObject {
public:
    bool setOutlet(const std::string& name, const ui::Outlet& value) override {
        if (name != "delegate")
            return false;
        auto delegate = std::dynamic_pointer_cast<ui::ApplicationDelegate>(value.object);
        if (!delegate)
            return false;
        ui::Application::shared().setDelegate(delegate);
        return true;
    }
};

int runHeadless(const Options& options) {
    // The command line refuses --headless without a scenario: nothing would drive or end the run.
    if (!options.script)
        return 2;
    auto text = core::FileSystem::readFile(*options.script);
    if (!text) {
        std::fprintf(stderr, "pelmo: cannot read the scenario '%s'\n", options.script->c_str());
        return 2;
    }
    std::vector<ScenarioRunner::Command> commands;
    std::string error;
    if (!ScenarioRunner::parse(text->toString(), commands, error)) {
        std::fprintf(stderr, "pelmo: %s: %s\n", options.script->c_str(), error.c_str());
        return 2;
    }
    return ScenarioRunner(std::move(commands)).run() ? 0 : 1;
}

} // namespace

int ApplicationMain(int argc, char** argv,
                    const std::function<bool(const Options&, std::string& error)>& configure) {
    std::vector<std::string> args(argv, argv + argc);
    std::string program = args.empty() ? "pelmo" : args[0];
    std::string error;
    auto parsed = Options::parse(args, error);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), Options::usage(program).c_str());
        return 2;
    }
    Options options = *parsed;
    if (options.headless) {
        // Without a window there are no desktop settings to follow, and the default backend
        // would open (creating it if need be) the settings database in the user's home as soon
        // as a library asks for a setting (the network's proxy settings). Chosen before
        // anything starts GIO, which reads this once.
        g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    }
    if (options.help) {
        std::fputs(Options::usage(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("pelmo %s\n", kVersion);
        return 0;
    }

    if (options.logFile)
        core::Log::setFile(*options.logFile);
    if (options.resources)
        core::Bundle::main().setResourcesDirectory(*options.resources);
    if (options.container)
        core::Container::setRoot(*options.container);
    if (options.language)
        core::UserDefaults::standard().registerDefaults(core::Dictionary{
            {"AppleLanguages", core::Value(core::Value::Array{core::Value::fromUtf8(*options.language)})}});
    if (options.virtualTime)
        core::RunLoop::main().useVirtualClock();
    if (options.audioCapture && !audio::SystemSounds::shared().startCapture(*options.audioCapture)) {
        std::fprintf(stderr, "%s: cannot capture sound into '%s'\n", program.c_str(), options.audioCapture->c_str());
        return 2;
    }
    if (configure && !configure(options, error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
    }
    ui::Compositor::shared().setScale(options.headless ? 1 : options.scale);
    URLPresenter::install(options.openUrls ? URLPresenter::DesktopOpener(URLPresenter::openOnDesktop)
                                           : nullptr);

    // The main interface file creates the delegate, the window and the first controller.
    std::string nib = options.interface.value_or("");
    if (nib.empty()) {
        // A setting may choose another variant of the main interface.
        nib = core::UserDefaults::standard().string("PelmoMainInterface").value_or(
            core::Bundle::main().infoString("NSMainNibFile").value_or("MainWindow"));
    }
    auto owner = std::make_shared<ApplicationOwner>();
    core::Error loadError;
    auto loaded = ui::InterfaceLoader::load(nib, owner, &loadError);
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), loadError.description.value_or("cannot load").c_str());
        return 2;
    }
    auto& app = ui::Application::shared();
    if (auto delegate = app.delegate())
        delegate->applicationDidFinishLaunching();

    int status = options.headless ? runHeadless(options) : WindowHost::run(options);

    if (auto delegate = app.delegate())
        delegate->applicationWillTerminate();
    audio::SystemSounds::shared().stopCapture();
    loaded.reset();
    app.reset();
    return status;
}

} // namespace host
