/*
 * Keeps one touch's current, previous and starting positions in window coordinates and converts
 * each into a view's coordinates on request.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

gfx::Point Touch::locationInView(const View* view) const {
    if (!view)
        return m_location;
    return view->convertPointFromWindow(m_location);
}

gfx::Point Touch::previousLocationInView(const View* view) const {
    if (!view)
        return m_previousLocation;
    return view->convertPointFromWindow(m_previousLocation);
}

gfx::Point Touch::startLocationInView(const View* view) const {
    if (!view)
        return m_startLocation;
    return view->convertPointFromWindow(m_startLocation);
}

void Touch::update(Phase phase, gfx::Point windowLocation, double timestamp) {
    // On Began, the previous and start locations both become the new point, so a fresh touch shows
    // no movement. Later phases move the old current point into previous and leave the start
    // alone.
    m_previousLocation = phase == Phase::Began ? windowLocation : m_location;
    if (phase == Phase::Began)
        m_startLocation = windowLocation;
    m_location = windowLocation;
    m_phase = phase;
    m_timestamp = timestamp;
}

void Touch::setView(const std::shared_ptr<View>& view) { m_view = view; }
void Touch::setWindow(const std::shared_ptr<Window>& window) { m_window = window; }

} // namespace ui
