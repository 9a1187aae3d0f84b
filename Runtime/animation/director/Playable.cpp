/*
 * Implements a graph node that is wired to its neighbours through pooled ports and can carry a
 * managed script instance. Time, play state and forwarded calls enter at one playable and recurse
 * through its inputs, bounded by a per-thread depth count. Script callbacks are found through the
 * callback index: 1 or more selects a method table in the DirectorManager, anything lower means no
 * script call. Connections are stored on both sides, so wiring and destruction have to update the
 * neighbour as well. The manager must exist before a playable is constructed, since the ports come
 * from its pool.
 */
#include "Runtime/animation/director/Playable.h"

#include <cstring>

#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedInvocation.h"
#include "Runtime/Managed/ScriptingClassCaches.h"
#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

namespace
{
// The depth of the pass-on to the inputs running on this thread.
thread_local int t_PassOnDepth = 0;
// Names the operation that hit the bound, or null. It points at a string literal, so it stays
// valid after the level that set it is gone.
thread_local const char* t_PassOnCut = nullptr;

// One playable's level of SetTime, SetPlayState or ForwardToInputs handed
// on to its inputs. Past the deepest level the inputs are left out, and the
// outermost level reports it once.
class PassOnLevel
{
public:
    // The count is shared by all three operations on the thread, so a script callback that starts
    // another pass-on from within one continues the same count.
    explicit PassOnLevel(const char* operation) : m_Operation(operation) { ++t_PassOnDepth; }
    ~PassOnLevel()
    {
        // Only the outermost level, which brings the count back to 0, reports. A loop therefore
        // gives one message, not one for each level.
        if (--t_PassOnDepth != 0 || t_PassOnCut == nullptr)
            return;
        ErrorString(Format("%s reached more than %d playables in a row, or inputs that form a loop: the playables deeper than that are left out.", t_PassOnCut,
                           kMaxPlayableGraphDepth));
        t_PassOnCut = nullptr;
    }
    PassOnLevel(const PassOnLevel&) = delete;
    PassOnLevel& operator=(const PassOnLevel&) = delete;

    bool MayGoDeeper() const
    {
        // The outermost playable counts as 1. The 255th may still hand on to the 256th, which runs
        // its own callback but leaves its inputs out.
        if (t_PassOnDepth < kMaxPlayableGraphDepth)
            return true;
        t_PassOnCut = m_Operation;
        return false;
    }

private:
    const char* m_Operation;
};
} // namespace

Playable::Playable(uint32_t kind) : m_PlayState(kPlayStatePlaying), m_Duration(0.0)
{
    Construct(kind);
}

Playable::Playable(ScriptingClassPtr scriptClass, uint32_t kind) : m_PlayState(kPlayStatePlaying), m_Duration(0.0)
{
    // Comes first because it resets the instance handle and callback index that the lines below
    // fill in.
    Construct(kind);
    if (scriptClass == nullptr)
        return;
    m_Instance = NewManagedObject(scriptClass);
    if (m_Instance == nullptr)
        return;
    // The handle keeps the instance from being collected while the playable holds a raw pointer to
    // it.
    m_InstanceHandle = NewManagedGCHandle(m_Instance);
    m_CallbackIndex = GetDirectorManager().ResolveScriptCallbacks(scriptClass);
}

void Playable::Construct(uint32_t kind)
{
    m_CallbackIndex = 0;
    m_Kind = kind;
    m_HandleNode = nullptr;
    m_InstanceHandle = kScriptingGCHandleNone;
    m_Reserved = 0;
    m_CapabilityLocks = 0;
    // Clears the two lowest flag bits and keeps the others.
    m_LifecycleFlags = uint16_t(m_LifecycleFlags & ~3u);
    m_Ports = GetDirectorManager().GetPortPool().Acquire(0);
    // Creates output 0, the port that SetOutput falls back to. SetOutput only fills existing ports
    // and never adds one.
    m_Ports->outputs.push_back(PlayableOutputPort{0.0f, nullptr});
}

