/*
 * Checks the view geometry model: how frame, centre, bounds and transform stay in step, how points
 * and rectangles are converted between views of one tree, how hit testing picks the deepest view,
 * and how moving views or resizing a superview affects the views below it. The Tree fixture builds
 * a hierarchy several tests share: a window holding a and c, with b nested inside a, so that
 * conversions and hit tests cross more than one level. Each test builds its own views, so nothing
 * carries over between tests.
 */
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

using gfx::Point;
using gfx::Rect;

namespace {

// Compares each of the four components within 1e-9, since conversions and transforms go through
// floating-point arithmetic and exact equality could fail on rounding.
void expectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

// Frames are in superview coordinates: a sits at (20, 300) in the window and b at (10, 5) inside
// a, so b's origin is (30, 305) in the window; c sits at (200, 100) beside a, and a reaches past
// the window's width to x 340.
struct Tree {
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<ui::View> a = ui::View::create({20, 300, 320, 48});
    std::shared_ptr<ui::View> b = ui::View::create({10, 5, 100, 30});
    std::shared_ptr<ui::View> c = ui::View::create({200, 100, 50, 50});
    Tree() {
        window->addSubview(a);
        a->addSubview(b);
        window->addSubview(c);
    }
};

} // namespace

TEST(ViewGeometry, FrameCentreAndBoundsStayConsistent) {
    auto v = ui::View::create({10, 20, 100, 40});
    // The centre is the frame's origin plus half its size: (10 + 50, 20 + 20) = (60, 40); the
    // bounds start at zero with the frame's size.
    EXPECT_EQ(v->center(), Point(60, 40));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 40));
    // Moving the centre keeps the size, so the origin becomes (0 - 50, 0 - 20).
    v->setCenter({0, 0});
    EXPECT_EQ(v->frame(), Rect(-50, -20, 100, 40));
    // Only the bounds' size reaches the frame: the centre stays at (0, 0), so a 10 by 10 frame
    // starts at (-5, -5), and the bounds' origin (5, 5) does not move the view.
    v->setBounds({5, 5, 10, 10});
    EXPECT_EQ(v->frame(), Rect(-5, -5, 10, 10));
}

TEST(ViewGeometry, ConvertsRectanglesBetweenAnyTwoViews) {
    Tree t;
    // The interface-built controller's case: a view at (20, 300) in its superview.
    expectRectNear(t.a->convertRectFromView(t.a->frame(), t.window.get()), Rect(0, 0, 320, 48));
    // A null view stands for the window's coordinates: b's origin (10, 5) plus a's (20, 300) gives
    // (30, 305).
    expectRectNear(t.b->convertRectToView(t.b->bounds(), nullptr), Rect(30, 305, 100, 30));
    // Across branches: (30, 305) in the window minus c's origin (200, 100) is (-170, 205); the
    // next check does the same conversion from c's side.
    expectRectNear(t.b->convertRectToView({0, 0, 10, 10}, t.c.get()), Rect(-170, 205, 10, 10));
    expectRectNear(t.c->convertRectFromView({0, 0, 10, 10}, t.b.get()), Rect(-170, 205, 10, 10));
    // Scrolled bounds shift the children.
    t.a->setBounds({0, 10, 320, 48});
    // With a's bounds origin at y 10, everything inside a moves up 10 points: b's window y goes
    // from 305 to 295.
    expectRectNear(t.b->convertRectToView(t.b->bounds(), nullptr), Rect(30, 295, 100, 30));
}

TEST(ViewGeometry, TransformsApplyAboutTheCentre) {
    auto window = ui::Window::create({0, 0, 320, 480});
    auto v = ui::View::create({100, 100, 40, 20});
    window->addSubview(v);
    // Scaling by 2 about the centre (120, 110) doubles the size to 80 by 40 and keeps the centre,
    // so the frame starts at (120 - 40, 110 - 20) = (80, 90).
    v->setTransform(gfx::AffineTransform::makeScale(2, 2));
    expectRectNear(v->frame(), Rect(80, 90, 80, 40));
    // Conversion goes through the transform: the bounds' corner (0, 0) maps to the scaled frame's
    // top-left corner.
    Point p = v->convertPointToView({0, 0}, nullptr);
    EXPECT_NEAR(p.x, 80, 1e-9);
    EXPECT_NEAR(p.y, 90, 1e-9);
    // A quarter turn replaces the scale rather than adding to it; the frame is the turned view's
    // bounding box, 20 by 40 about the same centre, so it starts at (110, 90).
    v->setTransform(gfx::AffineTransform::makeRotation(M_PI / 2));
    expectRectNear(v->frame(), Rect(110, 90, 20, 40));
}

