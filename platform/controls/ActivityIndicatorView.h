#pragma once

#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

namespace ui {

// The spinning wheel shown while something loads: twelve spokes, the brightest one stepping
// round twelve times a second while it animates.
class ActivityIndicatorView : public View {
public:
    enum class Style { WhiteLarge = 0, White = 1, Gray = 2 };

    static std::shared_ptr<ActivityIndicatorView> create(Style style);
    explicit ActivityIndicatorView(Style style);
    ~ActivityIndicatorView() override;
    std::string className() const override { return "ActivityIndicatorView"; }

    Style style() const noexcept { return m_style; }
    void setStyle(Style style);
    // The size of the wheel for a style: 37 points for the large one, else 20.
    static gfx::Size sizeForStyle(Style style);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const noexcept { return m_animating; }
    bool hidesWhenStopped() const noexcept { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);
    int step() const noexcept { return m_step; }

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void didMoveToWindow() override;

private:
    void updateTimer();

    Style m_style;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    int m_step = 0;
    std::shared_ptr<core::Timer> m_timer;
};

} // namespace ui
