#pragma once

#include "platform/geometry/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Window;
class Touch;
class View;
class URLHandOff;

// What the application tells its delegate.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationWillTerminate() {}
};

// The running application: its windows, the status bar, touch delivery and URL opening.
class Application : public Responder {
public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Visible windows, bottom first.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window);
    // Called by windows as they are shown, hidden or change level.
    void windowBecameVisible(const std::shared_ptr<Window>& window);
    void windowLevelChanged();
    // A window that goes away; when it was the key window, the topmost window left that takes
    // input becomes key.
    void removeWindow(const Window* window);

    bool isStatusBarHidden() const noexcept { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden, bool animated);
    // The status bar's frame on screen; empty when hidden.
    gfx::Rect statusBarFrame() const;

    // Hands a URL to another application, as the phone does. Every call writes one log line
    // naming the URL. URLs no application here takes (local files, scripts, unknown schemes) are
    // refused: answers false. Others are recorded and passed to the presenter, which shows the
    // user what happened (the front ends install one); answers true.
    bool openURL(const std::string& url);
    // The URLs handed over (not those refused), oldest first.
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    using URLPresenter = std::function<void(const URLHandOff&)>;
    void setURLPresenter(URLPresenter presenter) { m_urlPresenter = std::move(presenter); }

    // Touch input from a front end, in screen coordinates. One finger at a time.
    void touchDown(gfx::Point screenPoint);
    void touchMove(gfx::Point screenPoint);
    void touchUp(gfx::Point screenPoint);
    void touchCancel();
    // Hands the current touch to `view`, an ancestor of the view receiving it, which gets its
    // later events; the view that had it gets touchesCancelled now. Answers false (and changes
    // nothing) when there is no such touch or `view` is not an ancestor of its view.
    bool takeOverTouch(const std::shared_ptr<Touch>& touch, const std::shared_ptr<View>& view);
    // The reverse: the view holding the touch (one that delayed it, see View::shouldDelayTouch)
    // hands it to `view`, one of its descendants, which receives touchesBegan now and the later
    // events. Answers false (and changes nothing) when there is no such touch or `view` is not a
    // descendant of the view holding it.
    bool passTouchDown(const std::shared_ptr<Touch>& touch, const std::shared_ptr<View>& view);
    std::shared_ptr<Touch> currentTouch() const { return m_touch; }
    // Typed text goes to the key window's first responder; "\b" deletes backwards.
    void typeText(const std::string& text);

    // Drops all windows and state (tests).
    void reset();

private:
    Application() = default;
    std::shared_ptr<Window> windowAt(gfx::Point screenPoint) const;
    void forgetWindow(const Window* window);
    void deliver(Touch::Phase phase);
    // The nearest ancestor of the touch's view that takes it over on this move, if any.
    std::shared_ptr<View> ancestorTakingOver(const std::shared_ptr<Touch>& touch) const;

    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::vector<std::weak_ptr<Window>> m_windows;  // the windows' owners keep them alive
    std::weak_ptr<Window> m_keyWindow;
    bool m_statusBarHidden = false;
    std::vector<std::string> m_openedURLs;
    URLPresenter m_urlPresenter;
    std::shared_ptr<Touch> m_touch;
    std::shared_ptr<View> m_touchView;
    int m_tapCount = 0;
    double m_lastTapTime = -1;
    gfx::Point m_lastTapPoint;
};

} // namespace ui
