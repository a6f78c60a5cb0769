#include "platform/animation/FlipTransition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace anim {

FlipTransition::Frame FlipTransition::operator()(double progress) const {
    if (std::isnan(progress))
        progress = 0;
    progress = std::clamp(progress, 0.0, 1.0);
    const double turned = timing.solve(progress);
    Frame frame;
    frame.showNew = turned >= 0.5;
    if (progress == 0 || progress == 1)
        return frame;
    // Rotating about y by a negative angle brings +x (the right edge) towards the viewer (+z).
    const double sign = direction == Direction::FromRight ? -1 : 1;
    double angle = sign * turned * std::numbers::pi;
    // The new content is the back of the card: turned half a turn further, it faces the viewer
    // the right way round.
    if (frame.showNew)
        angle -= sign * std::numbers::pi;
    Transform3D perspective;
    perspective.at(2, 3) = eyeDistance > 0 ? -1.0 / eyeDistance : 0;
    frame.transform = Transform3D::concat(Transform3D::makeRotation(angle, 0, 1, 0), perspective);
    return frame;
}

} // namespace anim
