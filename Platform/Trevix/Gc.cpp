#include "Platform/Trevix/Gc.h"

#include <gc/gc.h>
#include <gc/javaxfc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Log.h"

namespace trx
{
// Set while the calling thread is registered with the collector through us:
// only such a thread's stack is scanned, so only it may hold what it makes.
__thread bool t_TrxThreadAttached = false;

// Lets the object header be written by the allocator only.
Object* ConstructObject(const Class* klass, void* memory, Object* (*construct)(void*))
{
    Object* object = construct(memory);
    ObjectHeaderAccess::SetClass(object, klass);
    return object;
}

namespace
{
std::atomic<bool> g_Initialized{false};

// ---- finaliser thread ----------------------------------------------------
struct FinalizerThread
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable roundDone;
    bool pending = false;
    bool stop = false;
    uint64_t rounds = 0;
    std::thread thread;
    std::thread::id id;
    // No thread could be made: finalisers run on whoever waits for them.
    bool inlineOnly = false;
};

FinalizerThread& GetFinalizer()
{
    static FinalizerThread* finalizer = new FinalizerThread();
    return *finalizer;
}

void NotifyFinalizer()
{
    FinalizerThread& finalizer = GetFinalizer();
    {
        std::lock_guard<std::mutex> guard(finalizer.lock);
        finalizer.pending = true;
    }
    finalizer.wake.notify_one();
}

void RunFinalizer(void* object, void*)
{
    Object* managed = static_cast<Object*>(object);
    try
    {
        managed->Finalize();
    }
    catch (const ManagedThrow& thrown)
    {
        TRX_LOG_ERROR("Exception in the finaliser of " + (managed->GetClass() ? managed->GetClass()->FullName() : std::string("?")) + ": " + DescribeException(thrown.Get()));
    }
    catch (const std::exception& error)
    {
        TRX_LOG_ERROR(std::string("Native exception in a finaliser: ") + error.what());
    }
    catch (...)
    {
        if (abi::__cxa_current_exception_type() == nullptr)
            throw;
        TRX_LOG_ERROR("Unknown native exception in a finaliser.");
    }
}

void FinalizerMain()
{
    FinalizerThread& finalizer = GetFinalizer();
    std::unique_lock<std::mutex> guard(finalizer.lock);
    while (true)
    {
        finalizer.wake.wait(guard, [&finalizer]() { return finalizer.pending || finalizer.stop; });
        const bool stopping = finalizer.stop;
        finalizer.pending = false;
        guard.unlock();
        // Attached only while it runs finalisers: idle, it holds no managed
        // pointer, and a collection need not stop it (nor wait for it).
        AttachCurrentThread();
        GC_invoke_finalizers();
        DetachCurrentThread();
        guard.lock();
        ++finalizer.rounds;
        finalizer.roundDone.notify_all();
        if (stopping)
            break;
    }
    guard.unlock();
}

// ---- handle table ----------------------------------------------------------
// Slots live in chunks that never move or go away, so a read takes no lock:
// the engine reads a wrapper's handle on every call into a script. Writers
// (new and free) serialise on the lock.
constexpr int32_t kHandleChunkBits = 12;
constexpr int32_t kHandleChunkSize = 1 << kHandleChunkBits;
constexpr int32_t kMaxHandleChunks = 4096; // 16M handles

struct HandleTable
{
    std::mutex lock;
    // Each chunk is uncollectable collector memory: scanned for pointers,
    // never freed by the collector, so every target stays alive.
    std::atomic<std::atomic<void*>*> chunks[kMaxHandleChunks] = {};
    std::atomic<int32_t> capacity{0};
    std::vector<int32_t> freeSlots;
    std::vector<bool> used;
    size_t live = 0;
};

HandleTable& GetHandles()
{
    static HandleTable* table = new HandleTable();
    return *table;
}

bool GrowHandles(HandleTable& table)
{
    const int32_t chunk = table.capacity.load(std::memory_order_relaxed) >> kHandleChunkBits;
    if (chunk >= kMaxHandleChunks)
        return false;
    void* memory = GC_MALLOC_UNCOLLECTABLE(size_t(kHandleChunkSize) * sizeof(std::atomic<void*>));
    if (memory == nullptr)
        return false;
    auto* slots = static_cast<std::atomic<void*>*>(memory);
    for (int32_t i = 0; i < kHandleChunkSize; ++i)
        new (&slots[i]) std::atomic<void*>(nullptr);
    table.chunks[chunk].store(slots, std::memory_order_release);
    const int32_t first = chunk << kHandleChunkBits;
    table.used.resize(size_t(first + kHandleChunkSize), false);
    for (int32_t i = first + kHandleChunkSize - 1; i >= first; --i)
        table.freeSlots.push_back(i);
    table.capacity.store(first + kHandleChunkSize, std::memory_order_release);
    return true;
}

std::atomic<void*>& HandleSlot(HandleTable& table, int32_t handle)
{
    return table.chunks[handle >> kHandleChunkBits].load(std::memory_order_acquire)[handle & (kHandleChunkSize - 1)];
}

thread_local bool t_FinalizerThread = false;
thread_local uint64_t t_Allocations = 0;
std::atomic<void (*)()> g_AllocationObserver{nullptr};

inline void CountAllocation()
{
    ++t_Allocations;
    if (void (*observer)() = g_AllocationObserver.load(std::memory_order_relaxed))
        observer();
}

[[gnu::cold, gnu::noinline]] void LogUnattached(const char* what, const Class* klass)
{
    TRX_LOG_ERROR(std::string(what) + (klass != nullptr ? " (" + klass->FullName() + ")" : std::string()) +
                  " on a thread that is not attached to the managed runtime; the collector does not scan its stack. Attach the thread first.");
}

inline bool CheckAttached(const char* what, const Class* klass = nullptr)
{
    if (t_TrxThreadAttached) [[likely]]
        return true;
    LogUnattached(what, klass);
    return false;
}

// Which libraries' writable data the collector scans for pointers: the
// program's own (where managed statics live) and the collector's. The
// others (the video codecs, the GL driver) hold tens of megabytes of data
// and no managed pointer, and the collector waits for a third of what it
// scans to be allocated before it collects: with them, some 15 MB of
// garbage piled up before the first collection.
int ScansStaticRootsOf(const char* library, void*, size_t)
{
    if (library == nullptr || *library == '\0')
        return 1;
    const char* slash = std::strrchr(library, '/');
    const char* name = slash != nullptr ? slash + 1 : library;
    return std::strncmp(name, "libgc.", 6) == 0 ? 1 : 0;
}
} // namespace

