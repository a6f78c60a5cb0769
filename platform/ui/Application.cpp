/*
 * Tracks the app's visible windows (held weakly), the key window, status bar state and opened
 * URLs, and routes one touch at a time from screen coordinates to a view. windows() drops expired
 * entries and orders the rest by window level each time it is asked, so the last one is topmost;
 * each change to the window list repaints everything. touchDown picks the topmost window that
 * takes input, counts repeated taps, hit-tests a view and may hand the touch to a delaying
 * ancestor. touchMove may let an ancestor take the touch over, and touchUp or touchCancel end it.
 * m_touch and m_touchView are set together and cleared together.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/URLHandOff.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Two taps closer than this in time and distance count as a double tap.
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 20;
} // namespace

Application& Application::shared() {
    // Allocated once and never deleted, so no destructor runs at exit.
    static Application* application = new Application();
    return *application;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> result;
    for (const auto& weak : m_windows) {
        if (auto window = weak.lock())
            result.push_back(window);
    }
    // A stable sort keeps windows of equal level in the order they became visible, so within a
    // level the one shown last comes last, which is topmost.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return result;
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) { m_keyWindow = window; }

void Application::windowBecameVisible(const std::shared_ptr<Window>& window) {
    // Forgetting it first means a window shown again moves to the top of its level instead of
    // being listed twice.
    forgetWindow(window.get());
    m_windows.push_back(window);
    Compositor::shared().invalidateAll();
}

void Application::windowLevelChanged() { Compositor::shared().invalidateAll(); }

void Application::removeWindow(const Window* window) {
    // Checked before the window is forgotten; an expired key window compares as null, so it never
    // counts as this one.
    const bool wasKey = m_keyWindow.lock().get() == window;
    forgetWindow(window);
    if (!wasKey)
        return;
    // The key passes to the topmost window left that takes input, as when an alert goes.
    m_keyWindow.reset();
    auto all = windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!(*it)->isHidden() && (*it)->isUserInteractionEnabled()) {
            m_keyWindow = *it;
            break;
        }
    }
}

void Application::forgetWindow(const Window* window) {
    // Expired entries are swept out along with the window asked for.
    std::erase_if(m_windows, [window](const std::weak_ptr<Window>& weak) {
        auto w = weak.lock();
        return !w || w.get() == window;
    });
    Compositor::shared().invalidateAll();
}

void Application::setStatusBarHidden(bool hidden, bool /*animated*/) {
    if (hidden == m_statusBarHidden)
        return;
    m_statusBarHidden = hidden;
    // Only the status bar strip at the top of the screen is redrawn.
    Compositor::shared().invalidateRect({0, 0, Screen::kWidth, Screen::kStatusBarHeight});
}

gfx::Rect Application::statusBarFrame() const {
    if (m_statusBarHidden)
        return {};
    return {0, 0, Screen::kWidth, Screen::kStatusBarHeight};
}

bool Application::openURL(const std::string& url) {
    const URLHandOff handOff = URLHandOff::decide(url);
    // Every decision is logged, including a refusal.
    core::Log::write(handOff.logLine());
    if (handOff.isRefused())
        return false;
    // Recorded before the presenter runs, so the presenter's actions see it already listed.
    m_openedURLs.push_back(url);
    // A copy: the presenter may replace itself while it runs.
    if (auto presenter = m_urlPresenter)
        presenter(handOff);
    return true;
}

std::shared_ptr<Window> Application::windowAt(gfx::Point screenPoint) const {
    auto all = windows();
    // Walked from the top down, so the first hidden-or-inert window skipped never blocks the one
    // beneath it.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const auto& window = *it;
        if (window->isHidden() || !window->isUserInteractionEnabled())
            continue;
        if (window->frame().contains(screenPoint))
            return window;
    }
    return nullptr;
}

void Application::touchDown(gfx::Point screenPoint) {
    // A new touch while one is down cancels the old one first, and its view hears
    // touchesCancelled.
    if (m_touch)
        touchCancel();
    auto window = windowAt(screenPoint);
    if (!window)
        return;
    const double now = core::RunLoop::main().now();
    // A negative last time means no earlier tap. Example: a tap at t=1.0 at (100,100), then one at
    // t=1.2 at (110,105): 0.2 < 0.35 and the distance is about 11.2 < 20, so the tap count becomes
    // 2.
    if (m_lastTapTime >= 0 && now - m_lastTapTime < kMultiTapInterval &&
        std::hypot(screenPoint.x - m_lastTapPoint.x, screenPoint.y - m_lastTapPoint.y) < kMultiTapDistance) {
        ++m_tapCount;
    } else {
        m_tapCount = 1;
    }
    m_lastTapTime = now;
    m_lastTapPoint = screenPoint;

    gfx::Point windowPoint = window->convertPointFromScreen(screenPoint);
    m_touch = std::make_shared<Touch>();
    m_touch->setWindow(window);
    m_touch->setTapCount(m_tapCount);
    m_touch->update(Touch::Phase::Began, windowPoint, now);
    m_touchView = window->hitTest(window->convertPointFromWindow(windowPoint), nullptr);
    // A point that hits no subview goes to the window itself.
    if (!m_touchView)
        m_touchView = window;
    // The nearest ancestor that asks to delay the touch receives it instead of the hit view; the
    // search stops at the first one.
    for (auto ancestor = m_touchView->superview(); ancestor; ancestor = ancestor->superview()) {
        if (ancestor->shouldDelayTouch(*m_touch, *m_touchView)) {
            m_touchView = ancestor;
            break;
        }
    }
    m_touch->setView(m_touchView);
    deliver(Touch::Phase::Began);
}

