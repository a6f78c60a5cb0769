// The shrinking label is also compared with a reference picture. To make a new reference after a
// deliberate change of the drawing, run with PELMO_UPDATE_REFERENCES=1 and look at the picture.
#include "platform/controls/Label.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "tests/platform/graphics/ReferenceImage.h"

#include <gtest/gtest.h>

namespace {

const std::string kReferences = std::string(PELMO_SOURCE_DIR) + "/tests/platform/ui/reference/";

void expectMatchesReference(const gfx::Image& image, const std::string& name) {
    gfx::testing_support::expectMatchesReferenceFile(image, kReferences + name + ".png");
}

std::shared_ptr<ui::Label> shrinkingLabel(const std::string& text, double width) {
    auto label = ui::Label::create({0, 0, width, 30});
    label->setFont(*gfx::Font::named("Helvetica-Bold", 20));
    label->setText(text);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(10);
    return label;
}

} // namespace

TEST(Label, ShrinksASingleLineToTheLargestSizeThatFitsButNotBelowTheMinimum) {
    const std::string text = "Every sound, no ads";
    const double fullWidth = gfx::Font::named("Helvetica-Bold", 20)->measure(text).width;

    auto fits = shrinkingLabel(text, fullWidth + 1);
    EXPECT_EQ(fits->fontForDrawing().pointSize(), 20);

    auto shrinks = shrinkingLabel(text, fullWidth * 0.7);
    const gfx::Font shrunk = shrinks->fontForDrawing();
    EXPECT_EQ(shrunk.name(), "Helvetica-Bold");
    EXPECT_LT(shrunk.pointSize(), 20);
    EXPECT_LE(shrunk.measure(text).width, fullWidth * 0.7);
    EXPECT_GT(shrunk.withSize(shrunk.pointSize() + 1).measure(text).width, fullWidth * 0.7);

    auto floor = shrinkingLabel(text, fullWidth * 0.2);
    EXPECT_EQ(floor->fontForDrawing().pointSize(), 10);
    floor->setMinimumFontSize(0); // at least one point
    EXPECT_GE(floor->fontForDrawing().pointSize(), 1);
    EXPECT_LE(floor->fontForDrawing().measure(text).width, fullWidth * 0.2);

    // A huge font is brought down in a few steps.
    auto huge = shrinkingLabel(text, 200);
    huge->setFont(*gfx::Font::named("Helvetica", 100000));
    const gfx::Font fitted = huge->fontForDrawing();
    EXPECT_LE(fitted.measure(text).width, 200);
    EXPECT_GT(fitted.withSize(fitted.pointSize() + 1).measure(text).width, 200);

    // Only single-line labels shrink, and only when asked.
    shrinks->setNumberOfLines(0);
    EXPECT_EQ(shrinks->fontForDrawing().pointSize(), 20);
    shrinks->setNumberOfLines(1);
    shrinks->setAdjustsFontSizeToFitWidth(false);
    EXPECT_EQ(shrinks->fontForDrawing().pointSize(), 20);
}

TEST(Label, ShrunkAndTruncatedLabelsMatchTheReference) {
    // Top: shrinks to fit. Middle: stops at the minimum and is cut at the tail. Bottom: two lines,
    // no shrinking, the second one cut.
    auto panel = ui::View::create({0, 0, 160, 110});
    panel->setBackgroundColor(gfx::Color::white());
    auto top = shrinkingLabel("Shrinks to fit the width", 160);
    auto middle = shrinkingLabel("Far too long to fit even at the smallest size allowed", 160);
    middle->setFrame({0, 30, 160, 30});
    auto bottom = shrinkingLabel("Two lines of text wrap and then the second one is cut short", 160);
    bottom->setFrame({0, 60, 160, 50});
    bottom->setNumberOfLines(2);
    bottom->setFont(*gfx::Font::named("Helvetica", 17));
    for (auto& label : {top, middle, bottom})
        panel->addSubview(label);
    EXPECT_LT(top->fontForDrawing().pointSize(), 20);
    EXPECT_EQ(middle->fontForDrawing().pointSize(), 10);
    auto picture = ui::Compositor::shared().renderView(*panel);
    ASSERT_TRUE(picture);
    expectMatchesReference(*picture, "label-shrink-to-fit");
}
