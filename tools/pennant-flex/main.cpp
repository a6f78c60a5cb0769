// pennant-flex: the creative author's tool for markup ads. "lint" tells what a client would make
// of a markup; "render" draws it at chosen moments after it first appears.
#include "server/MarkupLint.h"
#include "tools/pennant-flex/FlexAdFile.h"
#include "tools/pennant-flex/FlexRenderer.h"
#include "tools/pennant-flex/FlexToolOptions.h"

#include <iostream>

namespace {

// Builds the ad as a client would and prints every finding to `out`; nothing when it fails.
std::optional<adserver::MarkupLint::Result> build(const FlexToolOptions& options, std::ostream& out,
                                                  int& status) {
    std::string error;
    auto ad = FlexAdFile::load(options.adFile, error);
    if (!ad) {
        std::cerr << "pennant-flex: " << error << "\n";
        status = 2;
        return std::nullopt;
    }
    if (options.page)
        ad->openPagesAt(*options.page);
    auto result = adserver::MarkupLint::lint(ad->markup(), ad->fetcher(options.assetsDir),
                                             {0, 0, double(options.width), double(options.height)});
    for (const auto& finding : result.findings)
        out << adserver::MarkupLint::describe(finding) << "\n";
    // A failing ad exits with 1, while an unreadable ad file exits with 2, as a bad command line
    // does.
    if (result.fails) {
        out << options.adFile << ": the ad would fail to load\n";
        status = 1;
        return std::nullopt;
    }
    status = 0;
    return result;
}

int lint(const FlexToolOptions& options) {
    int status = 0;
    // The summary is printed only when the ad loads, for example "ad.json: loads, 1 finding"; the
    // plural s is dropped only for exactly one finding.
    if (auto result = build(options, std::cout, status))
        std::cout << options.adFile << ": loads, " << result->findings.size() << " finding"
                  << (result->findings.size() == 1 ? "" : "s") << "\n";
    return status;
}

int render(const FlexToolOptions& options) {
    // This is called before build, so the ad is built after the manual clock is chosen.
    FlexRenderer::useManualClock();
    int status = 0;
    // Findings go to standard error, which leaves standard output holding only the paths of
    // written files.
    auto result = build(options, std::cerr, status);
    if (!result)
        return status;
    std::string error;
    const auto written = FlexRenderer::render(result->container, options.times, options.outDir, error);
    for (const auto& path : written)
        std::cout << path << "\n";
    // Paths written before an error are still listed, yet the run exits with 1.
    if (!error.empty()) {
        std::cerr << "pennant-flex: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    FlexToolOptions options;
    try {
        options = FlexToolOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "pennant-flex: " << e.what() << "\n" << FlexToolOptions::usage();
        return 2;
    }
    switch (options.command) {
    case FlexToolOptions::Command::Help:
        std::cout << FlexToolOptions::usage();
        return 0;
    case FlexToolOptions::Command::Lint:
        return lint(options);
    case FlexToolOptions::Command::Render:
        return render(options);
    }
    // This is reached only if command holds a value outside the enum, and it returns the
    // usage-error status.
    return 2;
}
