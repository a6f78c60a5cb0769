/*
 * Paints the window stack into one screen image and repaints only the part that changed. Views
 * report changes through viewWillChange, which records the area they cover. renderFrame turns
 * those records into damage, clears the damaged area to black, draws every window bottom first
 * through drawView, then lays the status bar over them. drawView reads either the presentation or
 * the model layer values. Views with an affine transform are drawn directly through drawContents;
 * perspective views are flattened into a picture by drawProjected, and flip transitions replace a
 * view's contents through drawTransition. requestFrame asks the front end for a frame once per
 * batch of damage, and renderFrame clears that request so the next damage asks again.
 */
#include "platform/ui/Compositor.h"

#include "platform/animation/Animator.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace ui {

// Allocated once and never destroyed, so no destructor runs at program exit.
Compositor& Compositor::shared() {
    static Compositor* compositor = new Compositor();
    return *compositor;
}

Compositor::Compositor() {
    // The whole screen starts damaged, so the first frame paints everything. The frame callback
    // below invalidates only when the animator reports a presentation change, so frames stop once
    // animations settle.
    invalidateAll();
    // While what layers show changes, each animation frame repaints the screen from the
    // presentation values (the animator's last frame of a change shows where it ended).
    anim::Animator::shared().setFrameCallback([this](double) {
        if (anim::Animator::shared().presentationChanged())
            invalidateAll();
    });
}

void Compositor::setScale(double scale) {
    // Setting the scale it already has does nothing, which avoids a needless full repaint. Any
    // other value drops the screen image so renderFrame recreates it at the new pixel density.
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_screen.reset();
    invalidateAll();
}

void Compositor::invalidateRect(const gfx::Rect& screenRect) {
    // Damage is clipped to the screen. For example, (300, 470, 40, 40) becomes (300, 470, 20, 10),
    // and an area wholly off screen neither grows the damage nor requests a frame.
    gfx::Rect clipped = screenRect.intersection(Screen::mainScreen().bounds());
    if (clipped.isEmpty())
        return;
    m_damage = m_damage.unionWith(clipped);
    requestFrame();
}

void Compositor::addDamage(const gfx::Rect& screenRect) {
    // Like invalidateRect but requests no frame; renderFrame uses it while a frame is already
    // being made.
    gfx::Rect clipped = screenRect.intersection(Screen::mainScreen().bounds());
    if (!clipped.isEmpty())
        m_damage = m_damage.unionWith(clipped);
}

// The extent uses model values. Take the bounds, add each unclipped, visible subview's extent
// mapped into its superview, convert to window space through the superview (or use the bounds
// directly when there is none), then map to the screen. Hidden views and views outside a window
// answer an empty rect.
gfx::Rect Compositor::screenExtent(const View& view) {
    auto win = view.window();
    if (!win || view.isHidden())
        return {};
    // A perspective reaches further than the transform's 2-D part says (the near edge grows).
    auto toSuperview = [](const View& v, const gfx::Rect& r) {
        const anim::LayerState& model = v.layer().model();
        const gfx::ProjectiveTransform plane = model.transform.planeMap();
        return plane.isAffine() ? v.transformToSuperview().apply(r)
                                : boundsToSuperview(model, plane).apply(r);
    };
    // The view and everything drawn under it (subviews may reach outside unless clipped).
    std::function<gfx::Rect(const View&)> extent = [&](const View& v) {
        gfx::Rect r = v.bounds();
        // A clipping view's extent is its bounds alone, because nothing drawn beneath it can show
        // outside.
        if (!v.m_clipsToBounds) {
            for (auto& child : v.m_subviews)
                if (!child->isHidden())
                    r = r.unionWith(toSuperview(*child, extent(*child)));
        }
        return r;
    };
    auto superview = view.superview();
    gfx::Rect inWindow =
        superview ? superview->convertRectToView(toSuperview(view, extent(view)), nullptr) : extent(view);
    // Grown by one point on each side so antialiased edges fall inside the damage.
    return win->transformToSuperview().apply(inWindow).inset(-1, -1);
}

void Compositor::viewWillChange(View& view) {
    if (view.m_changedOnScreen)
        return;
    // The ancestor walk repeats on every call, so the cost grows with the depth of the tree.
    for (auto parent = view.m_superview.lock(); parent; parent = parent->m_superview.lock()) {
        if (parent->m_changedOnScreen)
            return;
    }
    // Off screen there is nothing to repaint yet; joining a window marks the view again.
    if (!view.window())
        return;
    // An expired weak pointer means no shared_ptr owns the view yet. No reference can be kept to
    // measure it again at frame time, so only its present area is damaged.
    std::weak_ptr<View> weak = view.weak_from_this();
    if (weak.expired()) {
        // Not owned yet (being built): only where it is now can be known.
        invalidateRect(screenExtent(view));
        return;
    }
    // The flag stays set until collectChangedViews or reset clears it; later calls in the same
    // frame return at once.
    view.m_changedOnScreen = true;
    m_changedViews.push_back({std::move(weak), screenExtent(view)});
    requestFrame();
}

