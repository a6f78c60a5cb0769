#pragma once

namespace anim {

// The clock layers and their animations run on: the main run loop's clock, in seconds, so the
// manual and virtual clocks of tests and scenarios drive animations too.
double currentMediaTime();

} // namespace anim
