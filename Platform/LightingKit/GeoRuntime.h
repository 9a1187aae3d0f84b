#pragma once
// The kit's runtime half: the update manager with its worker and ordered
// command ring, CPU systems with their solution spaces, probe sets, lights,
// the environment and the material buffers, and the solver.
//
// The solver lights every input point of every system: irradiance from the
// environment's six faces (cosine-weighted by the point's normal) and from
// the lights (Lambert, the light's falloff table, spot cones), then one
// bounce gathered from the other points' emission and albedo-weighted
// irradiance. Results are blended over frames and written as RGBM through
// the engine's texture updaters; probe sets get the second-order spherical
// harmonics of the same light. Everything is deterministic.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "Platform/LightingKit/GeoData.h"
#include "Platform/LightingKit/GeoPayloads.h"

namespace Geo
{
inline bool operator<(const GeoGuid& x, const GeoGuid& y)
{
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}
} // namespace Geo

namespace Enlighten
{
using Geo::GeoGuid;

// Caps on what data may make the kit allocate.
constexpr uint32_t kMaxPointsPerSystem = 8192;
constexpr uint32_t kMaxProbesPerSet = 65536;
// The largest side of a lightmap atlas, and so of any system's output in
// it, in texels: one bound for the kit, the player (which checks stored
// sizes as it reads the scene mapping and the cores), the albedo rendered
// at twice an output's size, the inspection textures and norva-content.
constexpr int32_t kMaxAtlasSize = 2048;
constexpr int32_t kMaxEnvironmentResolution = 64;
constexpr int kProbeFloatCount = 27;
// Outputs hold irradiance up to this value (RGBM range).
constexpr float kRGBMRange = 5.0f;


// ---- the engine's side of the outputs ----
class IGpuTextureUpdater
{
public:
    virtual void Release() = 0;
    // First texel of the output and bytes per row; null when there is no
    // memory to write to.
    virtual void* GetTexels() = 0;
    virtual int GetRowPitch() = 0;
    // Texels from the first one to the right and bottom edges of the
    // texture: a system's output must fit in them.
    virtual int GetRoomColumns() = 0;
    virtual int GetRoomRows() = 0;
    virtual bool IsKind(int kind) const = 0;

protected:
    virtual ~IGpuTextureUpdater() = default;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual IGpuTextureUpdater* GetUpdater() = 0;

protected:
    virtual ~IGpuTexture() = default;
};

// ---- threads ----
class CpuWorker;
class CancelObject
{
public:
    virtual ~CancelObject() = default;
    virtual bool IsCancelled() const = 0;
};
struct TaskRecord
{
    CpuWorker* worker = nullptr;
    const CancelObject* cancel = nullptr;
    int threadIndex = 0;
};
// Runs one piece of the current parallel step; false when none is left.
bool RunNextTask(CpuWorker* worker, int threadIndex);

class IThreadGroup
{
public:
    virtual void Release() = 0;
    virtual void Setup() = 0;
    virtual void Shutdown() = 0;
    virtual int GetNumThreads() const = 0;
    // Runs tasks[i] on thread i for every thread; returns when all are done.
    virtual void Execute(const TaskRecord* tasks) = 0;

protected:
    virtual ~IThreadGroup() = default;
};

// ---- material buffers ----
struct AlbedoBuffer;
struct EmissiveBuffer;
struct DynamicMaterialWorkspace;
struct MaterialGuidsLookupWorkspace;
struct TextureDescription
{
    const void* texels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowPitch = 0;
};

size_t CalcAlbedoBufferSize(const Geo::InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const Geo::InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const Geo::InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const Geo::InputWorkspace* workspace, void* memory);
size_t CalcDynamicMaterialWorkspaceSize(const Geo::ClusterAlbedoWorkspaceMaterialData* materials);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const Geo::ClusterAlbedoWorkspaceMaterialData* materials, void* memory);
// Runs the destructors of buffers made in caller memory (the caller frees it).
void DestroyAlbedoBuffer(AlbedoBuffer* buffer);
void DestroyEmissiveBuffer(EmissiveBuffer* buffer);
void DestroyDynamicMaterialWorkspace(DynamicMaterialWorkspace* workspace);
// The albedo and emission texture size of a system: its output size.
bool GetTextureSize(const Geo::RadSystemCore* core, int32_t& width, int32_t& height, int which);
bool GetOutputSize(const Geo::RadSystemCore* core, int32_t& width, int32_t& height);
// Every point takes its texel of the texture (RGBA8, linear values).
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials,
                                       const TextureDescription& texture, int flags, AlbedoBuffer* buffer);
