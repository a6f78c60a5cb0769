#pragma once

#include "platform/foundation/Url.h"
#include "platform/web/WebView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class PennantModalViewController;

// The canvas: a small web view showing the ad network's fixed canvas page, which shows the ad
// itself once told the ad's URL and title. It is its own web view delegate and runs the bridge:
// after the page's first load it checks that the page defines `pennant`, then calls the page's
// cb(url, title) once; the page asks for things by navigating to pennant://command?key=value URLs:
// "launch" (open the "url" argument outside the application) and "closecanvas". A first load that
// fails or turns out to be another page (a captive portal's) closes the canvas. Main thread only.
class PennantCanvasWebView : public web::WebView, public web::WebViewDelegate {
public:
    static constexpr const char* kCanvasPath = "/static/iphone/canvas.html";
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 295;
    static constexpr double kTimeout = 600;
    static constexpr int kSpinnerTag = 1;

    // What closes the canvas, sent to the controller (not owned).
    using DismissSelector = std::function<void(PennantModalViewController&)>;

    // `staticHost` is the static-content host's base URL ("http://host:port", no final slash).
    static std::shared_ptr<PennantCanvasWebView> create(const gfx::Rect& frame, std::string staticHost);
    std::string className() const override { return "PennantCanvasWebView"; }

    void setController(std::weak_ptr<PennantModalViewController> controller) {
        m_controller = std::move(controller);
    }
    void setDismissSelector(DismissSelector selector) { m_dismissSelector = std::move(selector); }
    // Stores the URL with "#sdk" appended, which tells the page it runs inside the canvas.
    void setCanvasUrl(const std::optional<core::Url>& url);
    const std::optional<core::Url>& canvasUrl() const noexcept { return m_canvasUrl; }
    void setCanvasTitle(std::string title) { m_canvasTitle = std::move(title); }
    const std::string& canvasTitle() const noexcept { return m_canvasTitle; }
    bool initialLoad() const noexcept { return m_initialLoad; }

    // Loads the canvas page and shows a grey spinner over the view until it has loaded.
    void startLoadingCanvas();
    // Asks the loaded page whether it has the bridge; the answer comes later.
    void webviewIsFromPennant(std::function<void(bool fromPennant)> answer);
    // The script that hands the URL and the title to the page: both as escaped string literals,
    // so no title or URL can run script of its own.
    static std::string bridgeScript(std::string_view url, std::string_view title);

    // A bridge URL's query split into its arguments: pieces separated by '&', each "key=value" cut at
    // its first '=' (a piece with none, or starting with one, is skipped), key and value
    // percent-decoded ('+' stays). A later key replaces an earlier one. A piece whose key or value
    // does not decode to ASCII (a broken escape, a byte above 0x7F) is skipped.
    static std::map<std::string, std::string> dictionaryWithQueryString(std::string_view query);

    // WebViewDelegate.
    bool shouldStartLoadWithRequest(web::WebView& view, const web::URLRequest& request,
                                    web::NavigationType type) override;
    void webViewDidFinishLoad(web::WebView& view) override;
    void webViewDidFailLoadWithError(web::WebView& view, const web::WebError& error) override;

protected:
    PennantCanvasWebView(const gfx::Rect& frame, std::string staticHost);

private:
    std::shared_ptr<PennantCanvasWebView> self();
    void dismiss();
    void launch(const std::map<std::string, std::string>& arguments);

    std::weak_ptr<PennantModalViewController> m_controller;
    DismissSelector m_dismissSelector;
    std::optional<core::Url> m_canvasUrl;
    std::string m_canvasTitle;
    bool m_initialLoad = true;
    // A probe of the page is on its way: a second finished load waits for its answer.
    bool m_probing = false;
    std::string m_staticHost;
};
