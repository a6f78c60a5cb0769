/*
 * Runs one web view's page: it creates the engine page on first need, turns requests into engine
 * loads, and receives the engine's PageClient reports, which it posts to the main loop before
 * anything reaches the delegate. Each posted handler runs against whatever WebPage the view holds
 * at that moment. Load reports also carry the generation current when they were queued, and load,
 * stop and timeouts raise it so that stale reports are dropped. m_loading, m_ended and
 * m_awaitingStart follow one load from beginLoadActivity to endLoad, and the delegate hears its
 * end through fail or handleFinished.
 */
#include "platform/web/WebPage.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/URLHandOff.h"
#include "platform/web/EngineLoader.h"

#include <utility>

namespace web {

namespace {

// The schemes the engine shows itself; anything else is the system's business.
bool isWebScheme(const std::string& scheme) {
    // Schemes outside this list never reach the engine: load sends them straight to
    // handleNavigation, which refuses them there.
    return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data" || scheme == "blob";
}

engine::CacheMode cacheModeOf(CachePolicy policy) {
    switch (policy) {
    case CachePolicy::ReloadIgnoringLocalCacheData:
        return engine::CacheMode::Revalidate;
    case CachePolicy::ReturnCacheDataElseLoad:
        return engine::CacheMode::PreferCache;
    case CachePolicy::ReturnCacheDataDontLoad:
        return engine::CacheMode::CacheOnly;
    case CachePolicy::ReloadIgnoringLocalAndRemoteCacheData:
        return engine::CacheMode::Bypass;
    case CachePolicy::UseProtocolCachePolicy:
        break;
    }
    return engine::CacheMode::Normal;
}

NavigationType navigationTypeOf(engine::NavigationKind kind) {
    switch (kind) {
    case engine::NavigationKind::Link:
        return NavigationType::LinkClicked;
    case engine::NavigationKind::FormSubmission:
        return NavigationType::FormSubmitted;
    case engine::NavigationKind::BackForward:
        return NavigationType::BackForward;
    case engine::NavigationKind::Reload:
        return NavigationType::Reload;
    case engine::NavigationKind::FormResubmission:
        return NavigationType::FormResubmitted;
    case engine::NavigationKind::Other:
        break;
    }
    return NavigationType::Other;
}

// Every failure reported to the delegate uses this domain, including engine errors translated by
// urlErrorCode.
constexpr const char* kErrorDomain = "NSURLErrorDomain";
// In seconds; used when a request's timeout is zero, negative or NaN, since the test in
// beginLoadActivity is !(timeout > 0).
constexpr double kDefaultTimeout = 60;

} // namespace

WebPage::WebPage(WebView& view) : m_view(view) {}

// The timer reaches the page only through a weak view, but it is cancelled here so that no timeout
// stays scheduled past this page.
WebPage::~WebPage() {
    if (m_timeout)
        m_timeout->invalidate();
}

// Queued work holds this weak view and checks whether the view still exists before touching the
// page.
std::weak_ptr<ui::View> WebPage::weakView() const {
    return m_view.weak_from_this();
}

// Creates the engine page once. A non-empty m_reason records an earlier failure, so after one
// failed attempt this returns null without retrying. The new page takes the view's bounds
// truncated to whole pixels (a width of 320.7 becomes 320) and the current scalesPageToFit.
engine::Page* WebPage::page() {
    if (m_page || !m_reason.empty())
        return m_page.get();
    if (auto* engine = EngineLoader::engine(m_reason)) {
        m_page = engine->createPage(*this, m_reason);
        if (m_page) {
            const auto bounds = m_view.bounds();
            m_page->setSize(static_cast<int>(bounds.size().width), static_cast<int>(bounds.size().height));
            m_page->setScalesToFit(scalesPageToFit);
        } else if (m_reason.empty()) {
            m_reason = "the web engine cannot show pages";
        }
    }
    return m_page.get();
}

// The handler receives the view's current WebPage as an argument instead of capturing this, and it
// is skipped if the view is gone by the time it runs.
void WebPage::queue(std::function<void(WebPage&)> handler) {
    core::RunLoop::main().post([weak = weakView(), handler = std::move(handler)] {
        auto view = weak.lock();
        if (!view)
            return;
        auto& webView = static_cast<WebView&>(*view);
        if (auto* self = webView.m_page.get())
            handler(*self);
    });
}

// Adds a generation check on top of queue: a report queued at generation 4 is dropped if a stop
// has raised the generation to 5 before it runs.
void WebPage::queueLoadEvent(std::function<void(WebPage&)> handler) {
    queue([generation = m_generation, handler = std::move(handler)](WebPage& self) {
        if (generation == self.m_generation)
            handler(self);
    });
}

void WebPage::load(const URLRequest& newRequest) {
    request = newRequest;
    // A new generation makes any reports still queued for the previous load stale.
    ++m_generation;
    const std::string url = newRequest.url.absoluteString();
    const std::string scheme = newRequest.url.scheme();
    if (!isWebScheme(scheme)) {
        // m_awaitingStart stays true until the delegate answers; handleNavigation then ends the
        // load, because a non-web scheme is always refused.
        m_loading = true;
        m_ended = false;
        m_awaitingStart = true;
        beginLoadActivity(newRequest.timeoutInterval);
        // Never handed to the engine: the delegate decides, and the system takes what it can.
        engine::Navigation navigation;
        navigation.url = url;
        navigation.method = "GET";
        const auto generation = m_generation;
        queue([navigation, generation](WebPage& self) {
            // This decision ignores both answers, since nothing waits on it in the engine.
            struct Refusal final : engine::Decision {
                void allow() override {}
                void refuse() override {}
            } refusal;
            self.handleNavigation(navigation, refusal, generation);
        });
        return;
    }
    engine::Page* enginePage = page();
    if (!enginePage) {
        // Without an engine the load still begins and then fails from the main loop, so the
        // delegate hears of it after load returns, as it would for a real failure.
        m_loading = true;
        m_ended = false;
        beginLoadActivity(newRequest.timeoutInterval);
        const std::string reason = m_reason;
        queue([url, reason](WebPage& self) {
            self.fail(URLError::CannotLoadFromNetwork, "Web pages cannot be shown: " + reason + ".", url,
                      kErrorDomain);
        });
        return;
    }
    m_loading = true;
    m_ended = false;
    m_awaitingStart = true;
    beginLoadActivity(newRequest.timeoutInterval);
    enginePage->load(url, cacheModeOf(newRequest.cachePolicy));
}

void WebPage::stop() {
    // Reports of the engine queued until now are about what is being stopped.
    ++m_generation;
    if (m_page)
        m_page->stop();
    // The engine reports the cancellation of a load it has started; one it has not started yet
    // (still waiting for the delegate, or no engine) is cancelled here.
    if (m_loading && !m_ended && (m_awaitingStart || !m_page)) {
        m_awaitingStart = false;
        // The cancellation is queued under the new generation, so only a later load or stop drops
        // it; m_ended is checked again on delivery in case the load ended some other way first.
        queueLoadEvent([url = request ? request->url.absoluteString() : ""](WebPage& self) {
            if (!self.m_ended)
                self.fail(URLError::Cancelled, "The load was cancelled.", url, kErrorDomain);
        });
    }
}

// One run-loop activity is kept for the whole load and reused if it already exists, but the
// timeout is restarted on every call.
void WebPage::beginLoadActivity(double timeout) {
    if (!m_activity)
        m_activity = core::RunLoop::main().beginActivity();
    if (m_timeout)
        m_timeout->invalidate();
    if (!(timeout > 0))
        timeout = kDefaultTimeout;
    m_timeout = core::RunLoop::main().scheduleTimer(timeout, false, [weak = weakView()](core::Timer&) {
        if (auto view = weak.lock())
            if (auto* self = static_cast<WebView&>(*view).m_page.get())
                self->timedOut();
    });
}

void WebPage::timedOut() {
    m_timeout.reset();
    if (m_ended)
        return;
    // The generation is raised before the engine is stopped, so the engine's own cancellation
    // report is dropped and the delegate hears TimedOut only once.
    ++m_generation;
    const std::string url = request ? request->url.absoluteString() : "";
    if (m_page)
        m_page->stop();
    fail(URLError::TimedOut, "The request timed out.", url, kErrorDomain);
}

void WebPage::endLoad() {
    // Every end of a load passes through here, by fail, handleFinished or a refused own load in
    // handleNavigation.
    m_ended = true;
    m_awaitingStart = false;
    m_loading = false;
    if (m_timeout) {
        m_timeout->invalidate();
        m_timeout.reset();
    }
    m_activity.reset();
}

void WebPage::setRequestURL(const std::string& url) {
    // Keeps the request in step with the URL the engine reports. An empty, unchanged or unparsable
    // URL leaves it alone. A new request is built from the URL alone, so the old request's cache
    // policy and timeout are not carried over.
    if (url.empty() || (request && request->url.absoluteString() == url))
        return;
    if (auto parsed = core::Url::parse(url)) {
        request = URLRequest{*parsed};
    }
}

void WebPage::fail(int code, const std::string& description, const std::string& url,
                   const std::string& domain) {
    // The load is ended before the delegate is called, so a delegate that starts another load from
    // the callback finds no load in progress. protector keeps the view alive through the callback.
    endLoad();
    WebError error;
    error.code = code;
    error.domain = domain;
    error.description = description;
    error.failingURL = url;
    core::Log::format("Web view: the load of %s failed (%d): %s", url.c_str(), code, description.c_str());
    auto protector = m_view.shared_from_this();
    if (auto target = delegate.lock())
        target->webViewDidFailLoadWithError(m_view, error);
}

void WebPage::evaluate(const std::string& script, std::function<void(const std::string&)> completion) {
    // The activity is captured by both callbacks, which keeps the run loop active until the
    // completion has run.
    auto activity = core::RunLoop::main().beginActivity();
    auto* enginePage = page();
    if (!enginePage) {
        // Without an engine the completion still runs later, with an empty string; a script that
        // fails also gives an empty string.
        core::RunLoop::main().post([weak = weakView(), completion = std::move(completion), activity] {
            if (weak.lock() && completion)
                completion("");
        });
        return;
    }
    // The engine answers later on the main loop; the caller's next steps continue from there.
    enginePage->evaluate(script, [weak = weakView(), completion = std::move(completion),
                                  activity](bool ok, const std::string& text) {
        auto view = weak.lock();
        if (!view || !completion)
            return;
        completion(ok ? text : std::string());
    });
}

void WebPage::decideNavigation(const engine::Navigation& navigation,
                               std::unique_ptr<engine::Decision> decision) {
    // The lambda is stored in a std::function, which must be copyable, so the one-owner decision
    // becomes shared. If the view is gone before the lambda runs, the decision is destroyed
    // unanswered, which refuses it.
    std::shared_ptr<engine::Decision> shared = std::move(decision);
    const auto generation = m_generation;
    queue([navigation, shared, generation](WebPage& self) {
        self.handleNavigation(navigation, *shared, generation);
    });
}

void WebPage::handleNavigation(const engine::Navigation& navigation, engine::Decision& decision,
                               std::uint64_t generation) {
    // A navigation queued before a later load or stop is refused without asking the delegate.
    if (generation != m_generation) {
        decision.refuse();
        return;
    }
    auto parsed = core::Url::parse(navigation.url);
    if (!parsed) {
        decision.refuse();
        fail(URLError::BadURL, "The URL is not valid.", navigation.url, kErrorDomain);
        return;
    }
    const URLRequest asked{*parsed};
    bool allowed = true;
    // Keeps the view alive in case the delegate releases it during the callback.
    auto protector = m_view.shared_from_this();
    if (auto target = delegate.lock())
        allowed = target->shouldStartLoadWithRequest(m_view, asked, navigationTypeOf(navigation.kind));
    // The delegate may have stopped the view or started another load meanwhile.
    if (generation != m_generation)
        allowed = false;
    const bool web = isWebScheme(asked.url.scheme());
    if (allowed && web) {
        decision.allow();
        return;
    }
    decision.refuse();
    // A refused load of the view's own never starts.
    if (m_awaitingStart && generation == m_generation) {
        m_awaitingStart = false;
        endLoad();
    }
    if (!allowed)
        return;
    // Handed to the system by the caller when it can take it; never shown here. Local files
    // are never loaded, whatever the delegate said.
    const auto handOff = ui::URLHandOff::decide(navigation.url);
    if (handOff.isRefused() || asked.url.isFileUrl())
        fail(URLError::UnsupportedURL, "The URL is not supported.", navigation.url, kErrorDomain);
}

void WebPage::decideResponse(std::int64_t expectedLength, std::unique_ptr<engine::Decision> decision) {
    // An expected length of -1 (unknown) or 0 skips this check, and mainResourceLoaded checks the
    // bytes actually received later. With a limit of 1,000,000 bytes, a declared 2,000,000 is
    // refused here and then reported as DataLengthExceedsMaximum.
    if (expectedLength > 0 && static_cast<std::uint64_t>(expectedLength) > WebView::maximumPageSize()) {
        decision->refuse();
        queueLoadEvent([](WebPage& self) {
            if (self.m_ended)
                return;
            self.fail(URLError::DataLengthExceedsMaximum, "The page is too large to load.",
                      self.request ? self.request->url.absoluteString() : "", kErrorDomain);
        });
        return;
    }
    decision->allow();
}

void WebPage::mainResourceLoaded(std::uint64_t bytes) {
    // This catches pages sent without a declared length or larger than they declared; the engine
    // page is stopped before the failure is reported.
    if (bytes <= WebView::maximumPageSize())
        return;
    queueLoadEvent([](WebPage& self) {
        if (self.m_ended)
            return;
        if (self.m_page)
            self.m_page->stop();
        self.fail(URLError::DataLengthExceedsMaximum, "The page is too large to load.",
                  self.request ? self.request->url.absoluteString() : "", kErrorDomain);
    });
}

void WebPage::loadStarted(const std::string& url) {
    queueLoadEvent([url](WebPage& self) { self.handleStarted(url); });
}

// A load the page starts by itself, such as a followed link, also passes through here and gets its
// own activity and timeout.
void WebPage::handleStarted(const std::string& url) {
    m_awaitingStart = false;
    m_ended = false;
    m_loading = true;
    setRequestURL(url);
    // A timer that is already running (one begun by load) is kept, so its timeout still counts
    // from load rather than from this start report.
    if (!m_timeout || !m_activity)
        beginLoadActivity(request ? request->timeoutInterval : kDefaultTimeout);
    auto protector = m_view.shared_from_this();
    if (auto target = delegate.lock())
        target->webViewDidStartLoad(m_view);
}

void WebPage::loadCommitted(const std::string& url) {
    // A commit only updates the request's URL; the delegate is not told.
    queueLoadEvent([url](WebPage& self) { self.setRequestURL(url); });
}

void WebPage::loadFinished() {
    queueLoadEvent([](WebPage& self) { self.handleFinished(); });
}

void WebPage::handleFinished() {
    // A finish report that arrives after a failure or a timeout is not passed on.
    if (m_ended)
        return;
    endLoad();
    auto protector = m_view.shared_from_this();
    if (auto target = delegate.lock())
        target->webViewDidFinishLoad(m_view);
}

void WebPage::loadFailed(const engine::Failure& failure) {
    queueLoadEvent([failure](WebPage& self) {
        if (self.m_ended)
            return;
        // The engine's domain and code are translated and logged, but the delegate gets
        // kErrorDomain with the engine's own message.
        const int code = WebView::urlErrorCode(failure.domain, failure.code);
        core::Log::format("Web view: the engine reports %s %d (%s).", failure.domain.c_str(), failure.code,
                          failure.message.c_str());
        self.fail(code, failure.message, failure.url, kErrorDomain);
    });
}

void WebPage::contentChanged() {
    // Runs inside the engine's signal handler, so it only marks the view for redrawing.
    m_view.setNeedsDisplay();
}

} // namespace web