void ObjectHeaderAccess::SetClass(Object* object, const Class* klass)
{
    object->m_Class = klass;
}

void InitializeCollector()
{
    if (g_Initialized.load())
        return;
    GC_set_finalize_on_demand(1);
    GC_set_finalizer_notifier(&NotifyFinalizer);
    GC_register_has_static_roots_callback(&ScansStaticRootsOf);
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds back an asynchronous signal while its thread
    // waits for a mutex, and the collector stops the world by signalling
    // every attached thread. An attached thread waiting for the collector's
    // own lock (the finaliser thread between two finalisers, any thread
    // allocating) while another collects would never stop, and the
    // collection gives up and aborts. A signal it counts as synchronous is
    // delivered at once; nothing in the engine uses SIGSYS.
    GC_set_suspend_signal(SIGSYS);
#endif
    // The collector would start a marking thread per processor beside the
    // engine's own workers; a heap of this size marks as fast with four.
    if (std::getenv("GC_MARKERS") == nullptr && std::getenv("GC_NPROCS") == nullptr)
        GC_set_markers_count(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    GC_INIT();
    GC_allow_register_threads();
    // GC_INIT registered the calling thread.
    t_TrxThreadAttached = true;
    g_Initialized.store(true);
    FinalizerThread& finalizer = GetFinalizer();
    finalizer.stop = false;
    try
    {
        finalizer.thread = std::thread([]() {
            t_FinalizerThread = true;
            FinalizerMain();
        });
        finalizer.id = finalizer.thread.get_id();
    }
    catch (const std::system_error& error)
    {
        TRX_LOG_ERROR(std::string("Could not create thread 'Finalizer': ") + error.code().message() + "; finalisers run when the collector is waited for");
        finalizer.inlineOnly = true;
    }
}

bool IsCollectorInitialized()
{
    return g_Initialized.load();
}

void ShutdownCollector()
{
    if (!g_Initialized.load())
        return;
    FinalizerThread& finalizer = GetFinalizer();
    {
        std::lock_guard<std::mutex> guard(finalizer.lock);
        finalizer.stop = true;
    }
    finalizer.wake.notify_one();
    if (finalizer.thread.joinable())
        finalizer.thread.join();
    // The collector is conservative: a stale word on a stack can keep an
    // object nothing refers to past the last collection, and with it the
    // native record its finaliser would give back. At the end every object
    // left is finalised, so no record outlives the runtime.
    GC_finalize_all();
}

void* AllocateScanned(size_t size)
{
    if (!CheckAttached("Managed memory was asked for"))
        return nullptr;
    CountAllocation();
    return GC_MALLOC(size);
}

void* AllocateAtomic(size_t size)
{
    if (!CheckAttached("Managed memory was asked for"))
        return nullptr;
    CountAllocation();
    void* memory = GC_MALLOC_ATOMIC(size);
    if (memory != nullptr)
        std::memset(memory, 0, size);
    return memory;
}

Object* AllocateInstance(const Class* klass, size_t size, Object* (*construct)(void*))
{
    EnsureMetadataSealed();
    if (klass == nullptr || construct == nullptr)
        return nullptr;
    if (!CheckAttached("A managed object was asked for", klass))
        return nullptr;
    if (!IsUsableClass(klass))
    {
        RaiseException("System", "TypeLoadException",
                       ("Can't make an instance of " + (klass->registered ? klass->FullName() : std::string("an unregistered C++ type")) +
                        ": it is not a registered managed class, or its registration was refused.")
                           .c_str());
    }
    void* memory = klass->pointerFree ? AllocateAtomic(size) : AllocateScanned(size);
    if (memory == nullptr)
        RaiseOutOfMemoryException();
    Object* object = ConstructObject(klass, memory, construct);
    if (klass->hasFinalizer)
        GC_register_finalizer_no_order(memory, &RunFinalizer, nullptr, nullptr, nullptr);
    return object;
}

Object* AllocateObject(const Class* klass)
{
    if (klass == nullptr)
        return nullptr;
    EnsureMetadataSealed();
    if (!CheckAttached("A managed object was asked for", klass))
        return nullptr;
    if (!IsUsableClass(klass))
    {
        TRX_LOG_ERROR("Can't create an instance of managed class " + klass->FullName() + ": it is not registered, or its registration was refused.");
        return nullptr;
    }
    if (klass->variableSize || klass->isInterface || klass->isGenericDefinition || (klass->flags & kTypeAbstract) || klass->construct == nullptr)
    {
        if (!klass->isValueType)
        {
            TRX_LOG_ERROR("Can't create an instance of managed class " + klass->FullName() + " from its class alone.");
            return nullptr;
        }
    }
    if (klass->isValueType)
    {
        // A value class instance is a zeroed box.
        void* memory = klass->pointerFree ? AllocateAtomic(size_t(klass->instanceSize)) : AllocateScanned(size_t(klass->instanceSize));
        if (memory == nullptr)
            RaiseOutOfMemoryException();
        return ConstructObject(klass, memory, [](void* m) -> Object* { return new (m) BoxedValue(); });
    }
    return AllocateInstance(klass, size_t(klass->instanceSize), klass->construct);
}

int32_t NewStrongHandle(Object* target)
{
    if (target == nullptr)
        return kNoHandle;
    if (!g_Initialized.load())
    {
        // The table lives in collector memory; without a collector there is
        // no managed object to hold either.
        TRX_LOG_ERROR("A GC handle was asked for before the managed runtime started.");
        return kNoHandle;
    }
    HandleTable& table = GetHandles();
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.freeSlots.empty() && !GrowHandles(table))
    {
        TRX_LOG_ERROR("Out of GC handles.");
        return kNoHandle;
    }
    int32_t handle = table.freeSlots.back();
    table.freeSlots.pop_back();
    HandleSlot(table, handle).store(target, std::memory_order_release);
    table.used[size_t(handle)] = true;
    ++table.live;
    return handle;
}

