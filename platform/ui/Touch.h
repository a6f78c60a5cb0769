#pragma once

#include "platform/geometry/Geometry.h"
#include "platform/ui/Responder.h"

#include <memory>

namespace ui {

class View;
class Window;

// One finger (here: the mouse or a scenario's pointer) from touch-down to lift-off.
class Touch {
public:
    enum class Phase { Began, Moved, Stationary, Ended, Cancelled };

    Phase phase() const noexcept { return m_phase; }
    double timestamp() const noexcept { return m_timestamp; }
    int tapCount() const noexcept { return m_tapCount; }
    // The view that receives the touch's events: the one it started in, until an ancestor takes
    // the touch over (see View::shouldTakeOverTouch).
    std::shared_ptr<View> view() const { return m_view.lock(); }
    std::shared_ptr<Window> window() const { return m_window.lock(); }

    // Where the touch is now / was at the previous event, in the coordinates of `view`
    // (window coordinates when `view` is null).
    gfx::Point locationInView(const View* view) const;
    gfx::Point previousLocationInView(const View* view) const;
    // Where the touch went down, in the coordinates of `view` (window coordinates when null).
    gfx::Point startLocationInView(const View* view) const;

    // Set by the application as events arrive.
    void update(Phase phase, gfx::Point windowLocation, double timestamp);
    void setPhase(Phase phase) { m_phase = phase; }
    void setView(const std::shared_ptr<View>& view);
    void setWindow(const std::shared_ptr<Window>& window);
    void setTapCount(int count) { m_tapCount = count; }

private:
    Phase m_phase = Phase::Began;
    double m_timestamp = 0;
    int m_tapCount = 1;
    gfx::Point m_location;
    gfx::Point m_previousLocation;
    gfx::Point m_startLocation;
    std::weak_ptr<View> m_view;
    std::weak_ptr<Window> m_window;
};

// The touches of one event.
class Event {
public:
    Event(TouchSet touches, double timestamp) : m_touches(std::move(touches)), m_timestamp(timestamp) {}
    const TouchSet& allTouches() const noexcept { return m_touches; }
    double timestamp() const noexcept { return m_timestamp; }

private:
    TouchSet m_touches;
    double m_timestamp;
};

} // namespace ui