void Compositor::collectChangedViews() {
    // A moved-from vector is valid but unspecified, so clear() makes it surely empty before new
    // marks arrive.
    auto changed = std::move(m_changedViews);
    m_changedViews.clear();
    for (const auto& entry : changed) {
        // The old area is damaged even when the view is gone, so its former place gets repainted.
        // A live view is unmarked and its current area added.
        addDamage(entry.before);
        if (auto view = entry.view.lock()) {
            view->m_changedOnScreen = false;
            addDamage(screenExtent(*view));
        }
    }
}

void Compositor::invalidateAll() {
    m_damage = Screen::mainScreen().bounds();
    requestFrame();
}

void Compositor::requestFrame() {
    // With no handler, nothing is recorded, so a handler installed later is still called on the
    // next damage.
    if (m_frameRequested || !m_frameRequest)
        return;
    m_frameRequested = true;
    m_frameRequest();
}

void Compositor::reset() {
    // Views still pending are unmarked; otherwise they would never be marked again.
    for (const auto& entry : m_changedViews) {
        if (auto view = entry.view.lock())
            view->m_changedOnScreen = false;
    }
    m_changedViews.clear();
    m_screen.reset();
    m_framesRendered = 0;
    m_frameRequested = false;
    invalidateAll();
}

gfx::Rect Compositor::renderFrame() {
    // Cleared first, so any damage added from here on asks for another frame.
    m_frameRequested = false;
    if (!m_changedViews.empty())
        collectChangedViews();
    // Work is skipped only when there is no damage and an image already exists, so the first call
    // always renders.
    if (m_damage.isEmpty() && m_screen)
        return {};
    if (!m_screen) {
        // A new image has nothing drawn yet, so the whole screen counts as damaged.
        m_screen = gfx::Image::create({Screen::kWidth, Screen::kHeight}, m_scale);
        m_damage = Screen::mainScreen().bounds();
    }
    // Whole pixels, so antialiased edges at the border of the damage are repainted whole.
    gfx::Rect damage = m_damage.integral();
    m_damage = {};
    const double now = core::RunLoop::main().now();

    gfx::Context context(*m_screen);
    context.saveState();
    // The clip keeps drawing inside the damage. Black shows wherever no window covers the screen.
    context.clipToRect(damage);
    context.setFillColor(gfx::Color::black());
    context.fillRect(damage);
    // windows() is bottom first, so later windows paint over earlier ones.
    for (const auto& window : Application::shared().windows())
        drawView(context, *window, now);
    // The status bar is drawn last, above every window. It is drawn only when it is shown and the
    // damage touches its strip.
    if (!Application::shared().isStatusBarHidden() &&
        damage.intersects({0, 0, Screen::kWidth, Screen::kStatusBarHeight}))
        drawStatusBar(context);
    context.restoreState();
    ++m_framesRendered;
    return damage;
}

std::shared_ptr<gfx::Image> Compositor::screenImage() {
    // Renders when there is pending damage or no image yet; otherwise it returns the last frame
    // unchanged.
    if (!m_screen || hasDamage())
        renderFrame();
    return m_screen;
}

namespace {

// The image size is the bounds rounded up: bounds 100.3 by 44 give a 101 by 44 image. Zero or
// negative sizes drop the store. A redraw happens only when the size or scale changed or the view
// needs display.
void updateBackingStore(View& view, std::shared_ptr<gfx::Image>& store, double scale) {
    gfx::Rect bounds = view.bounds();
    gfx::Size size(std::ceil(bounds.width), std::ceil(bounds.height));
    if (size.width <= 0 || size.height <= 0) {
        store.reset();
        return;
    }
    bool sizeChanged = !store || store->size() != size || store->scale() != scale;
    if (!sizeChanged && !view.needsDisplay())
        return;
    store = gfx::Image::create(size, scale);
    // Cleared before drawRect, so a setNeedsDisplay made during drawing stays set for the next
    // frame.
    view.clearNeedsDisplay();
    if (!store)
        return;
    gfx::Context context(*store);
    // drawRect works in bounds coordinates.
    context.translate(-bounds.x, -bounds.y);
    view.drawRect(context, bounds);
}

} // namespace

