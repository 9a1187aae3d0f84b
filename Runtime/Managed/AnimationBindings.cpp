// Native bodies of NorvaEngine.Animation: they reach the legacy component
// and hand its states out as wrappers of their records.
#include "Libraries/NorvaEngine/AnimationCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/animation/AnimationScriptingClasses.h"
#include "Runtime/animation/legacy/Animation.h"

void Animation_CUSTOM_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<Animation>(self).StopAll();
}

bool Animation_CUSTOM_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode)
{
    return NativeObjectOrThrow<Animation>(self).PlayDefaultAnimation(mode);
}

ScriptingObjectPtr Animation_CUSTOM_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = NativeObjectOrThrow<Animation>(self);
    AnimationState* state = animation.GetStateAtIndex(index);
    if (state == nullptr)
        RaiseNorvaException("Animation State out of bounds!");
    ScriptingClassPtr stateClass = GetAnimationScriptingClasses().animationState;
    return stateClass != nullptr ? GetManagedWrapperOfRecord(state, stateClass) : nullptr;
}

int32_t Animation_CUSTOM_GetStateCount(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Animation>(self).GetStateCount();
}

InternalCallBindingTable GetAnimationBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_ANIMATION_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
