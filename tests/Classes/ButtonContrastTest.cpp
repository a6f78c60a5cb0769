// Every soundboard label must be readable on its button, in both variants of the screen and in
// both the resting and the pressed state: the WCAG contrast ratio between the title colour and
// the face drawn behind it is at least 3 : 1 (AA for large text).
#include "Classes/ClassRegistry.h"
#include "platform/controls/Button.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/interface/InterfaceLoader.h"
#include "platform/interface/InterfaceObject.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Takes every outlet and action, so a screen's file loads without its controller.
class AnyOwner : public ui::InterfaceObject {
public:
    bool setOutlet(const std::string&, const ui::Outlet&) override { return true; }
    bool performAction(const std::string&, ui::Control&) override { return true; }
    bool hasAction(const std::string&) const override { return true; }
};

double luminance(const gfx::Color& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(const gfx::Color& a, const gfx::Color& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest contrast between the title colour and the face along the rows the title covers. The
// face is a vertical gradient, so a column clear of the text shows what lies behind it.
double lowestContrast(ui::Button& button) {
    const gfx::Rect bounds = button.bounds();
    auto image = gfx::Image::render(bounds.size(), 1,
                                    [&](gfx::Context& context) { button.drawRect(context, bounds); });
    const gfx::Color title = button.titleColorForState(button.currentState());
    const int middle = int(bounds.size().height / 2),
              halfLine = int(std::ceil(button.font().pointSize() * 0.7));
    double lowest = 21;
    for (int y = middle - halfLine; y <= middle + halfLine; ++y)
        lowest = std::min(lowest, contrast(title, image->pixelAt(4, y)));
    return lowest;
}

} // namespace

TEST(ButtonContrast, EveryLabelIsReadableOnItsButton) {
    registerPelmoClasses();
    core::Bundle::main().setResourcesDirectory(PELMO_RESOURCES_DIR);
    for (const char* screen : {"PelmoViewController", "PelmoViewControllerAdSlot"}) {
        core::Error error;
        auto loaded = ui::InterfaceLoader::load(screen, std::make_shared<AnyOwner>(), &error);
        ASSERT_TRUE(loaded) << screen << ": " << error.description.value_or("");
        auto view = loaded->objects.at("view").view;
        ASSERT_TRUE(view);
        int buttons = 0;
        for (const auto& subview : view->subviews()) {
            auto button = std::dynamic_pointer_cast<ui::Button>(subview);
            if (!button)
                continue;
            ++buttons;
            for (bool pressed : {false, true}) {
                button->setHighlighted(pressed);
                EXPECT_GE(lowestContrast(*button), 3.0)
                    << screen << " " << button->currentTitle() << (pressed ? " pressed" : "");
            }
        }
        EXPECT_EQ(buttons, 16) << screen;
    }
}