TEST(ViewHitTest, FindsTheDeepestInteractiveVisibleView) {
    Tree t;
    // (35, 310) is (15, 10) in a and (5, 5) in b, so the deepest view containing it, b, is
    // returned.
    EXPECT_EQ(t.window->hitTest({35, 310}, nullptr), t.b);
    // (300, 340) is inside a but outside both b and c, so a is returned.
    EXPECT_EQ(t.window->hitTest({300, 340}, nullptr), t.a);
    EXPECT_EQ(t.window->hitTest({210, 110}, nullptr), t.c);
    // A point in the window but in no subview gives the window itself; a point outside the window
    // gives null.
    EXPECT_EQ(t.window->hitTest({5, 5}, nullptr), t.window);
    EXPECT_EQ(t.window->hitTest({-1, 5}, nullptr), nullptr);

    // A view that takes no interaction is passed over and its superview takes the hit.
    t.b->setUserInteractionEnabled(false);
    EXPECT_EQ(t.window->hitTest({35, 310}, nullptr), t.a);
    // Hiding a, or making it fully transparent, leaves the window as the hit.
    t.a->setHidden(true);
    EXPECT_EQ(t.window->hitTest({35, 310}, nullptr), t.window);
    t.a->setHidden(false);
    t.a->setAlpha(0);
    EXPECT_EQ(t.window->hitTest({35, 310}, nullptr), t.window);
    // Later siblings are on top.
    auto cover = ui::View::create({0, 0, 320, 480});
    // cover is added last, so it lies above c and takes the hit.
    t.window->addSubview(cover);
    EXPECT_EQ(t.window->hitTest({210, 110}, nullptr), cover);
    // Sending it to the back puts it below c again.
    t.window->sendSubviewToBack(cover);
    EXPECT_EQ(t.window->hitTest({210, 110}, nullptr), t.c);
}

TEST(ViewHierarchy, MovingAndTaggingViews) {
    Tree t;
    t.b->setTag(7);
    EXPECT_EQ(t.window->viewWithTag(7), t.b);
    // Adding a view that already has a superview moves it, so a's subview list empties.
    t.c->addSubview(t.b);  // taken from its old superview
    EXPECT_TRUE(t.a->subviews().empty());
    EXPECT_EQ(t.b->superview(), t.c);
    // c is now an ancestor of b, so adding it under b is refused and c keeps its superview.
    t.b->addSubview(t.c);  // would make a cycle: ignored
    EXPECT_EQ(t.c->superview(), t.window);
    // Once b leaves the tree, the window's tag search no longer finds it and b has no window; c,
    // still in the tree, reports the window.
    t.b->removeFromSuperview();
    EXPECT_EQ(t.b->superview(), nullptr);
    EXPECT_EQ(t.window->viewWithTag(7), nullptr);
    EXPECT_EQ(t.b->window(), nullptr);
    EXPECT_EQ(t.c->window(), t.window);
}

TEST(ViewHierarchy, AutoresizingFollowsTheMask) {
    auto parent = ui::View::create({0, 0, 100, 100});
    auto fixed = ui::View::create({10, 10, 20, 20});
    auto stretchy = ui::View::create({10, 10, 80, 20});
    stretchy->setAutoresizingMask(ui::View::FlexibleWidth);
    auto pinnedRight = ui::View::create({70, 10, 20, 20});
    pinnedRight->setAutoresizingMask(ui::View::FlexibleLeftMargin);
    parent->addSubview(fixed);
    parent->addSubview(stretchy);
    parent->addSubview(pinnedRight);
    // The parent grows by 100 points in width: a view without a mask keeps its frame, a flexible
    // width takes the whole 100 (80 to 180), and a flexible left margin moves the view by 100 (70
    // to 170).
    parent->setFrame({0, 0, 200, 100});
    EXPECT_EQ(fixed->frame(), Rect(10, 10, 20, 20));
    EXPECT_EQ(stretchy->frame(), Rect(10, 10, 180, 20));
    EXPECT_EQ(pinnedRight->frame(), Rect(170, 10, 20, 20));
}
