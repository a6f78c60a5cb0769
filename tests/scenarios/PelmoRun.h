#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Runs the pelmo executable headless with a scenario in a fresh temporary container, and keeps
// what it left behind (capture, screenshots, dumps) in a work folder removed at the end.
class PelmoRun {
public:
    PelmoRun();
    ~PelmoRun();
    PelmoRun(const PelmoRun&) = delete;
    PelmoRun& operator=(const PelmoRun&) = delete;

    const std::string& dir() const { return m_dir; }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // Sets (or, with nullopt, removes) a variable in the environment pelmo runs in, which is
    // otherwise this process's.
    void setEnvironment(std::string name, std::optional<std::string> value) {
        m_environment.emplace_back(std::move(name), std::move(value));
    }

    // Writes the scenario, runs pelmo with it and the extra arguments; returns the exit status.
    int run(const std::string& scenario, const std::vector<std::string>& extraArgs = {});
    const std::string& output() const { return m_output; }

    // Starts pennant-adserver with the demo catalog (or the catalog folder given) on a free port,
    // logging events into path("events.jsonl"), with any further arguments (such as faults);
    // returns its base URL (empty on failure). Stopped with this object.
    std::string startAdServer(const std::string& catalog = {},
                              const std::vector<std::string>& extraArgs = {});

    // A catalog folder in the work folder with the demo catalog's static files and landing pages
    // and only the ads given (file name without ".json", and its text); returns its path.
    std::string makeCatalog(const std::vector<std::pair<std::string, std::string>>& ads);

    // The ad server's events so far (one JSON object per line of path("events.jsonl")).
    std::vector<core::Value> serverEvents() const;

private:
    std::string m_dir;
    std::string m_output;
    int m_serverPid = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;
};
