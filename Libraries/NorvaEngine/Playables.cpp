/*
 * Gives scripts handles to playable nodes that live in the engine. A Playable is a small record of
 * address and version, and its members pass that record to internal calls, so times, states and
 * weights are read from the engine each time. Input editing is built on Playables::Connect and
 * Disconnect, with indices checked against the current input count. AnimationPlayable wraps the
 * same record in an object, and RegisterPlayablesApi publishes the types to scripts.
 */
#include "Libraries/NorvaEngine/Playables.h"

#include <cstdint>
#include <string>

#include "Libraries/NorvaEngine/NorvaEngineImage.h"
#include "Libraries/NorvaEngine/PlayablesCalls.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Invoke.h"

namespace NorvaEngine
{
bool Playable::IsValid()
{
    return NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_IsValidInternal)(*this);
}

// Passes this record itself, by reference, so the engine works on the caller's handle and not on a
// copy.
void Playable::Destroy()
{
    Playables::InternalDestroy(*this);
}

int32_t Playable::get_inputCount()
{
    return NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_GetInputCountInternal)(*this);
}

int32_t Playable::get_outputCount()
{
    return NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_GetOutputCountInternal)(*this);
}

// The state crosses to the engine as an int32_t, so both accessors cast and PlayState's values
// must agree with the engine's.
PlayState Playable::get_state()
{
    return static_cast<PlayState>(NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_GetPlayStateInternal)(*this));
}

void Playable::set_state(PlayState value)
{
    NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_SetPlayStateInternal)(*this, static_cast<int32_t>(value));
}

double Playable::get_time()
{
    return NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_GetTimeInternal)(*this);
}

void Playable::set_time(double value)
{
    NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_SetTimeInternal)(*this, value);
}

double Playable::get_duration()
{
    return NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_GetDurationInternal)(*this);
}

void Playable::set_duration(double value)
{
    NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_SetDurationInternal)(*this, value);
}

Playable Playable::GetInput(int32_t inputPort)
{
    // Starts as a default handle that the engine fills through the reference; if nothing is
    // written, the caller gets that default back.
    Playable result;
    NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_GetInputInternal)(*this, inputPort, result);
    return result;
}

Playable Playable::GetOutput(int32_t outputPort)
{
    Playable result;
    NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_GetOutputInternal)(*this, outputPort, result);
    return result;
}

// Element i is the handle for port i. The count is read once and sizes the array, so a node
// without inputs gives an empty array, not null.
trx::Array<Playable>* Playable::GetInputs()
{
    const int32_t count = get_inputCount();
    trx::Array<Playable>* inputs = trx::Array<Playable>::New(count);
    for (int32_t i = 0; i < count; ++i)
        inputs->Data()[i] = GetInput(i);
    return inputs;
}

// The index goes to the engine as given, whereas SetInputWeight checks it first.
float Playable::GetInputWeight(int32_t index)
{
    return NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_GetInputWeightInternal)(*this, index);
}

void Playable::SetInputWeight(int32_t inputIndex, float weight)
{
    CheckInputBounds(inputIndex, false);
    NORVA_CHECKED_CALL(Playable, INTERNAL_CALL_SetInputWeightFromIndexInternal)(*this, inputIndex, weight);
}

// Both parts must match: the same address with another version is a different handle.
bool Playable::op_Equality(Playable first, Playable second)
{
    return first.m_Handle == second.m_Handle && first.m_Version == second.m_Version;
}

int32_t Playable::GetHashCode()
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(m_Handle);
    // Folds the address to 32 bits by XOR of its halves. Widening to 64 bits first keeps the shift
    // by 32 defined where pointers are 32 bits wide. Address 0x112345678 with version 3 gives
    // 0x12345678 ^ 0x1 = 0x12345679, then ^ 3 = 0x1234567A.
    const int32_t addressHash = int32_t(uint32_t(address) ^ uint32_t(uint64_t(address) >> 32));
    return m_Version ^ addressHash;
}

