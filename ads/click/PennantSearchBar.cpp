/*
 * Builds the search screen's bar from a platform search bar and, when there is a tile image, an
 * image view behind it. The image view shows the bar's own background stretched across the frame,
 * with the tile drawn at the left. create lays the two out side by side and sets the inner bar's
 * options. Every text, delegate and focus call is passed straight to the inner bar.
 */
#include "ads/click/PennantSearchBar.h"

#include "ads/core/PennantTileImage.h"
#include "platform/controls/ImageView.h"
#include "platform/controls/SearchBar.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"

PennantSearchBar::PennantSearchBar(const gfx::Rect& frame) : ui::View(frame) {}

// With a tile, the inner bar starts at the tile's right edge. For a 320 by 44 frame with a tile at
// x 4 and width 36, the right edge is 40, so the bar gets {40, 0, 280, 44}.
std::shared_ptr<PennantSearchBar> PennantSearchBar::create(const gfx::Rect& frame,
                                                           std::shared_ptr<gfx::Image> tileImage,
                                                           std::optional<gfx::Color> tintColor) {
    auto bar = std::make_shared<PennantSearchBar>(frame);
    if (tileImage) {
        const gfx::Rect tile = PennantTileImage::rectForTileImage(*tileImage, frame);
        const double right = tile.x + tile.width;
        bar->m_searchBar = ui::SearchBar::create({right, 0, frame.width - right, frame.height});
        // Tinted before tileImageViewWithFrame renders it, so the stretched background column has
        // the tint.
        bar->m_searchBar->setTintColor(tintColor);
        bar->m_tileImageView = tileImageViewWithFrame(frame, tileImage, *bar->m_searchBar);
        // The image view is added before the inner bar, so the bar draws above it.
        bar->addSubview(bar->m_tileImageView);
    } else {
        bar->m_searchBar = ui::SearchBar::create(frame);
    }
    // create always sets m_searchBar, and every forwarding accessor below relies on it.
    auto& inner = *bar->m_searchBar;
    bar->addSubview(bar->m_searchBar);
    inner.setAutoresizingMask(ui::View::FlexibleWidth);
    inner.setTintColor(tintColor);
    inner.setAutocorrectionType(ui::TextAutocorrectionType::No);
    inner.setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    inner.setShowsCancelButton(true);
    return bar;
}

// If rendering the bar yields nothing, no column is drawn and the picture holds only the tile.
std::shared_ptr<ui::ImageView>
PennantSearchBar::tileImageViewWithFrame(const gfx::Rect& frame, const std::shared_ptr<gfx::Image>& image,
                                         ui::SearchBar& searchBar) {
    // The bar's own background, one pixel wide, stretched across the frame.
    std::shared_ptr<gfx::Image> column;
    if (auto barPicture = ui::Compositor::shared().renderView(searchBar))
        column = barPicture->crop({0, 0, 1, static_cast<double>(barPicture->pixelHeight())});
    // Rendered at scale 1, so the loop below draws one column per point across the frame's width.
    auto picture = gfx::Image::render(frame.size(), 1, [&](gfx::Context& context) {
        if (column) {
            const double height = column->pixelHeight();
            for (double x = 0; x < frame.width; x += 1)
                context.drawImage(*column, gfx::Rect(x, 0, 1, height));
        }
        if (image)
            PennantTileImage::drawTileImage(context, *image,
                                            PennantTileImage::rectForTileImage(*image, frame));
    });
    auto view = ui::ImageView::create(frame);
    view->setImage(std::move(picture));
    return view;
}

std::shared_ptr<ui::SearchBarDelegate> PennantSearchBar::delegate() const {
    return m_searchBar->delegate();
}

void PennantSearchBar::setDelegate(std::weak_ptr<ui::SearchBarDelegate> delegate) {
    m_searchBar->setDelegate(std::move(delegate));
}

const std::string& PennantSearchBar::text() const {
    return m_searchBar->text();
}

void PennantSearchBar::setText(std::string text) {
    m_searchBar->setText(std::move(text));
}

const std::string& PennantSearchBar::placeholder() const {
    return m_searchBar->placeholder();
}

void PennantSearchBar::setPlaceholder(std::string placeholder) {
    m_searchBar->setPlaceholder(std::move(placeholder));
}

void PennantSearchBar::setShowsCancelButton(bool shows) {
    m_searchBar->setShowsCancelButton(shows);
}

bool PennantSearchBar::becomeFirstResponder() {
    return m_searchBar->becomeFirstResponder();
}

bool PennantSearchBar::resignFirstResponder() {
    return m_searchBar->resignFirstResponder();
}

bool PennantSearchBar::isFirstResponder() const {
    return m_searchBar->isFirstResponder();
}
