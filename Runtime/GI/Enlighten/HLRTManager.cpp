/*
 * Runs the lighting kit's tasks on a fixed set of threads and queues changes to its systems and
 * probe sets. Execute hands each worker one record through its start semaphore and blocks until
 * all have signalled done; the workers sleep between calls. Setup must come before Execute, and
 * Shutdown joins the threads before their state is freed. The queue functions only wrap an
 * identity, a value and a member pointer into a command for the update manager.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include <algorithm>

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/threads/Semaphore.h"
#include "Runtime/core/threads/Thread.h"

// Eight processors at 25 % give 2; at 10 % the product 0.8 truncates to 0 and the answer is 1.
// Usage above 100 counts as 100.
int GetWantedWorkerCount(int processorCount, int runtimeCPUUsage)
{
    const float f = std::clamp(float(runtimeCPUUsage) / 100.0f, 0.0f, 1.0f);
    const int c = std::min(int(float(processorCount) * f), processorCount);
    return c < 2 ? 1 : c;
}

// The mailbox between Execute and one thread. Execute writes task before signalling start; the
// worker clears it before signalling done, so the semaphores decide whose turn it is.
struct HLRTThreadGroup::Worker
{
    Thread* thread = nullptr;
    const Enlighten::TaskRecord* task = nullptr;
    Semaphore start;
    Semaphore done;
};

namespace
{
void* EnlightenWorkerLoop(void* user)
{
    HLRTThreadGroup::Worker& worker = *static_cast<HLRTThreadGroup::Worker*>(user);
    worker.thread->SetPriority(Thread::kBelowNormalPriority);
    PrintConsole("  Thread -> id: %llx -> priority: %d \n", (unsigned long long)Thread::GetCurrentThreadID(), worker.thread->GetPriority());
    for (;;)
    {
        worker.start.WaitForSignal();
        // Checked right after waking, because Shutdown uses the same semaphore to rouse a sleeping
        // worker.
        if (worker.thread->IsQuitSignaled())
            break;
        if (worker.task != nullptr)
        {
            const Enlighten::TaskRecord& task = *worker.task;
            // Cancellation is looked at only after a task has run, so at least one is attempted
            // and none is cut off midway.
            while (Enlighten::RunNextTask(task.worker, task.threadIndex) && (task.cancel == nullptr || !task.cancel->IsCancelled()))
            {
            }
            // Must precede the done signal. Once that is given, Execute may return and be called
            // again, and a late clear or reset would wipe out the new task or its start signal.
            worker.task = nullptr;
            worker.start.Reset();
            worker.done.Signal();
        }
    }
    return nullptr;
}
} // namespace

HLRTThreadGroup::HLRTThreadGroup(int count) : m_NumThreads(std::max(1, count)) {}

HLRTThreadGroup::~HLRTThreadGroup()
{
    Shutdown();
}

void HLRTThreadGroup::Release()
{
    delete this;
}

void HLRTThreadGroup::Setup()
{
    // Ends the threads of an earlier Setup, so calling it again does not leak them.
    Shutdown();
    m_Threads.assign(size_t(GetNumThreads()), nullptr);
    m_Workers.assign(size_t(GetNumThreads()), nullptr);
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        m_Threads[i] = new Thread();
        m_Workers[i] = new Worker();
    }
    PrintConsole("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Worker& worker = *m_Workers[i];
        worker.task = nullptr;
        // Set before Run, as the loop uses its thread pointer at once.
        worker.thread = m_Threads[i];
        worker.start.Reset();
        m_Threads[i]->SetName("EnlightenWorker");
        m_Threads[i]->Run(&EnlightenWorkerLoop, &worker);
    }
}

void HLRTThreadGroup::Shutdown()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // Quit is flagged before the wake-up. The other way round, a worker could wake, see
        // neither quit nor task and go back to sleep, and WaitForExit would not return.
        m_Threads[i]->SignalQuit();
        m_Workers[i]->start.Signal();
        m_Threads[i]->WaitForExit();
    }
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        delete m_Threads[i];
        m_Threads[i] = nullptr;
        delete m_Workers[i];
        m_Workers[i] = nullptr;
    }
    m_Threads.clear();
    m_Workers.clear();
}

// The array needs one record per thread, and the records must stay valid until the return. Each
// worker has a single task slot, so two calls must not overlap.
void HLRTThreadGroup::Execute(const Enlighten::TaskRecord* tasks)
{
    if (tasks == nullptr)
        return;
    for (size_t i = 0; i < m_Workers.size(); ++i)
    {
        m_Workers[i]->task = &tasks[i];
        // Reset before start is signalled; afterwards it could erase the signal of a worker that
        // finished quickly and leave the wait below hanging.
        m_Workers[i]->done.Reset();
        m_Workers[i]->start.Signal();
    }
    for (Worker* worker : m_Workers)
        worker->done.WaitForSignal();
}

AtlasedSystem::~AtlasedSystem()
{
    if (m_AtlasTextures != nullptr)
    {
        m_AtlasTextures->refCount.fetch_sub(1);
        m_AtlasTextures->refCount.fetch_sub(1);
    }
}

void AtlasedSystem::UpdateOutput()
{
    // Asked before the base call, so the answer describes the output about to be taken over.
    // Without new output the atlas is not marked and needs no upload.
    const bool fresh = GetSolutionSpace() != nullptr && GetSolutionSpace()->HasNewOutput();
    if (!fresh)
        return;
    Enlighten::CpuSystem::UpdateOutput();
    if (m_AtlasTextures != nullptr)
    {
        m_AtlasTextures->dirty[0].store(1);
        m_AtlasTextures->dirty[1].store(1);
    }
}

void HLRTManager::Release()
{
    delete this;
}

// The texture takes over the updater and releases it in its own Release.
NorvaGPUTexture* NorvaGPUTexture::Create(NorvaGPUTextureUpdater* updater)
{
    return updater != nullptr ? new NorvaGPUTexture(updater) : nullptr;
}

void NorvaGPUTexture::Release()
{
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    delete this;
}

// The member is called when the command executes, not here. The command stores its own copies of
// the identity and the parameter.
void QueueSetSystemParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Enlighten::GeoGuid& system,
                             void (Enlighten::BaseSystem::*member)(Enlighten::GeoGuid), const Enlighten::GeoGuid& parameter)
{
    manager.Dispatch(SetParameterCommand<Enlighten::BaseSystem, Enlighten::GeoGuid>(system, parameter, member));
}

void QueueSetSystemAlbedoData(Enlighten::MultithreadCpuUpdateManager& manager, const Enlighten::GeoGuid& system,
                              void (Enlighten::BaseSystem::*member)(Enlighten::SystemAlbedoData), const Enlighten::SystemAlbedoData& data)
{
    manager.Dispatch(SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>(system, data, member));
}

// Here the identity is looked up among the worker's probe sets, not its systems.
void QueueSetProbeSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Enlighten::GeoGuid& probeSet,
                               void (Enlighten::BaseProbeSet::*member)(Enlighten::GeoGuid), const Enlighten::GeoGuid& parameter)
{
    manager.Dispatch(SetParameterCommand<Enlighten::BaseProbeSet, Enlighten::GeoGuid>(probeSet, parameter, member));
}
