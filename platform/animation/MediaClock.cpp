/*
 * Passes straight through to the main run loop's now().
 */
#include "platform/animation/MediaClock.h"

#include "platform/foundation/RunLoop.h"

namespace anim {

double currentMediaTime() {
    return core::RunLoop::main().now();
}

} // namespace anim
