#include "platform/web/WebView.h"

#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <utility>

namespace web {

namespace {
std::atomic<std::size_t> g_maximumPageSize{16u * 1024u * 1024u};
}

// The page behind a view: its engine page, its delegate and its state.
class WebPage {
public:
    std::weak_ptr<WebViewDelegate> delegate;
    std::optional<URLRequest> request;
    bool scalesPageToFit = false;
};

std::shared_ptr<WebView> WebView::create(const gfx::Rect& frame) {
    return std::shared_ptr<WebView>(new WebView(frame));
}

WebView::WebView(const gfx::Rect& frame) : ui::View(frame), m_page(std::make_unique<WebPage>()) {}

WebView::~WebView() = default;

void WebView::setDelegate(std::weak_ptr<WebViewDelegate> delegate) {
    m_page->delegate = std::move(delegate);
}

std::shared_ptr<WebViewDelegate> WebView::delegate() const {
    return m_page->delegate.lock();
}

void WebView::loadRequest(const URLRequest& request) {
    m_page->request = request;
}

bool WebView::isLoading() const {
    return false;
}
bool WebView::canGoBack() const {
    return false;
}
bool WebView::canGoForward() const {
    return false;
}
void WebView::goBack() {}
void WebView::goForward() {}
void WebView::stopLoading() {}
void WebView::reload() {}

std::optional<URLRequest> WebView::request() const {
    return m_page->request;
}

void WebView::setScalesPageToFit(bool scales) {
    m_page->scalesPageToFit = scales;
}
bool WebView::scalesPageToFit() const {
    return m_page->scalesPageToFit;
}

void WebView::evaluateScript(const std::string& /*script*/,
                             std::function<void(const std::string& result)> completion) {
    std::weak_ptr<View> weakSelf = weak_from_this();
    core::RunLoop::main().post([weakSelf, completion = std::move(completion)] {
        if (weakSelf.lock() && completion)
            completion("");
    });
}

std::string WebView::scriptStringLiteral(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

int WebView::urlErrorCode(std::string_view /*domain*/, int /*code*/) {
    return URLError::CannotLoadFromNetwork;
}

void WebView::setMaximumPageSize(std::size_t bytes) {
    g_maximumPageSize = bytes;
}
std::size_t WebView::maximumPageSize() {
    return g_maximumPageSize;
}

void WebView::drawRect(gfx::Context& /*context*/, const gfx::Rect& /*rect*/) {}
void WebView::layoutSubviews() {}
void WebView::didMoveToWindow() {}
void WebView::touchesBegan(const ui::TouchSet& /*touches*/, const ui::Event& /*event*/) {}
void WebView::touchesMoved(const ui::TouchSet& /*touches*/, const ui::Event& /*event*/) {}
void WebView::touchesEnded(const ui::TouchSet& /*touches*/, const ui::Event& /*event*/) {}
void WebView::touchesCancelled(const ui::TouchSet& /*touches*/, const ui::Event& /*event*/) {}
void WebView::insertText(const std::string& /*text*/) {}
void WebView::deleteBackward() {}

} // namespace web