// Bytes b of the texture give emission b / 255 x fixedPointMaximum / 97.
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials,
                                         const TextureDescription& texture, int fixedPointMaximum, EmissiveBuffer* buffer);
// The dynamic material colours replace the texture's emission of their points.
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer);
size_t CalcMaterialGuidsLookupWorkspaceSize(const Geo::ClusterAlbedoWorkspaceMaterialData* materials);
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, const GeoGuid& instance,
                                         const GeoGuid& mesh, const GeoGuid& material, void* lookupWorkspace);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const Geo::ClusterAlbedoWorkspaceMaterialData* materials, const GeoGuid& instance,
                               const GeoGuid& mesh, const GeoGuid& material, void* lookupWorkspace, const float colour[4]);
uint32_t GetNumberOfPointsInInputWorkspace(const Geo::InputWorkspace* workspace);
bool GetInputWorkspaceDebugPoint(const Geo::InputWorkspace* workspace, uint32_t index, Geo::InputPoint& point);
// The point's lit colour in a copy of the input lighting (3 floats a point).
bool GetInputWorkspaceLitDebugPoint(const float* inputLighting, uint32_t count, uint32_t index, float colour[3]);

// ---- lights ----
enum LightKind : int32_t
{
    kSpotLight = 0,
    kPointLight = 1,
    kDirectionalLight = 2,
};
// 64 bytes: two zero words, the attenuation at 13 distances, one word of
// the kit's own (the distance scale).
struct LightFalloffTable
{
    uint32_t reserved[2] = {0, 0};
    float attenuation[13] = {};
    float scale = 1.0f;
};
static_assert(sizeof(LightFalloffTable) == 64, "the falloff table is 64 bytes");
// The normalised distances (to the light's range) of the table's entries.
extern const float kFalloffDistances[13];
// Attenuation at distance d for range r from the table.
float EvaluateFalloff(const LightFalloffTable& table, float distance, float range);

struct DirectionalLight
{
    int32_t kind = kDirectionalLight;
    float colour[4] = {};
    float direction[4] = {};
    uint8_t padding[28] = {};
};
static_assert(sizeof(DirectionalLight) == 64, "directional light records are 64 bytes");
struct PointLight
{
    int32_t kind = kPointLight;
    float colour[4] = {};
    float position[4] = {};
    float range = 0;
    LightFalloffTable* falloff = nullptr;
    uint8_t padding[12] = {};
};
static_assert(sizeof(PointLight) == 64, "point light records are 64 bytes");
struct Spotlight
{
    int32_t kind = kSpotLight;
    float colour[4] = {};
    float position[4] = {};
    float direction[4] = {};
    float range = 0;
    float outerAngle = 0;
    float innerAngle = 0;
    LightFalloffTable* falloff = nullptr;
    uint8_t padding[24] = {};
};
static_assert(sizeof(Spotlight) == 96, "spot light records are 96 bytes");

struct UpdateManagerWorkerProperties
{
    int32_t mode = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float temporalCoherenceThreshold = 1.0f;
    float blend = 0.0625f;
    float fifth = 1.0f;
    uint32_t reserved = 0;
    uint8_t flags[4] = {0, 0, 1, 1};
    uint8_t enabled = 1;
    uint8_t last = 0;
};

