/*
 * Reads the current date from the main run loop's clock.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/RunLoop.h"

namespace core {

Date Date::now() { return Date(RunLoop::main().now()); }

} // namespace core
