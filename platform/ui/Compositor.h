#pragma once

#include "platform/geometry/Geometry.h"
#include "platform/geometry/ProjectiveTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace gfx {
class Context;
}

namespace anim {
struct LayerState;
}

namespace ui {

class View;

// Paints the window stack into one screen image. Each view that draws keeps its drawing in a
// backing image, redrawn only after setNeedsDisplay; a frame repaints only the part of the
// screen that changed (the damage) from the layers' presentation values at the frame's time.
// Frames are made only while something changes or animates.
class Compositor {
public:
    static Compositor& shared();

    // Pixels per point of the screen image (1, or 2 for a sharp window).
    double scale() const noexcept { return m_scale; }
    void setScale(double scale);

    // Marks screen areas as needing a new frame.
    void invalidateRect(const gfx::Rect& screenRect);
    void invalidateAll();
    // Marks a view as about to change on screen. The first mark of a frame keeps the area the
    // view covers then (its subviews included); the area it covers when the frame is drawn is
    // added at that time, once, however often it changed. A view whose ancestor is already
    // marked needs nothing more: the ancestor's areas hold it.
    void viewWillChange(View& view);
    bool hasDamage() const noexcept { return !m_damage.isEmpty() || !m_changedViews.empty(); }

    // A front end is told when a frame is wanted (once per batch of damage); it then calls
    // renderFrame at its convenience. Without a listener frames are made on demand only.
    void setFrameRequestHandler(std::function<void()> handler) { m_frameRequest = std::move(handler); }

    // Repaints the damaged part of the screen at the run loop's current time; returns the area
    // repainted (empty when nothing had changed).
    gfx::Rect renderFrame();
    // The screen as last rendered (renders first if there is damage).
    std::shared_ptr<gfx::Image> screenImage();
    std::uint64_t framesRendered() const noexcept { return m_framesRendered; }

    // A picture of one view and its subviews in the view's bounds: as shown now, or with the
    // model values (what running animations lead to).
    enum class Values { Presentation, Model };
    std::shared_ptr<gfx::Image> renderView(View& view, double scale = 1, Values values = Values::Presentation);
    // Draws a view tree into any context whose user space is the view's superview's space.
    void drawView(gfx::Context& context, View& view, double time, Values values = Values::Presentation);

    // Drops the screen image and damage (tests).
    void reset();

private:
    Compositor();
    void requestFrame();
    void addDamage(const gfx::Rect& screenRect);
    // Turns the marked views into damage: where each was at its first mark and where it is now.
    void collectChangedViews();
    // The screen area a view and the subviews drawn outside it cover (model values).
    static gfx::Rect screenExtent(const View& view);
    void drawStatusBar(gfx::Context& context);
    void drawTransition(gfx::Context& context, const View::TransitionState& transition, const gfx::Rect& bounds,
                        double time);
    // A view's background, drawing and subviews in its bounds space (opacity included), leaving
    // out what does not reach `visible`.
    void drawContents(gfx::Context& context, View& view, const anim::LayerState& state,
                      const gfx::Rect& visible, double time, Values values);
    // A view whose transform has perspective: flattened into a picture, then drawn through it.
    void drawProjected(gfx::Context& context, View& view, const anim::LayerState& state,
                       const gfx::ProjectiveTransform& plane, double time, Values values);
    // From a layer's bounds space to its superview's, given how its transform maps its plane.
    static gfx::ProjectiveTransform boundsToSuperview(const anim::LayerState& state,
                                                      const gfx::ProjectiveTransform& plane);

    double m_scale = 1;
    gfx::Rect m_damage;
    struct ChangedView {
        std::weak_ptr<View> view;
        gfx::Rect before;
    };
    std::vector<ChangedView> m_changedViews;
    bool m_frameRequested = false;
    std::function<void()> m_frameRequest;
    std::shared_ptr<gfx::Image> m_screen;
    std::uint64_t m_framesRendered = 0;
};

} // namespace ui
