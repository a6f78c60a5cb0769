#pragma once

#include "ads/public/PennantDelegate.h"
#include "tests/ads/core/AdsTestSupport.h"
#include "tests/platform/net/TestServer.h"

#include <deque>
#include <memory>
#include <string>

class PennantView;

namespace banner_test {

// A host that counts what the ad client tells it.
struct CountingHost : PennantDelegate {
    int received = 0;
    int failed = 0;
    std::optional<std::string> publisherId() override { return "c37d9e12b5f0a64"; }
    void didReceiveAd(PennantView&) override { ++received; }
    void didFailToReceiveAd(PennantView&) override { ++failed; }
};

// An ad network on loopback that serves the answers a test queues, one per ad request, with
// the pictures and icons they refer to, and the English string table. Its banners live in an
// environment of their own over a fresh container; the host application's banners (made through
// PennantView) are pointed at it as well.
class ScriptedNetwork {
public:
    ScriptedNetwork();
    ~ScriptedNetwork();

    // Answers in the order the ad requests arrive; an exhausted queue answers an empty body.
    void queueTextAd(const std::string& text);
    void queueImageBanner();
    void queueAnswer(std::string json) { m_answers.push_back(std::move(json)); }
    std::size_t adRequests() const;
    std::size_t pixelRequests() const;
    testing_support::TestServer& server() { return *m_server; }
    const std::shared_ptr<PennantEnvironment>& environment() const { return m_container.environment(); }
    // A banner in this network's environment, its first ad already requested.
    std::shared_ptr<PennantView> requestBanner(std::weak_ptr<PennantDelegate> host);
    // The next launch: a new environment over the same container.
    void relaunch();

private:
    ads_test::TempContainer m_container;
    std::unique_ptr<testing_support::TestServer> m_server;
    std::deque<std::string> m_answers;
    int m_served = 0;
};

// Runs the loop until the condition holds (ten real seconds at most).
bool runUntil(const std::function<bool()>& done);

} // namespace banner_test
