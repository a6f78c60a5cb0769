#pragma once

#include <memory>
#include <string>
#include <vector>

class PennantFlexAdContainerView;

// Draws a built markup ad at chosen moments after its first appearance, on the run loop's
// manual clock, so a frame at 0.5 s shows exactly what a phone would show half a second in.
class FlexRenderer {
public:
    // Call before the ad is built: its timers and first-drawing date must live on the manual clock.
    static void useManualClock();

    // Writes `outDir`/frame-<seconds>.png for each time (seconds after the first drawing) and
    // answers the files written; on failure, nothing more and `error` says why.
    static std::vector<std::string> render(const std::shared_ptr<PennantFlexAdContainerView>& container,
                                           const std::vector<double>& times, const std::string& outDir,
                                           std::string& error);

    // "frame-0.25.png": the time in its shortest form.
    static std::string frameName(double seconds);
};
