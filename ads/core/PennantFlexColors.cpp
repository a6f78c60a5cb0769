/*
 * Resolves each markup-ad colour lazily: the first call asks the delegate, falls back to a default
 * when there is no delegate or it gives no answer, and stores the result, so later calls return it
 * without asking any delegate again.
 */
#include "ads/core/PennantFlexColors.h"

#include "ads/public/PennantDelegate.h"

gfx::Color PennantFlexColors::primaryTextColor(PennantDelegate* delegate) {
    if (!m_primaryText) {
        std::optional<gfx::Color> answer = delegate ? delegate->primaryTextColor() : std::nullopt;
        m_primaryText = answer.value_or(gfx::Color::white());
    }
    return *m_primaryText;
}

gfx::Color PennantFlexColors::secondaryTextColor(PennantDelegate* delegate) {
    if (!m_secondaryText) {
        std::optional<gfx::Color> answer = delegate ? delegate->secondaryTextColor() : std::nullopt;
        m_secondaryText = answer.value_or(gfx::Color::white());
    }
    return *m_secondaryText;
}

gfx::Color PennantFlexColors::adBackgroundColor(PennantDelegate* delegate) {
    if (!m_adBackground) {
        std::optional<gfx::Color> answer = delegate ? delegate->adBackgroundColor() : std::nullopt;
        // Unlike the two text colours, the fallback background is not white.
        m_adBackground = answer.value_or(gfx::Color::rgba(0.443, 0.514, 0.631, 1));
    }
    return *m_adBackground;
}
