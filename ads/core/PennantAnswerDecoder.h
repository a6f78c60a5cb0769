#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Image;
}

// Decodes ad answers and pictures off the main thread, so that no answer, however large or
// hostile, holds up drawing and input. One worker thread serves the whole process (created on
// first use, never stopped): a thread that waits for work wakes far sooner on a busy machine than
// a new thread gets its first turn, and an ad's load time is dominated by such hand-offs. Jobs
// run one at a time in the order given, so at most one picture is being decoded at any moment.
// Each result goes back to the main run loop by a queued call; nothing waits for it, and the
// main loop counts as busy (for virtual time) until the call has run. Every decoder hands its
// jobs to that one worker.
class PennantAnswerDecoder {
public:
    using Completion = std::function<void(std::optional<core::Dictionary>)>;
    using ImageCompletion = std::function<void(std::shared_ptr<gfx::Image>)>;
    // Runs on the worker and answers what is then run on the main loop.
    using Work = std::function<std::function<void()>()>;

    // Decodes `data` as a JSON dictionary, then runs `completion` on the main loop with the
    // dictionary, or nothing when the data is not one.
    void decode(core::Data data, Completion completion) const;
    // Decodes `data` as a picture (gfx::Image::decode), then runs `completion` on the main loop
    // with the image, or nullptr when the data is not one.
    void decodeImage(core::Data data, ImageCompletion completion) const;
    // Any job, in turn with the decodes.
    void perform(Work work) const;
};
