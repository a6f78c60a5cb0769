/*
 * Declares a view that holds one shared, immutable image and paints it over its bounds. It is
 * created either from an image, taking that image's size, or from a frame, and it redraws when a
 * different image is set.
 */
#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace ui {

// Shows one image scaled to fill its bounds.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(std::shared_ptr<const gfx::Image> image = nullptr);
    static std::shared_ptr<ImageView> create(const gfx::Rect& frame);
    explicit ImageView(const gfx::Rect& frame = {});
    std::string className() const override { return "ImageView"; }

    const std::shared_ptr<const gfx::Image>& image() const noexcept { return m_image; }
    void setImage(std::shared_ptr<const gfx::Image> image);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    std::shared_ptr<const gfx::Image> m_image;
};

} // namespace ui
