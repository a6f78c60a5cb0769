/*
 * WebView hands its state and rules to its WebPage, which owns the engine's page and the load.
 * Most calls here reach only existingPage(), so before the engine's page is made they do nothing
 * or answer false. Drawing, layout, script evaluation and input first call syncPageSize(), so the
 * engine's page always works at the view's current size. A touch becomes either a scroll, once the
 * finger has moved kDragDistance, or a click at its end point when it never dragged. Typed text
 * reaches the page one Unicode character at a time as key events.
 */
#include "platform/web/WebView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Touch.h"
#include "platform/web/WebPage.h"

#include <glib.h>

#include <atomic>
#include <cmath>
#include <utility>

namespace web {

namespace {

// Shared by every web view: 16 × 1024 × 1024 = 16,777,216 bytes unless setMaximumPageSize changes
// it.
std::atomic<std::size_t> g_maximumPageSize{16u * 1024u * 1024u};

// How far a finger moves before a touch is a drag that scrolls rather than a tap that clicks.
constexpr double kDragDistance = 8;
// The engine scrolls this many pixels per unit of a smooth scroll event.
constexpr double kPixelsPerScrollUnit = 40;

// Milliseconds of the monotonic clock, truncated to 32 bits as GDK event times are. It wraps after
// about 49.7 days, so only differences between nearby events mean anything.
std::uint32_t eventTime() {
    return static_cast<std::uint32_t>(g_get_monotonic_time() / 1000);
}

} // namespace

// The constructor is protected, so every view comes from here already owned by a shared_ptr, which
// shared_from_this() in touchesEnded needs.
std::shared_ptr<WebView> WebView::create(const gfx::Rect& frame) {
    return std::shared_ptr<WebView>(new WebView(frame));
}

// The WebPage made here creates the engine's page only when page() is first called; until then
// every existingPage() call in this file returns null.
WebView::WebView(const gfx::Rect& frame) : ui::View(frame), m_page(std::make_unique<WebPage>(*this)) {
    // Opaque white until the page paints, as the phone's web view: a landing page that is still
    // loading must not show what lies under the landing screen.
    setBackgroundColor(gfx::Color::white());
}

WebView::~WebView() = default;

// Held weakly: the view never keeps its delegate alive, and delegate() returns null once it is
// gone.
void WebView::setDelegate(std::weak_ptr<WebViewDelegate> delegate) {
    m_page->delegate = std::move(delegate);
}

std::shared_ptr<WebViewDelegate> WebView::delegate() const {
    return m_page->delegate.lock();
}

void WebView::loadRequest(const URLRequest& request) {
    m_page->load(request);
}

bool WebView::isLoading() const {
    return m_page->isLoading();
}

// False until the engine's page exists, since there is no history without it.
bool WebView::canGoBack() const {
    auto* page = m_page->existingPage();
    return page && page->canGoBack();
}

bool WebView::canGoForward() const {
    auto* page = m_page->existingPage();
    return page && page->canGoForward();
}

void WebView::goBack() {
    if (auto* page = m_page->existingPage())
        page->goBack();
}

void WebView::goForward() {
    if (auto* page = m_page->existingPage())
        page->goForward();
}

void WebView::stopLoading() {
    m_page->stop();
}

void WebView::reload() {
    if (auto* page = m_page->existingPage())
        page->reload();
}

std::optional<URLRequest> WebView::request() const {
    return m_page->request;
}

// The flag lives on the WebPage so it is kept before the engine's page exists; a page that already
// exists is updated at once.
void WebView::setScalesPageToFit(bool scales) {
    m_page->scalesPageToFit = scales;
    if (auto* page = m_page->existingPage())
        page->setScalesToFit(scales);
}

bool WebView::scalesPageToFit() const {
    return m_page->scalesPageToFit;
}

// The size is synced first so the script runs against the view's current size.
void WebView::evaluateScript(const std::string& script,
                             std::function<void(const std::string& result)> completion) {
    syncPageSize();
    m_page->evaluate(script, std::move(completion));
}

void WebView::setMaximumPageSize(std::size_t bytes) {
    g_maximumPageSize = bytes;
}

std::size_t WebView::maximumPageSize() {
    return g_maximumPageSize;
}

void WebView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    if (auto* page = syncPageSize())
        page->paint(context.cairo());
}

