// Banner layout and drawing costs: measuring the ad text (cached and uncached) and painting a
// text banner's background, icon and text.
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

const std::string kText = "Save twenty percent on every pair of running shoes this weekend only";

void measureRepeated(benchmark::State& state) {
    const gfx::Font font = *gfx::Font::named("Helvetica-Bold", 13);
    // The same string and box every time, the cached case of the file's comment.
    for (auto _ : state)
        benchmark::DoNotOptimize(font.measure(kText, gfx::Size(228, 48)));
}
BENCHMARK(measureRepeated);

void measureFresh(benchmark::State& state) {
    const gfx::Font font = *gfx::Font::named("Helvetica-Bold", 13);
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(font.measure(kText + std::to_string(n++), gfx::Size(228, 48)));
}
BENCHMARK(measureFresh);

void drawTextBanner(benchmark::State& state) {
    const gfx::Font font = *gfx::Font::named("Helvetica-Bold", 13);
    auto icon = gfx::Image::render(gfx::Size(38, 38), 1, [](gfx::Context& c) {
        c.setFillColor(gfx::Color::red());
        c.fillRect(gfx::Rect(0, 0, 38, 38));
    });
    auto banner = gfx::Image::create(gfx::Size(320, 48));
    const gfx::Color base(0.1, 0.3, 0.8);
    for (auto _ : state) {
        // A fresh context on the same image each pass; the white fill covers the whole 320 by 48
        // banner first, so each pass paints over the last one.
        gfx::Context c(*banner);
        c.setFillColor(gfx::Color::white());
        c.fillRect(gfx::Rect(0, 0, 320, 48));
        // The gradient goes from the base color at half alpha at y 0 to the full base color at y
        // 21, over the top part of the banner.
        c.drawLinearGradient(gfx::Gradient::twoStop(base.withAlpha(0.5), base), gfx::Point(160, 0),
                             gfx::Point(160, 21), gfx::GradientOptions::fromBits(2));
        // Saving and restoring around the rounded clip keeps the text drawn afterwards from being
        // clipped to the icon's corners.
        c.saveState();
        c.addRoundedRect(gfx::Rect(4.5, 5.5, 38, 38), 7);
        c.clip();
        c.drawImage(*icon, gfx::Point(4, 5));
        c.restoreState();
        c.setFillColor(gfx::Color::white());
        font.drawInRect(c, kText, gfx::Rect(51, 8, 228, 32));
    }
}
BENCHMARK(drawTextBanner);

// A banner turned 70° in perspective onto a screen, as a flip shows it: about the vertical axis
// (argument 0, painted in strips) or about a slanted one (argument 1, resampled pixel by pixel).
void drawBannerInPerspective(benchmark::State& state) {
    auto banner = gfx::Image::render(gfx::Size(320, 48), 1, [](gfx::Context& c) {
        c.drawLinearGradient(gfx::Gradient::twoStop(gfx::Color::red(), gfx::Color::blue()), gfx::Point(0, 0),
                             gfx::Point(320, 48));
    });
    auto screen = gfx::Image::create(gfx::Size(320, 480));
    const double angle = 70 * 3.14159265358979 / 180, eye = 500;
    // With argument 1, tilt is 0.3 / 500 = 0.0006; with argument 0 that entry stays 0.
    const double tilt = state.range(0) ? 0.3 / eye : 0;
    const gfx::ProjectiveTransform turn({std::cos(angle), 0, std::sin(angle) / eye, 0, 1, tilt, 0, 0, 1});
    // Moving the banner's center (160, 24) to the origin, turning it, then moving it to (160, 224)
    // turns it about its own center and places it near the middle of the 320 by 480 screen.
    const gfx::ProjectiveTransform map = gfx::ProjectiveTransform::concat(
        gfx::ProjectiveTransform::concat(
            gfx::ProjectiveTransform(gfx::AffineTransform::makeTranslation(-160, -24)), turn),
        gfx::ProjectiveTransform(gfx::AffineTransform::makeTranslation(160, 224)));
    // One context for every iteration: each draw lands on the same screen pixels without clearing
    // them first.
    gfx::Context c(*screen);
    for (auto _ : state)
        c.drawImage(*banner, gfx::Rect(0, 0, 320, 48), map);
}
BENCHMARK(drawBannerInPerspective)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