Playable::~Playable()
{
    // Needs the ports to find the neighbours, so it has to run before the block returns to the
    // pool.
    DetachFromNeighbours();
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->GetPortPool().Release(m_Ports);
    m_Ports = nullptr;
    // The handle node outlives the playable. Moving its version on makes
    // every handle still held invalid, however the playable went away.
    if (m_HandleNode != nullptr)
    {
        m_HandleNode->playable = nullptr;
        // A handle taken at version 11 no longer matches once the node is at 12, so its
        // GetPlayable gives null.
        m_HandleNode->version += 1;
    }
}

PlayableHandle Playable::GetHandle()
{
    // The node is taken on first use and then kept, so all handles made from it compare equal
    // until its version changes.
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = GetDirectorManager().TakeHandleNode();
        m_HandleNode->playable = this;
    }
    return {m_HandleNode, m_HandleNode->version};
}

bool Playable::InvokeCallback(int slot, void** arguments, int argumentCount)
{
    const PlayableCallbackTable* table = m_CallbackIndex >= 1 ? GetDirectorManager().GetCallbackTable(m_CallbackIndex) : nullptr;
    if (table == nullptr || table->methods[slot] == nullptr || m_Instance == nullptr)
        return false;
    ManagedInvocation invocation(m_Instance, table->methods[slot]);
    for (int i = 0; i < argumentCount; ++i)
        invocation.AddAddress(arguments[i]);
    // The host logs a script's exception; the operation goes on.
    invocation.AdjustArgumentCount();
    invocation.Invoke();
    return true;
}

void Playable::PrepareFrame(const FrameData& frame, Playable*)
{
    if (m_CallbackIndex < 1)
        return;
    // Player data is not part of this struct; ProcessFrame passes it as a separate object
    // argument.
    ScriptFrameData value = {frame.frameId, frame.time, frame.previousTime, frame.timeScale};
    const PlayableCallbackTable* table = GetDirectorManager().GetCallbackTable(m_CallbackIndex);
    if (table == nullptr || table->methods[kCallbackPrepareFrame] == nullptr)
        return;
    ManagedInvocation invocation(m_Instance, table->methods[kCallbackPrepareFrame]);
    invocation.AddStruct(&value);
    invocation.AdjustArgumentCount();
    invocation.Invoke();
}

void Playable::ProcessFrame(int32_t, const FrameData& frame, DirectorPlayer*, void*)
{
    // While the index is 0 and there is an instance, the lookup is repeated on each call.
    if (m_CallbackIndex == 0 && m_Instance != nullptr)
        m_CallbackIndex = GetDirectorManager().ResolveScriptCallbacks(GetManagedObjectClass(m_Instance));
    if (m_CallbackIndex < 1)
        return;
    const PlayableCallbackTable* table = GetDirectorManager().GetCallbackTable(m_CallbackIndex);
    if (table == nullptr || table->methods[kCallbackProcessFrame] == nullptr)
        return;
    ScriptFrameData value = {frame.frameId, frame.time, frame.previousTime, frame.timeScale};
    ManagedInvocation invocation(m_Instance, table->methods[kCallbackProcessFrame]);
    invocation.AddStruct(&value);
    invocation.AddObject(frame.playerData);
    invocation.AdjustArgumentCount();
    invocation.Invoke();
}

void Playable::SetTime(double time)
{
    // The playable's own callback runs before its inputs are told. A class with a table but no
    // method in this slot ends the pass-on here, inputs included.
    if (m_CallbackIndex >= 1)
    {
        const PlayableCallbackTable* table = GetDirectorManager().GetCallbackTable(m_CallbackIndex);
        if (table == nullptr || table->methods[kCallbackOnSetTime] == nullptr)
            return;
        ManagedInvocation invocation(m_Instance, table->methods[kCallbackOnSetTime]);
        // Scripts get the time in single precision: 16777217 arrives as 16777216, while the inputs
        // are handed the full double.
        invocation.AddFloat(float(time));
        invocation.AdjustArgumentCount();
        invocation.Invoke();
    }
    const PassOnLevel level("SetTime");
    if (!level.MayGoDeeper())
        return;
    // The count is read again on each round, because a callback further down may change the
    // inputs.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetTime(time);
}

