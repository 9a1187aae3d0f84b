#pragma once
// The script side of the engine's playable graphs: Playable names one node
// of a graph by its handle record and version; GenericMixerPlayable is the
// node kind scripts create; Playables connects, disconnects and casts. Every
// member checks its handle in the engine, which raises for a default, null
// or destroyed handle.
#include <cstdint>

#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/Object.h"

namespace NorvaEngine
{
enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};

// What a playable's script callbacks receive about the frame.
struct FrameData
{
    int32_t frameId = 0;
    double time = 0.0;
    double previousTime = 0.0;
    float timeScale = 1.0f;
};

struct Playable
{
    void* m_Handle = nullptr;
    int32_t m_Version = 0;

    bool IsValid();
    void Destroy();
    int32_t get_inputCount();
    int32_t get_outputCount();
    PlayState get_state();
    void set_state(PlayState value);
    double get_time();
    void set_time(double value);
    double get_duration();
    void set_duration(double value);
    Playable GetInput(int32_t inputPort);
    Playable GetOutput(int32_t outputPort);
    trx::Array<Playable>* GetInputs();
    float GetInputWeight(int32_t index);
    void SetInputWeight(int32_t inputIndex, float weight);
    static bool op_Equality(Playable first, Playable second);
    static bool op_Inequality(Playable first, Playable second) { return !op_Equality(first, second); }
    int32_t GetHashCode();
    bool Equals(trx::Object* other);

    // The editing members of the mixing playables, on any handle.
    static int32_t AddInput(Playable self, Playable input);
    static bool SetInput(Playable self, Playable input, int32_t inputIndex);
    static bool SetInputs(Playable self, trx::Array<Playable>* inputs);
    static bool RemoveInput(Playable self, int32_t index);
    static bool RemoveAllInputs(Playable self);
    // Index -1 passes where a new port may be made; other indices must name a port.
    void CheckInputBounds(int32_t inputIndex, bool acceptAny);
};

struct GenericMixerPlayable
{
    Playable handle;

    static GenericMixerPlayable Create();
    bool IsValid() { return handle.IsValid(); }
    void Destroy() { handle.Destroy(); }
    static Playable op_Implicit(GenericMixerPlayable value) { return value.handle; }
    Playable GetPlayable() { return handle; }
    int32_t AddInput(Playable input) { return Playable::AddInput(handle, input); }
    bool SetInput(Playable input, int32_t inputIndex) { return Playable::SetInput(handle, input, inputIndex); }
    bool SetInputs(trx::Array<Playable>* inputs) { return Playable::SetInputs(handle, inputs); }
    bool RemoveInput(int32_t index) { return Playable::RemoveInput(handle, index); }
    bool RemoveAllInputs() { return Playable::RemoveAllInputs(handle); }
};

// The animation node kinds as scripts see them, made by the engine when a
// script casts a node to one of them (Playables.CastTo): each holds its
// node's handle and passes every Playable member on to it after checking
// that the handle is valid, raising an exception naming the class when not.
class AnimationPlayable : public trx::Object
{
public:
    Playable handle;

    // The managed constructor taking the handle, and what the engine's cast
    // hands the new object.
    void Construct(Playable playable) { handle = playable; }
    void SetHandle(Playable playable) { handle = playable; }
    bool IsValid() { return handle.IsValid(); }
    void Destroy();
    // A null object raises a NullReferenceException.
    static Playable op_Implicit(AnimationPlayable* playable);
    int32_t get_inputCount() { return Checked().get_inputCount(); }
    int32_t get_outputCount() { return Checked().get_outputCount(); }
    PlayState get_state() { return Checked().get_state(); }
    void set_state(PlayState value) { Checked().set_state(value); }
    double get_time() { return Checked().get_time(); }
    void set_time(double value) { Checked().set_time(value); }
    double get_duration() { return Checked().get_duration(); }
    void set_duration(double value) { Checked().set_duration(value); }
    Playable GetInput(int32_t inputPort) { return Checked().GetInput(inputPort); }
    Playable GetOutput(int32_t outputPort) { return Checked().GetOutput(outputPort); }
    trx::Array<Playable>* GetInputs() { return Checked().GetInputs(); }
    float GetInputWeight(int32_t index) { return Checked().GetInputWeight(index); }
    void SetInputWeight(int32_t inputIndex, float weight) { Checked().SetInputWeight(inputIndex, weight); }

protected:
    Playable& Checked();
};

class AnimationClipPlayable : public AnimationPlayable
{
};

class AnimatorControllerPlayable : public AnimationPlayable
{
};

// The mixing kinds add the editing members.
class AnimationMixerPlayable : public AnimationPlayable
{
public:
    int32_t AddInput(Playable input) { return Playable::AddInput(Checked(), input); }
    bool SetInput(Playable input, int32_t inputIndex) { return Playable::SetInput(Checked(), input, inputIndex); }
    bool SetInputs(trx::Array<Playable>* inputs) { return Playable::SetInputs(Checked(), inputs); }
    bool RemoveInput(int32_t index) { return Playable::RemoveInput(Checked(), index); }
    bool RemoveAllInputs() { return Playable::RemoveAllInputs(Checked()); }
};

class AnimationLayerMixerPlayable : public AnimationMixerPlayable
{
};

class Playables
{
public:
    static bool Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort);
    static void Disconnect(Playable target, int32_t inputPort);
    // A new object of the type holding the handle, null for a stale handle.
    static trx::Object* CastTo(trx::Object* type, Playable playable);
    static void InternalDestroy(Playable& playable);
};

void RegisterPlayablesApi();
} // namespace NorvaEngine
