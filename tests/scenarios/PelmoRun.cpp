/*
 * Runs the pelmo executable and the ad server as child processes for the scenario tests, with
 * everything kept in one temporary work folder. The constructor makes that folder, and every other
 * method builds its paths from it through path(). startAdServer spawns the server and learns its
 * address from the server's first line of output. makeCatalog lays out a catalog for the server,
 * run spawns pelmo headless and waits for it, and serverEvents reads back the server's log. The
 * destructor terminates and reaps a started server before it removes the folder the server logs
 * into.
 */
#include "PelmoRun.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/FileSystem.h"
#include "json/CJSONDeserializer.h"

#include <glib.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

PelmoRun::PelmoRun() {
    // g_dir_make_tmp fills in the XXXXXX to give a new folder under the system temporary folder;
    // the returned string belongs to us, so it is copied into m_dir and freed.
    gchar* dir = g_dir_make_tmp("pelmo-scenario-XXXXXX", nullptr);
    if (!dir)
        throw std::runtime_error("cannot make a temporary folder");
    m_dir = dir;
    g_free(dir);
}

PelmoRun::~PelmoRun() {
    // m_serverPid is still 0 unless a server was spawned; the server was spawned with
    // G_SPAWN_DO_NOT_REAP_CHILD, so waitpid is what reaps it after SIGTERM.
    if (m_serverPid > 0) {
        kill(m_serverPid, SIGTERM);
        waitpid(m_serverPid, nullptr, 0);
    }
    core::FileSystem::remove(m_dir);
}

std::string PelmoRun::startAdServer(const std::string& folder, const std::vector<std::string>& extraArgs) {
    // An empty folder means the demo catalog in the source tree.
    std::string catalog = folder.empty() ? std::string(PELMO_SOURCE_DIR) + "/server/catalog" : folder;
    std::string events = path("events.jsonl");
    // Port 0 leaves the choice of a free port to the server; the actual address comes back on its
    // first output line.
    std::vector<std::string> args{PELMO_ADSERVER, "--port", "0", "--catalog", catalog, "--event-log", events};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // The argv pointers point into the strings of args, so args must stay unchanged until the
    // spawn call returns.
    std::vector<gchar*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid pid = 0;
    gint out = -1;
    // Only the server's stdout is piped; on failure nothing was started and the empty URL is
    // returned.
    if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &pid, nullptr, &out, nullptr, nullptr))
        return {};
    // The pid is kept even if the announcement below turns out wrong, so the destructor still
    // stops the process.
    m_serverPid = pid;
    std::string line;
    char c = 0;
    // Reads one byte at a time up to the first newline or end of output, blocking until the server
    // prints its line.
    while (read(out, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    close(out);
    const std::string prefix = "listening on ";
    // Only a line that starts with "listening on " counts; the rest of that line is the base URL,
    // and any other line gives an empty string.
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

std::string PelmoRun::makeCatalog(const std::vector<std::pair<std::string, std::string>>& ads) {
    namespace fs = std::filesystem;
    // The demo catalog's static and landing folders are copied whole; fs::copy throws if either is
    // missing.
    const fs::path demo = fs::path(PELMO_SOURCE_DIR) / "server/catalog";
    const fs::path catalog = path("catalog");
    fs::create_directories(catalog / "ads");
    for (const char* folder : {"static", "landing"})
        fs::copy(demo / folder, catalog / folder, fs::copy_options::recursive);
    // Each ad goes to ads/<name>.json, and the name becomes its id in the server's answers (the
    // flex test expects /click/fade-pages for "fade-pages").
    for (const auto& [name, text] : ads)
        if (!core::FileSystem::writeAtomically((catalog / "ads" / (name + ".json")).string(),
                                               core::Data::fromString(text)))
            throw std::runtime_error("cannot write the ad " + name);
    return catalog.string();
}

int PelmoRun::run(const std::string& scenario, const std::vector<std::string>& extraArgs) {
    std::string script = path("scenario.txt");
    core::FileSystem::writeAtomically(script, core::Data::fromString(scenario));
    // The container sits in the work folder, so each PelmoRun gives pelmo a fresh one.
    std::vector<std::string> args{PELMO_EXECUTABLE, "--headless", "--script", script, "--container", path("container"),
                                  "--resources", PELMO_RESOURCES_DIR};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<gchar*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // pelmo gets a copy of this process's environment with the audio driver forced to dummy, and
    // then the setEnvironment entries in the order they were set, so a later entry for the same
    // name wins.
    gchar** envp = g_get_environ();
    envp = g_environ_setenv(envp, "PELMO_AUDIO_DRIVER", "dummy", TRUE);
    for (const auto& [name, value] : m_environment)
        envp = value ? g_environ_setenv(envp, name.c_str(), value->c_str(), TRUE)
                     : g_environ_unsetenv(envp, name.c_str());
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    // g_spawn_sync waits for pelmo to exit and gathers its whole stdout and stderr.
    bool ok = g_spawn_sync(nullptr, argv.data(), envp, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &status, &error);
    g_strfreev(envp);
    // output() holds stdout followed by stderr, not the two interleaved as they were written.
    m_output = std::string(out ? out : "") + std::string(err ? err : "");
    g_free(out);
    g_free(err);
    if (!ok) {
        m_output += error ? error->message : "spawn failed";
        g_clear_error(&error);
        return -1;
    }
    // A run ended by a signal, like a failed spawn, returns -1 rather than an exit status.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

// A missing log gives no events, and lines that fail to parse are skipped without notice.
std::vector<core::Value> PelmoRun::serverEvents() const {
    std::vector<core::Value> events;
    auto data = core::FileSystem::readFile(path("events.jsonl"));
    if (!data)
        return events;
    std::istringstream in(data->toString());
    std::string line;
    while (std::getline(in, line))
        if (auto event = CJSONDeserializer::deserializer()->deserialize(core::Data::fromString(line)))
            events.push_back(*event);
    return events;
}
