#pragma once
// The managed classes the animation components hand to scripts, looked up in
// the engine's image once and again whenever the assemblies load.
#include "Runtime/core/scripting/ScriptingTypes.h"

struct AnimationScriptingClasses
{
    ScriptingClassPtr animationEvent;
    ScriptingClassPtr animationState;
    ScriptingClassPtr animator;
    ScriptingClassPtr animatorClipInfo;
    ScriptingClassPtr animatorControllerParameter;
    ScriptingClassPtr animatorStateInfo;
    ScriptingClassPtr animatorTransitionInfo;
    ScriptingClassPtr animationClipPlayable;
    ScriptingClassPtr animationLayerMixerPlayable;
    ScriptingClassPtr animationMixerPlayable;
    ScriptingClassPtr animationOffsetPlayable;
    ScriptingClassPtr animationPlayable;
    ScriptingClassPtr animatorControllerPlayable;
    ScriptingClassPtr customAnimationPlayable;
    ScriptingClassPtr humanBone;
    ScriptingClassPtr skeletonBone;
};
static_assert(sizeof(AnimationScriptingClasses) == 128, "sixteen class slots");

// Filled on first use; the required classes that are missing are reported.
const AnimationScriptingClasses& GetAnimationScriptingClasses();
void FillAnimationScriptingClasses();
void ClearAnimationScriptingClasses();
