// Parse speed of our reader into a full document tree, against RapidJSON (DOM), nlohmann::json
// and simdjson (DOM), on three public benchmark documents and a typical ad answer; and write
// speed against nlohmann::json's dump, both giving UTF-8 bytes. Prints a table of MB/s and of our
// ratio to each, with the aim beside each ratio.
//
// RapidJSON runs twice: with its default flags (no UTF-8 validation, fast but not always correctly
// rounded numbers), as most users parse, and with UTF-8 validation and full-precision numbers,
// which is the work our reader does and so the like-for-like peer. simdjson validates UTF-8 and
// rounds correctly but keeps strings as UTF-8 in one tape; the ratio to it is shown for reference.
//
//   bench_json [--benchmark_repetitions=5] [other Google Benchmark flags]
// With repetitions, the table shows the median of each.

#include "json/CJSONDeserializer.h"
#include "json/CJSONSerializer.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// A text ad answer as the ad network sends it: short string values, URLs with long query strings.
const char* const kAdAnswer = R"({
  "text": "Tap here for the best sound effects pack of the season, now 50% off!",
  "6": "url",
  "18": "url",
  "8": "Sound effects for every occasion",
  "jsonp_url": "http://ads.example.com/click?adid=7f3e2a9c1b&pubid=a1400000000000000001&kw=soundboard%2Cfunny&rk=0.8732&ts=1245619023&sig=9c1f1e0d6a55b7a3c0f0e6a42b1d7f33",
  "suggestion_url": "",
  "204": "/static/iphone/ads/7f3e2a9c1b/banner_text_320x48.png",
  "cpm_url": "http://ads.example.com/pixel?adid=7f3e2a9c1b&pubid=a1400000000000000001&ev=imp&ts=1245619023&sig=1d3b0f1c2e7a9d8e6f5a4b3c2d1e0f9a",
  "tracking_pixel": "http://track.example.net/p.gif?c=7f3e2a9c1b&s=a1400000000000000001&r=0.8732",
  "21": "Search the web",
  "22": "http://ads.example.com/static/iphone/help/search.html?lang=en&v=20090609",
  "weight": 12,
  "ttl": 60,
  "test": false,
  "campaign": {"id": 48213, "name": "Spring sounds", "start": "2009-06-01", "end": "2009-06-30", "cpm": 1.75},
  "keywords": ["sound", "funny", "soundboard", "prank", "effects"]
})";

struct Document {
    std::string name;
    std::string text;
};

std::vector<Document>& documents() {
    static std::vector<Document> docs = [] {
        std::vector<Document> d;
        for (const char* name : {"twitter.json", "citm_catalog.json", "canada.json"}) {
            std::ifstream file(std::string(PELMO_SHARED_TESTDATA) + "/jsonbench/" + name, std::ios::binary);
            std::string text(std::istreambuf_iterator<char>(file), {});
            if (text.empty()) {
                std::fprintf(stderr, "bench_json: cannot read %s\n", name);
                std::exit(2);
            }
            d.push_back({name, std::move(text)});
        }
        d.push_back({"ad answer", kAdAnswer});
        return d;
    }();
    return docs;
}

void parseOurs(benchmark::State& state, const Document* doc) {
    const core::Data data = core::Data::fromString(doc->text);
    for (auto _ : state) {
        auto value = CJSONDeserializer().deserialize(data);
        if (!value)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->text.size()));
}

template <unsigned Flags> void parseRapidJson(benchmark::State& state, const Document* doc) {
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse<Flags>(doc->text.data(), doc->text.size());
        if (d.HasParseError())
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->text.size()));
}

constexpr unsigned kRapidJsonStrict =
    rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

void parseNlohmann(benchmark::State& state, const Document* doc) {
    for (auto _ : state) {
        auto j = nlohmann::json::parse(doc->text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->text.size()));
}

void parseSimdjson(benchmark::State& state, const Document* doc) {
    simdjson::dom::parser parser;
    simdjson::padded_string padded(doc->text);
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->text.size()));
}

// What the product does: the UTF-8 bytes, written directly.
void serializeOurs(benchmark::State& state, const Document* doc) {
    const auto value = *CJSONDeserializer().deserialize(core::Data::fromString(doc->text));
    for (auto _ : state) {
        auto bytes = CJSONSerializer().serializeObjectAsUtf8(value);
        benchmark::DoNotOptimize(bytes);
    }
    // Measured against the source document's size, the same yardstick for both writers.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->text.size()));
}

// The 16-bit text, then converted to UTF-8: the cost of the text-returning operation.
void serializeOursViaText(benchmark::State& state, const Document* doc) {
    const auto value = *CJSONDeserializer().deserialize(core::Data::fromString(doc->text));
    for (auto _ : state) {
        auto bytes = CJSONSerializer().serializeObject(value).utf8();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->text.size()));
}

