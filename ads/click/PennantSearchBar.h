#pragma once

#include "platform/geometry/Color.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}
namespace ui {
class ImageView;
class SearchBar;
class SearchBarDelegate;
} // namespace ui

// The search screen's bar: a platform search bar tinted in the ad's colour, with the ad's icon
// as a bevelled tile at its left on the bar's own background stretched across the whole width.
// Text, placeholder, delegate, the cancel button and focus all belong to the inner bar.
class PennantSearchBar : public ui::View {
public:
    // Without a tile image the inner bar fills the frame.
    static std::shared_ptr<PennantSearchBar> create(const gfx::Rect& frame,
                                                    std::shared_ptr<gfx::Image> tileImage,
                                                    std::optional<gfx::Color> tintColor);
    std::string className() const override { return "PennantSearchBar"; }

    // A picture of `frame`'s size: the bar's leftmost pixel column repeated across the width,
    // with the tile drawn where the text banner puts it. Shown in an image view with that frame.
    static std::shared_ptr<ui::ImageView> tileImageViewWithFrame(const gfx::Rect& frame,
                                                                 const std::shared_ptr<gfx::Image>& image,
                                                                 ui::SearchBar& searchBar);

    const std::shared_ptr<ui::SearchBar>& searchBar() const noexcept { return m_searchBar; }
    // Null without a tile image.
    const std::shared_ptr<ui::ImageView>& tileImageView() const noexcept { return m_tileImageView; }

    std::shared_ptr<ui::SearchBarDelegate> delegate() const;
    void setDelegate(std::weak_ptr<ui::SearchBarDelegate> delegate);
    const std::string& text() const;
    void setText(std::string text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string placeholder);
    void setShowsCancelButton(bool shows);

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;

    explicit PennantSearchBar(const gfx::Rect& frame);

private:
    std::shared_ptr<ui::ImageView> m_tileImageView;
    std::shared_ptr<ui::SearchBar> m_searchBar;
};