bool Playable::Equals(trx::Object* other)
{
    // The type test has to precede the unboxing below, whose static_casts check nothing
    // themselves.
    if (other == nullptr || !trx::IsInstanceOf(other, trx::ClassOf<Playable>()))
        return false;
    Playable boxed = *static_cast<Playable*>(static_cast<trx::BoxedValue*>(other)->Value());
    return boxed.GetHashCode() == GetHashCode();
}

// Raises unless the index names an existing port: with two inputs, 0 and 1 pass and 2 raises; with
// none, every index raises. The exception to this is -1 when acceptAny is true, which returns
// before the count is fetched. The calls in this file all pass false, so for them -1 raises.
void Playable::CheckInputBounds(int32_t inputIndex, bool acceptAny)
{
    if (inputIndex == -1 && acceptAny)
        return;
    if (inputIndex < 0)
        trx::RaiseException("System", "IndexOutOfRangeException", "Index must be greater than 0");
    const int32_t count = get_inputCount();
    if (inputIndex >= count)
    {
        const std::string message = "inputIndex " + std::to_string(inputIndex) + " is greater than the number of available inputs (" + std::to_string(count) + ").";
        trx::RaiseException("System", "IndexOutOfRangeException", message.c_str());
    }
}

int32_t Playable::AddInput(Playable self, Playable input)
{
    // The input is the source and self the target. A target port of -1 asks for a new port.
    if (!Playables::Connect(input, self, -1, -1))
        trx::RaiseInvalidOperationException("AddInput failed: the input could not be connected to a new port of this playable.");
    // The new port is the last one, so its index is the count less one: a node that had two inputs
    // now has three, and the result is 2.
    return self.get_inputCount() - 1;
}

bool Playable::SetInput(Playable self, Playable input, int32_t inputIndex)
{
    self.CheckInputBounds(inputIndex, false);
    // An occupied port is freed before the new connection is made. If Connect then fails, the
    // method returns false and the old input is already gone.
    if (self.GetInput(inputIndex).IsValid())
        Playables::Disconnect(self, inputIndex);
    return Playables::Connect(input, self, -1, inputIndex);
}

// Replaces the whole set of inputs and reports whether at least one connection took, so an empty
// array disconnects everything and returns false. A null array raises before any port is touched.
bool Playable::SetInputs(Playable self, trx::Array<Playable>* inputs)
{
    if (inputs == nullptr)
        trx::RaiseArgumentNullException("inputs");
    // The count is read once while Disconnect checks each index anew, so this loop depends on
    // ports staying in place when they are emptied.
    const int32_t existing = self.get_inputCount();
    for (int32_t i = 0; i < existing; ++i)
        Playables::Disconnect(self, i);
    bool any = false;
    const int32_t count = inputs->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        // Existing ports are reused first, then new ones are appended through -1. With one port
        // and three inputs, index 0 reuses port 0, while 1 and 2 each append. The count is read
        // again each time because an append changes it.
        const bool connected = i < self.get_inputCount() ? Playables::Connect(inputs->Data()[i], self, -1, i) : Playables::Connect(inputs->Data()[i], self, -1, -1);
        any = any || connected;
        // The port's weight is set whether or not its connection took.
        if (i < self.get_inputCount())
            self.SetInputWeight(i, 1.0f);
    }
    // Ports left over from a longer earlier set stay, but with no weight: four ports given two
    // inputs end with weight 0 on ports 2 and 3.
    for (int32_t i = count; i < self.get_inputCount(); ++i)
        self.SetInputWeight(i, 0.0f);
    return any;
}

// Failure shows as an exception from the index check; the return value is always true.
bool Playable::RemoveInput(Playable self, int32_t index)
{
    self.CheckInputBounds(index, false);
    Playables::Disconnect(self, index);
    return true;
}

bool Playable::RemoveAllInputs(Playable self)
{
    // Walks upward over a count taken once, which works because emptying a port does not renumber
    // the others; if ports were removed instead, a later index would fail its bounds check.
    const int32_t count = self.get_inputCount();
    for (int32_t i = 0; i < count; ++i)
        RemoveInput(self, i);
    return true;
}

GenericMixerPlayable GenericMixerPlayable::Create()
{
    GenericMixerPlayable created;
    NORVA_CHECKED_CALL(GenericMixerPlayable, InternalCreate)(created);
    return created;
}

