// Banner layout and drawing costs: measuring the ad text (cached and uncached) and painting a
// text banner's background, icon and text.
#include "platform/graphics/Context.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kText = "Save twenty percent on every pair of running shoes this weekend only";

void measureRepeated(benchmark::State& state) {
    const gfx::Font font = *gfx::Font::named("Helvetica-Bold", 13);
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
        gfx::Context c(*banner);
        c.setFillColor(gfx::Color::white());
        c.fillRect(gfx::Rect(0, 0, 320, 48));
        c.drawLinearGradient(gfx::Gradient::twoStop(base.withAlpha(0.5), base), gfx::Point(160, 0),
                             gfx::Point(160, 21), gfx::GradientOptions::fromBits(2));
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

} // namespace
