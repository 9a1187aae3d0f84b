#pragma once
// Reference-counted objects shared between threads. The count starts at 1
// and changes only atomically; the release that reaches 0 destroys the
// object and frees it under the label the releasing code names, which must
// be the label it was made with (NORVA_NEW).
#include <atomic>
#include <cstdint>

#include "Runtime/core/memory/MemoryLabel.h"

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // count references at once: one update where many holders take it.
    void Retain(int32_t count) { m_RefCount.fetch_add(count, std::memory_order_relaxed); }
    // True when this call destroyed the object.
    bool Release(MemoryLabel label);
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    // True when the caller holds the only reference; the other holders'
    // last uses (ordered by their releases) happen before what follows.
    bool IsSoleReference() const { return m_RefCount.load(std::memory_order_acquire) == 1; }

protected:
    virtual ~ThreadSharedObject() {}

private:
    std::atomic<int32_t> m_RefCount;
};

// The shared half of a weak reference: the owner clears the target when the
// target dies, so every holder sees null from then on.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(void* target = nullptr) : m_Target(target) {}

    void* GetTarget() const { return m_Target.load(std::memory_order_acquire); }
    void SetTarget(void* target) { m_Target.store(target, std::memory_order_release); }

protected:
    ~WeakPtrSharedData() override {}

private:
    std::atomic<void*> m_Target;
};