// ---- systems and solution spaces ----
struct SystemAlbedoData
{
    void* reserved0 = nullptr;
    void* reserved1 = nullptr;
    AlbedoBuffer* albedo = nullptr;
    EmissiveBuffer* emissive = nullptr;
    void* reserved2 = nullptr;
    int32_t version = 1;
};

class CpuSystemSolutionSpace;
class BaseSystem
{
public:
    virtual ~BaseSystem() = default;
    GeoGuid GetId() const { return m_Guid; }
    // Before the system joins a manager.
    void SetId(const GeoGuid& id) { m_Guid = id; }
    void SetEnvironmentId(GeoGuid id);
    GeoGuid GetEnvironmentId() const { return m_EnvironmentId; }
    // Takes the buffers' present values; sets update flag 2.
    void SetAlbedoData(SystemAlbedoData data);
    uint32_t GetUpdateFlags() const { return m_UpdateFlags; }
    // The blended result, 3 floats a point, and the point count (worker
    // side; read after a flush).
    const std::vector<float>& GetLitPoints() const { return m_Lit; }
    size_t GetPointCount() const { return m_Points.size(); }

protected:
    friend class CpuWorker;
    GeoGuid m_Guid;
    GeoGuid m_EnvironmentId;
    uint32_t m_UpdateFlags = 0;
    std::vector<Geo::InputPoint> m_Points;
    std::vector<float> m_PointArea;
    Geo::PointVisibility m_Visibility;
    bool m_HasVisibility = false;
    std::vector<float> m_Albedo;   // 3 per point
    std::vector<float> m_Emission; // 3 per point
    std::vector<float> m_Direct;   // this step's direct irradiance
    std::vector<float> m_Lit;      // the blended result, 3 per point
    std::vector<float> m_Next;     // this step's result
    std::vector<float> m_Outgoing; // emission plus reflected direct light
    bool m_HasHistory = false;
};

class CpuSystem : public BaseSystem
{
public:
    explicit CpuSystem(int flags);
    ~CpuSystem() override;
    // Decodes the workspace's points and the visibility; false (with the
    // kit's "corrupt data" message) on payloads at odds with their sizes or
    // beyond the caps.
    bool Initialise(const Geo::InputWorkspace* workspace, const Geo::VisibilityData* visibility);
    void SetSolutionSpace(CpuSystemSolutionSpace* space) { m_SolutionSpace = space; }
    CpuSystemSolutionSpace* GetSolutionSpace() const { return m_SolutionSpace; }
    // The per-system output step, after each solve (worker).
    virtual void UpdateOutput();

protected:
    CpuSystemSolutionSpace* m_SolutionSpace = nullptr;
};

class CpuSystemSolutionSpace
{
public:
    CpuSystemSolutionSpace() = default;
    ~CpuSystemSolutionSpace();
    bool Initialise(const Geo::RadSystemCore* core, IGpuTexture* const* outputs);
    bool HasNewOutput() const { return m_NewOutput.load(); }
    // Writes the system's lit points as RGBM into each output texture.
    void WriteOutput(const std::vector<Geo::InputPoint>& points, const std::vector<float>& lit);
    bool IsOutputReady() const { return m_Ready.load(); }
    void MarkNewOutput() { m_NewOutput.store(true); }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    IGpuTexture* m_Outputs[2] = {nullptr, nullptr};
    // The point each texel shows (points grown by one texel), -1 for none.
    std::vector<int32_t> m_TexelPoints;
    std::atomic<bool> m_NewOutput{false};
    std::atomic<bool> m_Ready{false};
};

class BaseProbeSet
{
public:
    virtual ~BaseProbeSet() = default;
    GeoGuid GetId() const { return m_Guid; }
    void SetEnvironmentId(GeoGuid id) { m_EnvironmentId = id; }
    bool IsOutputUpdated() { return m_Updated.exchange(false); }

protected:
    friend class CpuWorker;
    GeoGuid m_Guid;
    GeoGuid m_EnvironmentId;
    std::vector<float> m_Positions; // 4 per probe
    float* m_Output = nullptr;
    std::atomic<bool> m_Updated{false};
};

