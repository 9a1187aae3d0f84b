#pragma once
// Playable: one node of a playable graph. Its input ports carry a weight and
// an optional source playable; its output ports name the playables it feeds.
// Graphs are walked from a root by the DirectorManager every frame. Scripts
// hold playables through PlayableHandle, which stays safe to keep after the
// playable is gone: the handle's node outlives the playable and its version
// moves on when a script destroys it.
#include <cstdint>

#include "Runtime/core/scripting/ScriptingTypes.h"
#include "Runtime/core/threads/AtomicNode.h"
#include "Runtime/core/utility/DynamicArray.h"

class DirectorPlayer;
class Playable;
struct FrameData;

struct PlayableInputPort
{
    float weight;
    Playable* playable;
};

// Laid out like an input port; its weight stays 0.
struct PlayableOutputPort
{
    float weight;
    Playable* playable;
};

// A playable's ports, in a block of the manager's port pool. The graph
// walks read them for every playable of every frame: the accessors on
// Playable below are inline for that.
struct PlayablePorts
{
    AtomicNode link;
    dynamic_array<PlayableInputPort> inputs;
    dynamic_array<PlayableOutputPort> outputs;
    uint32_t sizeClass;
};

// The record behind every handle of one playable. Taken from the manager's
// stack of pre-made nodes (version 11) or allocated (version 10); never
// given back while the engine runs.
struct PlayableHandleNode
{
    AtomicNode link;
    uint32_t version;
    Playable* playable;
};

struct PlayableHandle
{
    PlayableHandleNode* node;
    uint32_t version;

    bool IsValid() const { return node != nullptr && node->version == version; }
    Playable* GetPlayable() const { return IsValid() ? node->playable : nullptr; }
    bool operator==(const PlayableHandle& other) const { return node == other.node && version == other.version; }
};

// What engine code hands out for "no playable".
constexpr uint32_t kNullPlayableHandleVersion = 10;
constexpr PlayableHandle kNullPlayableHandle = {nullptr, kNullPlayableHandleVersion};
// Pre-made handle nodes start one version above freshly allocated ones.
constexpr uint32_t kPremadeHandleNodeVersion = 11;
// How many playables in a row a walk or a pass-on to the inputs follows.
// Scripts can wire inputs into a loop; past this depth the rest is left out.
constexpr int kMaxPlayableGraphDepth = 256;

enum PlayState : uint32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
};

enum PlayableKind : uint32_t
{
    kPlayableKindAnimation = 0,
    kPlayableKindGenericMixer = 3,
};

enum PlayableCapabilityLock : uint32_t
{
    kLockInputs = 1,
    kLockWeights = 2,
    kLockDestroy = 4,
};

enum PlayableLifecycleFlag : uint16_t
{
    kPlayableQueuedForDestruction = 1,
};

class Playable
{
public:
    explicit Playable(uint32_t kind);
    // With a script class: the playable carries a managed instance of it
    // whose callbacks the native operations invoke.
    Playable(ScriptingClassPtr scriptClass, uint32_t kind);
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;
    virtual ~Playable();

    virtual bool CanProcessInJob() const { return m_CallbackIndex == 0; }
    virtual void PrepareFrame(const FrameData& frame, Playable* parent);
    virtual void SetDuration(double duration) { m_Duration = duration; }
    virtual double GetDuration() const { return m_Duration; }
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    virtual void SetPlayState(uint32_t state);
    virtual uint32_t GetPlayState() const { return m_PlayState; }
    virtual void ForwardToInputs(void* first, void* second);
    virtual void ProcessFrame(int32_t outputIndex, const FrameData& frame, DirectorPlayer* player, void* extra);
    virtual ScriptingClassPtr GetScriptingClass() const;
    virtual bool IsKindOf(ScriptingClassPtr klass) const { return klass != nullptr && klass == GetScriptingClass(); }
    virtual void ReleaseScriptInstance();
    virtual bool SetInput(Playable* source, int32_t index);
    virtual bool SetOutput(Playable* target, int32_t index);

    PlayableHandle GetHandle();
    PlayableHandleNode* GetHandleNode() const { return m_HandleNode; }
    void DetachHandleNode() { m_HandleNode = nullptr; }

    static bool Connect(Playable* source, int32_t sourceOutputIndex, Playable* target, int32_t targetInputIndex);
    static void Disconnect(Playable* target, int32_t inputIndex);
    // Empties every port of a neighbour that names this playable, on both
    // sides, so nothing keeps its address once it is destroyed or freed.
    void DetachFromNeighbours();

    void SetInputWeight(int32_t index, float weight);
    // -1 for an index out of range.
    float GetInputWeight(int32_t index) const
    {
        if (index < 0 || index >= GetInputCount())
            return -1.0f;
        return m_Ports->inputs[size_t(index)].weight;
    }
    // Null for an index out of range or an empty port.
    Playable* GetInput(int32_t index) const
    {
        if (index < 0 || index >= GetInputCount())
            return nullptr;
        return m_Ports->inputs[size_t(index)].playable;
    }
    Playable* GetOutput(int32_t index) const;
    int32_t GetInputCount() const { return m_Ports != nullptr ? int32_t(m_Ports->inputs.size()) : 0; }
    int32_t GetOutputCount() const;

    // A new managed object of the class standing for this playable, or null
    // when the playable is not of that class.
    ScriptingObjectPtr CastTo(ScriptingClassPtr klass);

    uint32_t GetKind() const { return m_Kind; }
    uint32_t GetCapabilityLocks() const { return m_CapabilityLocks; }
    void SetCapabilityLocks(uint32_t locks) { m_CapabilityLocks = locks; }
    uint16_t GetLifecycleFlags() const { return m_LifecycleFlags; }
    void SetLifecycleFlags(uint16_t flags) { m_LifecycleFlags = flags; }
    int16_t GetCallbackIndex() const { return m_CallbackIndex; }
    ScriptingObjectPtr GetInstance() const { return m_Instance; }
    PlayablePorts* GetPorts() const { return m_Ports; }

protected:
    // Runs the script's callback of that table slot with the arguments
    // given; false when the class does not define it.
    bool InvokeCallback(int slot, void** arguments, int argumentCount);

    uint32_t m_PlayState;
    double m_Duration;

private:
    void Construct(uint32_t kind);

    ScriptingObjectPtr m_Instance = nullptr;
    PlayablePorts* m_Ports = nullptr;
    uint32_t m_Kind = 0;
    PlayableHandleNode* m_HandleNode = nullptr;
    int16_t m_CallbackIndex = 0;
    ScriptingGCHandle m_InstanceHandle = kScriptingGCHandleNone;
    uint64_t m_Reserved = 0;
    uint32_t m_CapabilityLocks = 0;
    uint16_t m_LifecycleFlags = 0;
};

// The value script callbacks receive as their frame argument (the script
// API's frame-data type has this layout).
struct ScriptFrameData
{
    int32_t frameId;
    double time;
    double previousTime;
    float timeScale;
};
