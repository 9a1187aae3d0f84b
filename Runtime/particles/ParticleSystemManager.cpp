/*
 * Updates the listed particle systems once a frame in two halves that run from player loop slots.
 * The begin half prepares active systems, shares out collision raycasts and passes the updates to
 * job workers; collision and trigger systems are finished before it returns, while the rest run on
 * in groups. The end half waits for them, runs the systems' end steps and unlists systems that
 * have run dry. SyncJobs may do that waiting earlier for code that needs the results, and the
 * jobsInFlight flag keeps the end steps from running twice. The manager owns the system list, the
 * job arrays and the fences, so these must stay unchanged while workers read them.
 */
#include "Runtime/particles/ParticleSystemManager.h"

#include <algorithm>
#include <ctime>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/memory/TempAllocation.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/core/object/IParticleSystem.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/loop/TimeManager.h"
#include "Runtime/player/settings/QualitySettings.h"
#include "Runtime/serialize/transfer/ConvertingReadTransfer.h"

namespace ParticleManagerState
{
constexpr int kBeginUpdateSlot = 61;
constexpr int kEndUpdateSlot = 71;

ParticleSystemManager* s_Manager = nullptr;
// Not owned: the values are read through this pointer at each query, so they must outlive the
// override, which ends when null is set.
const ParticleTimeValues* s_TimeOverride = nullptr;

// What the engine core reaches the particles through.
class ParticlesModule : public IParticleSystem
{
public:
    void SyncJobs() override { ParticleSystem::SyncJobs(true); }
};
ParticlesModule* s_Module = nullptr;

void UpdateAfterSceneLoad(int32_t, AwakeAfterLoadQueue&, int32_t)
{
    // Begin and end run back to back, so the systems get a complete update before the callback
    // returns and no jobs are left running.
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

void HandleTransformChanged(ParticleSystem& system, MessageData& data)
{
    system.OnTransformChanged(data.GetInt());
}

// One run of consecutive update jobs, on one worker.
void RunUpdateGroup(void* data, unsigned index)
{
    // The group ends are running totals: with ends 3 and 5, group 0 runs jobs 0 to 2 and group 1
    // runs jobs 3 and 4. The arrays are read from the manager itself and must not be rebuilt until
    // updateFence is done.
    const ParticleSystemManager& manager = *static_cast<const ParticleSystemManager*>(data);
    const uint32_t begin = index == 0 ? 0u : manager.updateGroupEnds[index - 1];
    for (uint32_t j = begin; j < manager.updateGroupEnds[index]; ++j)
        manager.updateJobs[j].function(manager.updateJobs[j].userData);
}

// Descending by particle count; equal counts in any order.
bool CompareParticleCount(const JobDescription& a, const JobDescription& b)
{
    return static_cast<ParticleSystem*>(a.userData)->GetParticles().GetParticleCount() >
           static_cast<ParticleSystem*>(b.userData)->GetParticles().GetParticleCount();
}
} // namespace ParticleManagerState

ParticleSystemManager::ParticleSystemManager() : systems(kMemDynamicArray), updateJobs(kMemDynamicArray), updateGroupEnds(kMemDynamicArray), random(0)
{
    systems.reserve(32);
}

ParticleSystemManager::~ParticleSystemManager()
{
    // Running jobs read the manager's arrays, so both fences are waited for before the members are
    // destroyed.
    SyncJobFence(collisionFence);
    SyncJobFence(updateFence);
}

ParticleSystemManager* GetParticleSystemManager()
{
    return ParticleManagerState::s_Manager;
}

// Test values win over the clock. Without a time manager the defaults of ParticleTimeValues are
// returned.
ParticleTimeValues GetParticleTimeValues()
{
    if (ParticleManagerState::s_TimeOverride != nullptr)
        return *ParticleManagerState::s_TimeOverride;
    ParticleTimeValues values;
    if (const TimeManager* time = GetTimeManager())
    {
        values.deltaTime = time->GetDeltaTime();
        values.currentTime = time->GetCurTime();
        values.fixedStep = time->GetFixedDeltaTime();
        values.maximumParticleStep = time->GetMaximumParticleDeltaTime();
    }
    return values;
}

void SetParticleTimeValuesForTests(const ParticleTimeValues* values)
{
    ParticleManagerState::s_TimeOverride = values;
}

void SeedParticleSystemRandomForTests(uint32_t seed)
{
    if (ParticleManagerState::s_Manager != nullptr)
        ParticleManagerState::s_Manager->random.SetSeed(seed);
}

void InitializeParticleSystemClass()
{
    using namespace ParticleManagerState;
    RegisterFieldRename("ParticleSystem", "speed", "simulationSpeed");
    // Created only if absent, so a repeated call keeps the manager with its listed systems and its
    // random state.
    if (s_Manager == nullptr)
    {
        s_Manager = NORVA_NEW(ParticleSystemManager, kMemParticles)();
        s_Manager->random.SetSeed(static_cast<uint32_t>(std::time(nullptr)));
    }
    RegisterMessageHandler<ParticleSystem, &HandleTransformChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterParticleMeshShapeMessages();
    SetPlayerLoopSlot(kBeginUpdateSlot, &ParticleSystem::BeginUpdateAll);
    SetPlayerLoopSlot(kEndUpdateSlot, &ParticleSystem::EndUpdateAll);
    GetGlobalCallbacks().sceneLoaded.Register(&UpdateAfterSceneLoad);
    if (s_Module == nullptr)
    {
        s_Module = NORVA_NEW(ParticlesModule, kMemParticles)();
        SetIParticleSystem(s_Module);
    }
}

void CleanupParticleSystemClass()
{
    using namespace ParticleManagerState;
    // Jobs are finished and their end steps run while the manager still exists; SyncJobs does
    // nothing once the pointer is null.
    if (s_Manager != nullptr)
        ParticleSystem::SyncJobs(true);
    // The hooks come off before the deletions below, so neither the loop slots nor a scene load
    // can enter the update during teardown.
    GetGlobalCallbacks().sceneLoaded.Unregister(&UpdateAfterSceneLoad);
    SetPlayerLoopSlot(kBeginUpdateSlot, nullptr);
    SetPlayerLoopSlot(kEndUpdateSlot, nullptr);
    // The engine's interface pointer is cleared only if it still refers to this module, leaving
    // one installed by other code in place.
    if (GetIParticleSystem() == s_Module)
        SetIParticleSystem(nullptr);
    NORVA_DELETE(s_Module, kMemParticles);
    s_Module = nullptr;
    NORVA_DELETE(s_Manager, kMemParticles);
    s_Manager = nullptr;
}

void ParticleSystemManager::DistributeRaycastBudget()
{
    // Without quality settings the budget stays 0, and the systems that share it get no raycasts.
    int32_t budget = 0;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        budget = quality->GetCurrent().particleRaycastBudget;
    DistributeRaycastBudget(systems.data(), systems.size(), budget);
}

// Sets the number of raycasts each system may use in the coming update. Systems of quality below 1
// get one per particle outside the budget; the others share the budget in two passes, an equal
// share first and then the leftovers in list order.
void ParticleSystemManager::DistributeRaycastBudget(ParticleSystem* const* systems, size_t systemCount, int32_t budget)
{
    dynamic_array<ParticleSystem*> shared(kMemTempAlloc);
    for (size_t s = 0; s < systemCount; ++s)
    {
        ParticleSystem* system = systems[s];
        const int32_t quality = system->m_CollisionModule->quality;
        // The query interval is restarted only when the quality changes; doing so each time would
        // hold the countdown at its starting value.
        if (quality != system->m_CollisionQuality)
        {
            system->m_CollisionQueryInterval = quality == 2 ? 4 : 0;
            system->m_CollisionQueryCountdown = system->m_CollisionQueryInterval;
            system->m_CollisionQuality = quality;
        }
        // Cleared first, so a system that needs no queries in this update does not keep the budget
        // of an earlier one.
        system->m_RaycastBudget = 0;
        if (system->NeedsWorldCollisionQueries())
        {
            if (quality < 1)
                system->m_RaycastBudget = int32_t(std::min<size_t>(system->m_Particles->GetParticleCount(), 0x7FFFFFFF));
            else
                shared.push_back(system);
        }
        // Stepped after NeedsWorldCollisionQueries was asked, so that call sees this update's
        // value. An interval of 4 counts 4, 3, 2, 1, 0 and returns to 4, a cycle of five updates;
        // an interval of 0 stays at 0.
        system->m_CollisionQueryCountdown =
            system->m_CollisionQueryCountdown != 0 ? system->m_CollisionQueryCountdown - 1 : system->m_CollisionQueryInterval;
    }
    if (shared.empty())
        return;
    // Budget 100 for systems of 10, 80 and 80 particles makes a share of 33. The first pass gives
    // 10, 33 and 33 and leaves 24; the second gives all 24 to the second system, ending at 10, 57
    // and 33.
    const int32_t share = std::max(budget / int32_t(shared.size()), 0);
    for (ParticleSystem* system : shared)
    {
        const int32_t count = int32_t(std::min<size_t>(system->GetParticles().GetParticleCount(), 0x7FFFFFFF));
        const int32_t given = std::min(share, count);
        system->m_RaycastBudget = given;
        // The bound also turns a negative budget into 0, so the second pass cannot take raycasts
        // away.
        budget = std::max(budget - given, 0);
    }
    for (ParticleSystem* system : shared)
    {
        const int32_t count = int32_t(std::min<size_t>(system->GetParticles().GetParticleCount(), 0x7FFFFFFF));
        const int32_t extra = std::min(count - system->m_RaycastBudget, budget);
        system->m_RaycastBudget += extra;
        budget -= extra;
    }
}

// Splits the systems into those with a collision or trigger module, which BeginUpdateAll waits for
// at once, and the rest, which may run on until SyncJobs.
void ParticleSystemManager::BuildUpdateBatches(dynamic_array<JobDescription>& collisionJobs, dynamic_array<JobDescription>& otherJobs) const
{
    collisionJobs.clear();
    otherJobs.clear();
    collisionJobs.reserve(systems.size());
    otherJobs.reserve(systems.size());
    for (ParticleSystem* system : systems)
    {
        const JobDescription job{&ParticleSystem::UpdateJob, system};
        if (system->GetCollisionModule().enabled || system->GetTriggerModule().enabled)
            collisionJobs.push_back(job);
        else
            otherJobs.push_back(job);
    }
    // Batches of up to 64 jobs put their largest systems first; longer ones keep list order. The
    // counts compared must not change during the sort, so it has to happen before any job starts.
    for (dynamic_array<JobDescription>* jobs : {&collisionJobs, &otherJobs})
        if (jobs->size() <= 64)
            std::sort(jobs->begin(), jobs->end(), &ParticleManagerState::CompareParticleCount);
}

// Cuts updateJobs into consecutive runs of roughly equal cost and returns how many there are.
// Neighbouring small systems share a run, while a large one can fill a run alone.
unsigned ParticleSystemManager::GroupUpdateJobs(uint32_t workerCount)
{
    updateGroupEnds.clear();
    const size_t n = updateJobs.size();
    if (n == 0)
        return 0;
    const auto particlesOf = [this](size_t j) { return static_cast<ParticleSystem*>(updateJobs[j].userData)->GetParticles().GetParticleCount(); };
    // A system's own steps cost about as much as this many particles, so
    // systems that are still empty spread too.
    const size_t kSystemCost = 64;
    const int kMinParticlesPerGroup = 512;
    size_t total = 0;
    for (size_t j = 0; j < n; ++j)
        total += particlesOf(j) + kSystemCost;
    const int wanted = ComputeJobCountForWorkers(workerCount, int(std::min<size_t>(total, 0x7FFFFFFF)), kMinParticlesPerGroup);
    // At least one group keeps the division below valid, and no more groups than jobs keeps each
    // group from being empty.
    const size_t groups = std::min<size_t>(n, size_t(std::max(wanted, 1)));
    const size_t share = total / groups;
    size_t inGroup = 0;
    // The loop leaves the last group open, and the push after it closes that group at n. For 1000,
    // 400 and 36 particles the costs are 1064, 464 and 100; with two groups the share is 814, so
    // the first system stands alone and the ends are 1 and 3.
    for (size_t j = 0; j + 1 < n && updateGroupEnds.size() + 1 < groups; ++j)
    {
        inGroup += particlesOf(j) + kSystemCost;
        if (inGroup >= share)
        {
            updateGroupEnds.push_back(uint32_t(j + 1));
            inGroup = 0;
        }
    }
    updateGroupEnds.push_back(uint32_t(n));
    return unsigned(updateGroupEnds.size());
}

// --- the frame ---

void ParticleSystem::BeginUpdateAll()
{
    using namespace ParticleManagerState;
    ParticleSystemManager* manager = s_Manager;
    // A frame without elapsed time starts no update at all, so the systems keep their state while
    // time stands still.
    const float dt = GetParticleTimeValues().deltaTime;
    if (manager == nullptr || dt == 0.0f)
        return;
    // A sync left over from an earlier begin whose frame had no end.
    if (manager->jobsInFlight)
        SyncJobs(false);
    // PreUpdate and the jobs change the systems, so the device has to be past its fence first. The
    // sync above was asked not to wait for it.
    WaitForDeviceFence();
    for (size_t i = 0; i < manager->systems.size();)
    {
        ParticleSystem* system = manager->systems[i];
        GameObject* gameObject = system->GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        {
            system->PreUpdate(0, dt);
            ++i;
        }
        else
        {
            // Removal moves the last system into the gap, so the index stays put: taking A out of
            // A, B, C leaves C at index 0, which must still be looked at.
            system->RemoveFromManager();
        }
    }
    // Set for the inline run as well, because SyncJobs runs the end steps only while this flag is
    // up.
    manager->jobsInFlight = true;
    manager->DistributeRaycastBudget();
    dynamic_array<JobDescription> collisionJobs(kMemTempAlloc);
    for (ParticleSystem* system : manager->systems)
        system->m_UpdateDeltaTime = dt;
    // The second batch goes into the manager's own array rather than a local one, because the
    // groups read it after this function has returned.
    manager->BuildUpdateBatches(collisionJobs, manager->updateJobs);
    if (GetJobSystem() == nullptr)
    {
        // No workers (tools, tests, a forced inline run): the updates run here.
        for (const dynamic_array<JobDescription>* jobs : {&collisionJobs, &manager->updateJobs})
            for (const JobDescription& job : *jobs)
                job.function(job.userData);
        return;
    }
    ScheduleDifferentJobsConcurrent(manager->collisionFence, collisionJobs.data(), unsigned(collisionJobs.size()), kScheduleImmediate);
    const unsigned groups = manager->GroupUpdateJobs(GetJobWorkerCount());
    if (groups != 0)
        ScheduleJobForEach(manager->updateFence, &ParticleManagerState::RunUpdateGroup, manager, groups, nullptr, kScheduleDeferred);
    // Collision and trigger updates are complete when this function returns; only the grouped jobs
    // may still be running.
    if (manager->collisionFence.HasGroup())
        SyncJobFence(manager->collisionFence);
}

void ParticleSystem::EndUpdateAll()
{
    ParticleSystemManager* manager = ParticleManagerState::s_Manager;
    if (manager == nullptr)
        return;
    SyncJobs(true);
    for (size_t i = 0; i < manager->systems.size();)
    {
        ParticleSystem* system = manager->systems[i];
        // An empty system that may still emit stays listed. One that has also stopped emitting is
        // marked stopped and unlisted, and the index again stays on the system moved into its
        // place.
        if (system->GetParticles().GetParticleCount() == 0 && system->GetState().stopEmitting)
        {
            system->GetState().playState = kParticleStopped;
            system->RemoveFromManager();
        }
        else
        {
            ++i;
        }
    }
}

// Completes the updates in flight and runs each system's end step on the calling thread. Later
// calls in the same frame find the flag down and skip this part, so callers may ask freely.
void ParticleSystem::SyncJobs(bool waitForDevice)
{
    ParticleSystemManager* manager = ParticleManagerState::s_Manager;
    if (manager == nullptr)
        return;
    if (manager->jobsInFlight)
    {
        SyncJobFence(manager->collisionFence);
        SyncJobFence(manager->updateFence);
        // Lowered before the end steps, so a handler that calls SyncJobs again does not start them
        // a second time.
        manager->jobsInFlight = false;
        if (GetParticleTimeValues().deltaTime != 0.0f)
        {
            // An end step's handlers may unlist or destroy systems (the list
            // then moves its last one into the gap): walk the systems whose
            // update ran, each once, as long as it exists.
            dynamic_array<InstanceID> updated(kMemTempAlloc);
            updated.reserve(manager->systems.size());
            for (ParticleSystem* system : manager->systems)
                updated.push_back(system->GetInstanceID());
            for (const InstanceID id : updated)
            {
                Object* object = FindObjectByInstanceID(id);
                if (object != nullptr && object->Is<ParticleSystem>())
                    static_cast<ParticleSystem*>(object)->EndUpdate();
            }
        }
    }
    if (waitForDevice)
        WaitForDeviceFence();
}

void ParticleSystem::WaitForDeviceFence()
{
    ParticleSystemManager* manager = ParticleManagerState::s_Manager;
    if (manager == nullptr || manager->deviceFence == 0)
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().WaitOnCPUFence(manager->deviceFence);
    // Zero stands for no pending fence, so later calls return at once. Without a device there is
    // nothing to wait on and the fence is simply forgotten.
    manager->deviceFence = 0;
}

void ParticleSystem::UpdateJob(void* userData)
{
    // A job carries only this one pointer, so the raycast budget and time step are read from the
    // system, where BeginUpdateAll stored them before scheduling.
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    system.Update(0, system.m_RaycastBudget, system.m_UpdateDeltaTime);
}