void FreeHandle(int32_t handle)
{
    if (handle == kNoHandle)
        return;
    HandleTable& table = GetHandles();
    std::lock_guard<std::mutex> guard(table.lock);
    if (handle < 0 || handle >= table.capacity.load(std::memory_order_relaxed) || !table.used[size_t(handle)])
    {
        TRX_LOG_ERROR("Freeing a GC handle that is not in use: " + std::to_string(handle));
        return;
    }
    HandleSlot(table, handle).store(nullptr, std::memory_order_release);
    table.used[size_t(handle)] = false;
    table.freeSlots.push_back(handle);
    --table.live;
}

Object* GetHandleTarget(int32_t handle)
{
    if (handle == kNoHandle)
        return nullptr;
    HandleTable& table = GetHandles();
    if (handle < 0 || handle >= table.capacity.load(std::memory_order_acquire))
    {
        TRX_LOG_ERROR("Reading a GC handle that was never handed out: " + std::to_string(handle));
        return nullptr;
    }
    // A freed handle reads null.
    return static_cast<Object*>(HandleSlot(table, handle).load(std::memory_order_acquire));
}

size_t GetLiveHandleCount()
{
    HandleTable& table = GetHandles();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.live;
}

void CollectGarbage()
{
    if (!g_Initialized.load() || !CheckAttached("A collection was asked for"))
        return;
    GC_gcollect();
    if (GC_should_invoke_finalizers())
        NotifyFinalizer();
}

