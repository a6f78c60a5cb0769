#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace ui {

// A view that turns touches into actions, the way buttons do.
class Control : public View {
public:
    enum ControlEvent : unsigned {
        TouchDown = 1 << 0,
        TouchDownRepeat = 1 << 1,
        TouchDragInside = 1 << 2,
        TouchDragOutside = 1 << 3,
        TouchDragEnter = 1 << 4,
        TouchDragExit = 1 << 5,
        TouchUpInside = 1 << 6,
        TouchUpOutside = 1 << 7,
        TouchCancel = 1 << 8,
        ValueChanged = 1 << 12,
    };
    using Action = std::function<void(Control& sender)>;

    explicit Control(const gfx::Rect& frame = {}) : View(frame) {}
    std::string className() const override { return "Control"; }

    // The action runs for each of the events in the mask. Owners bind it with weak references.
    void addAction(unsigned events, Action action);
    void removeAllActions() { m_actions.clear(); }
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const noexcept { return m_enabled; }
    void setEnabled(bool enabled);
    bool isHighlighted() const noexcept { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const noexcept { return m_selected; }
    void setSelected(bool selected);
    bool isTracking() const noexcept { return m_tracking; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // A finger that drifts a little outside still counts as inside, as on the phone.
    bool touchCountsAsInside(const Touch& touch) const;

private:
    std::vector<std::pair<unsigned, Action>> m_actions;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_tracking = false;
    bool m_wasInside = false;
};

} // namespace ui