class CpuProbeSet : public BaseProbeSet
{
public:
    bool Initialise(const Geo::RadProbeSetCore* core, const float* positions, uint32_t positionCount, float* output);
};

// ---- commands ----
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(CpuWorker& worker) = 0;
};
// Space a command may take in the ring.
constexpr size_t kCommandSlotSize = 192;

// ---- the worker ----
struct CopyInputLightingBufferInfo
{
    GeoGuid system;
    float* destination = nullptr;
};

class UpdateManager;
class CpuWorker
{
public:
    explicit CpuWorker(IThreadGroup* threads);
    ~CpuWorker();

    BaseSystem* FindSystem(const GeoGuid& id) const;
    BaseProbeSet* FindProbeSet(const GeoGuid& id) const;
    void AddSystem(CpuSystem* system);
    void RemoveSystem(const GeoGuid& id);
    void AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(const GeoGuid& id);
    void ReleaseSolutionSpace(CpuSystemSolutionSpace* space);
    void UpdateLight(const GeoGuid& id, const void* record, int32_t c, int32_t d, uint8_t a, uint8_t b);
    void RemoveLight(const GeoGuid& id);
    void SetEnvironment(const GeoGuid& id, int32_t resolution, std::vector<float>&& faces);
    void RemoveEnvironment(const GeoGuid& id);
    void ApplyEnvironmentChanges();
    void SetProperties(const UpdateManagerWorkerProperties& properties) { m_Properties = properties; }
    void SetIntegerParameter(int32_t value);
    // Copies the system's input lighting (3 floats a point).
    void CopyInputLightingBuffer(CopyInputLightingBufferInfo* info);

    // One solve over every system and probe set, then the output steps.
    void Solve();
    bool RunNextTask(int threadIndex);
    uint64_t GetSolveCount() const { return m_SolveCount; }
    size_t GetSystemCount() const { return m_Systems.size(); }
    size_t GetProbeSetCount() const { return m_ProbeSets.size(); }
    size_t GetLightCount() const { return m_Lights.size(); }
    bool HasLight(const GeoGuid& id) const;
    const UpdateManagerWorkerProperties& GetProperties() const { return m_Properties; }

private:
    struct LightEntry
    {
        GeoGuid id;
        int32_t kind = 0;
        Spotlight spot;   // spot and point lights share its fields
        DirectionalLight directional;
        LightFalloffTable falloff;
    };
    struct Environment
    {
        GeoGuid id;
        int32_t resolution = 0;
        std::vector<float> faces;
    };
    void LightDirect(const BaseSystem& system, size_t point, float out[3]) const;
    void GatherBounce(const BaseSystem& system, size_t point, float out[3]) const;
    void SolveProbeSet(BaseProbeSet& probeSet);
    void BuildEnvironmentSamples();

    IThreadGroup* m_Threads;
    std::vector<CpuSystem*> m_Systems;        // sorted by id
    std::vector<BaseProbeSet*> m_ProbeSets;   // sorted by id
    std::vector<LightEntry> m_Lights;          // sorted by id
    std::vector<Environment> m_PendingEnvironments;
    Environment m_Environment;
    // The environment as directions with solid-angle weighted radiance.
    struct EnvironmentSample
    {
        float direction[3];
        float radiance[3];
    };
    std::vector<EnvironmentSample> m_EnvironmentSamples;
    UpdateManagerWorkerProperties m_Properties;
    bool m_ResetHistory = true;
    uint64_t m_SolveCount = 0;
    // The parallel step in progress: 1 direct, 2 bounce.
    int m_Phase = 0;
    std::atomic<size_t> m_NextTask{0};
};

