/*
 * Shared helpers for the bar and action-sheet tests: a toolbar arrow image drawn in code, the
 * screen centre of a view and a simulated tap through the shared application.
 */
#pragma once

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <memory>

namespace bars_test {

// A solid arrow, pointing left or right, as a toolbar image.
inline std::shared_ptr<gfx::Image> arrowImage(bool left) {
    // Draws a 24×24 image at scale 1 holding a filled black triangle. Its tip is at x=4 for a left
    // arrow or x=20 for a right arrow, and its base spans y 3–21 on the opposite side.
    return gfx::Image::render({24, 24}, 1, [left](gfx::Context& c) {
        c.beginPath();
        c.moveTo(left ? 4 : 20, 12);
        c.addLineTo(left ? 20 : 4, 3);
        c.addLineTo(left ? 20 : 4, 21);
        c.closePath();
        c.setFillColor(gfx::Color::black());
        c.fillPath();
    });
}

inline gfx::Point screenCentre(const ui::View& view) {
    // Converts the bounds with no target view, then from window to screen, so the point matches
    // what the application's touch entry points take.
    gfx::Rect r = view.convertRectToView(view.bounds(), nullptr);
    return view.window()->convertPointToScreen({r.midX(), r.midY()});
}

inline void tap(gfx::Point p) {
    auto& app = ui::Application::shared();
    // Down and up are sent at the same point with no time passing in between.
    app.touchDown(p);
    app.touchUp(p);
}

} // namespace bars_test
