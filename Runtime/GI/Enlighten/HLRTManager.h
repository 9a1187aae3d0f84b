/*
 * Adapts the lighting kit's interfaces to the engine: threads, systems, output textures and
 * commands. The manager creates an AtlasedSystem wherever the kit asks for a system, and that
 * system marks its atlas record dirty when new output arrives. Textures give the kit a window of
 * texel memory through their updater. Commands carry an identity and a value to a worker, which
 * looks the target up only when it executes them.
 */
#pragma once
// The engine's parts around the lighting kit's update manager: the thread
// group that runs the kit's parallel work on "EnlightenWorker" threads, the
// update manager subclass that makes atlased systems, the output textures
// the kit writes through, and the commands the engine sends the kit.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/LightingKit/GeoRuntime.h"

class Thread;
class Semaphore;

// max(1, min(n, int(n x clamp(usage / 100, 0, 1)))), and 1 below 2.
int GetWantedWorkerCount(int processorCount, int runtimeCPUUsage);

// Release deletes the object, so it must come from new. The destructor shuts the threads down if
// that has not been done.
class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    // A count below 1 is raised to 1, so there is at least one worker to run tasks.
    explicit HLRTThreadGroup(int count);
    ~HLRTThreadGroup() override;
    void Release() override;
    void Setup() override;
    void Shutdown() override;
    int GetNumThreads() const override { return m_NumThreads; }
    void Execute(const Enlighten::TaskRecord* tasks) override;

    // Public because the thread function, a free function in the source file, works on it.
    struct Worker;

private:
    // Not changed after construction; another thread count takes another group.
    int m_NumThreads = 1;
    // Parallel to m_Workers: the same index belongs to the same thread. Both own their elements
    // and are empty before Setup and after Shutdown.
    std::vector<Thread*> m_Threads;
    std::vector<Worker*> m_Workers;
};

// One record per atlas: the two RGBM outputs and the directionality texture.
struct AtlasTextureRecord
{
    uint32_t textures[3] = {0, 0, 0};
    // One flag per texture, atomic so that the thread that updates a system and the one that
    // consumes the flag need no lock. UpdateOutput raises the first two and leaves the third
    // alone.
    std::atomic<uint8_t> dirty[3] = {{0}, {0}, {0}};
    // Starts at 1 for whoever creates the record. Systems of one atlas share the record, so none
    // of them may delete it while others still count.
    std::atomic<int32_t> refCount{1};
    int32_t second = 0;
};

class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem() : Enlighten::CpuSystem(0) {}
    ~AtlasedSystem() override;
    void UpdateOutput() override;
    // May stay null; the system then behaves like a plain CpuSystem.
    AtlasTextureRecord* m_AtlasTextures = nullptr;
};

class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    explicit HLRTManager(const Enlighten::UpdateManagerCreation& creation) : Enlighten::MultithreadCpuUpdateManager(creation, nullptr) {}
    void Release() override;
    // The hook that makes the kit's systems atlased. Without it they would be plain ones and no
    // atlas would be marked dirty.
    Enlighten::CpuSystem* CreateSystem() override { return new AtlasedSystem(); }
};

// Describes a window into texel memory that it does not own: Release deletes this object and
// leaves the texels. The memory has to outlive the updater. For a window starting at column 1000
// of a 1024 texel wide atlas, roomColumns is 24.
class NorvaGPUTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    // roomColumns and roomRows: the texels from the first one to the atlas
    // texture's right and bottom edges.
    NorvaGPUTextureUpdater(int rowPitch, int width, int height, void* texels, int colorSpace, int outputIndex, int roomColumns, int roomRows)
        : m_RowPitch(rowPitch), m_Width(width), m_Height(height), m_Texels(texels), m_ColorSpace(colorSpace), m_OutputIndex(outputIndex),
          m_RoomColumns(roomColumns), m_RoomRows(roomRows)
    {
    }
    void Release() override { delete this; }
    void* GetTexels() override { return m_Texels; }
    int GetRowPitch() override { return m_RowPitch; }
    int GetRoomColumns() override { return m_RoomColumns; }
    int GetRoomRows() override { return m_RoomRows; }
    // True for the one fixed kind below, which no constructor argument changes.
    bool IsKind(int kind) const override { return kind == m_Kind; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetColorSpace() const { return m_ColorSpace; }
    int GetConstant() const { return m_Constant; }
    int GetOutputIndex() const { return m_OutputIndex; }

private:
    int m_Kind = 3;
    int m_RowPitch;
    int m_Width;
    int m_Height;
    void* m_Texels;
    int m_ColorSpace;
    int m_Constant = 5;
    int m_OutputIndex;
    int m_RoomColumns;
    int m_RoomRows;
};

