#include "tools/pennant-flex/FlexRenderer.h"

#include "ads/render/PennantFlexAdContainerView.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <charconv>

namespace {

// Far from 0, so that "seconds after the first drawing" never meets the start of the clock.
constexpr double kStartTime = 1000;

} // namespace

void FlexRenderer::useManualClock() {
    core::RunLoop::main().useManualClock(kStartTime);
}

std::string FlexRenderer::frameName(double seconds) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds);
    return "frame-" + std::string(buffer, result.ptr) + ".png";
}

std::vector<std::string> FlexRenderer::render(const std::shared_ptr<PennantFlexAdContainerView>& container,
                                              const std::vector<double>& times, const std::string& outDir,
                                              std::string& error) {
    if (!core::FileSystem::createDirectories(outDir)) {
        error = outDir + ": cannot make the folder";
        return {};
    }
    auto& loop = core::RunLoop::main();
    auto& compositor = ui::Compositor::shared();
    // In a window of its own size, as the banner shows it.
    auto window = ui::Window::create(container->frame());
    window->addSubview(container);
    // The first drawing starts the animations.
    compositor.renderView(*container);
    const double appeared = loop.now();

    // The clock only moves forwards: draw in time order, name each frame by its time.
    std::vector<double> order = times;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    std::vector<std::string> written;
    for (double t : order) {
        loop.advance(appeared + t - loop.now());
        auto image = compositor.renderView(*container);
        const std::string path = core::FileSystem::join(outDir, frameName(t));
        std::string why;
        if (!image || !core::FileSystem::writeAtomically(path, image->encodePng(), &why)) {
            error = path + ": cannot be written" + (why.empty() ? "" : " (" + why + ")");
            break;
        }
        written.push_back(path);
    }
    container->removeFromSuperview();
    return written;
}
