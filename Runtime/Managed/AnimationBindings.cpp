// Native bodies of NorvaEngine.Animation: they reach the legacy component
// and hand its states out as wrappers of their records.
#include "Libraries/NorvaEngine/AnimationCalls.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/Managed/NativeObjectOrThrow.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/animation/AnimationScriptingClasses.h"
#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/animation/RuntimeAnimatorController.h"
#include "Runtime/animation/legacy/Animation.h"
#include "Runtime/core/scripting/ScriptingSeam.h"

void Animation_CUSTOM_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    NativeObjectOrThrow<Animation>(self).StopAll();
}

// The mode goes through as the raw integer, and the component's answer comes back unchanged.
bool Animation_CUSTOM_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode)
{
    return NativeObjectOrThrow<Animation>(self).PlayDefaultAnimation(mode);
}

ScriptingObjectPtr Animation_CUSTOM_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = NativeObjectOrThrow<Animation>(self);
    AnimationState* state = animation.GetStateAtIndex(index);
    // A missing state is a script error and raises, so callers should stay below GetStateCount.
    if (state == nullptr)
        RaiseNorvaException("Animation State out of bounds!");
    // The state is a plain record rather than an engine object, so its wrapper needs the managed
    // class named explicitly. If that class was not found, the script gets null instead of an
    // exception.
    ScriptingClassPtr stateClass = GetAnimationScriptingClasses().animationState;
    return stateClass != nullptr ? GetManagedWrapperOfRecord(state, stateClass) : nullptr;
}

int32_t Animation_CUSTOM_GetStateCount(ScriptingObjectPtr self)
{
    return NativeObjectOrThrow<Animation>(self).GetStateCount();
}

ScriptingArrayPtr RuntimeAnimatorController_CUSTOM_get_animationClips(ScriptingObjectPtr self)
{
    const dynamic_array<PPtr<AnimationClip>>& clips = NativeObjectOrThrow<RuntimeAnimatorController>(self).GetAnimationClips();
    // Sized from the clip list up front, so the array has one slot for each entry, and an empty
    // list gives an empty array rather than null.
    ScriptingArrayPtr array = NewManagedArray(GetManagedClassByName(kEngineAssembly, "NorvaEngine", "AnimationClip"), int64_t(clips.size()));
    for (size_t i = 0; i < clips.size(); ++i)
    {
        // An entry that resolves to no clip keeps its slot as null, so managed indices match the
        // controller's: with the second of three clips missing, the result is clip, null, clip.
        AnimationClip* clip = clips[i];
        SetManagedArrayObject(array, int64_t(i), clip != nullptr ? GetManagedWrapper(clip) : nullptr);
    }
    return array;
}

void Animator_CUSTOM_set_speed(ScriptingObjectPtr self, float speed)
{
    NativeObjectOrThrow<Animator>(self).SetSpeed(speed);
}

ScriptingObjectPtr Animator_CUSTOM_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    RuntimeAnimatorController* controller = NativeObjectOrThrow<Animator>(self).GetRuntimeAnimatorController();
    // An animator without a controller is a normal state and reads as null in the script.
    return controller != nullptr ? GetManagedWrapper(controller) : nullptr;
}

int32_t Animator_CUSTOM_StringToHash(ScriptingStringPtr name)
{
    // A null name hashes to 0 without reaching the hash function.
    if (name == nullptr)
        return 0;
    return Animator::StringToHash(ManagedStringArg(name).ToUtf8().c_str());
}

// A set that did not happen is logged by the Animator; the script goes on.
void Animator_CUSTOM_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    Animator& animator = NativeObjectOrThrow<Animator>(self);
    // The UTF-8 text is a temporary that lives until the end of this statement, so the pointer is
    // valid only during the call; splitting the expression would leave it dangling. A null name is
    // handed on as null, and the Animator has to deal with it.
    animator.SetBoolString(name != nullptr ? ManagedStringArg(name).ToUtf8().c_str() : nullptr, value);
}

void Animator_CUSTOM_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = NativeObjectOrThrow<Animator>(self);
    // As in SetBoolString, the text must be built inside the call for its pointer to stay valid.
    animator.SetTriggerString(name != nullptr ? ManagedStringArg(name).ToUtf8().c_str() : nullptr);
}

void Animator_CUSTOM_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = NativeObjectOrThrow<Animator>(self);
    animator.ResetTriggerString(name != nullptr ? ManagedStringArg(name).ToUtf8().c_str() : nullptr);
}

InternalCallBindingTable GetAnimationBindings()
{
    // The count below comes from the array's size, so a call added to the list macro is picked up
    // without further changes.
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_ANIMATION_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
