#pragma once
// The collector under the managed layer (Boehm GC, threads enabled), strong
// handles, finalisers and thread registration.
//
// InitializeCollector must run on the main thread before any other thread
// starts. Every thread that may hold managed pointers (on its stack or in
// registers) must be attached through AttachCurrentThread and detached before
// it exits: the collector only scans the stacks of threads it knows.

#include <cstddef>
#include <cstdint>

namespace trx
{
class Object;
struct Class;

void InitializeCollector();
bool IsCollectorInitialized();
// Stops the finaliser thread after running pending finalisers.
void ShutdownCollector();

// Raw collector memory. Scanned memory may hold managed pointers; atomic
// memory may not. Both are zeroed. Null only when memory is exhausted.
void* AllocateScanned(size_t size);
void* AllocateAtomic(size_t size);

// A new instance of klass with its C++ object constructed (fields at their
// defaults) and no managed constructor run. Raises OutOfMemoryException when
// memory is exhausted; returns null (with an error) for classes that can't be
// made from the class alone (strings, arrays, interfaces, abstract classes).
Object* AllocateObject(const Class* klass);
// The same for a known C++ type (size and constructor given).
Object* AllocateInstance(const Class* klass, size_t size, Object* (*construct)(void*));

template<class T>
T* New();

// Strong pinned handles: the target is kept alive (the collector never moves
// objects) until the handle is freed. -1 means no handle.
constexpr int32_t kNoHandle = -1;
int32_t NewStrongHandle(Object* target);
void FreeHandle(int32_t handle);
Object* GetHandleTarget(int32_t handle);
size_t GetLiveHandleCount();

// A full collection. Finalisers of what it found unreachable run afterwards
// on the finaliser thread.
void CollectGarbage();
// Blocks until the finalisers queued so far have run (tests, shutdown).
void WaitForPendingFinalizers();
// True on the finaliser thread.
bool IsFinalizerThread();
// How many collector blocks the calling thread has asked for so far (tests
// and benchmarks check that a path allocates nothing).
uint64_t GetThreadAllocationCount();
// Called on every thread for each collector block asked for, before it is
// made (the allocation benchmark names the places that allocate); null
// stops it.
void SetAllocationObserver(void (*observer)());

// Registers the calling thread with the collector; safe to call again on an
// attached thread. Returns false (quietly) when the collector isn't
// initialised, so an engine thread wrapper may call it unconditionally. A
// thread must detach before it ends.
bool AttachCurrentThread();
void DetachCurrentThread();
// Read on every call into managed code, so it is a plain thread-local flag.
extern __thread bool t_TrxThreadAttached;
inline bool IsCurrentThreadAttached()
{
    return t_TrxThreadAttached;
}

// Bounded waits that resume after the collector's suspend signals.
void SleepMilliseconds(int milliseconds);
} // namespace trx

#include "Platform/Trevix/ClassBuilder.h"

namespace trx
{
template<class T>
T* New()
{
    static_assert(std::is_base_of_v<Object, T>, "managed reference classes derive from trx::Object");
    return static_cast<T*>(AllocateInstance(ClassOf<T>(), sizeof(T), &ConstructManaged<T>));
}
} // namespace trx
