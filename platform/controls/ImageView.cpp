/*
 * Shows one image stretched over the view's bounds, in a view that ignores touches and is not
 * opaque. Creating it from an image gives a frame of the image's size at the origin; a null image
 * gives an empty frame.
 */
#include "platform/controls/ImageView.h"

#include "platform/graphics/Context.h"

namespace ui {

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<const gfx::Image> image) {
    gfx::Rect frame;
    if (image)
        frame = gfx::Rect({0, 0}, image->size());
    auto view = std::make_shared<ImageView>(frame);
    view->setImage(std::move(image));
    return view;
}

std::shared_ptr<ImageView> ImageView::create(const gfx::Rect& frame) {
    return std::make_shared<ImageView>(frame);
}

ImageView::ImageView(const gfx::Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void ImageView::setImage(std::shared_ptr<const gfx::Image> image) {
    // The comparison is by pointer, so a different pointer to equal pixels still redraws.
    if (image == m_image)
        return;
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::drawRect(gfx::Context& context, const gfx::Rect& /*rect*/) {
    if (m_image)
        context.drawImage(*m_image, bounds());
}

} // namespace ui