void Playable::SetPlayState(uint32_t state)
{
    // Stored before the callback, so a script that asks for the state sees the new one.
    m_PlayState = state;
    if (m_CallbackIndex >= 1)
    {
        const PlayableCallbackTable* table = GetDirectorManager().GetCallbackTable(m_CallbackIndex);
        if (table == nullptr || table->methods[kCallbackOnSetPlayState] == nullptr)
            return;
        ManagedInvocation invocation(m_Instance, table->methods[kCallbackOnSetPlayState]);
        invocation.AddInt(int32_t(state));
        invocation.AdjustArgumentCount();
        invocation.Invoke();
    }
    const PassOnLevel level("SetPlayState");
    if (!level.MayGoDeeper())
        return;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->SetPlayState(state);
}

void Playable::ForwardToInputs(void* first, void* second)
{
    // The base version does nothing with the two arguments except hand them on; a subclass has to
    // override this to use them.
    const PassOnLevel level("ForwardToInputs");
    if (!level.MayGoDeeper())
        return;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (Playable* input = GetInput(i))
            input->ForwardToInputs(first, second);
}

ScriptingClassPtr Playable::GetScriptingClass() const
{
    if (m_Instance != nullptr)
        return GetManagedObjectClass(m_Instance);
    return GetCoreScriptingClasses().playable;
}

void Playable::ReleaseScriptInstance()
{
    if (m_CallbackIndex >= 1)
    {
        const PlayableCallbackTable* table = GetDirectorManager().GetCallbackTable(m_CallbackIndex);
        // The destroy callback needs a live instance, so it runs before the handle is freed. A
        // second call finds the instance null and the handle cleared, and does nothing.
        if (table != nullptr && table->methods[kCallbackOnDestroy] != nullptr && m_Instance != nullptr)
        {
            ManagedInvocation invocation(m_Instance, table->methods[kCallbackOnDestroy]);
            invocation.Invoke();
        }
    }
    if (m_InstanceHandle != kScriptingGCHandleNone)
    {
        FreeManagedGCHandle(m_InstanceHandle);
        m_InstanceHandle = kScriptingGCHandleNone;
    }
    m_Instance = nullptr;
}

bool Playable::SetInput(Playable* source, int32_t index)
{
    if (index == -1)
    {
        // Grows one entry early: with a capacity of 4 and 3 inputs, 3 + 1 >= 4 already asks for
        // more room. Grow may return another block, so port references taken earlier must not be
        // used after it.
        if (m_Ports->inputs.size() + 1 >= m_Ports->inputs.capacity())
            m_Ports = GetDirectorManager().GetPortPool().Grow(m_Ports);
        m_Ports->inputs.push_back(PlayableInputPort{1.0f, source});
        return true;
    }
    if (index >= 0 && size_t(index) < m_Ports->inputs.size())
    {
        // Only the source changes; the port keeps its weight.
        m_Ports->inputs[size_t(index)].playable = source;
        return true;
    }
    return false;
}

bool Playable::SetOutput(Playable* target, int32_t index)
{
    // Here -1 means the first port, whereas in SetInput it appends a new one.
    if (index == -1)
        index = 0;
    if (index >= 0 && size_t(index) < m_Ports->outputs.size())
    {
        PlayableOutputPort& port = m_Ports->outputs[size_t(index)];
        // Clearing a port is always allowed; filling needs an empty one.
        if (port.playable == nullptr || target == nullptr)
        {
            port.playable = target;
            return true;
        }
        ErrorString(Format("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first", index));
        return false;
    }
    ErrorString("attempting to explicitely set an output connection to a non-existing port");
    return false;
}