// Returns a reference to the wrapper's own handle, so a call such as Destroy acts on the stored
// record. The message takes its name from the object's runtime class, so a derived kind reports
// itself.
Playable& AnimationPlayable::Checked()
{
    if (!handle.IsValid())
    {
        const std::string message = "This " + GetClass()->name + " is not valid: its node was never made, or it was destroyed.";
        trx::RaiseInvalidOperationException(message.c_str());
    }
    return handle;
}

void AnimationPlayable::Destroy()
{
    Checked().Destroy();
}

// Only a null wrapper raises. The handle is copied out without a validity check, so the receiver
// may get one that is no longer valid.
Playable AnimationPlayable::op_Implicit(AnimationPlayable* playable)
{
    if (playable == nullptr)
        trx::RaiseNullReferenceException();
    return playable->handle;
}

// Ports are passed on unchecked because -1 is a legal value here; the methods above use it for the
// source port throughout.
bool Playables::Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return NORVA_CHECKED_CALL(Playables, INTERNAL_CALL_ConnectInternal)(source, target, sourceOutputPort, targetInputPort);
}

void Playables::Disconnect(Playable target, int32_t inputPort)
{
    // Guards direct script calls as well; callers such as RemoveInput have already made the same
    // check.
    target.CheckInputBounds(inputPort, false);
    NORVA_CHECKED_CALL(Playables, INTERNAL_CALL_DisconnectInternal)(target, inputPort);
}

// The handle is sent as separate address and version arguments, unlike the calls that take the
// whole record by reference.
trx::Object* Playables::CastTo(trx::Object* type, Playable playable)
{
    return NORVA_CHECKED_CALL(Playables, CastToInternal)(type, playable.m_Handle, playable.m_Version);
}

void Playables::InternalDestroy(Playable& playable)
{
    NORVA_CHECKED_CALL(Playables, INTERNAL_CALL_InternalDestroy)(playable);
}

