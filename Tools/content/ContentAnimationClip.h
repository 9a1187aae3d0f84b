#pragma once
// The content builder's clip authoring: a clip described by its curves,
// events, sample rate, wrap mode and legacy flag gets what the player only
// reads: for a clip played by the Animator, the muscle clip constant (dense
// samples at the sample rate and constant curves, value deltas, start and
// stop) and the bindings of its curves.
#include <string>

class AnimationClip;

// Checks the keys (ascending, finite) and the classes and scripts the curves
// name, then fills the clip's constant and bindings. False with the failing
// field's path and the reason.
bool AuthorAnimationClip(AnimationClip& clip, std::string& field, std::string& error);
