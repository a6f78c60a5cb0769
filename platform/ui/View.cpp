/*
 * Keeps a view's geometry and animatable look on its layer, so setters pass through to that layer,
 * tell ViewAnimation the old value first and tell the compositor of the change. Subviews are owned
 * through shared pointers held in front-to-back order (last is frontmost), while each child links
 * back to its superview weakly. Hierarchy changes run willMoveToSuperview, then the move, then
 * didMoveToSuperview, and didMoveToWindow over the subtree only when the window differs.
 * Coordinate conversion, hit testing and focus all climb or descend this tree using each view's
 * transformToSuperview and the window found at its root.
 */
#include "platform/ui/View.h"

#include "platform/animation/Layer.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Runs `change` with the view marked as changing first, so the next frame repaints both where it
// was and where it is then.
template <typename Change> void changeOnScreen(View& view, Change&& change) {
    // The compositor must see the view before the change so it still knows the old area to
    // repaint.
    view.invalidateOnScreen();
    change();
}

} // namespace

std::shared_ptr<View> View::create(const gfx::Rect& frame) { return std::make_shared<View>(frame); }

// The layer exists before the frame is set, because every geometry accessor reads and writes the
// layer.
View::View(const gfx::Rect& frame) : m_layer(anim::Layer::create()) {
    m_layer->setFrame(frame);
}

// Clears each child's back link so none of them reports a superview once this view is going away.
View::~View() {
    for (auto& child : m_subviews)
        child->m_superview.reset();
}

// With a transform the frame is the bounds mapped into superview coordinates through
// transformToSuperview, not the model frame.
gfx::Rect View::frame() const {
    const auto& model = m_layer->model();
    if (model.transform.isIdentity())
        return model.frame();
    return transformToSuperview().apply(model.bounds);
}

void View::setFrame(const gfx::Rect& frame) {
    // The old size is taken before the change so resizeSubviews can tell whether children need
    // moving.
    gfx::Size oldSize = bounds().size();
    // Recorded before the layer changes, so a running animation block captures the old values as
    // its starting point.
    ViewAnimation::willChange(*this, "position");
    ViewAnimation::willChange(*this, "bounds");
    changeOnScreen(*this, [&] {
        if (m_layer->transform().isIdentity()) {
            m_layer->setFrame(frame);
        } else {
            // With a transform the frame is only a bounding box; keep the transform and place the
            // centre, as the phone does.
            gfx::Rect b = bounds();
            m_layer->setBounds({b.x, b.y, frame.width, frame.height});
            // Example: frame {10, 20, 100, 50} gives bounds size 100x50 at the old bounds origin
            // and position (60, 45), the frame's centre.
            m_layer->setPosition(frame.center());
        }
    });
    // Runs after the change so it compares the old size with the new bounds.
    resizeSubviews(oldSize);
}

gfx::Rect View::bounds() const { return m_layer->bounds(); }

void View::setBounds(const gfx::Rect& bounds) {
    gfx::Size oldSize = this->bounds().size();
    ViewAnimation::willChange(*this, "bounds");
    changeOnScreen(*this, [&] { m_layer->setBounds(bounds); });
    // Only a size change redraws the content; a new bounds origin alone keeps the backing image.
    if (oldSize != bounds.size())
        setNeedsDisplay();
    resizeSubviews(oldSize);
}

gfx::Point View::center() const { return m_layer->position(); }

void View::setCenter(const gfx::Point& center) {
    ViewAnimation::willChange(*this, "position");
    changeOnScreen(*this, [&] { m_layer->setPosition(center); });
}

gfx::AffineTransform View::transform() const { return m_layer->transform().toAffine(); }

void View::setTransform(const gfx::AffineTransform& transform) {
    ViewAnimation::willChange(*this, "transform");
    changeOnScreen(*this, [&] { m_layer->setTransform(anim::Transform3D::makeAffine(transform)); });
}

