/*
 * Runs texture generation for procedural materials between the main thread and one worker.
 * Requests become commands that own a snapshot of the material; Update hands them to the worker in
 * batches by swapping two vectors, and the worker posts snapshots, pixel buffers and errors back
 * through a queue guarded by a small lock. A material is linked first, then generated, and Update
 * finally copies the results into its textures, a limited number of materials per call. Atomic
 * counters of pending commands, outputs and fences tell waiting callers when everything is
 * through. Update must keep being called, because the worker may sleep until it answers.
 */
#include "Runtime/textures/procedural/SubstanceSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/threads/ProcessorCount.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/procedural/ProceduralMaterial.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"

namespace
{
SubstanceSystem* g_SubstanceSystem = nullptr;

// Limits the upload work of one Update: 100 finished materials take three calls, with 40, 40 and
// 20.
constexpr int kMaxMaterialsPerFrame = 40;
// Queues keep storage up to this many commands between runs.
constexpr size_t kKeptQueueCapacity = 32;
// In bytes: 64, 128 and 256 MiB, then 0 for index 3. BuildHardResources uses 1 for an index
// outside this table.
constexpr uint64_t kBudgets[4] = {0x4000000, 0x8000000, 0x10000000, 0};
constexpr uint64_t kForegroundMinimum = 0x4000000;

// Commands and results carry instance IDs because a material may be destroyed while they wait. The
// result is null then, or when the ID belongs to another type, so callers have to test it.
ProceduralMaterial* FindMaterial(InstanceID id)
{
    return dynamic_cast<ProceduralMaterial*>(FindObjectByInstanceID(id));
}

void DestroySnapshot(void* snapshot)
{
    if (snapshot != nullptr)
        NORVA_DELETE(static_cast<ProceduralMaterialData*>(snapshot), kMemSubstance);
}

// Lets the worker use the captured state instead of the live material. The command that carries
// the snapshot owns it.
ProceduralMaterialData* NewSnapshot(const ProceduralMaterial& material)
{
    ProceduralMaterialData* snapshot = NORVA_NEW(ProceduralMaterialData, kMemSubstance)();
    snapshot->Capture(material);
    return snapshot;
}

// Command kinds whose pointer is an owned snapshot. The destructor relies on this list for
// commands that were not run, so a new kind carrying a snapshot has to be added or its snapshot
// leaks.
bool OwnsSnapshot(int32_t kind)
{
    return kind == kCommandRebuild || kind == kCommandGenerate || kind == kCommandQueueLink || kind == kCommandLinkedGenerate ||
           kind == kCommandApplySnapshot;
}
} // namespace