void RegisterPlayablesApi()
{
    using trx::RegisterClass;
    const char* image = kNorvaEngineImageName;
    constexpr const char* kDirector = "NorvaEngine.Experimental.Director";
    RegisterClass<FrameData>(image, kDirector, "FrameData")
        .Field("frameId", &FrameData::frameId)
        .Field("time", &FrameData::time)
        .Field("previousTime", &FrameData::previousTime)
        .Field("timeScale", &FrameData::timeScale);
    RegisterClass<PlayState>(image, kDirector, "PlayState").EnumValue("Paused", PlayState::Paused).EnumValue("Playing", PlayState::Playing);
    // The handle record's address is a native pointer the collector never follows.
    RegisterClass<Playable>(image, kDirector, "Playable")
        .PointerFree()
        .Field("m_Version", &Playable::m_Version, trx::kFieldPrivate)
        .Method("IsValid", &Playable::IsValid)
        .Method("Destroy", &Playable::Destroy)
        .Method("get_inputCount", &Playable::get_inputCount)
        .Method("get_outputCount", &Playable::get_outputCount)
        .Method("get_state", &Playable::get_state)
        .Method("set_state", &Playable::set_state)
        .Method("get_time", &Playable::get_time)
        .Method("set_time", &Playable::set_time)
        .Method("get_duration", &Playable::get_duration)
        .Method("set_duration", &Playable::set_duration)
        .Method("GetInput", &Playable::GetInput)
        .Method("GetOutput", &Playable::GetOutput)
        .Method("GetInputs", &Playable::GetInputs)
        .Method("GetInputWeight", &Playable::GetInputWeight)
        .Method("SetInputWeight", &Playable::SetInputWeight)
        .Method("op_Equality", &Playable::op_Equality)
        .Method("op_Inequality", &Playable::op_Inequality)
        .Method("GetHashCode", &Playable::GetHashCode, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("Equals", &Playable::Equals, trx::kMethodPublic | trx::kMethodVirtual)
        .Method("AddInput", &Playable::AddInput)
        .Method("SetInput", &Playable::SetInput)
        .Method("SetInputs", &Playable::SetInputs)
        .Method("RemoveInput", &Playable::RemoveInput)
        .Method("RemoveAllInputs", &Playable::RemoveAllInputs);
    // The generic mixer has no parent named here, so the handle and its conversion are registered
    // on it directly.
    RegisterClass<GenericMixerPlayable>(image, kDirector, "GenericMixerPlayable")
        .Field("handle", &GenericMixerPlayable::handle, trx::kFieldPrivate)
        .Method("Create", &GenericMixerPlayable::Create)
        .Method("IsValid", &GenericMixerPlayable::IsValid)
        .Method("Destroy", &GenericMixerPlayable::Destroy)
        .Method("op_Implicit", &GenericMixerPlayable::op_Implicit)
        .Method("AddInput", &GenericMixerPlayable::AddInput)
        .Method("SetInput", &GenericMixerPlayable::SetInput)
        .Method("SetInputs", &GenericMixerPlayable::SetInputs)
        .Method("RemoveInput", &GenericMixerPlayable::RemoveInput)
        .Method("RemoveAllInputs", &GenericMixerPlayable::RemoveAllInputs);
    // The animation kinds share one set of members; the mixers add editing.
    RegisterClass<AnimationPlayable>(image, kDirector, "AnimationPlayable")
        .Field("handle", &AnimationPlayable::handle, trx::kFieldPrivate)
        .Constructor(&AnimationPlayable::Construct)
        .Method("SetHandle", &AnimationPlayable::SetHandle, trx::kMethodPrivate)
        .Method("IsValid", &AnimationPlayable::IsValid)
        .Method("Destroy", &AnimationPlayable::Destroy)
        .Method("op_Implicit", &AnimationPlayable::op_Implicit)
        .Method("get_inputCount", &AnimationPlayable::get_inputCount)
        .Method("get_outputCount", &AnimationPlayable::get_outputCount)
        .Method("get_state", &AnimationPlayable::get_state)
        .Method("set_state", &AnimationPlayable::set_state)
        .Method("get_time", &AnimationPlayable::get_time)
        .Method("set_time", &AnimationPlayable::set_time)
        .Method("get_duration", &AnimationPlayable::get_duration)
        .Method("set_duration", &AnimationPlayable::set_duration)
        .Method("GetInput", &AnimationPlayable::GetInput)
        .Method("GetOutput", &AnimationPlayable::GetOutput)
        .Method("GetInputs", &AnimationPlayable::GetInputs)
        .Method("GetInputWeight", &AnimationPlayable::GetInputWeight)
        .Method("SetInputWeight", &AnimationPlayable::SetInputWeight);
    // The clip and controller kinds add no members of their own; what scripts can call on them
    // comes from AnimationPlayable.
    RegisterClass<AnimationClipPlayable>(image, kDirector, "AnimationClipPlayable").Parent<AnimationPlayable>();
    RegisterClass<AnimatorControllerPlayable>(image, kDirector, "AnimatorControllerPlayable").Parent<AnimationPlayable>();
    RegisterClass<AnimationMixerPlayable>(image, kDirector, "AnimationMixerPlayable")
        .Parent<AnimationPlayable>()
        .Method("AddInput", &AnimationMixerPlayable::AddInput)
        .Method("SetInput", &AnimationMixerPlayable::SetInput)
        .Method("SetInputs", &AnimationMixerPlayable::SetInputs)
        .Method("RemoveInput", &AnimationMixerPlayable::RemoveInput)
        .Method("RemoveAllInputs", &AnimationMixerPlayable::RemoveAllInputs);
    // Takes input editing from AnimationMixerPlayable and, through it, the shared members of
    // AnimationPlayable.
    RegisterClass<AnimationLayerMixerPlayable>(image, kDirector, "AnimationLayerMixerPlayable").Parent<AnimationMixerPlayable>();
    RegisterClass<Playables>(image, kDirector, "Playables")
        .Method("Connect", &Playables::Connect)
        .Method("Disconnect", &Playables::Disconnect)
        .Method("CastTo", &Playables::CastTo)
        .Method("InternalDestroy", &Playables::InternalDestroy);
}
} // namespace NorvaEngine