void Compositor::drawView(gfx::Context& context, View& view, double time, Values values) {
    // Presentation values are read only when asked for and the layer is animating; otherwise the
    // model values are used. A hidden or fully transparent view skips its subviews too.
    const anim::LayerState state = values == Values::Presentation && view.layer().hasAnimations()
                                       ? view.layer().presentation(time)
                                       : view.layer().model();
    if (state.hidden || state.opacity <= 0)
        return;
    const gfx::ProjectiveTransform plane = state.transform.planeMap();
    if (!plane.isAffine()) {
        drawProjected(context, view, state, plane, time, values);
        return;
    }
    context.saveState();
    // Example with an identity transform: bounds (0, 0, 100, 40), anchor (0.5, 0.5) and position
    // (160, 240). The view's point (50, 20) lands at (160, 240) and its top-left corner at (110,
    // 220).
    context.translate(state.position.x, state.position.y);
    if (!state.transform.isIdentity())
        context.concat(plane.toAffine());
    const gfx::Rect& b = state.bounds;
    context.translate(-(b.x + state.anchorPoint.x * b.width), -(b.y + state.anchorPoint.y * b.height));

    // Skip what lies wholly outside the area being repainted.
    double x1, y1, x2, y2;
    // The clip extents are in the current user space, which is the view's bounds space. Only
    // clipping views can be skipped, since unclipped subviews may reach outside b.
    cairo_clip_extents(context.cairo(), &x1, &y1, &x2, &y2);
    gfx::Rect visible(x1, y1, x2 - x1, y2 - y1);
    if (view.clipsToBounds() && !visible.intersects(b)) {
        context.restoreState();
        return;
    }
    if (const View::TransitionState* transition = view.transitionState())
        drawTransition(context, *transition, b, time);
    else
        drawContents(context, view, state, visible, time, values);
    context.restoreState();
}

void Compositor::drawContents(gfx::Context& context, View& view, const anim::LayerState& state,
                              const gfx::Rect& visible, double time, Values values) {
    cairo_t* cr = context.cairo();
    const gfx::Rect& b = state.bounds;
    context.saveState();
    bool group = state.opacity < 1;
    // Below full opacity, the view and its subviews are drawn into a group and painted with alpha
    // once. Overlapping children then fade as one picture instead of each separately.
    if (group)
        cairo_push_group(cr);
    if (state.backgroundColor.a > 0 && visible.intersects(b)) {
        context.setFillColor(state.backgroundColor);
        context.fillRect(b);
    }
    if (view.drawsContent() && visible.intersects(b)) {
        // The backing store is refreshed only when its view is drawn and visible.
        updateBackingStore(view, view.m_backingStore, m_scale);
        if (view.m_backingStore)
            context.drawImage(*view.m_backingStore, gfx::Rect(b.origin(), view.m_backingStore->size()));
    }
    // The clip comes after the background and drawing but before the subviews. restoreState undoes
    // it.
    if (view.clipsToBounds())
        context.clipToRect(b);
    // Subviews may be added or removed by nothing during drawing, but keep them alive anyway.
    auto subviews = view.subviews();
    for (auto& child : subviews)
        drawView(context, *child, time, values);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, state.opacity);
    }
    context.restoreState();
}

// Same order as drawView's affine path: anchor shift, then the plane map, then the position.
gfx::ProjectiveTransform Compositor::boundsToSuperview(const anim::LayerState& state,
                                                       const gfx::ProjectiveTransform& plane) {
    const gfx::Rect& b = state.bounds;
    const gfx::ProjectiveTransform toAnchor(gfx::AffineTransform::makeTranslation(
        -(b.x + state.anchorPoint.x * b.width), -(b.y + state.anchorPoint.y * b.height)));
    const gfx::ProjectiveTransform toPosition(
        gfx::AffineTransform::makeTranslation(state.position.x, state.position.y));
    return gfx::ProjectiveTransform::concat(gfx::ProjectiveTransform::concat(toAnchor, plane), toPosition);
}

