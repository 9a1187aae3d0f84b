#pragma once
// The generation system: turns procedural materials into textures. The main
// thread queues snapshots of materials; one worker links their packages
// through the kit's linker and renders their outputs with the kit's engine;
// results come back through a queue and are uploaded, at most 40 materials a
// frame, by the per-frame step. Nothing in the player creates one: the
// player loop's slot finds no system and does nothing.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/procedural/SubstanceTypes.h"

class ProceduralMaterial;
class SubstanceCacheStore;
class SubstanceSystem;
struct ProceduralMaterialData;

// The linked form of the packages linked together, with its render handle.
struct LinkedSubstancePackage
{
    SubstanceSystem* system = nullptr;
    uint8_t* linkedData = nullptr;
    uint32_t linkedSize = 0;
    prockit::RenderHandle* handle = nullptr;
    std::atomic<int32_t> refCount{1};
    std::atomic<int32_t> undeliveredMaterials{0};
    bool shared = false;
    int32_t budgetStep = 0;
    int32_t backgroundBudgetIndex = 4;

    static LinkedSubstancePackage* Create(SubstanceSystem& system);
    void Release();
};

enum SubstanceCommandKind : int32_t
{
    kCommandAddHandleUser = 0,
    kCommandRebuild = 1,
    kCommandReportError = 2,
    kCommandPackPending = 3,
    kCommandNothing = 4,
    kCommandEnableGeneration = 5,
    kCommandGenerate = 6,
    kCommandQueueRebuild = 7,
    kCommandQueueLink = 8,
    kCommandLinkedGenerate = 9,
    kCommandReleaseHandle = 10,
    kCommandApplySnapshot = 11,
    kCommandOutput = 12,
    kCommandWaitFence = 13,
    kCommandNotBusy = 14,
};

struct SubstanceCommand
{
    int32_t kind = kCommandNothing;
    void* pointer = nullptr;  // a snapshot or a render handle
    int32_t first = 0;        // material instance ID (or fence value)
    int32_t second = 0;       // texture instance ID or error code
    SubstanceTextureData data;
    const char* message = nullptr;
};

// What WaitWhileProcessing reports while it waits.
struct SubstanceProgress
{
    int32_t total = 0;
    int32_t done = 0;
    float scale = 1.0f;
    float value = 0.0f;
};

class SubstanceSystem
{
public:
    // Creates the kit's engine context and starts the worker; cache may be
    // null (no output cache). Materials reach the system through
    // GetSubstanceSystem, so it works once installed with SetSubstanceSystem.
    explicit SubstanceSystem(SubstanceCacheStore* cache);
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    void QueueSubstance(ProceduralMaterial& material, bool rebuild);
    bool QueueLink(ProceduralMaterial& material);
    void Update(bool skipAnimation);
    void WaitWhileProcessing(SubstanceProgress* progress = nullptr);
    bool IsProcessing() const;
    void ProcessCommands(std::vector<SubstanceCommand>& queue);
    void PostToMainThread(const SubstanceCommand& command, bool lock);
    void AcquireWorkerToMainLock();
    void ReleaseWorkerToMainLock();
    void SetPackageMemoryBudget(LinkedSubstancePackage& package, bool foreground, bool stepUp);
    void MakePackageCurrent(LinkedSubstancePackage& package);
    void ServiceInputImageRequest();
    void ReleaseInputImages(prockit::RenderHandle* handle);
    void ReleaseKitHandle(prockit::RenderHandle* handle);
    void PackPendingMaterials();
    void GenerateMaterial(ProceduralMaterialData* snapshot);

    // Worker side of an image input: asks the main thread for the pixels and waits.
    bool RequestInputImage(InstanceID material, InstanceID texture, Image& target);

    // ---- state read by the layer and tests ----
    void SetProcessorUsageMode(int mode) { m_ProcessorUsage = mode; }
    int GetProcessorUsageMode() const { return m_ProcessorUsage; }
    // Bytes 4-35 and the budget of a hard-resource record as it would be built now.
    prockit::HardResources BuildHardResources(LinkedSubstancePackage& package, bool foreground, bool stepUp);
    std::vector<InstanceID>& AnimatedMaterials() { return m_Animated; }
    void AddResult(InstanceID material, InstanceID texture, const SubstanceTextureData& data);
    int32_t GetUndeliveredOutputs() const { return m_UndeliveredOutputs.load(); }
    int32_t GetPendingFences() const { return m_PendingFences.load(); }
    int32_t GetPendingCommands() const { return m_PendingCommands.load(); }
    size_t GetResultMaterialCount() const { return m_Results.size(); }
    const std::vector<SubstanceCommand>& MainToWorkerQueue() const { return m_MainToWorker; }
    void EnableGeneration();
    SubstanceCacheStore* GetCache() const { return m_Cache; }

