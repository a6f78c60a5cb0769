#pragma once

#include "platform/foundation/Url.h"
#include "platform/geometry/Geometry.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace web {

enum class CachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
    ReloadIgnoringLocalAndRemoteCacheData = 4,
};

// A plain request.
struct URLRequest {
    core::Url url;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    double timeoutInterval = 60;
};

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct WebError {
    int code = 0;
    std::string domain;
    std::string description;
    std::string failingURL;
};

// The phone's URL error codes.
namespace URLError {
constexpr int Unknown = -1, Cancelled = -999, BadURL = -1000, TimedOut = -1001, UnsupportedURL = -1002,
              CannotFindHost = -1003, CannotConnectToHost = -1004, NetworkConnectionLost = -1005,
              DNSLookupFailed = -1006, HTTPTooManyRedirects = -1007, ResourceUnavailable = -1008,
              NotConnectedToInternet = -1009, BadServerResponse = -1011, FileDoesNotExist = -1100,
              FileIsDirectory = -1101, DataLengthExceedsMaximum = -1103, SecureConnectionFailed = -1200,
              ServerCertificateHasBadDate = -1201, ServerCertificateUntrusted = -1202,
              ServerCertificateHasUnknownRoot = -1203, ServerCertificateNotYetValid = -1204,
              CannotLoadFromNetwork = -2000;
}

// The phone's own web errors (domain "WebKitErrorDomain"); positive, unlike the URL errors.
namespace WebKitError {
constexpr int CannotShowMIMEType = 100;
}

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(WebView&, const URLRequest&, NavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoadWithError(WebView&, const WebError&) {}
};

class WebPage;
namespace engine {
class Page;
}

// A web page shown as a view: the engine renders offscreen and the compositor draws its pixels
// like any other view's; touches, drags and typed text are forwarded to the page. The engine is
// loaded on the first web view, so the app starts without it. Delegate callbacks arrive on the
// main loop, with the view kept alive across each one.
class WebView : public ui::View {
public:
    static std::shared_ptr<WebView> create(const gfx::Rect& frame);
    ~WebView() override;
    std::string className() const override { return "WebView"; }

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate);
    std::shared_ptr<WebViewDelegate> delegate() const;

    void loadRequest(const URLRequest& request);
    bool isLoading() const;
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();
    void stopLoading();
    void reload();
    // The request of the page shown or being loaded; empty before the first load.
    std::optional<URLRequest> request() const;

    void setScalesPageToFit(bool scales);
    bool scalesPageToFit() const;

    // Runs `script` in the page; `completion` receives its result converted to text ("" for
    // undefined/null/errors, as the phone does). Called later on the main loop, never inside
    // this call, and not at all if the view is gone.
    void evaluateScript(const std::string& script, std::function<void(const std::string& result)> completion);

    // A script string literal (double-quoted, every quote, backslash, line break, U+2028/2029,
    // "</script" and control character escaped) for pasting text into scripts safely.
    static std::string scriptStringLiteral(std::string_view text);
    // Maps an engine error (GError domain name + code) to the phone's URL error code.
    static int urlErrorCode(std::string_view domain, int code);
    // The largest main resource loaded, in bytes (beyond it the load fails with -1103).
    static void setMaximumPageSize(std::size_t bytes);
    static std::size_t maximumPageSize();

    // View.
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void layoutSubviews() override;
    void didMoveToWindow() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;

protected:
    explicit WebView(const gfx::Rect& frame);

private:
    friend class WebPage;
    // Gives the engine's page the view's current size; the page, if there is one.
    engine::Page* syncPageSize() const;
    std::unique_ptr<WebPage> m_page;
    bool m_dragging = false;
};

} // namespace web
