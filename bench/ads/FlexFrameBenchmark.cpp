// Compositing cost of markup ads on the 320 x 480 screen: a frame while the demo catalog's animated
// ad plays, a frame while its carousel coasts to the next page after a flick, and the frames drawn
// once every animation has ended. The ads are the catalog's own, built with their pictures read
// from the catalog's folder. Figures and aims are printed at the end.
#include "ads/render/PennantFlexAd.h"
#include "ads/render/PennantFlexAdContainerView.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Layer.h"
#include "platform/controls/ScrollView.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"
#include "json/CJSONDeserializer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace {

constexpr double kAimMilliseconds = 2.0;
const std::string kCatalog = std::string(PELMO_SOURCE_DIR) + "/server/catalog";

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "flex_frame_bench: %s\n", why.c_str());
    std::exit(1);
}

// The markup of a catalog ad, with each asset's picture read from the catalog's static folder.
std::shared_ptr<PennantFlexAdContainerView> buildCatalogAd(const std::string& name) {
    auto text = core::FileSystem::readFile(kCatalog + "/ads/" + name + ".json");
    if (!text)
        fail("cannot read the ad " + name);
    auto ad = CJSONDeserializer::deserializer()->deserializeAsDictionary(*text);
    if (!ad || !ad->find("answer") || !ad->find("answer")->dictionary().find("markup"))
        fail("the ad " + name + " has no markup");
    core::Dictionary markup = ad->find("answer")->dictionary().find("markup")->dictionary();
    std::map<std::string, core::Data> assets;
    if (const core::Value* table = markup.find("$")) {
        for (const auto& [key, asset] : table->dictionary()) {
            const std::string url = asset["u"].utf8();
            const std::string prefix = "{base}/static/";
            if (url.rfind(prefix, 0) != 0)
                fail("the asset " + key.utf8() + " of " + name + " is not in the catalog");
            auto picture = core::FileSystem::readFile(kCatalog + "/static/" + url.substr(prefix.size()));
            if (!picture)
                fail("cannot read " + url);
            assets[key.utf8()] = *picture;
        }
    }
    auto outcome = PennantFlexAd::decodeWithAssets(markup, {0, 0, 320, 48}, assets);
    if (!outcome.container)
        fail("the ad " + name + " does not build");
    return outcome.container;
}

// The soundboard's screen stand-in: a dark window with the ad along its bottom edge.
// The manual clock comes first: a timer scheduled on the real clock (a frame the new window asks
// for) would be moved to the wall clock's time and never fire.
struct Screen {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PennantFlexAdContainerView> ad;
    explicit Screen(const std::string& name) {
        core::RunLoop::main().useManualClock(1000);
        window = ui::Window::create({0, 0, 320, 480});
        ui::Application::shared().reset();
        ui::Application::shared().setStatusBarHidden(true, false);
        window->setBackgroundColor(gfx::Color::rgba(0.12, 0.13, 0.19));
        ad = buildCatalogAd(name);
        ad->setFrame({0, 432, 320, 48});
        window->addSubview(ad);
        window->makeKeyAndVisible();
        ui::Compositor::shared().reset();
        ui::Compositor::shared().renderFrame(); // the first drawing starts the ad's animations
    }
    ~Screen() { ui::Application::shared().reset(); }
};

std::shared_ptr<ui::ScrollView> findScrollView(const std::shared_ptr<ui::View>& view) {
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view))
        return scroll;
    for (const auto& child : view->subviews())
        if (auto found = findScrollView(child))
            return found;
    return nullptr;
}

struct Findings {
    double seconds = 0;
    long frames = 0;
    double framesAtRest = -1;
};
Findings animating, coasting;

// Times frames 1/60 s apart while `moving` holds, restarting the motion with `restart` when it
// stops; then lets the motion end and counts the frames drawn over five more seconds.
void measure(benchmark::State& state, Findings& findings, const std::function<bool()>& moving,
             const std::function<void()>& restart) {
    auto& compositor = ui::Compositor::shared();
    auto& loop = core::RunLoop::main();
    double seconds = 0;
    double area = 0;
    const auto framesBefore = compositor.framesRendered();
    for (auto _ : state) {
        state.PauseTiming();
        if (!moving())
            restart();
        loop.advance(1.0 / 60);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const gfx::Rect drawn = compositor.renderFrame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        area += drawn.width * drawn.height;
    }
    // How much each frame drew: a frame that draws nothing would time nothing.
    state.counters["frames_drawn"] = double(compositor.framesRendered() - framesBefore);
    state.counters["points_per_frame"] = area / double(state.iterations());
    findings.seconds += seconds;
    findings.frames += long(state.iterations());

    // Every animation to its end (the animated ad repeats for many minutes: whole seconds then).
    for (int i = 0; i < 5000 && (moving() || anim::Animator::shared().isAnimating()); ++i) {
        loop.advance(i < 600 ? 1.0 / 60 : 1);
        compositor.renderFrame();
    }
    loop.advance(0.1);
    compositor.renderFrame();
    const auto before = compositor.framesRendered();
    for (int i = 0; i < 300; ++i) {
        loop.advance(1.0 / 60);
        compositor.renderFrame();
    }
    findings.framesAtRest = double(compositor.framesRendered() - before);
    state.counters["frames_at_rest"] = findings.framesAtRest;
}

// The hopping note and the bars keeping time; a fresh ad replaces it whenever its animations end.
void BM_FrameWhileMarkupAdAnimates(benchmark::State& state) {
    Screen screen("flex-keyframes");
    measure(
        state, animating, [] { return anim::Animator::shared().isAnimating(); },
        [&] {
            screen.ad->removeFromSuperview();
            screen.ad = buildCatalogAd("flex-keyframes");
            screen.ad->setFrame({0, 432, 320, 48});
            screen.window->addSubview(screen.ad);
        });
}
BENCHMARK(BM_FrameWhileMarkupAdAnimates)->Unit(benchmark::kMicrosecond);

// The carousel flicked to its next page, and back once it reaches the last.
void BM_FrameWhileCarouselDecelerates(benchmark::State& state) {
    Screen screen("flex-carousel");
    auto scroll = findScrollView(screen.ad);
    if (!scroll)
        fail("the carousel has no pages");
    auto& app = ui::Application::shared();
    auto& loop = core::RunLoop::main();
    const double pageWidth = scroll->bounds().width;
    auto flick = [&] {
        const bool atLast = scroll->contentOffset().x + pageWidth >= scroll->contentSize().width;
        const double from = atLast ? 60 : 260, to = 160;
        app.touchDown({from, 456});
        loop.advance(0.016);
        app.touchMove({(from + to) / 2, 456});
        loop.advance(0.016);
        app.touchMove({to, 456});
        app.touchUp({to, 456});
        ui::Compositor::shared().renderFrame();
    };
    flick();
    measure(
        state, coasting, [&] { return scroll->isDecelerating(); }, flick);
}
BENCHMARK(BM_FrameWhileCarouselDecelerates)->Unit(benchmark::kMicrosecond);

void print(const char* what, const Findings& f) {
    if (f.frames == 0)
        return;
    std::printf(
        "%s at 320 x 480: %.3f ms per frame (aim: <= %g ms); after it ends: %g frames in 5 s (aim: 0)\n",
        what, 1000 * f.seconds / double(f.frames), kAimMilliseconds, f.framesAtRest);
}

} // namespace

int main(int argc, char** argv) {
    setenv("PELMO_AUDIO_DRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    print("markup ad animating", animating);
    print("carousel decelerating", coasting);
    benchmark::Shutdown();
    return 0;
}