void Application::touchMove(gfx::Point screenPoint) {
    if (!m_touch)
        return;
    auto window = m_touch->window();
    if (!window)
        return touchCancel();
    auto touch = m_touch;
    touch->update(Touch::Phase::Moved, window->convertPointFromScreen(screenPoint),
                  core::RunLoop::main().now());
    auto claimer = ancestorTakingOver(touch);
    // Asking or cancelling may end or replace the touch (a handler may lift it); then there is
    // nothing left to move.
    if (m_touch != touch || (claimer && (!takeOverTouch(touch, claimer) || m_touch != touch)))
        return;
    // Sent to the current touch view, which after a takeover is the claiming ancestor.
    deliver(Touch::Phase::Moved);
}

std::shared_ptr<View> Application::ancestorTakingOver(const std::shared_ptr<Touch>& touch) const {
    auto view = m_touchView;
    if (!view)
        return nullptr;
    // The search also ends, returning null, as soon as a handler has ended or replaced the touch.
    for (auto ancestor = view->superview(); ancestor && m_touch == touch; ancestor = ancestor->superview()) {
        if (ancestor->shouldTakeOverTouch(*touch))
            return ancestor;
    }
    return nullptr;
}

bool Application::takeOverTouch(const std::shared_ptr<Touch>& touch, const std::shared_ptr<View>& view) {
    // A takeover only moves the touch up to an ancestor of the current view.
    if (!touch || touch != m_touch || !view || !m_touchView || view == m_touchView ||
        !m_touchView->isDescendantOfView(view.get()))
        return false;
    auto previous = m_touchView;
    auto protector = touch;
    m_touchView = view;
    touch->setView(view);
    const Touch::Phase phase = touch->phase();
    // The old view sees the touch as Cancelled; the phase is then put back so the caller's Moved
    // delivery still follows.
    touch->setPhase(Touch::Phase::Cancelled);
    TouchSet touches{touch};
    previous->touchesCancelled(touches, Event(touches, touch->timestamp()));
    touch->setPhase(phase);
    return true;
}

bool Application::passTouchDown(const std::shared_ptr<Touch>& touch, const std::shared_ptr<View>& view) {
    // The mirror of takeOverTouch: the touch moves down to a descendant, which receives it as
    // Began.
    if (!touch || touch != m_touch || !view || !m_touchView || view == m_touchView ||
        !view->isDescendantOfView(m_touchView.get()))
        return false;
    auto protector = touch;
    auto receiver = view;
    m_touchView = view;
    touch->setView(view);
    const Touch::Phase phase = touch->phase();
    touch->setPhase(Touch::Phase::Began);
    TouchSet touches{touch};
    receiver->touchesBegan(touches, Event(touches, touch->timestamp()));
    touch->setPhase(phase);
    return true;
}

void Application::touchUp(gfx::Point screenPoint) {
    if (!m_touch)
        return;
    auto window = m_touch->window();
    // A touch whose window has gone is cancelled rather than ended.
    if (!window)
        return touchCancel();
    m_touch->update(Touch::Phase::Ended, window->convertPointFromScreen(screenPoint), core::RunLoop::main().now());
    deliver(Touch::Phase::Ended);
    // Cleared only after delivery, so the view's handlers still see the touch while it ends.
    m_touch.reset();
    m_touchView.reset();
}

void Application::touchCancel() {
    if (!m_touch)
        return;
    auto window = m_touch->window();
    // No new point comes with a cancel, so the touch keeps its last location.
    m_touch->update(Touch::Phase::Cancelled, m_touch->locationInView(nullptr), core::RunLoop::main().now());
    deliver(Touch::Phase::Cancelled);
    m_touch.reset();
    m_touchView.reset();
}

// Callers only reach this while m_touch and m_touchView are both set.
void Application::deliver(Touch::Phase phase) {
    // The view and its handlers may drop the last other reference to it while handling.
    auto view = m_touchView;
    auto touch = m_touch;
    TouchSet touches{touch};
    Event event(touches, touch->timestamp());
    switch (phase) {
    case Touch::Phase::Began:
        view->touchesBegan(touches, event);
        break;
    case Touch::Phase::Moved:
    case Touch::Phase::Stationary:
        view->touchesMoved(touches, event);
        break;
    case Touch::Phase::Ended:
        view->touchesEnded(touches, event);
        break;
    case Touch::Phase::Cancelled:
        view->touchesCancelled(touches, event);
        break;
    }
}

void Application::typeText(const std::string& text) {
    auto window = keyWindow();
    if (!window)
        return;
    // Each call may move the focus or release the responder: look it up again every time.
    std::string run;
    // Characters are sent in runs, and each backspace first flushes the run before it. Example:
    // "ab\bc" becomes insertText("ab"), deleteBackward, then insertText("c").
    auto flush = [&] {
        if (run.empty())
            return;
        if (auto responder = window->firstResponder())
            responder->insertText(run);
        run.clear();
    };
    for (char c : text) {
        if (c == '\b') {
            flush();
            if (auto responder = window->firstResponder())
                responder->deleteBackward();
        } else {
            run.push_back(c);
        }
    }
    flush();
}

void Application::reset() {
    // Returns to the state of a fresh application and repaints everything; no view is told about a
    // touch that was down.
    m_windows.clear();
    m_keyWindow.reset();
    m_touch.reset();
    m_touchView.reset();
    m_openedURLs.clear();
    m_statusBarHidden = false;
    m_delegate.reset();
    m_urlPresenter = nullptr;
    Compositor::shared().invalidateAll();
}

} // namespace ui
