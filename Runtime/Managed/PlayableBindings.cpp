// Native bodies of NorvaEngine.Experimental.Director: scripts reach playable
// graphs through handles, checked here before any node is touched, so a
// default, null or destroyed handle raises instead of reaching freed memory.
#include "Libraries/NorvaEngine/Playables.h"
#include "Libraries/NorvaEngine/PlayablesCalls.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/InternalCallRegistry.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/director/Playable.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"

namespace NorvaEngine::InternalCalls
{
// The bodies below take script playables as PlayableHandle references; this mapping names that
// handle as the engine type that stands for a Playable.
template<>
struct NativeOf<NorvaEngine::Playable>
{
    using type = ::PlayableHandle;
};
template<>
struct NativeOf<NorvaEngine::GenericMixerPlayable>
{
    using type = ::PlayableHandle;
};
} // namespace NorvaEngine::InternalCalls

namespace
{
// Scripts know no playable as {null, 0}; the engine's own null handle
// carries another version.
PlayableHandle ToScriptHandle(::Playable* playable)
{
    // Version 0 makes this handle fail the first check of PlayableOrThrow, so using it later
    // raises the "is invalid" message and not the "is null" one.
    return playable != nullptr ? playable->GetHandle() : PlayableHandle{nullptr, 0};
}

::Playable& PlayableOrThrow(const PlayableHandle& handle)
{
    // The order matters. Version 0 is a default handle or the {null, 0} of ToScriptHandle, a null
    // node with another version is the null playable, and the last test finds a node whose
    // playable is gone. The node has to be known as non-null before its playable field is read.
    if (handle.version == 0)
        RaiseInvalidOperationException("%s", "This playable is invalid. To create a valid playable, please use the Create method for your playable type");
    if (handle.node == nullptr)
        RaiseNullReferenceException("%s", "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on them.");
    if (!handle.IsValid() || handle.node->playable == nullptr)
        RaiseInvalidOperationException("%s", "This playable is invalid. It may have been deleted.");
    return *handle.node->playable;
}

// A handle passed as an argument; null is accepted where allowNull says so.
::Playable* ArgumentPlayable(const PlayableHandle& handle, bool allowNull)
{
    // The same three steps as PlayableOrThrow, but the first two raise argument exceptions, so a
    // script can tell a bad parameter from a bad target. Version 0 is refused even when allowNull
    // is true: the null that may pass has a null node and a version other than 0.
    if (handle.version == 0)
        RaiseArgumentException("%s", "The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method");
    if (handle.node == nullptr)
    {
        if (allowNull)
            return nullptr;
        RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on playables to verify that they are valid before you use them.");
    }
    if (!handle.IsValid() || handle.node->playable == nullptr)
        RaiseInvalidOperationException("%s", "The playable passed as an argument is invalid. It may have been deleted.");
    return handle.node->playable;
}

constexpr const char* kInputsLocked = "Cannot change inputs on playables where canChangeInputs is false.";
} // namespace

bool Playable_CUSTOM_INTERNAL_CALL_IsValidInternal(PlayableHandle& self)
{
    // Answers without raising, so scripts can test a handle before they use it. IsValid has to
    // come first, because the second half follows the node pointer.
    return self.IsValid() && self.node->playable != nullptr;
}

int32_t Playable_CUSTOM_INTERNAL_CALL_GetPlayStateInternal(PlayableHandle& self)
{
    return int32_t(PlayableOrThrow(self).GetPlayState());
}

void Playable_CUSTOM_INTERNAL_CALL_SetPlayStateInternal(PlayableHandle& self, int32_t state)
{
    PlayableOrThrow(self).SetPlayState(uint32_t(state));
}

double Playable_CUSTOM_INTERNAL_CALL_GetTimeInternal(PlayableHandle& self)
{
    return PlayableOrThrow(self).GetTime();
}

void Playable_CUSTOM_INTERNAL_CALL_SetTimeInternal(PlayableHandle& self, double time)
{
    PlayableOrThrow(self).SetTime(time);
}

double Playable_CUSTOM_INTERNAL_CALL_GetDurationInternal(PlayableHandle& self)
{
    return PlayableOrThrow(self).GetDuration();
}

void Playable_CUSTOM_INTERNAL_CALL_SetDurationInternal(PlayableHandle& self, double duration)
{
    PlayableOrThrow(self).SetDuration(duration);
}

int32_t Playable_CUSTOM_INTERNAL_CALL_GetInputCountInternal(PlayableHandle& self)
{
    return PlayableOrThrow(self).GetInputCount();
}

int32_t Playable_CUSTOM_INTERNAL_CALL_GetOutputCountInternal(PlayableHandle& self)
{
    return PlayableOrThrow(self).GetOutputCount();
}

void Playable_CUSTOM_INTERNAL_CALL_GetInputInternal(PlayableHandle& self, int32_t index, PlayableHandle& result)
{
    // A null from GetInput is turned into {null, 0}, so the script receives a handle it can pass
    // to IsValid.
    result = ToScriptHandle(PlayableOrThrow(self).GetInput(index));
}

