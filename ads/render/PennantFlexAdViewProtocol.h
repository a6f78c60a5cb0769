#pragma once

#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace anim {
class Animation;
}
namespace ui {
class View;
}
class PennantFlexAdContainerView;

// What every view of a markup ad's tree offers its container: an animation that starts at the
// ad's first drawing, and an interaction tag under which its recorded history goes out with a
// click. The animation and the tag are kept here, so each view only says what it records.
class PennantFlexAdViewProtocol {
public:
    virtual ~PennantFlexAdViewProtocol() = default;

    const std::shared_ptr<anim::Animation>& animation() const { return m_animation; }
    void setAnimation(std::shared_ptr<anim::Animation> animation) { m_animation = std::move(animation); }
    const std::optional<std::string>& uiTag() const { return m_uiTag; }
    void setUiTag(std::optional<std::string> tag) { m_uiTag = std::move(tag); }

    // What the view recorded, or nothing when it has nothing to report.
    virtual std::optional<core::Value> userInteractionHistory() const = 0;
    // Sent once, at the container's first drawing.
    virtual void viewDidAppear() = 0;
    // Views that time-stamp what they record take the container; the others ignore it.
    virtual bool takesContainerView() const { return false; }
    virtual void setContainerView(const std::weak_ptr<PennantFlexAdContainerView>& /*container*/) {}

protected:
    // Adds the animation, if there is one, to the view's layer under no key.
    void startAnimation(ui::View& view) const;

private:
    std::shared_ptr<anim::Animation> m_animation;
    std::optional<std::string> m_uiTag;
};
