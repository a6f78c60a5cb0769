/*
 * Runs the canvas page and its bridge on the main thread. startLoadingCanvas loads the fixed page,
 * and the first finished load probes for `pennant`. A positive answer sends cb(url, title) once
 * and ends the initial load; a failure or a missing bridge before then calls dismiss. Navigations
 * to the bridge scheme are intercepted, parsed by dictionaryWithQueryString and turned into launch
 * or dismiss. m_initialLoad and m_probing carry this state between delegate callbacks.
 */
#include "ads/click/PennantCanvasWebView.h"

#include "ads/click/PennantModalViewController.h"
#include "platform/controls/ActivityIndicatorView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEscaping.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

#include <algorithm>

namespace {

constexpr std::string_view kBridgeScheme = "pennant:";

// Percent-decoded text, when every escape is whole and every byte is ASCII.
std::optional<std::string> decodeAscii(std::string_view text) {
    auto decoded = core::PercentEscaping::unescape(text);
    // Any byte above 0x7F after decoding is rejected, so an escape such as %FF fails even though
    // the escape itself is whole.
    if (!decoded || std::any_of(decoded->begin(), decoded->end(),
                                [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
        return std::nullopt;
    return decoded;
}

} // namespace

std::shared_ptr<PennantCanvasWebView> PennantCanvasWebView::create(const gfx::Rect& frame,
                                                                   std::string staticHost) {
    std::shared_ptr<PennantCanvasWebView> view(new PennantCanvasWebView(frame, std::move(staticHost)));
    // The delegate can only be set once a shared pointer owns the view, which is why this is not
    // done in the constructor.
    std::shared_ptr<web::WebViewDelegate> delegate = view;
    view->setDelegate(delegate);
    return view;
}

PennantCanvasWebView::PennantCanvasWebView(const gfx::Rect& frame, std::string staticHost)
    : web::WebView(frame), m_staticHost(std::move(staticHost)) {}

std::shared_ptr<PennantCanvasWebView> PennantCanvasWebView::self() {
    return std::static_pointer_cast<PennantCanvasWebView>(shared_from_this());
}

void PennantCanvasWebView::setCanvasUrl(const std::optional<core::Url>& url) {
    // Cleared first, so a missing URL or one that fails to parse leaves no earlier URL behind; the
    // page is then given an empty URL.
    m_canvasUrl.reset();
    if (!url)
        return;
    m_canvasUrl = core::Url::parse(url->absoluteString() + "#sdk");
    if (!m_canvasUrl)
        core::Log::write("The canvas URL " + url->absoluteString() +
                         " already has a fragment; the canvas page is given no URL");
}

void PennantCanvasWebView::startLoadingCanvas() {
    const std::string page = m_staticHost + kCanvasPath;
    if (auto url = core::Url::parse(page)) {
        loadRequest(web::URLRequest{*url, web::CachePolicy::ReloadIgnoringLocalAndRemoteCacheData, kTimeout});
    } else {
        // Reported as a failed load, on a later turn as the web view would.
        core::Log::write("The canvas page's address " + page + " is not a URL");
        // Held weakly, so the queued report keeps no view alive.
        std::weak_ptr<PennantCanvasWebView> weak = self();
        core::RunLoop::main().post([weak] {
            if (auto view = weak.lock())
                view->webViewDidFailLoadWithError(*view, web::WebError{web::URLError::BadURL, "", "", ""});
        });
    }

    auto spinner = ui::ActivityIndicatorView::create(ui::ActivityIndicatorView::Style::Gray);
    const auto size = frame().size();
    // On a 320 by 295 canvas the 20-point spinner sits at (150, 137.5); it is added even when the
    // page address did not parse.
    spinner->setFrame({(size.width - 20) / 2, (size.height - 20) / 2, 20, 20});
    spinner->setTag(kSpinnerTag);
    spinner->startAnimating();
    addSubview(spinner);
}

void PennantCanvasWebView::webviewIsFromPennant(std::function<void(bool fromPennant)> answer) {
    evaluateScript("typeof(pennant)",
                   [answer = std::move(answer)](const std::string& type) { answer(type != "undefined"); });
}

std::string PennantCanvasWebView::bridgeScript(std::string_view url, std::string_view title) {
    return "cb(" + web::WebView::scriptStringLiteral(url) + ", " + web::WebView::scriptStringLiteral(title) +
           ")";
}

void PennantCanvasWebView::webViewDidFinishLoad(web::WebView& /*view*/) {
    // The probe of an earlier finish decides; later loads inside the canvas change nothing.
    if (!m_initialLoad || m_probing)
        return;
    // The pointer check keeps the view from removing itself should the search by tag match its own
    // tag.
    if (auto spinner = viewWithTag(kSpinnerTag); spinner && spinner.get() != this)
        spinner->removeFromSuperview();
    m_probing = true;
    std::weak_ptr<PennantCanvasWebView> weak = self();
    webviewIsFromPennant([weak](bool fromPennant) {
        auto view = weak.lock();
        if (!view)
            return;
        // Cleared first, so when this answer leaves the initial load unsettled a later finish can
        // probe again.
        view->m_probing = false;
        if (!view->m_initialLoad)
            return;
        if (!fromPennant) {
            core::Log::write("The canvas page has no bridge (another page answered in its place); the canvas "
                             "closes");
            view->dismiss();
            return;
        }
        const std::string url = view->m_canvasUrl ? view->m_canvasUrl->absoluteString() : std::string();
        view->evaluateScript(bridgeScript(url, view->m_canvasTitle), [](const std::string&) {});
        // From here on, finishes and failures of later loads inside the canvas are ignored, so cb
        // runs only once.
        view->m_initialLoad = false;
    });
}

void PennantCanvasWebView::webViewDidFailLoadWithError(web::WebView& /*view*/, const web::WebError& error) {
    // Failures after the bridge has been handed over do not close the canvas.
    if (!m_initialLoad)
        return;
    core::Log::write("The canvas page did not load (" + std::to_string(error.code) + "); the canvas closes");
    dismiss();
}

bool PennantCanvasWebView::shouldStartLoadWithRequest(web::WebView& /*view*/, const web::URLRequest& request,
                                                      web::NavigationType /*type*/) {
    const auto& url = request.url;
    // The scheme as written: only the exact lower-case spelling is the bridge.
    if (!url.absoluteString().starts_with(kBridgeScheme))
        return true;
    const auto arguments = dictionaryWithQueryString(url.query().value_or(""));
    const std::string command = url.host().value_or("");
    if (command == "launch")
        launch(arguments);
    else if (command == "closecanvas")
        dismiss();
    // Bridge URLs never load, whatever their command; an unknown command is dropped without a log.
    return false;
}

void PennantCanvasWebView::launch(const std::map<std::string, std::string>& arguments) {
    auto found = arguments.find("url");
    if (found == arguments.end()) {
        core::Log::write("The canvas asked to launch nothing (no \"url\" argument)");
        return;
    }
    auto url = core::Url::parse(found->second);
    if (!url || url->scheme().empty()) {
        core::Log::write("The canvas asked to launch \"" + found->second + "\", which is not a URL");
        return;
    }
    ui::Application::shared().openURL(url->absoluteString());
}

void PennantCanvasWebView::dismiss() {
    auto controller = m_controller.lock();
    if (!controller || !m_dismissSelector)
        return;
    // Keeps this view alive through the selector, which may lead the controller to release its
    // hold on the canvas.
    auto protector = self();
    m_dismissSelector(*controller);
}

std::map<std::string, std::string> PennantCanvasWebView::dictionaryWithQueryString(std::string_view query) {
    std::map<std::string, std::string> arguments;
    std::size_t start = 0;
    // The `<=` lets a trailing empty piece be visited. "a=1&&=x&b=%41&c" yields a as 1 and b as A,
    // skipping the empty piece, "=x" and "c"; an empty query yields no arguments.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view piece = query.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        auto key = decodeAscii(piece.substr(0, equals));
        auto value = decodeAscii(piece.substr(equals + 1));
        if (!key || !value)
            continue;
        arguments.insert_or_assign(std::move(*key), std::move(*value));
    }
    return arguments;
}
