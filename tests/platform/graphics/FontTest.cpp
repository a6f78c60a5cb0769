#include "platform/graphics/Font.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"

#include "PixelTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace gfx {
namespace {

using testing_support::isClear;

const std::string kLongText =
    "Save twenty percent on every pair of running shoes this weekend only at our store";

// Rows of the image that hold any ink.
std::vector<int> inkedRows(const Image& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if (!isClear(image.pixelAt(x, y))) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST(Font, KnownNamesResolveToTheUrwFaces) {
    for (const char* name : {"Helvetica", "Helvetica-Bold"}) {
        auto font = Font::named(name, 13);
        ASSERT_TRUE(font) << name;
        EXPECT_EQ(font->name(), name);
        EXPECT_EQ(font->pointSize(), 13);
        EXPECT_EQ(font->resolvedFamily(), "Nimbus Sans") << name;
    }
    EXPECT_EQ(Font::systemFont(12), *Font::named("Helvetica", 12));
    EXPECT_EQ(Font::boldSystemFont(12), *Font::named("Helvetica-Bold", 12));
    EXPECT_EQ(Font::named("Courier", 10)->resolvedFamily(), "Nimbus Mono PS");

    for (const char* unknown : {"", "helvetica", "Helvetica ", "Comic Sans MS", "Helvetica-Black"})
        EXPECT_FALSE(Font::named(unknown, 13)) << '"' << unknown << '"';
    EXPECT_FALSE(Font::named("Helvetica", 0));
    EXPECT_FALSE(Font::named("Helvetica", NAN));

    // Unknown names fall back to the system font, a bad size to the system size.
    EXPECT_EQ(Font::namedOrSystemFont("Times-Bold", 9), *Font::named("Times-Bold", 9));
    EXPECT_EQ(Font::namedOrSystemFont("Comic Sans MS", 9), Font::systemFont(9));
    EXPECT_EQ(Font::namedOrSystemFont("Courier", -1), Font::systemFont(Font::kSystemFontSize));
}

TEST(Font, MetricsAreThoseOfA72DpiFace) {
    const Font font = *Font::named("Helvetica", 20);
    // Helvetica's lines are 1.2 em apart; a point is a pixel.
    EXPECT_NEAR(font.lineHeight(), 24, 0.5);
    EXPECT_NEAR(font.ascender(), 14.6, 0.5);
    EXPECT_NEAR(font.descender(), -5.4, 0.5);
    EXPECT_NEAR(font.measure("Pelmo").height, 24, 1);
    // Bold is wider than regular for the same text.
    EXPECT_GT(Font::named("Helvetica-Bold", 20)->measure("Pelmo").width, font.measure("Pelmo").width);
}

TEST(Font, WordWrapKeepsOnlyTheLinesThatFitTheHeight) {
    const Font font = *Font::named("Helvetica-Bold", 13);
    const double line = font.lineHeight();
    const Size single = font.measure(kLongText);
    EXPECT_NEAR(single.height, std::ceil(line), 1);

    const Size wrapped = font.measure(kLongText, Size(120, 1000));
    const int lines = int(std::lround(wrapped.height / line));
    EXPECT_GE(lines, 4);
    EXPECT_LE(wrapped.width, 120);
    EXPECT_NEAR(wrapped.height, std::ceil(lines * line), 1);

    struct Case {
        double height;
        int expectedLines;
    } cases[] = {
        {2 * line + 0.5, 2},
        {2 * line - 0.5, 1},
        {1, 1}, // the first line is measured even when it does not fit
        {1000, lines},
    };
    for (const Case& c : cases) {
        const Size s = font.measure(kLongText, Size(120, c.height));
        EXPECT_NEAR(s.height, std::ceil(c.expectedLines * line), 1) << "height " << c.height;
    }
    EXPECT_NEAR(font.measure(kLongText, Size(120, 1000), LineBreak::WordWrap, 3).height, std::ceil(3 * line),
                1);
    EXPECT_EQ(font.measure("", Size(120, 48)), Size(0, 0));
    EXPECT_EQ(font.measure(""), Size(0, 0));
}

TEST(Font, WrappingBreaksWordsOnlyWhenTheyCannotFit) {
    const Font font = *Font::named("Helvetica", 13);
    const double wordWidth = font.measure("shoes").width;
    // Two words in a box one and a half words wide: two lines, each one whole word.
    const Size twoWords = font.measure("shoes shoes", Size(wordWidth * 1.5, 100));
    EXPECT_NEAR(twoWords.width, wordWidth, 1);
    EXPECT_NEAR(twoWords.height, std::ceil(2 * font.lineHeight()), 1);
    // A word longer than the box breaks between characters instead of overflowing.
    const Size longWord = font.measure("Supercalifragilisticexpialidocious", Size(40, 1000));
    EXPECT_LE(longWord.width, 40);
    EXPECT_GT(longWord.height, 2 * font.lineHeight());
    // Truncation keeps the line within the box.
    const Size cut = font.measure(kLongText, Size(100, font.lineHeight()), LineBreak::TruncateTail);
    EXPECT_LE(cut.width, 100);
    EXPECT_NEAR(cut.height, std::ceil(font.lineHeight()), 1);
    // Bytes that are not UTF-8 are measured as replacement characters, not dropped.
    EXPECT_GT(font.measure("ab\xff\xfe").width, font.measure("ab").width);
}

TEST(Font, DrawInRectDrawsTheMeasuredLinesOnly) {
    const Font font = *Font::named("Helvetica-Bold", 13);
    const double line = font.lineHeight();
    Size drawn;
    auto image = Image::render(Size(140, 100), 1, [&](Context& c) {
        c.setFillColor(Color::black());
        drawn = font.drawInRect(c, kLongText, Rect(10, 5, 120, 2 * line + 1));
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(drawn, font.measure(kLongText, Size(120, 2 * line + 1)));
    const std::vector<int> rows = inkedRows(*image);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 5);
    EXPECT_LE(rows.back(), 5 + 2 * line + 1); // the third line is not drawn
    EXPECT_GT(rows.back(), 5 + line);         // the second is
    // Text takes the fill colour.
    bool black = false;
    for (int x = 10; x < 130 && !black; ++x)
        for (int y = 5; y < 5 + line && !black; ++y)
            black = testing_support::colorNear(image->pixelAt(x, y), Color::black(), 0.05);
    EXPECT_TRUE(black);
}

TEST(Font, AHugeSizeIsCappedAndLeavesTheFaceWorking) {
    const Font normal = *Font::named("Times-Italic", 20);
    auto inked = [&] {
        auto image = Image::render(Size(100, 30), 1, [&](Context& c) {
            c.setFillColor(Color::black());
            normal.drawInRect(c, "Still here", Rect(0, 0, 100, 30));
        });
        return image && !inkedRows(*image).empty();
    };
    ASSERT_TRUE(inked());

    // Far past the cap FreeType's scaling fails, and the face would stay broken at every size.
    const Font huge = *Font::named("Times-Italic", 100000);
    EXPECT_EQ(huge.pointSize(), Font::kMaximumSize);
    Image::render(Size(40, 40), 1, [&](Context& c) { huge.drawInRect(c, "Wide", Rect(0, 0, 40, 40)); });
    EXPECT_TRUE(inked());
    // Up to the cap, width grows in proportion to the size.
    EXPECT_NEAR(huge.measure("Wide").width / Font::kMaximumSize, normal.measure("Wide").width / 20, 0.1);
}

TEST(Font, AlignmentPlacesTheLineWithinTheRect) {
    const Font font = *Font::named("Helvetica", 13);
    const double width = font.measure("Ad").width;
    for (auto [alignment, expectedLeft] :
         {std::pair{TextAlignment::Left, 0.0}, std::pair{TextAlignment::Center, 50 - width / 2},
          std::pair{TextAlignment::Right, 100 - width}}) {
        auto image = Image::render(Size(100, 20), 1, [&](Context& c) {
            c.setFillColor(Color::black());
            font.drawInRect(c, "Ad", Rect(0, 0, 100, 20), LineBreak::WordWrap, alignment);
        });
        int left = 100;
        for (int x = 0; x < 100 && left == 100; ++x)
            for (int y = 0; y < 20; ++y)
                if (!isClear(image->pixelAt(x, y))) {
                    left = x;
                    break;
                }
        EXPECT_NEAR(left, expectedLeft, 2.5) << int(alignment);
    }
}

std::string letterWithMarks(int marks) {
    std::string text = "e";
    for (int i = 0; i < marks; ++i)
        text += "\xCC\x81"; // U+0301
    return text;
}

TEST(Font, LayoutIsHandedOnlyWhatTheBoxCanShow) {
    const Font font = *Font::named("Helvetica-Bold", 13);
    const Size banner(230, 50);
    std::string megabyte;
    while (megabyte.size() < (1u << 20))
        megabyte += kLongText + " ";
    const struct {
        const char* what;
        Size box;
        int maxLines;
    } boxes[] = {
        {"banner", banner, 0},
        {"one line", Size(INFINITY, INFINITY), 1},
        {"no limits at all", Size(0, 0), 0},
        {"tall column", Size(300, INFINITY), 0},
    };
    for (const auto& b : boxes) {
        // A letter with 100 000 marks keeps a few dozen of them.
        EXPECT_LE(font.textForLayout(letterWithMarks(100000), b.box, b.maxLines).size(), 1 + 2 * 32u)
            << b.what;
        // A megabyte of words keeps a few thousand characters, fewer when the box is small.
        EXPECT_LE(font.textForLayout(megabyte, b.box, b.maxLines).size(), 4096u) << b.what;
        // What fits is left alone.
        EXPECT_EQ(font.textForLayout(kLongText, b.box, b.maxLines), kLongText) << b.what;
    }
    EXPECT_LE(font.textForLayout(megabyte, banner).size(), 500u);
    EXPECT_LE(font.textForLayout(megabyte, Size(100, 14), 1).size(), 50u);
}

// Cutting is invisible: a huge text measures and draws as a short one that also overflows.
TEST(Font, HugeTextMeasuresAndDrawsAsItsVisiblePart) {
    const Font font = *Font::named("Helvetica-Bold", 13);
    const Rect box(0, 0, 230, 50);
    std::string huge, overflowing = kLongText + " " + kLongText + " " + kLongText;
    for (int i = 0; i < 3000; ++i)
        huge += kLongText + " ";
    for (LineBreak mode : {LineBreak::WordWrap, LineBreak::CharacterWrap, LineBreak::TruncateTail}) {
        EXPECT_EQ(font.measure(huge, box.size(), mode), font.measure(overflowing, box.size(), mode))
            << int(mode);
        auto draw = [&](const std::string& text) {
            return Image::render(box.size(), 1, [&](Context& c) {
                c.setFillColor(Color::black());
                font.drawInRect(c, text, box, mode);
            });
        };
        EXPECT_TRUE(draw(huge)->encodePng() == draw(overflowing)->encodePng()) << int(mode);
    }
    // A letter under 100 000 marks is the letter under its first few dozen.
    const std::string piled = letterWithMarks(100000);
    EXPECT_EQ(font.measure(piled), font.measure(letterWithMarks(31)));
    EXPECT_EQ(font.measure(piled, box.size()), font.measure(letterWithMarks(31), box.size()));
}

} // namespace
} // namespace gfx
