#pragma once

#include "platform/animation/TimingFunction.h"
#include "platform/animation/Transform3D.h"

namespace anim {

// The picture of a container turning over about its vertical centre line to show new content,
// as one frame of a flip transition: the old content turns away during the first half, the new
// content turns in during the second half (drawn unmirrored: at the half-way point it is edge-on,
// like the old content was). The transform applies about the container's centre (a layer's
// default anchor point) and includes the perspective that makes the near edge larger.
struct FlipTransition {
    enum class Direction {
        FromRight, // the right edge comes towards the viewer and swings left
        FromLeft,  // the left edge comes towards the viewer and swings right
    };
    struct Frame {
        Transform3D transform;
        bool showNew = false;
    };

    Direction direction = Direction::FromRight;
    // Distance of the eye from the screen in points: m34 = −1 / eyeDistance.
    double eyeDistance = 500;
    // The pacing of the turn over the transition's duration.
    TimingFunction timing = TimingFunction::easeInEaseOut();

    // progress: the fraction of the duration elapsed, clamped to [0, 1]. At 0 and 1 the
    // transform is the identity.
    Frame operator()(double progress) const;
};

} // namespace anim