void Playable_CUSTOM_INTERNAL_CALL_GetOutputInternal(PlayableHandle& self, int32_t index, PlayableHandle& result)
{
    result = ToScriptHandle(PlayableOrThrow(self).GetOutput(index));
}

void Playable_CUSTOM_INTERNAL_CALL_SetInputWeightFromIndexInternal(PlayableHandle& self, int32_t index, float weight)
{
    ::Playable& playable = PlayableOrThrow(self);
    // The locks are bit flags, so a playable can refuse new weights and still accept new inputs. A
    // locked one logs an error and keeps its weight; the script goes on without an exception.
    if ((playable.GetCapabilityLocks() & kLockWeights) != 0)
    {
        ErrorString("Cannot change weights on playables where canSetWeights is false.");
        return;
    }
    playable.SetInputWeight(index, weight);
}

float Playable_CUSTOM_INTERNAL_CALL_GetInputWeightInternal(PlayableHandle& self, int32_t index)
{
    ::Playable& playable = PlayableOrThrow(self);
    // With three inputs, indexes 0 to 2 are read, while -1 and 3 give 0 without reaching
    // GetInputWeight.
    return index >= 0 && index < playable.GetInputCount() ? playable.GetInputWeight(index) : 0.0f;
}

void GenericMixerPlayable_CUSTOM_InternalCreate(PlayableHandle& result)
{
    // Playables live in the Director's pools; without it there are none.
    if (GetDirectorManagerPtr() == nullptr)
    {
        ErrorString("Playables cannot be created: the Director is not running.");
        // The result is written on this path too, so the script does not go on with whatever its
        // handle held before the call.
        result = PlayableHandle{nullptr, 0};
        return;
    }
    ::Playable* playable = NORVA_NEW(::Playable, kMemDirector)(kPlayableKindGenericMixer);
    result = ToScriptHandle(playable);
}

ScriptingObjectPtr Playables_CUSTOM_CastToInternal(ScriptingObjectPtr type, void* node, int32_t version)
{
    // The handle arrives in two parts and is put together again. The version crosses the call as a
    // signed number and is turned back into the handle's unsigned one.
    const PlayableHandle handle = {static_cast<PlayableHandleNode*>(node), uint32_t(version)};
    // A dead handle casts to null quietly; the exception further down is kept for a live playable
    // of an unrelated type.
    if (!handle.IsValid() || handle.node->playable == nullptr)
        return nullptr;
    ScriptingObjectPtr cast = handle.node->playable->CastTo(type != nullptr ? GetClassFromSystemType(type) : nullptr);
    if (cast == nullptr)
        RaiseInvalidCastException("%s", "Invalid cast between unrelated Playable types");
    return cast;
}

void Playables_CUSTOM_INTERNAL_CALL_InternalDestroy(PlayableHandle& self)
{
    ::Playable& playable = PlayableOrThrow(self);
    // The lock is read before anything is torn down, so a refused destroy leaves the playable and
    // its handles as they were.
    if ((playable.GetCapabilityLocks() & kLockDestroy) != 0)
    {
        ErrorString("Cannot destroy playables where canDestroy is false.");
        return;
    }
    GetDirectorManager().DestroyPlayable(&playable);
    // The node is still written after its playable is destroyed, so it must outlive the playable.
    // Its raised version then differs from the one copied into the script's handle.
    self.node->version += 1;
}

bool Playables_CUSTOM_INTERNAL_CALL_ConnectInternal(PlayableHandle& source, PlayableHandle& target, int32_t sourceOutput, int32_t targetInput)
{
    ::Playable& targetPlayable = PlayableOrThrow(target);
    ::Playable* sourcePlayable = ArgumentPlayable(source, true);
    // The target's lock alone decides, because it is the target's input that changes. A null
    // source is let through and reaches Connect as a null pointer.
    if ((targetPlayable.GetCapabilityLocks() & kLockInputs) != 0)
    {
        ErrorString(kInputsLocked);
        return false;
    }
    return ::Playable::Connect(sourcePlayable, sourceOutput, &targetPlayable, targetInput);
}

void Playables_CUSTOM_INTERNAL_CALL_DisconnectInternal(PlayableHandle& target, int32_t index)
{
    ::Playable& playable = PlayableOrThrow(target);
    // Removing an input counts as changing it, so the lock that stops ConnectInternal stops this
    // call as well.
    if ((playable.GetCapabilityLocks() & kLockInputs) != 0)
    {
        ErrorString(kInputsLocked);
        return;
    }
    ::Playable::Disconnect(&playable, index);
}

InternalCallBindingTable GetPlayableBindings()
{
    static const InternalCallBinding kBindings[] = {NORVA_BIND_INTERNAL_CALLS(NORVA_PLAYABLE_CALLS)};
    return {kBindings, sizeof(kBindings) / sizeof(kBindings[0])};
}