// Depth first, this view before its subviews; since tags default to 0, viewWithTag(0) usually
// returns this view itself.
std::shared_ptr<View> View::viewWithTag(int tag) {
    if (m_tag == tag)
        return shared_from_this();
    for (auto& child : m_subviews) {
        if (auto found = child->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

bool View::isHidden() const { return m_layer->isHidden(); }

void View::setHidden(bool hidden) {
    // An unchanged value returns early so no repaint is requested.
    if (hidden == isHidden())
        return;
    changeOnScreen(*this, [&] { m_layer->setHidden(hidden); });
}

double View::alpha() const { return m_layer->opacity(); }

void View::setAlpha(double alpha) {
    // Example: 1.5 becomes 1.0, and if the alpha is already 1.0 nothing is recorded or repainted.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == this->alpha())
        return;
    ViewAnimation::willChange(*this, "opacity");
    m_layer->setOpacity(alpha);
    invalidateOnScreen();
}

std::optional<gfx::Color> View::backgroundColor() const {
    gfx::Color c = m_layer->backgroundColor();
    // Clear is reported as no colour, so setting clear explicitly reads back as nullopt.
    if (c == gfx::Color::clear())
        return std::nullopt;
    return c;
}

void View::setBackgroundColor(std::optional<gfx::Color> color) {
    ViewAnimation::willChange(*this, "backgroundColor");
    m_layer->setBackgroundColor(color.value_or(gfx::Color::clear()));
    invalidateOnScreen();
}

void View::setClipsToBounds(bool clips) {
    if (clips == m_clipsToBounds)
        return;
    changeOnScreen(*this, [&] { m_clipsToBounds = clips; });
}

// Appending puts the view frontmost, since hit testing walks subviews from the end.
void View::addSubview(const std::shared_ptr<View>& view) { insertSubviewAtIndex(view, m_subviews.size()); }

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, std::size_t index) {
    // Refuses null, this view and any ancestor of this view, each of which would make the tree a
    // cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    // Keep the view alive while it moves from one superview to the other.
    auto protector = view;
    auto oldWindow = view->window();
    // Focus is given up only when the view really leaves its window.
    if (oldWindow && oldWindow != window())
        view->resignFocusWithin(*oldWindow);
    view->willMoveToSuperview(this);
    if (auto old = view->superview()) {
        view->invalidateOnScreen();
        auto& siblings = old->m_subviews;
        auto it = std::find(siblings.begin(), siblings.end(), view);
        if (it != siblings.end()) {
            // Moving within the same superview shifts the index past the removed slot: in
            // [A,B,C,D] moving B to index 3 gives index 2, then [A,C,D] becomes [A,C,B,D].
            if (old.get() == this && static_cast<std::size_t>(it - siblings.begin()) < index)
                --index;
            siblings.erase(it);
        }
    }
    // An index past the end appends.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->m_superview = weak_from_this();
    view->invalidateOnScreen();
    view->didMoveToSuperview();
    // didMoveToWindow reaches the whole subtree only when the window actually changed.
    if (view->window() != oldWindow)
        view->notifyMovedToWindow();
}

// An unknown sibling places the view at the back.
void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    insertSubviewAtIndex(view, it == m_subviews.end() ? 0 : static_cast<std::size_t>(it - m_subviews.begin()));
}

// An unknown sibling places the view at the front.
void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    insertSubviewAtIndex(view, it == m_subviews.end() ? m_subviews.size()
                                                      : static_cast<std::size_t>(it - m_subviews.begin()) + 1);
}

void View::removeFromSuperview() {
    auto old = superview();
    if (!old)
        return;
    // The superview's list may hold the only owner, so a local reference keeps this view alive
    // until the hooks have run.
    auto protector = shared_from_this();
    auto oldWindow = window();
    if (oldWindow)
        resignFocusWithin(*oldWindow);
    // Captured before unlinking, since afterwards window() no longer finds the old window.
    bool wasInWindow = static_cast<bool>(oldWindow);
    invalidateOnScreen();
    willMoveToSuperview(nullptr);
    auto& siblings = old->m_subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), protector), siblings.end());
    m_superview.reset();
    didMoveToSuperview();
    if (wasInWindow)
        notifyMovedToWindow();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // Example: bringing A forward in [A,B,C] gives [B,C,A].
    std::rotate(it, it + 1, m_subviews.end());
    view->invalidateOnScreen();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // Example: sending C back in [A,B,C] gives [C,A,B].
    std::rotate(m_subviews.begin(), it, it + 1);
    view->invalidateOnScreen();
}

bool View::isDescendantOfView(const View* view) const {
    // Starts at this view, so every view counts as its own descendant.
    for (const View* v = this; v; v = v->m_superview.lock().get()) {
        if (v == view)
            return true;
    }
    return false;
}