void serializeNlohmann(benchmark::State& state, const Document* doc) {
    const auto j = nlohmann::json::parse(doc->text);
    for (auto _ : state) {
        auto text = j.dump();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->text.size()));
}

// Collects each run's throughput while the console reporter prints as usual.
class TableReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> megabytesPerSecond;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            // With --benchmark_repetitions the median stands for the runs; otherwise the one run.
            if (run.run_type == Run::RT_Iteration && !megabytesPerSecond.contains(run.run_name.str()))
                megabytesPerSecond[run.run_name.str()] = it->second.value / 1e6;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                megabytesPerSecond[run.run_name.str()] = it->second.value / 1e6;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Our reader against RapidJSON doing the same work (UTF-8 validation, correctly rounded numbers),
// and the UTF-8 writer against nlohmann::json's dump.
constexpr double kParseAim = 1.0;
constexpr double kWriteAim = 1.5;

} // namespace

void registerAnswerHandOffBenchmarks();

int main(int argc, char** argv) {
    const std::vector<std::pair<std::string, void (*)(benchmark::State&, const Document*)>> parsers = {
        {"ours", parseOurs},
        {"rapidjson", parseRapidJson<rapidjson::kParseDefaultFlags>},
        {"rapidjson-strict", parseRapidJson<kRapidJsonStrict>},
        {"nlohmann", parseNlohmann},
        {"simdjson", parseSimdjson}};
    for (const auto& doc : documents()) {
        for (const auto& [library, fn] : parsers)
            benchmark::RegisterBenchmark(("parse/" + doc.name + "/" + library).c_str(), fn, &doc);
        benchmark::RegisterBenchmark(("serialize/" + doc.name + "/ours").c_str(), serializeOurs, &doc);
        benchmark::RegisterBenchmark(("serialize/" + doc.name + "/ours-via-text").c_str(),
                                     serializeOursViaText, &doc);
        benchmark::RegisterBenchmark(("serialize/" + doc.name + "/nlohmann").c_str(), serializeNlohmann,
                                     &doc);
    }
    registerAnswerHandOffBenchmarks();
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto rate = [&](const std::string& name) {
        auto it = reporter.megabytesPerSecond.find(name);
        return it == reporter.megabytesPerSecond.end() ? 0.0 : it->second;
    };
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    // A ratio with its aim: "1.23x (aim >= 1.50x, held)". Peers that skip work ours does are shown
    // without an aim.
    auto judged = [](double r, double aim) {
        static char text[64];
        std::snprintf(text, sizeof text, "%5.2fx (aim >= %.2fx, %s)", r, aim, r >= aim ? "held" : "MISSED");
        return text;
    };
    std::printf("\nParse into a document tree (MB/s; ratio = ours / other)\n");
    std::printf("%-18s %7s %10s %10s %9s %9s  %-34s %11s %11s %11s\n", "document", "ours", "rapidjson",
                "rj-strict", "nlohmann", "simdjson", "÷rj-strict (like for like)", "÷rapidjson", "÷nlohmann",
                "÷simdjson");
    for (const auto& doc : documents()) {
        const double ours = rate("parse/" + doc.name + "/ours");
        const double rj = rate("parse/" + doc.name + "/rapidjson");
        const double rjs = rate("parse/" + doc.name + "/rapidjson-strict");
        const double nl = rate("parse/" + doc.name + "/nlohmann");
        const double sj = rate("parse/" + doc.name + "/simdjson");
        if (ours == 0)
            continue; // not run (filtered out)
        std::printf("%-18s %7.0f %10.0f %10.0f %9.0f %9.0f  %-34s %10.2fx %10.2fx %10.2fx\n",
                    doc.name.c_str(), ours, rj, rjs, nl, sj, judged(ratio(ours, rjs), kParseAim),
                    ratio(ours, rj), ratio(ours, nl), ratio(ours, sj));
    }
    std::printf(
        "(÷rapidjson: its default flags validate no UTF-8 and round numbers fast; ÷simdjson: strings\n"
        " kept as UTF-8 on one tape. Both are shown for reference, without an aim.)\n");
    std::printf("\nWrite a document tree as UTF-8 bytes (MB/s of the source document)\n");
    std::printf("%-18s %7s %13s %9s  %-34s %14s\n", "document", "ours", "ours-via-text", "nlohmann",
                "÷nlohmann", "via-text÷nl");
    for (const auto& doc : documents()) {
        const double ours = rate("serialize/" + doc.name + "/ours");
        const double viaText = rate("serialize/" + doc.name + "/ours-via-text");
        const double nl = rate("serialize/" + doc.name + "/nlohmann");
        if (ours == 0)
            continue;
        std::printf("%-18s %7.0f %13.0f %9.0f  %-34s %13.2fx\n", doc.name.c_str(), ours, viaText, nl,
                    judged(ratio(ours, nl), kWriteAim), ratio(viaText, nl));
    }
    return 0;
}