// The kit's allocator, with alignment raised to at least 16: a request for 8 gets 16, one for 64
// stays at 64.
void* OnMalloc(size_t size, size_t alignment)
{
    void* memory = NORVA_MALLOC_ALIGNED(kMemSubstance, size, alignment < 16 ? 16 : alignment);
    if (memory == nullptr)
        ErrorString(Format("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(size)));
    return memory;
}

// Counterpart of OnMalloc under the same memory label, used for output buffers and for the
// linker's copied data.
void OnFree(void* memory)
{
    NORVA_FREE(kMemSubstance, memory);
}

SubstanceSystem* GetSubstanceSystem()
{
    return g_SubstanceSystem;
}

void SetSubstanceSystem(SubstanceSystem* system)
{
    g_SubstanceSystem = system;
}

void QueueSubstance(SubstanceSystem* system, ProceduralMaterial& material, bool rebuild)
{
    if (system != nullptr)
        system->QueueSubstance(material, rebuild);
}

void UpdateProceduralMaterials()
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->Update(false);
}

// ---- linked packages ----

LinkedSubstancePackage* LinkedSubstancePackage::Create(SubstanceSystem& system)
{
    LinkedSubstancePackage* package = NORVA_NEW(LinkedSubstancePackage, kMemSubstance)();
    if (package != nullptr)
        package->system = &system;
    return package;
}

void LinkedSubstancePackage::Release()
{
    // fetch_sub returns the count before the decrease, so 1 means that this call dropped the last
    // reference.
    if (refCount.fetch_sub(1) != 1)
        return;
    // A package may outlive the system that linked it (objects destroyed after
    // it at shutdown): then its handle goes straight back to the kit.
    SubstanceSystem* owner = GetSubstanceSystem() == system ? system : nullptr;
    if (handle != nullptr && owner != nullptr)
    {
        // The handle leaves the user map and the current slot before it is released, so neither
        // keeps an entry for a dead handle.
        owner->ForgetHandle(this);
        owner->ReleaseKitHandle(handle);
    }
    else if (handle != nullptr)
        prockit::RenderHandleRelease(handle);
    // Shared linked data stays with the package data it was stored in, for other materials of the
    // same prototype.
    if (!shared)
        OnFree(linkedData);
    NORVA_DELETE(this, kMemSubstance);
}

// ---- the system ----

SubstanceSystem::SubstanceSystem(SubstanceCacheStore* cache) : m_Cache(cache)
{
    if (prockit::EngineContextInit(&m_Engine, &OnMalloc, &OnOutput, this) != prockit::kOk)
        ErrorString("Failed to initialize the substance engine");
    m_Worker.SetName("SubstanceWorker");
    // Started last, since the worker uses the engine context created above.
    m_Worker.Run(&WorkerMain, this);
}

SubstanceSystem::~SubstanceSystem()
{
    // The flag is set before the signals so that a woken worker sees it. Both signals are needed:
    // the worker may be asleep for want of commands or waiting for the main thread.
    m_Quit = true;
    m_WorkerWake.Signal();
    m_MainDone.Signal();
    m_Worker.WaitForExit();
    // From here on handles are released at once, never queued.
    m_WorkerBusy = 0;
    // The global pointer is cleared further down, after the releases, because
    // LinkedSubstancePackage::Release compares it with the package's system to choose its path.
    const bool installed = g_SubstanceSystem == this;
    if (LinkedSubstancePackage* current = m_CurrentPackage.exchange(nullptr))
        current->Release();
    // Commands left in the queues still own what they carry, and each kind is freed in its own
    // way. The worker tests m_Quit between batches, so its queue is not left half executed.
    for (std::vector<SubstanceCommand>* queue : {&m_MainToWorker, &m_WorkerQueue, &m_WorkerToMain})
    {
        std::vector<SubstanceCommand> commands;
        commands.swap(*queue);
        for (SubstanceCommand& command : commands)
        {
            if (OwnsSnapshot(command.kind))
                DestroySnapshot(command.pointer);
            else if (command.kind == kCommandOutput)
                OnFree(command.data.buffer);
            else if (command.kind == kCommandReleaseHandle)
                prockit::RenderHandleRelease(static_cast<prockit::RenderHandle*>(command.pointer));
        }
    }
    for (ProceduralMaterialData* snapshot : m_PackList)
        DestroySnapshot(snapshot);
    for (auto& [material, list] : m_Results)
        FreeResultList(list);
    for (auto& [texture, data] : m_CurrentOutputs)
        OnFree(data.buffer);
    if (installed)
        g_SubstanceSystem = nullptr;
    // Goes last, because the render handles released above were created in this context.
    if (m_Engine != nullptr)
        prockit::EngineContextRelease(m_Engine);
}

void* SubstanceSystem::WorkerMain(void* self)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(self);
    for (;;)
    {
        system.m_WorkerWake.WaitForSignal();
        if (system.m_Quit)
            break;
        system.ProcessCommands(system.m_WorkerQueue);
        // Cleared after ProcessCommands has emptied the queue: once it reads 0, Update swaps that
        // vector for a filled one.
        system.m_WorkerBusy = 0;
    }
    return nullptr;
}

// Receives a rendered output and its buffer from the kit. The UID is the linked one, translated to
// a texture by the map that PushOutputs filled. An output nobody asked for is freed at once.
void SubstanceSystem::OnOutput(void* user, uint32_t uid, const prockit::OutputResult& result)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(user);
    auto found = system.m_InFlight.find(uid);
    if (found == system.m_InFlight.end())
    {
        OnFree(result.buffer);
        return;
    }
    SubstanceTextureData data;
    data.buffer = result.buffer;
    data.width = result.width;
    data.height = result.height;
    data.pixelFormat = result.format;
    data.channelOrder = result.channelOrder;
    data.mipCount = result.mipCount;
    SubstanceTextureData& slot = system.m_CurrentOutputs[found->second.textureInstanceID];
    // The same texture may arrive twice in one run; the later result replaces the earlier one,
    // whose buffer would otherwise leak.
    OnFree(slot.buffer);
    slot = data;
}

