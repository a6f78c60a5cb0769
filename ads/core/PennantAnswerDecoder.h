#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WorkQueue.h"

#include <functional>
#include <memory>
#include <optional>

namespace gfx {
class Image;
}

// Decodes ad answers and pictures off the main thread (on core::WorkQueue), so that no answer,
// however large or hostile, holds up drawing and input. Decodes run one at a time in the order
// given, so at most one picture is being decoded at any moment; each result goes back to the main
// run loop, which counts as busy (for virtual time) until it has been delivered. Every decoder
// hands its jobs to that one queue.
class PennantAnswerDecoder {
public:
    using Completion = std::function<void(std::optional<core::Dictionary>)>;
    using ImageCompletion = std::function<void(std::shared_ptr<gfx::Image>)>;
    // Runs on the worker and answers what is then run on the main loop.
    using Work = core::WorkQueue::Work;

    // Decodes `data` as a JSON dictionary, then runs `completion` on the main loop with the
    // dictionary, or nothing when the data is not one.
    void decode(core::Data data, Completion completion) const;
    // Decodes `data` as a picture (gfx::Image::decode), then runs `completion` on the main loop
    // with the image, or nullptr when the data is not one.
    void decodeImage(core::Data data, ImageCompletion completion) const;
    // Any job, in turn with the decodes.
    void perform(Work work) const;
};
