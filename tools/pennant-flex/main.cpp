// pennant-flex: the creative author's tool for markup ads. "lint" tells what a client would make
// of a markup; "render" draws it at chosen moments after it first appears.
#include "server/MarkupLint.h"
#include "tools/pennant-flex/FlexAdFile.h"
#include "tools/pennant-flex/FlexToolOptions.h"

#include <iostream>

namespace {

int lint(const FlexToolOptions& options) {
    std::string error;
    auto ad = FlexAdFile::load(options.adFile, error);
    if (!ad) {
        std::cerr << "pennant-flex: " << error << "\n";
        return 2;
    }
    const auto result = adserver::MarkupLint::lint(ad->markup(), ad->fetcher(options.assetsDir));
    for (const auto& finding : result.findings)
        std::cout << adserver::MarkupLint::describe(finding) << "\n";
    if (result.fails) {
        std::cout << options.adFile << ": the ad would fail to load\n";
        return 1;
    }
    std::cout << options.adFile << ": loads, " << result.findings.size() << " finding"
              << (result.findings.size() == 1 ? "" : "s") << "\n";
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
        std::cerr << "pennant-flex: render is not available in this build\n";
        return 2;
    }
    return 2;
}