// Needs no lock, because the worker does not touch m_MainToWorker and gets the filled vector
// through the swap in Update. The count raised here is lowered by ProcessCommands after execution.
void SubstanceSystem::AppendToWorker(const SubstanceCommand& command)
{
    m_PendingCommands.fetch_add(1);
    m_MainToWorker.push_back(command);
}

// Travels in the queue like other commands, so generate commands placed before it are still
// answered as not busy.
void SubstanceSystem::EnableGeneration()
{
    SubstanceCommand command;
    command.kind = kCommandEnableGeneration;
    AppendToWorker(command);
}

// Queues what the material needs next: a link if it has no package, otherwise a generation, or
// with rebuild a drop of its package to the background budget. Requests that a waiting command
// already covers are merged into it.
void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool rebuild)
{
    if (material.IsBroken())
        return;
    material.CheckFrozen("QueueSubstance");
    ProceduralMaterialData& data = material.GetData();
    if (data.IsLinked())
    {
        if (rebuild)
        {
            ReleaseInputImages(data.package->handle);
            // A rebuild acts on the package, so one waiting command serves all materials that
            // share it.
            for (const SubstanceCommand& command : m_MainToWorker)
                if (command.kind == kCommandRebuild && static_cast<ProceduralMaterialData*>(command.pointer)->package == data.package)
                    return;
            SubstanceCommand command;
            command.kind = kCommandRebuild;
            command.pointer = NewSnapshot(material);
            AppendToWorker(command);
            return;
        }
        for (const SubstanceCommand& command : m_MainToWorker)
            if (command.kind == kCommandGenerate && static_cast<ProceduralMaterialData*>(command.pointer)->materialInstanceID == material.GetInstanceID())
            {
                // The waiting command takes over the newest state, and two requests lead to one
                // generation. The busy count drops by one for the request that gets no command of
                // its own.
                static_cast<ProceduralMaterialData*>(command.pointer)->Capture(material);
                --material.BusyCount();
                return;
            }
        SubstanceCommand command;
        command.kind = kCommandGenerate;
        command.pointer = NewSnapshot(material);
        AppendToWorker(command);
        return;
    }
    const int32_t behavior = material.GetLoadingBehavior();
    if (IsPlaying() && (behavior == 0 || behavior == 5))
        material.AddFlags(kProceduralGenerationRequested);
    // QueueLink returns true when a link was waiting already, so this request will get no separate
    // answer. Behaviour 3 is left out while playing.
    if (QueueLink(material) && !(IsPlaying() && behavior == 3))
        --material.BusyCount();
}

// Returns true only if a link for this material is already waiting. False covers both a newly
// queued link and a material that needs none.
bool SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    if (material.IsBroken() || material.GetData().IsLinked())
        return false;
    for (const SubstanceCommand& command : m_MainToWorker)
        if (command.kind == kCommandQueueLink && static_cast<ProceduralMaterialData*>(command.pointer)->materialInstanceID == material.GetInstanceID())
            return true;
    SubstanceCommand command;
    command.kind = kCommandQueueLink;
    command.pointer = NewSnapshot(material);
    AppendToWorker(command);
    // Makes the next Update send one pack command for the whole batch, so five materials queued in
    // a frame are linked together in one package.
    m_PendingLinks.fetch_add(1);
    return false;
}

void SubstanceSystem::FreeResultList(std::vector<std::pair<InstanceID, SubstanceTextureData>>& list)
{
    for (auto& [texture, data] : list)
        OnFree(data.buffer);
    list.clear();
}

void SubstanceSystem::AddResult(InstanceID material, InstanceID texture, const SubstanceTextureData& data)
{
    m_Results[material].push_back({texture, data});
    m_UndeliveredOutputs.fetch_add(1);
}

