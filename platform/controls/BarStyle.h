#pragma once

namespace ui {

// How navigation bars and toolbars look: the blue-grey glossy bar, an opaque black one, or a
// see-through black one. A bar's tint colour, when set, replaces the style's base colour.
enum class BarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

} // namespace ui
