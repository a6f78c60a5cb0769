/*
 * Checks that the compositor's incremental repainting leaves the screen exactly as a full repaint
 * would. Each case builds a fresh Board and renders it. It then applies one change, expects damage
 * to be pending, and renders again. That frame is compared pixel by pixel with a frame rendered
 * after invalidateAll. A second test checks two things: a view outside any window adds no damage,
 * and the rectangle renderFrame returns covers both places of a child moved under a changed
 * parent. SetUp and TearDown reset the shared application and compositor, because every test draws
 * through the same instances.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A board of coloured views: a parent whose autoresizing child reaches outside it, a clipping
// box with a child poking out, and a loose square.
struct Board {
    std::shared_ptr<ui::Window> window = ui::Window::create({0, 0, 320, 480});
    std::shared_ptr<ui::View> parent = ui::View::create({20, 40, 120, 80});
    std::shared_ptr<ui::View> child = ui::View::create({60, 50, 90, 60});
    std::shared_ptr<ui::View> clipper = ui::View::create({40, 250, 100, 100});
    std::shared_ptr<ui::View> poking = ui::View::create({70, 70, 80, 80});
    std::shared_ptr<ui::View> square = ui::View::create({200, 300, 40, 40});

    Board() {
        window->setBackgroundColor(gfx::Color::blue());
        parent->setBackgroundColor(gfx::Color::green());
        child->setBackgroundColor(gfx::Color::red());
        // With only the left and top margins flexible, resizing the parent shifts the child
        // instead of stretching it, which the "parent resized" case relies on.
        child->setAutoresizingMask(ui::View::FlexibleLeftMargin | ui::View::FlexibleTopMargin);
        clipper->setBackgroundColor(gfx::Color::white());
        // The poking child reaches to 150 inside a 100-point box, so its outer part stays hidden
        // until clipping is switched off.
        clipper->setClipsToBounds(true);
        poking->setBackgroundColor(gfx::Color::black());
        square->setBackgroundColor(gfx::Color::gray(0.5));
        parent->addSubview(child);
        clipper->addSubview(poking);
        window->addSubview(parent);
        window->addSubview(clipper);
        window->addSubview(square);
        window->makeKeyAndVisible();
    }
};

// The first pixel where two screens differ, or an empty string.
std::string firstDifference(const gfx::Image& a, const gfx::Image& b) {
    // Scans row by row, so the reported pixel is the topmost, then leftmost, mismatch as "x,y".
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            if (!(a.pixelAt(x, y) == b.pixelAt(x, y)))
                return std::to_string(x) + "," + std::to_string(y);
    return {};
}

class Damage : public ::testing::Test {
protected:
    void SetUp() override {
        core::RunLoop::main().useManualClock(5000);
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(true, false);
        // At scale 1 a pixel is a point, so the 320 by 480 crop and the pixel coordinates match
        // the view frames.
        ui::Compositor::shared().setScale(1);
        ui::Compositor::shared().reset();
    }
    void TearDown() override { ui::Application::shared().reset(); }
};

TEST_F(Damage, FramesAfterChangesShowWhatAFullRepaintShows) {
    struct Case {
        const char* name;
        std::function<void(Board&)> change;
    };
    const Case cases[] = {
        {"moved several times",
         [](Board& b) {
             // The in-between centre at 100,200 is never drawn, so only the spot before the change
             // and the final frame need repainting.
             b.square->setCenter({100, 200});
             b.square->setCenter({30, 440});
             b.square->setFrame({250, 10, 30, 30});
         }},
        {"removed and released",
         [](Board& b) {
             // The area the square covered must still be repainted after the view object itself is
             // gone.
             b.square->removeFromSuperview();
             b.square.reset();
         }},
        {"parent resized, child reaching outside moves with it",
         [](Board& b) {
             b.parent->setFrame({20, 40, 40, 30});
         }},
        {"child changed, then its parent moved",
         [](Board& b) {
             b.child->setBackgroundColor(gfx::Color::white());
             b.parent->setCenter({200, 150});
         }},
        {"parent moved, then its child moved out to another view",
         [](Board& b) {
             b.parent->setCenter({200, 150});
             // Inside the square at 200,300, an origin of -100,-100 puts the child at 100,200 in
             // window coordinates.
             b.square->addSubview(b.child);
             b.child->setFrame({-100, -100, 50, 50});
         }},
        {"hidden, moved, shown",
         [](Board& b) {
             // Hidden and shown again within one frame, so only the move shows at the frame.
             b.square->setHidden(true);
             b.square->setCenter({60, 420});
             b.square->setHidden(false);
         }},
        {"clipping switched off and the clipped child moved",
         [](Board& b) {
             b.clipper->setClipsToBounds(false);
             // The centre 200,120 is inside the clipper at 40,250, so it lands at 240,370 on
             // screen, away from the box it was clipped to.
             b.poking->setCenter({200, 120});
         }},
        {"window moved",
         [](Board& b) {
             b.window->setFrame({0, 100, 320, 380});
         }},
    };
    auto& compositor = ui::Compositor::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears any damage left from the previous case, so each case starts from its own first
        // frame.
        compositor.reset();
        Board board;
        // The first frame paints the new board, so the damage checked next comes only from the
        // change.
        compositor.renderFrame();
        c.change(board);
        EXPECT_TRUE(compositor.hasDamage());
        compositor.renderFrame();
        auto incremental = compositor.screenImage()->crop({0, 0, 320, 480});
        compositor.invalidateAll();
        compositor.renderFrame();
        EXPECT_EQ(firstDifference(*incremental, *compositor.screenImage()), "");
        // Takes the case's window off screen before the next Board builds a new one in the same
        // place.
        ui::Application::shared().reset();
    }
}

TEST_F(Damage, AChangeOffScreenOrUnderAChangedAncestorAddsNothingMore) {
    auto& compositor = ui::Compositor::shared();
    Board board;
    compositor.renderFrame();
    auto loose = ui::View::create({0, 0, 10, 10});
    loose->setCenter({50, 50});
    // The loose view is in no window, so moving it leaves nothing to repaint.
    EXPECT_FALSE(compositor.hasDamage());

    // The child's move is covered by its changed parent: where it was, and where it is at the frame.
    board.parent->setBackgroundColor(gfx::Color::white());
    // Parent at 20,40. The old child frame 60,50 90×60 is 80,90 on screen. Centre 300,300 gives
    // origin 255,270, which is 275,310, cut at the 320-point edge to 45 wide.
    board.child->setCenter({300, 300});
    gfx::Rect damage = compositor.renderFrame();
    EXPECT_TRUE(damage.contains(gfx::Rect(80, 90, 90, 60)));
    EXPECT_TRUE(damage.contains(gfx::Rect(275, 310, 45, 60)));
    // The first frame took all the damage, so another frame repaints nothing.
    EXPECT_TRUE(compositor.renderFrame().isEmpty());
}

} // namespace