// Exchanges commands with the worker, answers its image request, advances animated materials and
// delivers finished outputs. It does not block on the worker: if the worker holds the lock or is
// busy, that part is left to the next call.
void SubstanceSystem::Update(bool skipAnimation)
{
    // Added behind the link commands in the same queue, so the worker has filled its pack list by
    // the time it reads this one.
    if (m_PendingLinks.exchange(0) > 0)
    {
        SubstanceCommand command;
        command.kind = kCommandPackPending;
        AppendToWorker(command);
    }

    int32_t expected = 0;
    if (m_WorkerToMainLock.compare_exchange_strong(expected, 1))
    {
        ProcessCommands(m_WorkerToMain);
        m_WorkerToMainLock = 0;
        int32_t waiting = 1;
        // Wakes a worker that found the lock taken. If it announced itself just after this test,
        // the next Update wakes it.
        if (m_WorkerToMainWaiting.compare_exchange_strong(waiting, 0))
            m_MainDone.Signal();
    }

    expected = 0;
    if (!m_MainToWorker.empty() && m_WorkerBusy.compare_exchange_strong(expected, 1))
    {
        // The worker is idle and its queue empty, so the swap passes over the whole batch without
        // copying and brings back an empty vector to fill.
        m_MainToWorker.swap(m_WorkerQueue);
        m_WorkerWake.Signal();
    }

    // Done in every call, also in those from WaitWhileProcessing, since the worker sleeps in
    // RequestInputImage until it is answered.
    ServiceInputImageRequest();

    if (!m_Waiting && !skipAnimation)
    {
        TimeManager* time = GetTimeManager();
        const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
        for (size_t i = 0; i < m_Animated.size();)
        {
            ProceduralMaterial* material = FindMaterial(m_Animated[i]);
            if (material == nullptr)
            {
                // The index stays put after an erase, as the next entry has moved into this place.
                m_Animated.erase(m_Animated.begin() + long(i));
                continue;
            }
            material->AnimateTime(now);
            ++i;
        }
    }

    const int n = int(std::min<size_t>(m_Results.size(), kMaxMaterialsPerFrame));
    for (int i = 0; i < n; ++i)
    {
        auto entry = m_Results.begin();
        // The list is taken out and its entry erased before the textures are touched; its buffers
        // are freed right after delivery, so a texture must have finished with them when
        // ApplyGeneratedOutput returns.
        std::vector<std::pair<InstanceID, SubstanceTextureData>> list = std::move(entry->second);
        const InstanceID materialID = entry->first;
        m_Results.erase(entry);
        ProceduralMaterial* material = FindMaterial(materialID);
        if (material != nullptr)
        {
            for (auto& [textureID, data] : list)
                if (ProceduralTexture* texture = dynamic_cast<ProceduralTexture*>(FindObjectByInstanceID(textureID)))
                    texture->ApplyGeneratedOutput(data);
            if (material->HasFlag(kProceduralPackageCounted))
            {
                material->ClearFlags(kProceduralPackageCounted);
                if (material->GetData().package != nullptr)
                    material->GetData().package->undeliveredMaterials.fetch_sub(1);
            }
            // Once for each material, however many textures were delivered. This counts on
            // GenerateMaterial posting all outputs of a run in one batch.
            --material->BusyCount();
        }
        m_UndeliveredOutputs.fetch_sub(int32_t(list.size()));
        FreeResultList(list);
    }
    // With the last output delivered, a fence goes into the graphics stream. The worker waits for
    // it before later commands, and the pending fence keeps IsProcessing true until then. Without
    // a device the value is 0 and nothing is waited for.
    if (n > 0 && m_UndeliveredOutputs.load() == 0)
    {
        m_PendingFences.fetch_add(1);
        SubstanceCommand command;
        command.kind = kCommandWaitFence;
        command.first = IsGfxDeviceCreated() ? int32_t(GetGfxDevice().InsertCPUFence()) : 0;
        AppendToWorker(command);
    }
}

bool SubstanceSystem::IsProcessing() const
{
    return m_PendingCommands.load() > 0 || m_UndeliveredOutputs.load() > 0 || m_PendingFences.load() > 0;
}

