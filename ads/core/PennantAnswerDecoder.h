#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <optional>

// Decodes ad answers off the main thread. One worker thread serves the whole process (created on
// first use, never stopped): a thread that waits for work wakes far sooner on a busy machine than
// a new thread gets its first turn, and an ad's load time is dominated by such hand-offs.
// The result goes back to the main run loop by a queued call; nothing waits for it.
class PennantAnswerDecoder {
public:
    using Completion = std::function<void(std::optional<core::Dictionary>)>;

    // Decodes `data` as a JSON dictionary on the worker, then runs `completion` on the main loop
    // with the dictionary, or nothing when the data is not one. The main loop counts as busy (for
    // virtual time) until the completion has run.
    static void decode(core::Data data, Completion completion);
};
