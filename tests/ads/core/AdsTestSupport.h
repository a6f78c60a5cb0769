#pragma once

#include "ads/core/PennantEnvironment.h"
#include "ads/core/PennantURLDownload.h"

#include <memory>
#include <string>
#include <vector>

namespace ads_test {

// Points the app container at a fresh temporary directory for the length of a test, makes an ad
// client environment of its own over it, and removes the directory after.
class TempContainer {
public:
    TempContainer();
    ~TempContainer();
    TempContainer(const TempContainer&) = delete;
    TempContainer& operator=(const TempContainer&) = delete;
    const std::string& root() const noexcept { return m_root; }
    const std::shared_ptr<PennantEnvironment>& environment() const noexcept { return m_environment; }
    // The next launch of the application: a new environment over the same container and hosts.
    void relaunch();
    std::string caches() const;
    std::string documents() const;

private:
    std::string m_root;
    std::shared_ptr<PennantEnvironment> m_environment;
};

// Receives one download's outcome, like any owner would.
struct DownloadOwner {
    std::vector<std::string> calls; // "success" / "failure", in order
    std::vector<int> codes;
    std::string body;

    // Makes a download whose delegate is `owner` (the owner's lifetime decides the callbacks).
    static std::shared_ptr<PennantURLDownload> attach(const std::shared_ptr<DownloadOwner>& owner);
};

// Runs the main loop until `done` or ten real seconds pass.
bool runUntil(const std::function<bool()>& done, double seconds = 10);

// Runs what the main loop has ready now (queued calls, finished reads), never waiting for more.
void runReadyWork();

} // namespace ads_test
