#pragma once

#include "platform/controls/Control.h"

namespace ui {

// A row of dots, one per page, the current one lit: white dots 7 points across with 9 points
// between them, centred in the bounds; the current dot opaque, the others at 0.3 alpha. A tap
// on either side of the current dot moves one page that way and sends ValueChanged (only while
// enabled and taking touches).
class PageControl : public Control {
public:
    static constexpr double kDotDiameter = 7;
    static constexpr double kDotSpacing = 9;
    static constexpr double kHeight = 36;
    static constexpr double kOtherDotAlpha = 0.3;

    static std::shared_ptr<PageControl> create(const gfx::Rect& frame = {});
    explicit PageControl(const gfx::Rect& frame = {});
    std::string className() const override { return "PageControl"; }

    int numberOfPages() const noexcept { return m_numberOfPages; }
    // Negative counts are taken as 0; the current page is kept within the new count.
    void setNumberOfPages(int pages);
    int currentPage() const noexcept { return m_currentPage; }
    // Clamped to the pages there are.
    void setCurrentPage(int page);
    // When set, the control hides itself while there is at most one page (and shows itself again
    // when pages are added, unless it was hidden for another reason).
    bool hidesForSinglePage() const noexcept { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);

    // Room the dots of `pages` pages need: 16 × pages − 9 points wide (0 for none), kHeight tall.
    static gfx::Size sizeForNumberOfPages(int pages);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    void updateHiddenForSinglePage();

    int m_numberOfPages = 0;
    int m_currentPage = 0;
    bool m_hidesForSinglePage = false;
    bool m_hiddenForSinglePage = false;
};

} // namespace ui
