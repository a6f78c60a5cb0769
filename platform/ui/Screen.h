#pragma once

#include "platform/geometry/Geometry.h"

namespace ui {

// The phone's screen: 320 by 480 points; the status bar takes the top 20 when shown.
class Screen {
public:
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 480;
    static constexpr double kStatusBarHeight = 20;

    static Screen& mainScreen();
    gfx::Rect bounds() const { return {0, 0, kWidth, kHeight}; }
    // The screen without the status bar when it is shown.
    gfx::Rect applicationFrame() const;
};

} // namespace ui