bool Playable::Connect(Playable* source, int32_t sourceOutputIndex, Playable* target, int32_t targetInputIndex)
{
    if (target == nullptr)
        return true;
    // The output side goes first because it can refuse an occupied port, before the target has
    // been changed.
    if (source != nullptr && !source->SetOutput(target, sourceOutputIndex))
        return false;
    if (target->SetInput(source, targetInputIndex))
        return true;
    // Undoes the first half. The port was empty before SetOutput filled it, so clearing it
    // restores the earlier state.
    if (source != nullptr)
        source->SetOutput(nullptr, sourceOutputIndex);
    return false;
}

void Playable::Disconnect(Playable* target, int32_t inputIndex)
{
    if (target == nullptr)
        return;
    // The unsigned comparison catches negative indices too: -1 becomes 4294967295.
    if (uint32_t(inputIndex) >= uint32_t(target->GetInputCount()))
    {
        ErrorString(Format("Attempt to disconnect invalid input (%d)", inputIndex));
        return;
    }
    PlayableInputPort& port = target->m_Ports->inputs[size_t(inputIndex)];
    if (Playable* input = port.playable)
        if (!input->m_Ports->outputs.empty())
            input->m_Ports->outputs[0].playable = nullptr;
    // The port is emptied but not removed, so the indices and weights of the other inputs stay as
    // they are.
    port.playable = nullptr;
}

void Playable::DetachFromNeighbours()
{
    if (m_Ports == nullptr)
        return;
    for (PlayableOutputPort& output : m_Ports->outputs)
    {
        // The neighbour may name this playable in several ports, so all of them are checked. A
        // link to itself is skipped, since these two loops empty its own ports anyway.
        if (Playable* parent = output.playable; parent != nullptr && parent != this && parent->m_Ports != nullptr)
            for (PlayableInputPort& port : parent->m_Ports->inputs)
                if (port.playable == this)
                    port.playable = nullptr;
        output.playable = nullptr;
    }
    for (PlayableInputPort& input : m_Ports->inputs)
    {
        if (Playable* child = input.playable; child != nullptr && child != this && child->m_Ports != nullptr)
            for (PlayableOutputPort& port : child->m_Ports->outputs)
                if (port.playable == this)
                    port.playable = nullptr;
        input.playable = nullptr;
    }
}

void Playable::SetInputWeight(int32_t index, float weight)
{
    // The negated test also refuses a weight that is not a number.
    if (!(weight >= 0.0f) || uint32_t(index) >= uint32_t(GetInputCount()))
        return;
    // There is no upper limit: 2.5 is stored unchanged.
    m_Ports->inputs[size_t(index)].weight = weight;
}

Playable* Playable::GetOutput(int32_t index) const
{
    if (index < 0 || index >= GetOutputCount())
        return nullptr;
    return m_Ports->outputs[size_t(index)].playable;
}

int32_t Playable::GetOutputCount() const
{
    return m_Ports != nullptr ? int32_t(m_Ports->outputs.size()) : 0;
}

ScriptingObjectPtr Playable::CastTo(ScriptingClassPtr klass)
{
    if (!IsKindOf(klass))
        return nullptr;
    ScriptingObjectPtr object = NewManagedObject(klass);
    if (object == nullptr)
        return nullptr;
    const PlayableHandle handle = GetHandle();
    if (IsManagedValueType(klass))
    {
        void* value = UnboxManagedValue(object);
        // The value type has to begin with the node pointer, followed directly by the version. The
        // fields are copied one by one, which leaves out the padding at the end of PlayableHandle.
        std::memcpy(value, &handle.node, sizeof(handle.node));
        std::memcpy(static_cast<char*>(value) + sizeof(handle.node), &handle.version, sizeof(handle.version));
    }
    else
    {
        ManagedInvocation invocation = ManagedInvocation::ManagedInvocationByName(object, "SetHandle");
        invocation.AddStruct(&handle);
        // The setter is called only if it takes exactly one argument; otherwise the object is
        // still returned, without a handle.
        if (invocation.AdjustArgumentCount() == 1)
            invocation.Invoke();
    }
    // Runs last, so the constructor can already use the handle.
    RunObjectConstructor(object);
    return object;
}
