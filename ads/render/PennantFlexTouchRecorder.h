#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/Responder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class View;
}
class PennantFlexAdContainerView;

// The touch history of one element of a markup ad: each touch start and end where it fell in the
// element, stamped with the seconds since the container's first drawing.
class PennantFlexTouchRecorder {
public:
    void setContainerView(const std::weak_ptr<PennantFlexAdContainerView>& container) {
        m_container = container;
    }
    std::shared_ptr<PennantFlexAdContainerView> containerView() const { return m_container.lock(); }

    // Records any one touch of the set, located in `view`.
    void record(const ui::TouchSet& touches, bool isTouchEnd, const ui::View& view);
    // {"touches": [...]}, or nothing before the first record.
    std::optional<core::Value> history() const;
    const std::optional<std::vector<std::string>>& storedTouches() const { return m_storedTouches; }
    // {"touches": entries} as it goes out with a click.
    static core::Value touchesHistory(const std::vector<std::string>& entries);

private:
    std::weak_ptr<PennantFlexAdContainerView> m_container;
    std::optional<std::vector<std::string>> m_storedTouches;
};