std::shared_ptr<Window> View::window() const {
    // Not shared_from_this(): views ask this while being constructed, before anyone owns them.
    std::shared_ptr<const View> root;
    for (auto parent = m_superview.lock(); parent; parent = parent->m_superview.lock())
        root = parent;
    // A view with no superview is its own root; if nothing owns it yet, the lock yields null and
    // so does window().
    if (!root)
        root = weak_from_this().lock();
    // Only a root that is a Window yields a result.
    return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<View>(root));
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    // Iterates over a copy so a didMoveToWindow hook that adds or removes subviews does not
    // disturb the loop.
    for (auto& child : std::vector<std::shared_ptr<View>>(m_subviews))
        child->notifyMovedToWindow();
}

void View::setNeedsLayout() { m_needsLayout = true; }

void View::layoutIfNeeded() {
    if (!m_needsLayout)
        return;
    // Cleared before layoutSubviews runs, so a layout that calls setNeedsLayout again leaves the
    // flag set.
    m_needsLayout = false;
    layoutSubviews();
}

void View::resizeSubviews(const gfx::Size& oldSize) {
    gfx::Size newSize = bounds().size();
    if (oldSize == newSize)
        return;
    // Layout is requested on any size change, even when autoresizing is off.
    setNeedsLayout();
    if (!m_autoresizesSubviews)
        return;
    double dw = newSize.width - oldSize.width;
    double dh = newSize.height - oldSize.height;
    for (auto& child : std::vector<std::shared_ptr<View>>(m_subviews)) {
        unsigned mask = child->m_autoresizingMask;
        if (mask == FlexibleNone)
            continue;
        gfx::Rect f = child->frame();
        // Share the change among the flexible parts in proportion to their sizes, as the phone does.
        auto distribute = [](double delta, double before, double size, double after, bool fb, bool fs, bool fa,
                             double& outPos, double& outSize) {
            // Example: old width 300, child x 50 width 100 (right margin 150), flexible left
            // margin and width, dw +60: total 150, x gains 20 to 70, width gains 40 to 140, and
            // the right margin stays 150.
            double total = (fb ? before : 0) + (fs ? size : 0) + (fa ? after : 0);
            int count = fb + fs + fa;
            if (count == 0)
                return;
            auto share = [&](bool flexible, double part) {
                if (!flexible)
                    return 0.0;
                // When every flexible part has zero size the change is split evenly among them.
                return total > 0 ? delta * part / total : delta / count;
            };
            // The after-margin's share is never applied; it simply absorbs what remains.
            outPos += share(fb, before);
            outSize += share(fs, size);
        };
        double x = f.x, w = f.width, y = f.y, h = f.height;
        distribute(dw, f.x, f.width, oldSize.width - f.x - f.width, mask & FlexibleLeftMargin, mask & FlexibleWidth,
                   mask & FlexibleRightMargin, x, w);
        distribute(dh, f.y, f.height, oldSize.height - f.y - f.height, mask & FlexibleTopMargin,
                   mask & FlexibleHeight, mask & FlexibleBottomMargin, y, h);
        // Setting the child's frame runs its own resizeSubviews, so resizing cascades down the
        // tree.
        child->setFrame({x, y, w, h});
    }
}

void View::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    // Without a hook the base view draws nothing.
    if (m_drawHook)
        m_drawHook(*this, context, rect);
}

void View::setDrawHook(std::function<void(View&, gfx::Context&, const gfx::Rect&)> hook) {
    m_drawHook = std::move(hook);
    // Marks the view for redraw so the new hook's drawing replaces the old backing image.
    setNeedsDisplay();
}

void View::setNeedsDisplay() {
    m_needsDisplay = true;
    invalidateOnScreen();
}

gfx::AffineTransform View::transformToSuperview() const {
    const auto& m = m_layer->model();
    // bounds coordinates -> anchor-relative -> transformed -> superview coordinates.
    gfx::AffineTransform toAnchor = gfx::AffineTransform::makeTranslation(
        -(m.bounds.x + m.anchorPoint.x * m.bounds.width), -(m.bounds.y + m.anchorPoint.y * m.bounds.height));
    gfx::AffineTransform result = gfx::AffineTransform::concat(toAnchor, m.transform.toAffine());
    // Example with an identity transform, bounds {0,0,100,50}, anchor (0.5,0.5), position (60,45):
    // the point (0,0) goes to (-50,-25), then to (10,20).
    return gfx::AffineTransform::concat(result, gfx::AffineTransform::makeTranslation(m.position.x, m.position.y));
}

gfx::Point View::convertPointToWindow(gfx::Point point) const {
    // A window's own coordinates are the window coordinates.
    for (const View* v = this; v; v = v->m_superview.lock().get()) {
        if (!v->superview())
            break;
        point = v->transformToSuperview().apply(point);
    }
    return point;
}

