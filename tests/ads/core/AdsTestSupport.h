#pragma once

#include "ads/core/PennantURLDownload.h"

#include <memory>
#include <string>
#include <vector>

namespace ads_test {

// Points the app container at a fresh temporary directory for the length of a test, puts the
// ad client's single objects back to their first-use state against it, and removes it after.
class TempContainer {
public:
    TempContainer();
    ~TempContainer();
    TempContainer(const TempContainer&) = delete;
    TempContainer& operator=(const TempContainer&) = delete;
    const std::string& root() const noexcept { return m_root; }
    std::string caches() const;
    std::string documents() const;

private:
    std::string m_root;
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