// ---- the update manager ----
struct UpdateManagerCreation
{
    uint64_t zero[2] = {0, 0};
    int32_t values[5] = {6, 6, 1, 1, 4};
    uint8_t reserved[12] = {};
    IThreadGroup* threadGroup = nullptr;
    uint8_t reserved2[16] = {};
    int64_t last = -1;
    uint32_t flags = 0;
    uint8_t byte = 0;
};

class MultithreadCpuUpdateManager
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerCreation& creation, void* reserved = nullptr);
    virtual ~MultithreadCpuUpdateManager();
    virtual void Release();
    // One solve step; the worker thread starts with the first one that has
    // systems or probe sets to solve.
    virtual void Update();
    // Makes a system object for AllocateSystem.
    virtual CpuSystem* CreateSystem();

    // Returns once every queued command (and a solve in progress) is done.
    void Flush();
    void StopWorker();
    bool IsBusy() const;
    bool IsWorkerThreadRunning() const { return m_ThreadRunning.load(); }
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void IssueIntegerParameterCommand(int32_t value);
    bool IsSystemPresent(const GeoGuid& id) const;
    bool AddSystem(CpuSystem* system);
    void RemoveSystem(const GeoGuid& id, int flags);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(const GeoGuid& id, int flags);
    void RemoveLight(const GeoGuid& id);
    // The faces are copied before the call returns.
    void SetEnvironment(const GeoGuid& id, int32_t resolution, const float* faces);
    void RemoveEnvironment(const GeoGuid& id);
    void ApplyEnvironmentChanges();
    void ReleaseSolutionSpaces(CpuSystemSolutionSpace* const* spaces, int count);

    // Queues a copy of the command when the worker thread runs, else runs it.
    template<class T>
    void Dispatch(const T& command)
    {
        static_assert(sizeof(T) <= kCommandSlotSize, "command too large for the ring");
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_ThreadRunning.load())
        {
            lock.unlock();
            T copy(command);
            copy.Execute(m_Worker);
            return;
        }
        void* slot = ReserveSlot(lock);
        new (slot) T(command);
        CommitSlot();
    }

    CpuWorker& GetWorker() { return m_Worker; }
    uint64_t GetSolveCount() const { return m_Worker.GetSolveCount(); }
    size_t GetRingCapacity() const { return m_Ring.size(); }

private:
    void* ReserveSlot(std::unique_lock<std::mutex>& lock);
    void CommitSlot();
    void WorkerLoop();
    void StartThread();

    IThreadGroup* m_ThreadGroup;
    CpuWorker m_Worker;
    // The command ring: fixed slots, written at the head, run from the tail.
    struct alignas(16) Slot
    {
        unsigned char bytes[kCommandSlotSize];
    };
    std::vector<Slot> m_Ring;
    size_t m_Head = 0;
    size_t m_Tail = 0;
    size_t m_Count = 0;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::thread m_Thread;
    std::atomic<bool> m_ThreadRunning{false};
    bool m_Quit = false;
    bool m_SolveRequested = false;
    std::atomic<bool> m_Solving{false};
    bool m_Executing = false;
    bool m_ThreadGroupSetUp = false;
    std::vector<GeoGuid> m_PresentSystems; // sorted; main thread's view
};

// ---- allocation ----
CpuSystem* AllocateSystem(MultithreadCpuUpdateManager& manager, const Geo::InputWorkspace* workspace, const Geo::VisibilityData* visibility, int flags);
// outputs holds two textures or null (no output memory).
CpuSystemSolutionSpace* AllocateSolutionSpace(const Geo::RadSystemCore* core, IGpuTexture* const* outputs, int flags);
CpuProbeSet* AllocateProbeSet(const Geo::RadProbeSetCore* core, int flags, const float* positions, uint32_t positionCount, int outputFlags, float* output);
void ReleaseProbeSet(BaseProbeSet* probeSet);
void ReleaseSystem(CpuSystem* system);
} // namespace Enlighten