// Blocks until commands, outputs and fences are all through. On the main thread it has to call
// Update itself, as the worker's answers would otherwise lie unread. Animation pauses meanwhile.
void SubstanceSystem::WaitWhileProcessing(SubstanceProgress* progress)
{
    m_Waiting = true;
    // m_PackListConsumed keeps growing over the system's life, so progress is measured from its
    // value at the start.
    const int32_t startConsumed = m_PackListConsumed.load();
    if (progress != nullptr)
        progress->total += m_PackListSize.load();
    while (IsProcessing())
    {
        if (Thread::CurrentThreadIsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            // With total 10, scale 0.5 and 4 snapshots consumed since the start, value is 0.2. The
            // minimum keeps done from passing the total when more links arrive during the wait.
            progress->done = std::min(progress->total, m_PackListConsumed.load() - startConsumed);
            progress->value = progress->total == 0 ? 1.0f : float(progress->done) * progress->scale / float(progress->total);
        }
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

void SubstanceSystem::ProcessCommands(std::vector<SubstanceCommand>& queue)
{
    for (size_t i = 0; i < queue.size(); ++i)
    {
        SubstanceCommand command = queue[i];
        Execute(command);
        // Lowered after Execute, so commands and outputs that the execution adds are counted first
        // and IsProcessing does not drop to false between them.
        m_PendingCommands.fetch_sub(1);
    }
    // clear keeps the storage for the next batch; after an unusually large one, the swap with an
    // empty vector gives the memory back.
    if (queue.capacity() <= kKeptQueueCapacity)
        queue.clear();
    else
        std::vector<SubstanceCommand>().swap(queue);
}

// Shared by both threads: the worker runs it on its own queue and Update on the queue posted back.
// The queue a kind is put in thus decides where its case runs, and cases that touch live materials
// have to be posted to the main thread.
void SubstanceSystem::Execute(SubstanceCommand& command)
{
    switch (command.kind)
    {
        case kCommandAddHandleUser: AddHandleUser(static_cast<prockit::RenderHandle*>(command.pointer), command.first); break;
        case kCommandRebuild:
        {
            ProceduralMaterialData* snapshot = static_cast<ProceduralMaterialData*>(command.pointer);
            if (snapshot->package != nullptr)
                SetPackageMemoryBudget(*snapshot->package, false, false);
            DestroySnapshot(snapshot);
            break;
        }
        case kCommandReportError:
        {
            ProceduralMaterial* material = FindMaterial(command.first);
            // The material may be gone by now, so the report falls back to the name INVALID and no
            // object.
            ErrorStringObject(Format("%s Material(%s) Error Code (%u)", command.message != nullptr ? command.message : "",
                                     material != nullptr ? material->GetName() : "INVALID", uint32_t(command.second)),
                              material != nullptr ? material->GetInstanceID() : kInstanceIDNone);
            break;
        }
        case kCommandPackPending: PackPendingMaterials(); break;
        case kCommandEnableGeneration: m_GenerationEnabled = 1; break;
        case kCommandGenerate: GenerateMaterial(static_cast<ProceduralMaterialData*>(command.pointer)); break;
        case kCommandQueueRebuild:
            if (ProceduralMaterial* material = FindMaterial(command.first))
                QueueSubstance(*material, true);
            break;
        case kCommandQueueLink:
        {
            m_PackList.push_back(static_cast<ProceduralMaterialData*>(command.pointer));
            m_PackListSize.store(int32_t(m_PackList.size()));
            break;
        }
        case kCommandLinkedGenerate:
        case kCommandApplySnapshot:
        {
            ProceduralMaterialData* snapshot = static_cast<ProceduralMaterialData*>(command.pointer);
            ProceduralMaterial* material = FindMaterial(snapshot->materialInstanceID);
            if (material != nullptr)
                ApplyToMaterial(*material, *snapshot);
            DestroySnapshot(snapshot);
            // Must follow ApplyToMaterial: QueueSubstance asks whether the material is linked and
            // would otherwise queue another link instead of a generation.
            if (material != nullptr && command.kind == kCommandLinkedGenerate)
                QueueSubstance(*material, false);
            break;
        }
        case kCommandReleaseHandle: prockit::RenderHandleRelease(static_cast<prockit::RenderHandle*>(command.pointer)); break;
        case kCommandOutput: AddResult(command.first, command.second, command.data); break;
        case kCommandWaitFence:
            if (IsGfxDeviceCreated())
                GetGfxDeviceNoThreadCheck().WaitOnCPUFence(uint32_t(command.first));
            // Lowered even without a device, since Update raised the count in either case.
            m_PendingFences.fetch_sub(1);
            break;
        case kCommandNotBusy:
            if (ProceduralMaterial* material = FindMaterial(command.first))
                --material->BusyCount();
            break;
        default: break;
    }
}

// The worker's side of the lock, which waits where Update only tries once. The waiting flag asks
// Update for a signal after it lets go.
void SubstanceSystem::AcquireWorkerToMainLock()
{
    int32_t expected = 0;
    while (!m_WorkerToMainLock.compare_exchange_strong(expected, 1))
    {
        // A failed exchange writes the current value into expected, so it has to be 0 again for
        // the next try.
        expected = 0;
        m_WorkerToMainWaiting = 1;
        // During shutdown no further signal may come, so the worker polls instead of sleeping
        // without end.
        if (m_Quit)
            Thread::Sleep(0.001);
        else
            m_MainDone.WaitForSignal();
    }
}

// Nobody is signalled, because the main thread does not sleep on this lock.
void SubstanceSystem::ReleaseWorkerToMainLock()
{
    m_WorkerToMainLock = 0;
}

// Pass lock as false only while already holding the lock, as GenerateMaterial does; the lock does
// not nest, and a second acquire would wait for itself.
void SubstanceSystem::PostToMainThread(const SubstanceCommand& command, bool lock)
{
    if (lock)
        AcquireWorkerToMainLock();
    m_PendingCommands.fetch_add(1);
    m_WorkerToMain.push_back(command);
    if (lock)
        ReleaseWorkerToMainLock();
}

void SubstanceSystem::PostError(InstanceID material, uint32_t code, const char* message)
{
    SubstanceCommand command;
    command.kind = kCommandReportError;
    command.first = material;
    command.second = int32_t(code);
    // The pointer is kept until the main thread prints it, so the text must live that long, as a
    // string literal does.
    command.message = message;
    PostToMainThread(command, true);
}

// Fills the kit's resource record with one byte for each of 32 processor slots and an eight-byte
// memory budget. stepUp raises the package's foreground step for good, not just for this record.
prockit::HardResources SubstanceSystem::BuildHardResources(LinkedSubstancePackage& package, bool foreground, bool stepUp)
{
    prockit::HardResources record;
    std::memset(&record, 0, sizeof(record));
    const int processors = std::max(1, GetProcessorCount());
    const int half = std::max(1, processors / 2);
    for (int i = 0; i < 32; ++i)
    {
        // Usage 1 leaves one slot at 9, usage 2 leaves half. With 8 processors and usage 2, slots
        // 0 to 3 get 9 and slots 4 to 31 get 1.
        const bool idle = (m_ProcessorUsage == 1 && i > 0) || (m_ProcessorUsage == 2 && i >= half);
        record.bytes[4 + i] = idle ? 1 : 9;
    }
    if (stepUp)
        ++package.budgetStep;
    const int32_t index = foreground ? package.budgetStep : package.backgroundBudgetIndex;
    uint64_t budget = index >= 0 && index <= 3 ? kBudgets[index] : 1;
    // A foreground package whose step lies outside the table, such as step 4, gets 64 MiB instead
    // of 1 byte; in the background the 1 stands.
    if (foreground && budget == 1)
        budget = kForegroundMinimum;
    // Written with the lowest byte first: 0x4000000 puts 4 into bytes[75] and 0 into the other
    // seven.
    for (int i = 0; i < 8; ++i)
        record.bytes[72 + i] = uint8_t(budget >> (8 * i));
    return record;
}

void SubstanceSystem::SetPackageMemoryBudget(LinkedSubstancePackage& package, bool foreground, bool stepUp)
{
    // Built before the handle is tested, so a step up is recorded even when the package has no
    // handle yet.
    const prockit::HardResources record = BuildHardResources(package, foreground, stepUp);
    if (package.handle == nullptr)
        return;
    if (prockit::RenderHandleSwitchHard(package.handle, 0, &record, nullptr, 0) != prockit::kOk)
        ErrorString("Failed to set substance memory budget");
    if (!stepUp && prockit::RenderHandleStart(package.handle, 0) != prockit::kOk)
        ErrorString("Failed to update substance memory budget");
}

void SubstanceSystem::MakePackageCurrent(LinkedSubstancePackage& package)
{
    // The current slot holds a reference of its own: the main thread may drop
    // the last other one while the worker still moves this package to the
    // background budget.
    package.refCount.fetch_add(1);
    // The slot stays empty while both budgets change, and the reference it held passes to
    // previous.
    LinkedSubstancePackage* previous = m_CurrentPackage.exchange(nullptr);
    // The package that is left goes down to its background budget before the new one goes up. If
    // both are the same, only the foreground budget is set again.
    if (previous != nullptr && previous->handle != package.handle)
        SetPackageMemoryBudget(*previous, false, false);
    SetPackageMemoryBudget(package, true, false);
    LinkedSubstancePackage* expected = nullptr;
    while (!m_CurrentPackage.compare_exchange_weak(expected, &package))
        expected = nullptr;
    // Gives up the old slot's reference. When the same package is made current again, its count
    // goes from 2 to 3 and back to 2.
    if (previous != nullptr)
        previous->Release();
}

void SubstanceSystem::ForgetHandle(LinkedSubstancePackage* package)
{
    {
        std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
        m_HandleUsers.erase(package->handle);
    }
    LinkedSubstancePackage* expected = package;
    // Empties the slot only if it holds this package; another current package stays where it is.
    m_CurrentPackage.compare_exchange_strong(expected, nullptr);
}

// Has the main thread read a texture into target while the worker waits, so target must stay alive
// for the whole call. True means answered, which includes the red image put in after a failure;
// false means the system is shutting down.
bool SubstanceSystem::RequestInputImage(InstanceID material, InstanceID texture, Image& target)
{
    m_ImageRequestMaterial = material;
    m_ImageRequestTexture = texture;
    m_ImageRequestTarget = &target;
    // Set last, so the main thread finds the other three fields filled in when it sees the 1.
    m_ImageRequestFlag = 1;
    while (m_ImageRequestFlag.load() == 1 && !m_Quit)
        m_MainDone.WaitForSignal();
    return m_ImageRequestFlag.load() == 0;
}

void SubstanceSystem::ServiceInputImageRequest()
{
    int32_t expected = 1;
    if (!m_ImageRequestFlag.compare_exchange_strong(expected, 0))
        return;
    Image& image = *m_ImageRequestTarget;
    Texture* texture = dynamic_cast<Texture*>(FindObjectByInstanceID(m_ImageRequestTexture));
    if (texture != nullptr)
    {
        if (texture->ExtractImage(image, kBlitBilinearScale, true, 0))
        {
            if (texture->GetUsageMode() == 3 && image.GetFormat() == kTexFormatRGBA32)
            {
                for (int y = 0; y < image.GetHeight(); ++y)
                {
                    uint8_t* p = image.GetRowPtr(y);
                    for (int x = 0; x < image.GetWidth(); ++x, p += 4)
                    {
                        const float nx = float(p[3]) / 127.5f - 1.0f;
                        const float ny = float(p[1]) / 127.5f - 1.0f;
                        // Rebuilds z from x, kept in alpha, and y, kept in green. Rounded or
                        // filtered texels can exceed unit length: with both bytes at 255 the term
                        // is 1 - 1 - 1 = -1, which the maximum turns into 0 before the root.
                        const float z = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
                        // Alpha still holds x here, so it has to be copied to red before being
                        // overwritten with 255.
                        p[0] = p[3];
                        p[2] = uint8_t(std::min(255.0f, 255.0f * z));
                        p[3] = 255;
                    }
                }
            }
            image.FlipImageY();
            m_MainDone.Signal();
            return;
        }
        ProceduralMaterial* material = FindMaterial(m_ImageRequestMaterial);
        const char* name = material != nullptr ? material->GetName() : "";
        Texture2D* plain = dynamic_cast<Texture2D*>(texture);
        // Tells two causes apart for the message: no pixel data in memory, or data present in a
        // format that cannot be unpacked.
        if (plain == nullptr || plain->GetTextureData() == nullptr || !plain->GetTextureData()->HasStorage())
            ErrorStringObject(Format("ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport", name),
                              texture->GetInstanceID());
        else
            ErrorStringObject(Format("ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should switch it to "
                                     "RAW, then reimport the material",
                                     name),
                              texture->GetInstanceID());
    }
    // The worker is waiting for an image, so a failure still fills the target, with solid red, and
    // generation goes on.
    image.ClearImage(ColorRGBA32(255, 0, 0, 255), 3);
    m_MainDone.Signal();
}

void SubstanceSystem::AddHandleUser(prockit::RenderHandle* handle, InstanceID material)
{
    std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
    m_HandleUsers[handle].insert(material);
}

// Leaves the handle's entry in place even if its set becomes empty; ForgetHandle removes it
// together with the handle.
void SubstanceSystem::RemoveHandleUser(prockit::RenderHandle* handle, InstanceID material)
{
    std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
    auto found = m_HandleUsers.find(handle);
    if (found != m_HandleUsers.end())
        found->second.erase(material);
}

void SubstanceSystem::ReleaseInputImages(prockit::RenderHandle* handle)
{
    std::set<InstanceID> users;
    {
        std::lock_guard<std::mutex> lock(m_HandleUsersMutex);
        // The set is copied so that the mutex is not held while materials are looked up and their
        // images released.
        users = m_HandleUsers[handle];
    }
    for (InstanceID id : users)
        if (ProceduralMaterial* material = FindMaterial(id))
            for (SubstanceInputImage& image : material->GetData().inputImages)
                image.ReleaseDecoded();
}

// On the main thread with a busy worker, the handle may be in use by the kit, so the release is
// queued behind the running batch. Otherwise it happens at once.
void SubstanceSystem::ReleaseKitHandle(prockit::RenderHandle* handle)
{
    if (!Thread::CurrentThreadIsMainThread() || m_WorkerBusy.load() == 0)
    {
        prockit::RenderHandleRelease(handle);
        return;
    }
    SubstanceCommand command;
    command.kind = kCommandReleaseHandle;
    command.pointer = handle;
    AppendToWorker(command);
}

// Links the collected snapshots and sends each one back to the main thread, which takes over
// ownership. Broken ones are returned too, so that their flags reach the material.
void SubstanceSystem::PackPendingMaterials()
{
    if (!m_PackList.empty())
        PackSubstances(*this, m_PackList);
    bool generationFollows = false;
    InstanceID last = kInstanceIDNone;
    for (ProceduralMaterialData* snapshot : m_PackList)
    {
        const int32_t behavior = snapshot->loadingBehavior;
        // Link only means the material gets its package but no textures yet. That applies to
        // broken snapshots and, while playing, to behaviours 0 and 5 for which no generation was
        // requested.
        const bool linkOnly = snapshot->IsBroken() ||
                              (IsPlaying() && (behavior == 0 || behavior == 5) && (snapshot->flags & kProceduralGenerationRequested) == 0);
        if (!linkOnly && behavior != 0 && behavior != 5)
            generationFollows = true;
        // Read before the snapshot is posted, as the main thread may delete it straight
        // afterwards.
        last = snapshot->materialInstanceID;
        SubstanceCommand command;
        command.kind = linkOnly ? kCommandApplySnapshot : kCommandLinkedGenerate;
        command.pointer = snapshot;
        PostToMainThread(command, true);
    }
    // Posted after all snapshots, so the package has been applied to the material when the rebuild
    // is queued. One material is enough, since a rebuild works on the package as a whole.
    if (generationFollows)
    {
        SubstanceCommand command;
        command.kind = kCommandQueueRebuild;
        command.first = last;
        PostToMainThread(command, true);
    }
    m_PackListConsumed.fetch_add(int32_t(m_PackList.size()));
    m_PackList.clear();
    m_PackListSize = 0;
}

// Runs one generation and posts the outcome. The snapshot goes back in either case; with it go the
// rendered buffers or a single not-busy answer, so the request does not leave the material busy.
void SubstanceSystem::GenerateMaterial(ProceduralMaterialData* snapshot)
{
    if (m_GenerationEnabled.load() == 0)
    {
        SubstanceCommand command;
        command.kind = kCommandNotBusy;
        command.first = snapshot->materialInstanceID;
        PostToMainThread(command, true);
        DestroySnapshot(snapshot);
        return;
    }
    m_Linking = snapshot;
    for (auto& [texture, data] : m_CurrentOutputs)
        OnFree(data.buffer);
    m_CurrentOutputs.clear();
    // Kept aside because the snapshot is handed over before the outputs that need this ID.
    const InstanceID materialID = snapshot->materialInstanceID;
    const bool produced = snapshot->Generate(*this);
    // Held across all posts below, so one Update sees the snapshot and all its outputs together.
    // Split over two calls, the outputs could form two result lists and lower the busy count
    // twice.
    AcquireWorkerToMainLock();
    SubstanceCommand apply;
    apply.kind = kCommandApplySnapshot;
    apply.pointer = snapshot;
    PostToMainThread(apply, false);
    // A generation that produced nothing (a failed render) is answered as
    // not busy: no result would ever lower the material's busy count.
    if (produced && !m_CurrentOutputs.empty())
    {
        for (auto& [texture, data] : m_CurrentOutputs)
        {
            SubstanceCommand output;
            output.kind = kCommandOutput;
            output.first = materialID;
            output.second = texture;
            output.data = data;
            PostToMainThread(output, false);
        }
        // The posted commands own the buffers now; without this clear, the loop below would free
        // them a second time.
        m_CurrentOutputs.clear();
    }
    else
    {
        SubstanceCommand command;
        command.kind = kCommandNotBusy;
        command.first = materialID;
        PostToMainThread(command, false);
    }
    ReleaseWorkerToMainLock();
    // Frees what was rendered but not posted, which happens when Generate returned false.
    for (auto& [texture, data] : m_CurrentOutputs)
        OnFree(data.buffer);
    m_CurrentOutputs.clear();
    m_Linking = nullptr;
}