gfx::Point View::convertPointFromWindow(gfx::Point point) const {
    std::vector<const View*> chain;
    for (const View* v = this; v && v->superview(); v = v->m_superview.lock().get())
        chain.push_back(v);
    // Applied root first, each step inverted, the reverse order of convertPointToWindow.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->transformToSuperview().inverted().apply(point);
    return point;
}

gfx::Point View::convertPointToView(gfx::Point point, const View* view) const {
    gfx::Point inWindow = convertPointToWindow(point);
    // Both directions go through window coordinates, so the two views should share a window.
    return view ? view->convertPointFromWindow(inWindow) : inWindow;
}

gfx::Point View::convertPointFromView(gfx::Point point, const View* view) const {
    gfx::Point inWindow = view ? view->convertPointToWindow(point) : point;
    return convertPointFromWindow(inWindow);
}

namespace {

// The bounding box of a rectangle's four corners mapped one by one.
template <typename Map> gfx::Rect mapCorners(const gfx::Rect& rect, Map&& map) {
    // Standardized so negative sizes still give proper corners; the box is taken because a
    // rotation can tilt the mapped rectangle.
    gfx::Rect r = rect.standardized();
    gfx::Point corners[4] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (auto& c : corners) {
        gfx::Point p = map(c);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

} // namespace

gfx::Rect View::convertRectToView(const gfx::Rect& rect, const View* view) const {
    return mapCorners(rect, [&](gfx::Point p) { return convertPointToView(p, view); });
}

gfx::Rect View::convertRectFromView(const gfx::Rect& rect, const View* view) const {
    return mapCorners(rect, [&](gfx::Point p) { return convertPointFromView(p, view); });
}

bool View::pointInside(gfx::Point point, const Event* /*event*/) const { return bounds().contains(point); }

std::shared_ptr<View> View::hitTest(gfx::Point point, const Event* event) {
    // Hidden, non-interactive and nearly transparent views hide their whole subtree from hits.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01)
        return nullptr;
    if (!pointInside(point, event))
        return nullptr;
    // Frontmost subview first, so overlapping children resolve to the one drawn on top.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        auto& child = *it;
        // The point is moved into the child's own coordinates by inverting its map to this view.
        gfx::Point local = child->transformToSuperview().inverted().apply(point);
        if (auto hit = child->hitTest(local, event))
            return hit;
    }
    // No child claimed the point, so this view is the deepest hit.
    return shared_from_this();
}

bool View::isFirstResponder() const {
    auto win = window();
    return win && win->m_firstResponder.lock().get() == this;
}

bool View::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    auto win = window();
    if (!win || !canBecomeFirstResponder())
        return false;
    auto protector = shared_from_this();
    if (auto current = win->firstResponder()) {
        // The current responder may refuse, and then focus stays where it is.
        if (!current->canResignFirstResponder() || !current->resignFirstResponder())
            return false;
        // Resigning may have moved this view elsewhere.
        if (window() != win)
            return false;
    }
    win->m_firstResponder = protector;
    return true;
}

bool View::resignFirstResponder() {
    if (!isFirstResponder())
        return true;
    // isFirstResponder returned true, so window() is not null here.
    window()->m_firstResponder.reset();
    return true;
}

void View::resignFocusWithin(Window& window) {
    auto focused = window.firstResponder();
    // Acts only when the focused view is this view or inside it.
    if (!focused || !focused->isDescendantOfView(this))
        return;
    // Leaving the window ends focus whatever the view would prefer.
    focused->resignFirstResponder();
    window.m_firstResponder.reset();
}

Responder* View::nextResponder() const {
    // A controller takes precedence over the superview.
    if (m_viewController)
        return m_viewController;
    if (auto parent = m_superview.lock())
        return parent.get();
    return nullptr;
}

void View::invalidateOnScreen() {
    Compositor::shared().viewWillChange(*this);
}

void View::beginTransition(std::shared_ptr<gfx::Image> from, std::shared_ptr<gfx::Image> to,
                           anim::FlipTransition flip, double start, double duration) {
    // Replaces any transition still running on this view.
    m_transition = std::make_unique<TransitionState>(
        TransitionState{std::move(from), std::move(to), flip, start, duration});
    invalidateOnScreen();
}

void View::endTransition() {
    if (!m_transition)
        return;
    m_transition.reset();
    invalidateOnScreen();
}

} // namespace ui
