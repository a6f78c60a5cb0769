// Decoding and building a markup ad of 200 elements (gradients, labels, pictures, plain
// rectangles and paged areas, some animated) into its view tree, with the picture given locally,
// next to reading the JSON of the same answer as a reference. The aim is printed at the end.
#include "ads/render/PennantFlexAd.h"
#include "ads/render/PennantFlexAdContainerView.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "json/CJSONDeserializer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Only printed in the closing line; nothing here compares it with a measured time.
constexpr double kAimMilliseconds = 2.0;

// The JSON of element i, its kind chosen by i % 10: over 200 elements that gives 20 each of cases
// 0, 3, 4, 5 and 9, 40 labels (1 and 2) and 60 plain rectangles (6 to 8). The frame's x is i %
// 300, so here it equals i: i = 13 gives the animated label at [13,0,20,20].
std::string element(int i) {
    const std::string frame = "\"f\":[" + std::to_string(i % 300) + ",0,20,20]";
    switch (i % 10) {
    case 0:
        return R"({"t":"bg","ia":0.4,"bc":[0.2,0.3,0.8,1],)" + frame + "}";
    case 1:
    case 2:
        // The text and "ut" carry i, so no two labels are alike: i = 12 gives "Sound 12" and
        // "l12".
        return R"({"t":"l","x":"Sound )" + std::to_string(i) + R"(","fs":14,"fc":1,"ut":"l)" +
               std::to_string(i) + R"(",)" + frame + "}";
    case 3:
        return R"({"t":"l","x":"Moving","a":[{"kp":"opacity","vt":"F","fv":0,"tv":1,"d":0.5},)"
               R"({"kp":"position","vt":"P","fv":[0,0],"tv":[10,10],"d":1,"bt":0.5}],"ag":{"d":2,"rc":2},)" +
               frame + "}";
    case 4:
        return R"({"t":"i","$":"logo",)" + frame + "}";
    case 5:
        return R"({"t":"i","$":"logo","b":true,"bw":1,"br":4,"cav":1,)" + frame + "}";
    case 9:
        return R"({"t":"p","ip":1,"p":[{"v":[]},{"v":[]}],)" + frame + "}";
    default:
        return R"({"t":"P","bgc":[1,0,0,0.5],)" + frame + "}";
    }
}

struct Fixture {
    std::string answer;
    core::Dictionary markup;
    std::map<std::string, core::Data> assets;

    Fixture() {
        std::string elements;
        for (int i = 0; i < 200; ++i)
            elements += (i ? "," : "") + element(i);
        // The "$" table names one asset, "logo", which every picture element refers to; its
        // picture is supplied under the same key in assets below.
        answer =
            R"({"6":"url","jsonp_url":"http://127.0.0.1/click","markup":{"$":{"logo":{"u":"http://x/l.png"}},)"
            R"("ta":[0,0,320,48],"v":[)" +
            elements + "]}}";
        auto parsed =
            CJSONDeserializer::deserializer()->deserializeAsDictionary(core::Data::fromString(answer));
        // A missing or unparsable "markup" ends the process with status 1 before anything is
        // timed.
        if (!parsed || !parsed->find("markup")) {
            std::fprintf(stderr, "flex_bench: the answer does not read\n");
            std::exit(1);
        }
        markup = parsed->find("markup")->dictionary();
        // A 40 x 40 green square encoded as PNG, keyed "logo" to match the "$" table.
        assets["logo"] = gfx::Image::render({40, 40}, 1, [](gfx::Context& c) {
                             c.setFillColor(gfx::Color::green());
                             c.fillRect({0, 0, 40, 40});
                         })->encodePng();
        // One trial decode before timing, so a markup that builds no container exits rather than
        // being timed.
        auto outcome = PennantFlexAd::decodeWithAssets(markup, {0, 0, 320, 48}, assets);
        if (!outcome.container) {
            std::fprintf(stderr, "flex_bench: the markup does not build\n");
            std::exit(1);
        }
    }
};

// Built on the first call, outside any timed loop, and shared by both benchmarks.
Fixture& fixture() {
    static Fixture made;
    return made;
}

void BM_ParseAnswerJson(benchmark::State& state) {
    // The bytes are made once, so each iteration times only the parse of the whole answer, not
    // just its markup.
    const core::Data bytes = core::Data::fromString(fixture().answer);
    for (auto _ : state)
        benchmark::DoNotOptimize(CJSONDeserializer::deserializer()->deserializeAsDictionary(bytes));
}
BENCHMARK(BM_ParseAnswerJson)->Unit(benchmark::kMillisecond);

void BM_DecodeAndBuild200Elements(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(PennantFlexAd::decodeWithAssets(f.markup, {0, 0, 320, 48}, f.assets));
}
BENCHMARK(BM_DecodeAndBuild200Elements)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run with status 1 before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Aim: decoding and building the 200-element markup takes at most %.1f ms "
                "(the JSON reading of the same answer is the reference).\n",
                kAimMilliseconds);
    return 0;
}
