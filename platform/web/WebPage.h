#pragma once

#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace core {
class Timer;
}

namespace web {

// The state and rules behind a web view: the engine's page, the navigation policy, the load's
// time-out and size cap, the error codes and the delegate's callbacks. The engine's reports are
// queued and handled on the main loop in their order, so the delegate never runs inside the
// engine and may release the view from any callback.
class WebPage final : public engine::PageClient {
public:
    explicit WebPage(WebView& view);
    ~WebPage() override;
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    std::weak_ptr<WebViewDelegate> delegate;
    std::optional<URLRequest> request;
    bool scalesPageToFit = false;

    // The engine's page, made on first need; null when there is no engine (`reason` says why).
    engine::Page* page();
    // The engine's page if one was made.
    engine::Page* existingPage() const { return m_page.get(); }
    const std::string& unavailableReason() const { return m_reason; }

    void load(const URLRequest& request);
    void stop();
    bool isLoading() const { return m_loading; }
    void evaluate(const std::string& script, std::function<void(const std::string&)> completion);

    // engine::PageClient
    void decideNavigation(const engine::Navigation& navigation,
                          std::unique_ptr<engine::Decision> decision) override;
    void decideResponse(std::int64_t expectedLength, std::unique_ptr<engine::Decision> decision) override;
    void loadStarted(const std::string& url) override;
    void loadCommitted(const std::string& url) override;
    void loadFinished() override;
    void loadFailed(const engine::Failure& failure) override;
    void mainResourceLoaded(std::uint64_t bytes) override;
    void contentChanged() override;

private:
    std::weak_ptr<ui::View> weakView() const;
    // Queues `handler` to run on the main loop with this page, if its view is still there.
    void queue(std::function<void(WebPage&)> handler);
    // The same for a report about the current load: dropped if the view was stopped or given
    // another load meanwhile.
    void queueLoadEvent(std::function<void(WebPage&)> handler);
    void handleNavigation(const engine::Navigation& navigation, engine::Decision& decision,
                          std::uint64_t generation);
    void handleStarted(const std::string& url);
    void handleFinished();
    void fail(int code, const std::string& description, const std::string& url, const std::string& domain);
    // The load ends (finished or failed): later reports of it are ignored until the next starts.
    void endLoad();
    void beginLoadActivity(double timeout);
    void timedOut();
    void setRequestURL(const std::string& url);

    WebView& m_view;
    std::unique_ptr<engine::Page> m_page;
    std::string m_reason;
    bool m_loading = false;
    bool m_ended = true;
    // loadRequest was called and the engine has not started it yet.
    bool m_awaitingStart = false;
    // Bumped by stopLoading: navigations waiting for the delegate's answer are then refused.
    std::uint64_t m_generation = 0;
    std::shared_ptr<core::Timer> m_timeout;
    std::shared_ptr<void> m_activity;
};

} // namespace web