void WaitForPendingFinalizers()
{
    if (!g_Initialized.load())
        return;
    FinalizerThread& finalizer = GetFinalizer();
    if (IsFinalizerThread() || finalizer.inlineOnly)
    {
        for (int round = 0; round < 8 && GC_should_invoke_finalizers(); ++round)
            GC_invoke_finalizers();
        return;
    }
    // A finaliser may make more objects finalisable; a few rounds drain that.
    for (int round = 0; round < 8; ++round)
    {
        std::unique_lock<std::mutex> guard(finalizer.lock);
        if (finalizer.stop)
            return;
        const uint64_t target = finalizer.rounds + 1;
        finalizer.pending = true;
        finalizer.wake.notify_one();
        finalizer.roundDone.wait(guard, [&finalizer, target]() { return finalizer.rounds >= target || finalizer.stop; });
        guard.unlock();
        if (!GC_should_invoke_finalizers())
            return;
    }
}

uint64_t GetThreadAllocationCount()
{
    return t_Allocations;
}

void SetAllocationObserver(void (*observer)())
{
    g_AllocationObserver.store(observer, std::memory_order_relaxed);
}

bool IsFinalizerThread()
{
    return t_FinalizerThread;
}

bool AttachCurrentThread()
{
    // Engine threads attach on start whether or not managed code runs in
    // this process; without a collector there is nothing to register with.
    if (!g_Initialized.load())
        return false;
    if (t_TrxThreadAttached)
        return true;
    if (GC_thread_is_registered())
    {
        t_TrxThreadAttached = true;
        return true;
    }
    GC_stack_base base;
    if (GC_get_stack_base(&base) != GC_SUCCESS)
    {
        TRX_LOG_ERROR("Can't find the stack of the thread being attached to the managed collector.");
        return false;
    }
    const int result = GC_register_my_thread(&base);
    t_TrxThreadAttached = result == GC_SUCCESS || result == GC_DUPLICATE;
    return t_TrxThreadAttached;
}

void DetachCurrentThread()
{
    if (!g_Initialized.load() || !t_TrxThreadAttached)
        return;
    t_TrxThreadAttached = false;
    GC_unregister_my_thread();
}

void SleepMilliseconds(int milliseconds)
{
    timespec remaining{milliseconds / 1000, long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}
} // namespace trx