// Owns its updater, so the pointer from GetUpdater is valid only until Release, which frees both.
class NorvaGPUTexture : public Enlighten::IGpuTexture
{
public:
    // Null for a null updater.
    static NorvaGPUTexture* Create(NorvaGPUTextureUpdater* updater);
    void Release() override;
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    // Private, so that Create with its null check is the only way to make one.
    explicit NorvaGPUTexture(NorvaGPUTextureUpdater* updater) : m_Updater(updater) {}
    NorvaGPUTextureUpdater* m_Updater;
};

// ---- commands ----
// Calls a member of the system or probe set the target identity names;
// an unknown target does nothing.
template<class Target, class Parameter>
class SetParameterCommand : public Enlighten::Command
{
public:
    // Takes the parameter by value; a member taking a const reference has a different type and
    // will not match.
    typedef void (Target::*Member)(Parameter);
    SetParameterCommand(const Enlighten::GeoGuid& target, const Parameter& parameter, Member member) : m_Target(target), m_Parameter(parameter), m_Member(member) {}
    // The lookup happens at this point rather than when the command is queued, so a target removed
    // in between is simply not found.
    void Execute(Enlighten::CpuWorker& worker) override
    {
        Target* target = Find(worker);
        if (target != nullptr)
            (target->*m_Member)(m_Parameter);
    }

private:
    // Has no general definition: a new pair of Target and Parameter needs its own specialization
    // below, or the program will not link.
    Target* Find(Enlighten::CpuWorker& worker);
    Enlighten::GeoGuid m_Target;
    Parameter m_Parameter;
    Member m_Member;
};

// A full specialization is an ordinary function, so it needs inline to be defined in a header that
// several sources include.
template<>
inline Enlighten::BaseSystem* SetParameterCommand<Enlighten::BaseSystem, Enlighten::GeoGuid>::Find(Enlighten::CpuWorker& worker)
{
    return worker.FindSystem(m_Target);
}
template<>
inline Enlighten::BaseSystem* SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>::Find(Enlighten::CpuWorker& worker)
{
    return worker.FindSystem(m_Target);
}
// Probe sets have their own lookup; the same identity given to FindSystem would search the wrong
// collection.
template<>
inline Enlighten::BaseProbeSet* SetParameterCommand<Enlighten::BaseProbeSet, Enlighten::GeoGuid>::Find(Enlighten::CpuWorker& worker)
{
    return worker.FindProbeSet(m_Target);
}

// Keeps the light by value and passes the address of that copy, so the caller's light may change
// or vanish after queuing. The pointer is good only while the command exists.
template<class Light>
class UpdateLightCommandGeneric : public Enlighten::Command
{
public:
    UpdateLightCommandGeneric(const Light& light, const Enlighten::GeoGuid& id, uint8_t a) : m_Light(light), m_Id(id), m_A(a) {}
    // The argument order is C, D, A, B, not the order of declaration. All four are integers, so a
    // swap would still compile.
    void Execute(Enlighten::CpuWorker& worker) override { worker.UpdateLight(m_Id, &m_Light, m_C, m_D, m_A, m_B); }

private:
    Light m_Light;
    Enlighten::GeoGuid m_Id;
    uint8_t m_A;
    // This and the two members below keep their defaults, since the constructor sets only m_A.
    uint8_t m_B = 1;
    int32_t m_C = 0;
    int32_t m_D = 1;
};

// Copies the info structure when constructed; whatever it may point to has to remain valid until
// the command has executed.
class CopyInputLightingCommand : public Enlighten::Command
{
public:
    explicit CopyInputLightingCommand(const Enlighten::CopyInputLightingBufferInfo& info) : m_Info(info) {}
    void Execute(Enlighten::CpuWorker& worker) override { worker.CopyInputLightingBuffer(&m_Info); }

private:
    Enlighten::CopyInputLightingBufferInfo m_Info;
};

// These three only queue. Their effect shows once a worker has executed the command, so a value
// read right after the call may still be the old one.
void QueueSetSystemParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Enlighten::GeoGuid& system,
                             void (Enlighten::BaseSystem::*member)(Enlighten::GeoGuid), const Enlighten::GeoGuid& parameter);
void QueueSetSystemAlbedoData(Enlighten::MultithreadCpuUpdateManager& manager, const Enlighten::GeoGuid& system,
                              void (Enlighten::BaseSystem::*member)(Enlighten::SystemAlbedoData), const Enlighten::SystemAlbedoData& data);
void QueueSetProbeSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Enlighten::GeoGuid& probeSet,
                               void (Enlighten::BaseProbeSet::*member)(Enlighten::GeoGuid), const Enlighten::GeoGuid& parameter);
