#pragma once

#include "platform/geometry/Color.h"

#include <optional>

class PennantDelegate;

// The three default colours of markup ads. Each is asked of the host's delegate when a markup ad
// first needs it and then kept: that first answer holds for every later markup ad, whatever
// their delegates say. One per environment, shared by its copies, so the process's banners agree
// and a test's environment starts afresh.
class PennantFlexColors {
public:
    gfx::Color primaryTextColor(PennantDelegate* delegate);
    gfx::Color secondaryTextColor(PennantDelegate* delegate);
    gfx::Color adBackgroundColor(PennantDelegate* delegate);

private:
    std::optional<gfx::Color> m_primaryText;
    std::optional<gfx::Color> m_secondaryText;
    std::optional<gfx::Color> m_adBackground;
};