void Compositor::drawProjected(gfx::Context& context, View& view, const anim::LayerState& state,
                               const gfx::ProjectiveTransform& plane, double time, Values values) {
    const gfx::Rect& b = state.bounds;
    if (b.isEmpty() || !std::isfinite(b.width) || !std::isfinite(b.height))
        return;
    const gfx::ProjectiveTransform map = boundsToSuperview(state, plane);
    double x1, y1, x2, y2;
    cairo_clip_extents(context.cairo(), &x1, &y1, &x2, &y2);
    if (!map.apply(b).intersects({x1, y1, x2 - x1, y2 - y1}))
        return;

    // The view and its subviews are flattened into a picture of its bounds at the resolution of
    // the screen, which then goes through the perspective.
    const gfx::AffineTransform ctm = context.ctm();
    // The square root of the device-space determinant is the linear scale. A screen at scale 2
    // with no other scaling gives 2. It is capped at 4, and so that the larger side stays within
    // the image limit.
    double scale = std::sqrt(std::fabs(ctm.determinant()));
    const double largest = std::max(std::fabs(b.width), std::fabs(b.height));
    scale = std::min({scale, 4.0, gfx::Image::kMaxDimension / largest});
    // Also catches NaN, for example from non-finite values in the transform.
    if (!(scale > 0))
        return;
    auto picture = gfx::Image::create(b.size(), scale);
    if (!picture)
        return;
    {
        gfx::Context offscreen(*picture);
        offscreen.translate(-b.x, -b.y);
        if (const View::TransitionState* transition = view.transitionState()) {
            drawTransition(offscreen, *transition, b, time);
        } else {
            anim::LayerState opaque = state;
            // opacity is set to 1 so drawContents does not make a group; setAlpha below applies
            // the real opacity once. Passing b as the visible area draws everything in the bounds.
            opaque.opacity = 1; // applied when the picture is drawn
            drawContents(offscreen, view, opaque, b, time, values);
        }
    }
    context.saveState();
    context.setAlpha(state.opacity);
    context.drawImage(*picture, b, map);
    context.restoreState();
}

void Compositor::drawTransition(gfx::Context& context, const View::TransitionState& transition,
                                const gfx::Rect& bounds, double time) {
    // Example: start 2.0, duration 0.5 and time 2.25 give progress 0.5. A zero duration jumps
    // straight to 1. The value is not clamped here.
    double progress = transition.duration > 0 ? (time - transition.start) / transition.duration : 1;
    anim::FlipTransition::Frame frame = transition.flip(progress);
    const auto& image = frame.showNew ? transition.to : transition.from;
    if (!image)
        return;
    // The card turns about its vertical centre line, in perspective.
    const gfx::ProjectiveTransform map = gfx::ProjectiveTransform::concat(
        gfx::ProjectiveTransform::concat(
            gfx::ProjectiveTransform(gfx::AffineTransform::makeTranslation(-bounds.midX(), -bounds.midY())),
            frame.transform.planeMap()),
        gfx::ProjectiveTransform(gfx::AffineTransform::makeTranslation(bounds.midX(), bounds.midY())));
    // When the flip's map is affine, it goes through the context transform; otherwise the image is
    // drawn through the projective map.
    if (map.isAffine()) {
        context.saveState();
        context.concat(map.toAffine());
        context.drawImage(*image, bounds);
        context.restoreState();
    } else {
        context.drawImage(*image, bounds, map);
    }
}

std::shared_ptr<gfx::Image> Compositor::renderView(View& view, double scale, Values values) {
    gfx::Rect b = view.bounds();
    // drawView expects superview space. The inverse placement and the bounds-origin shift put the
    // view's bounds at the image's top-left corner, drawn at the run loop's current time.
    return gfx::Image::render(b.size(), scale, [&](gfx::Context& context) {
        // Draw the view as in its own bounds: undo its placement in the superview.
        gfx::AffineTransform placement = view.transformToSuperview();
        context.translate(-b.x, -b.y);
        context.concat(placement.inverted());
        drawView(context, view, core::RunLoop::main().now(), values);
    });
}

void Compositor::drawStatusBar(gfx::Context& context) {
    gfx::Rect bar(0, 0, Screen::kWidth, Screen::kStatusBarHeight);
    context.saveState();
    context.clipToRect(bar);
    context.drawLinearGradient(gfx::Gradient::twoStop(gfx::Color::gray(0.35), gfx::Color::gray(0.12)), {0, 0},
                               {0, bar.height}, {true, true});
    context.setFillColor(gfx::Color::white());
    gfx::Font font = gfx::Font::boldSystemFont(12);
    font.drawInRect(context, "9:41 AM", bar.inset(0, 3), gfx::LineBreak::Clip, gfx::TextAlignment::Center);
    font.drawInRect(context, "Pelmo", {6, 3, 100, 14}, gfx::LineBreak::Clip, gfx::TextAlignment::Left);
    // Battery.
    context.setStrokeColor(gfx::Color::white());
    context.setLineWidth(1);
    // Half-point offsets put a 1-point stroke on pixel centres at scale 1, so it stays sharp.
    context.strokeRect({Screen::kWidth - 30.5, 5.5, 22, 9});
    context.fillRect({Screen::kWidth - 8, 8, 2, 4});
    context.fillRect({Screen::kWidth - 29, 7, 17, 6});
    context.restoreState();
}

} // namespace ui