    // ---- worker state used by linking and generation ----
    prockit::EngineContext* GetEngineContext() const { return m_Engine; }
    ProceduralMaterialData* CurrentlyLinked() const { return m_Linking; }
    void SetCurrentlyLinked(ProceduralMaterialData* snapshot) { m_Linking = snapshot; }
    std::map<InstanceID, SubstanceTextureData>& CurrentOutputs() { return m_CurrentOutputs; }
    std::map<uint32_t, ProceduralTextureOutput>& InFlightOutputs() { return m_InFlight; }
    std::vector<ProceduralMaterialData*>& PackList() { return m_PackList; }
    void PostError(InstanceID material, uint32_t code, const char* message);
    void AddHandleUser(prockit::RenderHandle* handle, InstanceID material);
    void RemoveHandleUser(prockit::RenderHandle* handle, InstanceID material);
    // A package at its last reference: its handle leaves the user map and the current slot.
    void ForgetHandle(LinkedSubstancePackage* package);

private:
    static void* WorkerMain(void* self);
    static void OnOutput(void* user, uint32_t uid, const prockit::OutputResult& result);
    void AppendToWorker(const SubstanceCommand& command);
    void Execute(SubstanceCommand& command);
    void FreeResultList(std::vector<std::pair<InstanceID, SubstanceTextureData>>& list);

    SubstanceCacheStore* m_Cache;
    prockit::EngineContext* m_Engine = nullptr;
    Semaphore m_WorkerWake;
    Semaphore m_MainDone;
    std::atomic<int32_t> m_PendingCommands{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    std::vector<SubstanceCommand> m_MainToWorker;
    std::vector<SubstanceCommand> m_WorkerQueue;
    std::vector<SubstanceCommand> m_WorkerToMain;
    std::atomic<int32_t> m_WorkerToMainLock{0};
    std::atomic<int32_t> m_WorkerToMainWaiting{0};
    std::atomic<int32_t> m_PendingLinks{0};
    std::vector<ProceduralMaterialData*> m_PackList;
    std::atomic<int32_t> m_PackListSize{0};
    std::atomic<int32_t> m_PackListConsumed{0};
    ProceduralMaterialData* m_Linking = nullptr;
    std::map<InstanceID, SubstanceTextureData> m_CurrentOutputs;
    std::map<uint32_t, ProceduralTextureOutput> m_InFlight;
    std::map<InstanceID, std::vector<std::pair<InstanceID, SubstanceTextureData>>> m_Results;
    std::atomic<int32_t> m_UndeliveredOutputs{0};
    std::atomic<int32_t> m_PendingFences{0};
    std::atomic<int32_t> m_GenerationEnabled{0};
    // The image request the worker waits on.
    InstanceID m_ImageRequestMaterial = kInstanceIDNone;
    InstanceID m_ImageRequestTexture = kInstanceIDNone;
    Image* m_ImageRequestTarget = nullptr;
    std::atomic<int32_t> m_ImageRequestFlag{0};
    std::vector<InstanceID> m_Animated;
    std::atomic<LinkedSubstancePackage*> m_CurrentPackage{nullptr};
    int m_ProcessorUsage = 0;
    std::atomic<bool> m_Waiting{false};
    std::mutex m_HandleUsersMutex;
    std::map<prockit::RenderHandle*, std::set<InstanceID>> m_HandleUsers;
    Thread m_Worker;
    std::atomic<bool> m_Quit{false};
};

// Links what can be linked of the snapshots; the rest are marked broken.
void PackSubstances(SubstanceSystem& system, std::vector<ProceduralMaterialData*>& list);

// Null in the player: nothing creates the system.
SubstanceSystem* GetSubstanceSystem();
// Installs the system the layer's callers reach (tools and tests that enable the layer).
void SetSubstanceSystem(SubstanceSystem* system);
void QueueSubstance(SubstanceSystem* system, ProceduralMaterial& material, bool rebuild);
// The player loop's slot of procedural materials.
void UpdateProceduralMaterials();
void* OnMalloc(size_t size, size_t alignment);
void OnFree(void* memory);