void WebView::layoutSubviews() {
    syncPageSize();
}

// Each side is rounded to the nearest pixel: 320.4 × 479.6 becomes 320 × 480. The WebKit page
// clamps sides below 1 to 1 and skips a resize that changes nothing, so calling this on every draw
// and touch costs little.
engine::Page* WebView::syncPageSize() const {
    auto* page = m_page->existingPage();
    if (page) {
        const auto size = bounds().size();
        page->setSize(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
    }
    return page;
}

void WebView::didMoveToWindow() {
    setNeedsDisplay();
}

void WebView::touchesBegan(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    m_dragging = false;
}

// The touch stays a tap until the finger is kDragDistance from where it started: a move from
// (10,10) to (14,16) is about 7.2 px and scrolls nothing. Once dragging, each move scrolls by the
// step since the previous location over 40. A finger moving up 20 px gives dy = +0.5, which
// scrolls the content down.
void WebView::touchesMoved(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    const auto& touch = *touches.front();
    const auto now = touch.locationInView(this);
    if (!m_dragging) {
        const auto start = touch.startLocationInView(this);
        if (std::hypot(now.x - start.x, now.y - start.y) < kDragDistance)
            return;
        m_dragging = true;
    }
    // The page follows the finger, as a phone's does.
    const auto previous = touch.previousLocationInView(this);
    if (auto* page = syncPageSize())
        page->scroll(now.x, now.y, (previous.x - now.x) / kPixelsPerScrollUnit,
                     (previous.y - now.y) / kPixelsPerScrollUnit, eventTime());
}

// A touch that never became a drag is a tap: the view takes keyboard focus and the page gets a
// move, a press and a release at one point and time, so hover, mousedown and click handlers all
// run.
void WebView::touchesEnded(const ui::TouchSet& touches, const ui::Event& /*event*/) {
    if (touches.empty())
        return;
    const bool tapped = !m_dragging;
    m_dragging = false;
    if (!tapped)
        return;
    // A strong reference keeps the view alive to the end of this method even if a call below drops
    // its last other owner.
    auto protector = shared_from_this();
    becomeFirstResponder();
    const auto point = touches.front()->locationInView(this);
    if (auto* page = syncPageSize()) {
        const auto time = eventTime();
        page->pointer(engine::PointerPhase::Move, point.x, point.y, time);
        page->pointer(engine::PointerPhase::Down, point.x, point.y, time);
        page->pointer(engine::PointerPhase::Up, point.x, point.y, time);
    }
}

// Forgets any drag without sending a click.
void WebView::touchesCancelled(const ui::TouchSet& /*touches*/, const ui::Event& /*event*/) {
    m_dragging = false;
}

// Engine focus follows the view's first-responder state, and changes only when the base class
// accepted the change.
bool WebView::becomeFirstResponder() {
    if (!ui::View::becomeFirstResponder())
        return false;
    if (auto* page = m_page->existingPage())
        page->setFocused(true);
    return true;
}

bool WebView::resignFirstResponder() {
    if (!ui::View::resignFirstResponder())
        return false;
    if (auto* page = m_page->existingPage())
        page->setFocused(false);
    return true;
}

// Text that is not valid UTF-8 is dropped whole rather than sent in part. Each code point becomes
// one key press and release, so "é!" sends two keys.
void WebView::insertText(const std::string& text) {
    auto* page = m_page->existingPage();
    if (!page || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return;
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
        page->key(g_utf8_get_char(p), eventTime());
}

// Backspace goes as the '\b' character, which the WebKit page maps to its BackSpace key.
void WebView::deleteBackward() {
    if (auto* page = m_page->existingPage())
        page->key('\b', eventTime());
}

} // namespace web
