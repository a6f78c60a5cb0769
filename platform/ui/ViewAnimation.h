#pragma once

#include "platform/animation/AnimationValue.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class View;

// Named blocks of view changes that animate together, as the phone's view animations do:
//
//   ViewAnimation::beginAnimations("newAd", context);
//   ViewAnimation::setAnimationDuration(0.7);
//   ViewAnimation::setAnimationTransition(ViewAnimation::Transition::FlipFromRight, container, true);
//   ... change frames, centres, alpha, colours, subviews ...
//   ViewAnimation::commitAnimations();
//
// Frame, centre, bounds, transform, alpha and background colour changes made inside a block
// animate from their old values to the new ones. A transition shows the container's old picture
// turning over to its new one. When every animation of the block has stopped, the did-stop
// callback receives the block's name, whether all finished, and the context.
class ViewAnimation {
public:
    enum class Curve { EaseInOut, EaseIn, EaseOut, Linear };
    enum class Transition { None, FlipFromLeft, FlipFromRight };
    using DidStop = std::function<void(const std::string& name, bool finished, const std::shared_ptr<void>& context)>;

    static void beginAnimations(std::string name, std::shared_ptr<void> context = {});
    static void commitAnimations();
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(Curve curve);
    static void setAnimationBeginsFromCurrentState(bool fromCurrent);
    // The delegate's did-stop callback; owners bind it with a weak reference.
    static void setAnimationDidStop(DidStop callback);
    // The container's current picture is taken now; the new one at commit.
    static void setAnimationTransition(Transition transition, const std::shared_ptr<View>& container, bool cache);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // Whether a block is open (the view's setters ask).
    static bool isRecording();
    // Called by a view's setter before it changes an animatable property.
    static void willChange(View& view, const char* keyPath);
};

} // namespace ui
