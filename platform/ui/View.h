#pragma once

#include "platform/animation/FlipTransition.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace anim {
class Layer;
}
namespace gfx {
class Context;
class Image;
}

namespace ui {

class Window;
class ViewController;

// A rectangle on screen with its own coordinate system, its subviews and its drawing. The
// geometry and the animatable look live in the view's layer, so view animations and the
// compositor read the same values.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    enum AutoresizingMask : unsigned {
        FlexibleNone = 0,
        FlexibleLeftMargin = 1 << 0,
        FlexibleWidth = 1 << 1,
        FlexibleRightMargin = 1 << 2,
        FlexibleTopMargin = 1 << 3,
        FlexibleHeight = 1 << 4,
        FlexibleBottomMargin = 1 << 5,
    };

    static std::shared_ptr<View> create(const gfx::Rect& frame = {});
    explicit View(const gfx::Rect& frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The class name shown in view dumps.
    virtual std::string className() const { return "View"; }

    // Geometry. The frame is derived from centre, bounds and transform, as on the phone.
    gfx::Rect frame() const;
    void setFrame(const gfx::Rect& frame);
    gfx::Rect bounds() const;
    void setBounds(const gfx::Rect& bounds);
    gfx::Point center() const;
    void setCenter(const gfx::Point& center);
    gfx::AffineTransform transform() const;
    void setTransform(const gfx::AffineTransform& transform);

    int tag() const noexcept { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant (depth first, in subview order) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    // Look.
    bool isHidden() const;
    void setHidden(bool hidden);
    double alpha() const;
    void setAlpha(double alpha);
    bool isOpaque() const noexcept { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    std::optional<gfx::Color> backgroundColor() const;
    void setBackgroundColor(std::optional<gfx::Color> color);
    bool clipsToBounds() const noexcept { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);

    bool isUserInteractionEnabled() const noexcept { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    unsigned autoresizingMask() const noexcept { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const noexcept { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool flag) { m_autoresizesSubviews = flag; }

    // Hierarchy.
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<View>>& subviews() const noexcept { return m_subviews; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOfView(const View* view) const;
    // The window this view is in, if any.
    std::shared_ptr<Window> window() const;

    // Hooks told about hierarchy changes.
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();

    // Drawing. A view that draws content says so; its drawing is kept in a backing image that
    // is redrawn only after setNeedsDisplay.
    virtual bool drawsContent() const { return static_cast<bool>(m_drawHook); }
    virtual void drawRect(gfx::Context& context, const gfx::Rect& rect);
    // For views that draw without subclassing.
    void setDrawHook(std::function<void(View&, gfx::Context&, const gfx::Rect&)> hook);
    void setNeedsDisplay();
    bool needsDisplay() const noexcept { return m_needsDisplay; }
    void clearNeedsDisplay() { m_needsDisplay = false; }

    // Coordinate conversion between any two views of one window (null = window coordinates).
    gfx::Point convertPointToView(gfx::Point point, const View* view) const;
    gfx::Point convertPointFromView(gfx::Point point, const View* view) const;
    gfx::Rect convertRectToView(const gfx::Rect& rect, const View* view) const;
    gfx::Rect convertRectFromView(const gfx::Rect& rect, const View* view) const;
    gfx::Point convertPointToWindow(gfx::Point point) const;
    gfx::Point convertPointFromWindow(gfx::Point point) const;
    // The affine map from this view's coordinates to its superview's (model values).
    gfx::AffineTransform transformToSuperview() const;

    // Hit testing: the deepest visible, interactive view containing the point (own coordinates).
    virtual std::shared_ptr<View> hitTest(gfx::Point point, const Event* event);
    virtual bool pointInside(gfx::Point point, const Event* event) const;

    // Touch takeover (a scroll view claiming a drag that began on a button inside it): as a touch
    // that began in a descendant moves, its ancestors are asked, nearest first, before the move is
    // delivered. The first to answer true receives the rest of the touch, starting with this
    // move, and the view that had it gets touchesCancelled.
    virtual bool shouldTakeOverTouch(const Touch& /*touch*/) { return false; }
    // Delayed touches (a scroll view waiting to see whether a touch is a tap or a drag): as a
    // touch goes down on `target`, its ancestors are asked, nearest first. The first to answer
    // true receives the touch instead, and may later pass it down to `target` with
    // Application::passTouchDown.
    virtual bool shouldDelayTouch(const Touch& /*touch*/, View& /*target*/) { return false; }

    // The responder chain: a view controller's own view passes to the controller, others to
    // their superview.
    Responder* nextResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;
    void setViewController(ViewController* controller) { m_viewController = controller; }
    ViewController* viewController() const { return m_viewController; }

    // Text shown in view dumps (labels and buttons answer their text).
    virtual std::optional<std::string> accessibilityText() const { return std::nullopt; }

    anim::Layer& layer() const { return *m_layer; }
    const std::shared_ptr<anim::Layer>& layerPointer() const { return m_layer; }

    // Tells the compositor this view is about to change on screen: the next frame repaints where
    // it was and where it then is. Call before the change (after it for changes in place).
    void invalidateOnScreen();

    // A running transition: the compositor shows the old picture turning into the new one in
    // place of the view's content and subviews.
    struct TransitionState {
        std::shared_ptr<gfx::Image> from;
        std::shared_ptr<gfx::Image> to;
        anim::FlipTransition flip;
        double start = 0;
        double duration = 0;
    };
    void beginTransition(std::shared_ptr<gfx::Image> from, std::shared_ptr<gfx::Image> to, anim::FlipTransition flip,
                         double start, double duration);
    void endTransition();
    const TransitionState* transitionState() const { return m_transition.get(); }

private:
    friend class Compositor;
    void resizeSubviews(const gfx::Size& oldSize);
    void notifyMovedToWindow();
    // Called before this view leaves `window`: focus inside it is given up.
    void resignFocusWithin(Window& window);

    std::shared_ptr<anim::Layer> m_layer;
    std::weak_ptr<View> m_superview;
    std::vector<std::shared_ptr<View>> m_subviews;
    ViewController* m_viewController = nullptr;  // the controller owns the view, not the reverse
    std::function<void(View&, gfx::Context&, const gfx::Rect&)> m_drawHook;
    int m_tag = 0;
    unsigned m_autoresizingMask = FlexibleNone;
    bool m_autoresizesSubviews = true;
    bool m_userInteractionEnabled = true;
    bool m_opaque = true;
    bool m_clipsToBounds = false;
    bool m_needsDisplay = true;
    bool m_needsLayout = true;
    // Marked as changed since the last frame (the compositor keeps where it was).
    bool m_changedOnScreen = false;
    // The compositor's copy of what drawRect drew, at the screen's scale.
    std::shared_ptr<gfx::Image> m_backingStore;
    std::unique_ptr<TransitionState> m_transition;
};

} // namespace ui
