#pragma once
// The physics kit's task interface: tasks the kit runs on its host's CPU
// dispatcher, and light tasks that run once their reference count drops to
// zero. A stand-in written for this engine; the kit's scheduling lives
// behind PxTaskManager.
#include <atomic>
#include <cstdint>

namespace physx
{
typedef uint32_t PxU32;
typedef int32_t PxI32;

class PxBaseTask;
class PxLightCpuTask;

// Hands ready tasks to the host's dispatcher.
class PxTaskManager
{
public:
    virtual ~PxTaskManager() {}
    virtual void submitTask(PxBaseTask& task) = 0;
};

class PxBaseTask
{
public:
    virtual ~PxBaseTask() {}
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    // After run: the task lets its continuation go on.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

// The host's CPU dispatcher: runs the tasks the kit hands it, on whatever
// threads the host has.
class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() {}
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

// A task that is ready when its last reference is removed.
class PxLightCpuTask : public PxBaseTask
{
public:
    ~PxLightCpuTask() override
    {
        mTm = nullptr;
        mCont = nullptr;
    }
    // Runs before continuation, which gains a reference until then.
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
    {
        mTm = &tm;
        mRefCount.store(1, std::memory_order_relaxed);
        mCont = continuation;
        if (auto* light = dynamic_cast<PxLightCpuTask*>(continuation))
            light->addReference();
    }
    PxBaseTask* getContinuation() const { return mCont; }
    virtual void addReference() { mRefCount.fetch_add(1, std::memory_order_acq_rel); }
    // The last reference submits the task.
    virtual void removeReference()
    {
        if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && mTm != nullptr)
            mTm->submitTask(*this);
    }
    virtual PxI32 getReference() const { return mRefCount.load(std::memory_order_acquire); }
    void release() override
    {
        if (auto* light = dynamic_cast<PxLightCpuTask*>(mCont))
            light->removeReference();
    }

protected:
    PxBaseTask* mCont = nullptr;
    std::atomic<PxI32> mRefCount{0};
};
} // namespace physx
