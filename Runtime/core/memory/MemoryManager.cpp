#include "Runtime/core/memory/MemoryManager.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Runtime/core/logging/ConsoleOutput.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/DebugAllocator.h"
#include "Runtime/core/memory/DynamicHeapAllocator.h"
#include "Runtime/core/memory/IphoneNewLabelAllocator.h"
#include "Runtime/core/memory/LowLevelAllocator.h"
#include "Runtime/core/memory/NorvaDefaultAllocator.h"
#include "Runtime/core/memory/StackAllocator.h"
#include "Runtime/core/memory/TLSAllocator.h"
#include "Runtime/core/memory/ThreadsafeLinearAllocator.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/CommandLine.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/CheckedProduct.h"

namespace
{
typedef NorvaDefaultAllocator<LowLevelAllocator> DefaultHeap;
typedef DynamicHeapAllocator<LowLevelAllocator> FallbackHeap;
typedef TLSAllocator<StackAllocator> ThreadTempAllocator;

const size_t kFallbackPoolSize = 1024 * 1024;
const size_t kTempJobBlockSize = 256 * 1024;
const int kTempJobMaxBlocks = 64;

// The manager and its allocators exist before any heap does and are never
// freed, so they live here. Creation happens on the main thread during start-up.
const size_t kArenaSize = 64 * 1024;
alignas(64) unsigned char g_Arena[kArenaSize];
size_t g_ArenaUsed = 0;

template<class T, class... Args>
T* ArenaNew(Args&&... args)
{
    size_t start = (g_ArenaUsed + alignof(T) - 1) & ~(alignof(T) - 1);
    if (start + sizeof(T) > kArenaSize)
    {
        fputs("   Memory manager arena is too small for its allocators.\n", stderr);
        abort();
    }
    g_ArenaUsed = start + sizeof(T);
    return new (g_Arena + start) T(static_cast<Args&&>(args)...);
}

const char* const kOverflowMessage = "Overflow in memory allocator.";

// The heaps sit on the C library's malloc, which by default gives freed pages
// back to the system as soon as 128 KiB lie free at the top of the heap and
// maps every block from 128 KiB up on its own, until the first such block is
// freed and it raises both limits for the rest of the run. An engine frees
// and allocates the same amounts frame after frame, so the page faults of
// refilling given-back memory would be paid again and again: the limits are
// set once, before the heaps serve anything, to the highest values the C
// library's own rule reaches (a block of 32 MiB or more has its own mapping,
// which goes back when freed; up to twice that is kept free at the top).
void ConfigureSystemHeap()
{
#if defined(__GLIBC__)
    const int kOwnMappingFrom = 32 * 1024 * 1024;
    // A sanitizer's heap ignores these settings (and answers 0): nothing to do then.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    mallopt(M_TRIM_THRESHOLD, 2 * kOwnMappingFrom);
#endif
}

// At least 16 and a multiple of 16; 0 when the request is beyond any allocator.
size_t NormalizeAlignment(size_t alignment)
{
    if (alignment == 0)
        return 16;
    return ((alignment - 1) | 15) + 1;
}

// Room is kept for the largest header any allocator adds.
bool RequestOverflows(size_t size, size_t alignment)
{
    const size_t kHeadroom = 65536;
    if (alignment == 0 || alignment > SIZE_MAX - kHeadroom)
        return true;
    return size > SIZE_MAX - kHeadroom - alignment;
}

void LogOverflow(int options)
{
    int mode = (options & kAllocateOptionReturnNullIfOutOfMemory) ? kLogModeWarning : kLogModeFatalError;
    LogString(kOverflowMessage, 0, __FILE__, __LINE__, mode, 0, 0);
}

void PrintPlainConsoleText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintPlainConsoleText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleAtLevel(kConsoleLevelPlain, format, arguments);
    va_end(arguments);
}

void LogMissingAllocator(MemoryLabel label)
{
    ErrorString(Format("No allocator serves memory label %d.", static_cast<int>(label)));
}
}

MemoryManager& GetMemoryManager()
{
    static MemoryManager* manager = ArenaNew<MemoryManager>();
    return *manager;
}

MemoryManager::MemoryManager()
    : m_Allocators()
    , m_NumAllocators(0)
    , m_MainThreadAllocatorsInitialized(false)
    , m_IsInitialized(false)
    , m_IsDebugAllocator(false)
    , m_ThreadTempAllocator(nullptr)
    , m_FallbackAllocator(nullptr)
    , m_CustomAllocators()
    , m_CustomAllocatorMutex(nullptr)
    , m_LabelAllocators()
{
    // Until the real heaps exist every label is served by the fallback.
    m_FallbackAllocator = ArenaNew<FallbackHeap>(kFallbackPoolSize, 0, true, "ALLOC_FALLBACK");
    RouteAllLabelsTo(m_FallbackAllocator);
    for (int i = 0; i < kCustomLabelSlots; ++i)
        m_CustomAllocators[i] = static_cast<uintptr_t>(i + 1);
    m_CustomAllocatorMutex = ArenaNew<Mutex>();
}

void MemoryManager::RouteAllLabelsTo(BaseAllocator* allocator)
{
    for (BaseAllocator*& entry : m_LabelAllocators)
        entry = allocator;
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators >= kMaxAllocators)
    {
        fputs("   Too many allocators registered with the memory manager.\n", stderr);
        abort();
    }
    m_Allocators[m_NumAllocators++] = allocator;
}

void MemoryManager::InitializeMainThreadAllocators()
{
    ConfigureSystemHeap();
    if (HasCommandLineArgument("debugallocator"))
        InitializeDebugAllocator();
    else
        InitializeDefaultAllocators();

    BaseAllocator* threadTemp = ArenaNew<ThreadTempAllocator>("ALLOC_TEMP_THREAD");
    RegisterAllocator(threadTemp);
    m_LabelAllocators[kMemTempAlloc] = threadTemp;
    m_ThreadTempAllocator = threadTemp;
    m_MainThreadAllocatorsInitialized = true;
    m_IsInitialized = true;
}

void MemoryManager::InitializeDefaultAllocators()
{
    BaseAllocator* defaultHeap = ArenaNew<DefaultHeap>("ALLOC_DEFAULT");
    RegisterAllocator(defaultHeap);
    RouteAllLabelsTo(defaultHeap);

    BaseAllocator* tempJob = ArenaNew<ThreadsafeLinearAllocator>(kTempJobBlockSize, kTempJobMaxBlocks, "ALLOC_TEMP_JOB");
    RegisterAllocator(tempJob);
    BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>("IOS new_delete");
    RegisterAllocator(newDelete);
    BaseAllocator* gameObject = ArenaNew<DefaultHeap>("ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObject);
    BaseAllocator* gfx = ArenaNew<DefaultHeap>("ALLOC_GFX");
    RegisterAllocator(gfx);
    BaseAllocator* profiler = ArenaNew<DefaultHeap>("ALLOC_PROFILER");
    RegisterAllocator(profiler);

    const struct
    {
        MemoryLabel label;
        BaseAllocator* allocator;
    } routes[] = {
        {kMemTempJobAlloc, tempJob},
        {kMemNewDelete, newDelete},
        {kMemDynamicGeometry, gfx},
        {kMemVertexData, gfx},
        {kMemImmediateGeometry, gfx},
        {kMemGeometry, gfx},
        {kMemBatchedGeometry, gfx},
        {kMemTexture, gfx},
        {kMemBaseObject, gameObject},
        {kMemProfiler, profiler},
        {kMemMemoryProfiler, profiler},
        {kMemMemoryProfilerString, profiler},
    };
    for (const auto& route : routes)
        if (route.allocator != nullptr)
            m_LabelAllocators[route.label] = route.allocator;
}

void MemoryManager::InitializeDebugAllocator()
{
    std::string value = GetFirstCommandLineValue("debugallocator");
    BaseAllocator* debug = ArenaNew<DebugAllocator>("ALLOC_DEBUG", DebugAllocator::GuardModeFromSwitchValue(value.c_str()));
    RegisterAllocator(debug);
    RouteAllLabelsTo(debug);
    m_IsDebugAllocator = true;
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label)
{
    if (label >= 0 && label < kMemLabelCount)
        return m_LabelAllocators[label];
    if (label >= kMemFirstCustomLabel && label < kMemFirstCustomLabel + kCustomLabelSlots)
    {
        uintptr_t slot = m_CustomAllocators[label - kMemFirstCustomLabel];
        if (slot <= static_cast<uintptr_t>(kCustomLabelSlots))
            return nullptr;
        return reinterpret_cast<BaseAllocator*>(slot);
    }
    return nullptr;
}

BaseAllocator* MemoryManager::SetAllocatorForTesting(MemoryLabel label, BaseAllocator* allocator)
{
    if (label < 0 || label >= kMemLabelCount)
        return nullptr;
    BaseAllocator* previous = m_LabelAllocators[label];
    m_LabelAllocators[label] = allocator;
    return previous;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    alignment = NormalizeAlignment(alignment);
    if (RequestOverflows(size, alignment))
    {
        LogOverflow(options);
        return nullptr;
    }
    if (!m_IsInitialized)
        return m_FallbackAllocator->Allocate(size, alignment);

    if (label == kMemTempAlloc)
    {
        if (m_ThreadTempAllocator != nullptr)
        {
            if (void* result = m_ThreadTempAllocator->Allocate(size, alignment))
                return result;
        }
        // No stack on this thread.
        label = kMemTempOverflow;
    }

    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr)
    {
        LogMissingAllocator(label);
        return nullptr;
    }
    void* result = allocator->Allocate(size, alignment);
    if (result != nullptr || (options & kAllocateOptionReturnNullIfOutOfMemory))
        return result;
    ReportOutOfMemory(size, alignment, label, line, file);
    return nullptr;
}

void* MemoryManager::ReallocateAcross(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    // Without an owner the old size is unknown and nothing can be copied safely.
    BaseAllocator* owner = FindAllocatorOwning(pointer);
    if (owner == nullptr)
    {
        ErrorString("Reallocating memory that no allocator owns; the request is refused.");
        return nullptr;
    }
    void* result = Allocate(size, alignment, label, options, file, line);
    if (result == nullptr)
        return nullptr;
    size_t oldSize = owner->GetPtrSize(pointer);
    memcpy(result, pointer, oldSize < size ? oldSize : size);
    owner->Deallocate(pointer);
    return result;
}

void* MemoryManager::Reallocate(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    if (pointer == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(pointer, label);
        return nullptr;
    }
    alignment = NormalizeAlignment(alignment);
    if (RequestOverflows(size, alignment))
    {
        LogOverflow(options);
        return nullptr;
    }
    if (!m_IsInitialized)
    {
        if (m_FallbackAllocator->Contains(pointer))
            return m_FallbackAllocator->Reallocate(pointer, size, alignment);
        return ReallocateAcross(pointer, size, alignment, label, options, file, line);
    }

    if (label == kMemTempAlloc)
    {
        if (m_ThreadTempAllocator != nullptr && m_ThreadTempAllocator->Contains(pointer))
        {
            if (void* result = m_ThreadTempAllocator->Reallocate(pointer, size, alignment))
                return result;
        }
        label = kMemTempOverflow;
    }

    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr)
    {
        LogMissingAllocator(label);
        return nullptr;
    }
    // Handing another allocator's block to this one's Reallocate would
    // corrupt its heap, so ownership is checked first for every label.
    if (!allocator->Contains(pointer))
        return ReallocateAcross(pointer, size, alignment, label, options, file, line);

    if (void* result = allocator->Reallocate(pointer, size, alignment))
        return result;
    if (label == kMemTempLabels || label == kMemTempJobAlloc)
        return ReallocateAcross(pointer, size, alignment, kMemTempOverflow, options, file, line);
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        ReportOutOfMemory(size, alignment, label, line, file);
    return nullptr;
}

void MemoryManager::Deallocate(void* pointer, MemoryLabel label)
{
    if (pointer == nullptr)
        return;
    if (!m_IsInitialized)
    {
        DeallocateUnknown(pointer);
        return;
    }
    if (label == kMemTempAlloc)
    {
        if (m_ThreadTempAllocator != nullptr && m_ThreadTempAllocator->TryDeallocate(pointer))
            return;
        label = kMemTempOverflow;
    }
    // Every label checks ownership before freeing: a block freed under the
    // wrong label still reaches the allocator that made it.
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator != nullptr && allocator->TryDeallocate(pointer))
        return;
    DeallocateUnknown(pointer);
}

void MemoryManager::DeallocateUnknown(void* pointer)
{
    if (pointer == nullptr)
        return;
    if (BaseAllocator* owner = FindAllocatorOwning(pointer))
    {
        owner->Deallocate(pointer);
        return;
    }
    // Before start-up and after shutdown, blocks of destroyed allocators land
    // here; they are simply dropped.
    if (!m_IsInitialized)
        return;
    // Handing memory we did not allocate to free() would corrupt the heap;
    // leaking it is the safe answer.
    static std::atomic<bool> s_Reported{false};
    if (!s_Reported.exchange(true))
        ErrorString("Memory manager was asked to free memory that no allocator owns; it is left allocated.");
}

BaseAllocator* MemoryManager::FindAllocatorOwning(const void* pointer)
{
    if (pointer == nullptr)
        return nullptr;
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsAssigned() && allocator->Contains(pointer))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(pointer))
        return m_FallbackAllocator;
    {
        Mutex::AutoLock lock(*m_CustomAllocatorMutex);
        for (uintptr_t slot : m_CustomAllocators)
        {
            if (slot <= static_cast<uintptr_t>(kCustomLabelSlots))
                continue;
            BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(slot);
            if (allocator->Contains(pointer))
                return allocator;
        }
    }
    if (m_ThreadTempAllocator != nullptr && m_ThreadTempAllocator->Contains(pointer))
        return m_ThreadTempAllocator;
    return nullptr;
}

void MemoryManager::ThreadInitialize(size_t blockSize)
{
    if (Thread::CurrentThreadIsMainThread() && !m_MainThreadAllocatorsInitialized)
        InitializeMainThreadAllocators();
    // With the debug allocator every temporary request should reach the
    // guard pages, so threads get no stack and TempAlloc falls through.
    if (m_IsDebugAllocator || m_ThreadTempAllocator == nullptr || m_ThreadTempAllocator->IsAssigned())
        return;
    MemoryLabel overflowLabel = Thread::CurrentThreadIsMainThread() ? kMemTempJobAlloc : kMemTempOverflow;
    StackAllocator* stack = NORVA_NEW(StackAllocator, kMemManager)(blockSize, overflowLabel, "ALLOC_TEMP_THREAD");
    if (stack != nullptr)
        m_ThreadTempAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!Thread::CurrentThreadIsMainThread())
        return;

    m_IsInitialized = false;
    m_ThreadTempAllocator = nullptr;
    for (int i = m_NumAllocators - 1; i >= 0; --i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_NumAllocators = 0;
    RouteAllLabelsTo(m_FallbackAllocator);
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

namespace
{
// Set while this thread reports: whatever the report itself fails to
// allocate is only printed, so the report cannot recurse.
thread_local bool t_ReportingOutOfMemory = false;

struct OutOfMemoryReportScope
{
    OutOfMemoryReportScope() { t_ReportingOutOfMemory = true; }
    ~OutOfMemoryReportScope() { t_ReportingOutOfMemory = false; }
    OutOfMemoryReportScope(const OutOfMemoryReportScope&) = delete;
    OutOfMemoryReportScope& operator=(const OutOfMemoryReportScope&) = delete;
};
}

void ReportOutOfMemory(size_t size, size_t alignment, MemoryLabel label, int line, const char* file)
{
    // The log path builds strings through the global new: a failure of the
    // global new itself, or of anything the report needs, is printed from a
    // fixed buffer and goes no further.
    if (t_ReportingOutOfMemory || label == kMemNewDelete)
    {
        char fixed[512];
        const int written = snprintf(fixed, sizeof(fixed),
            "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %d alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
            size, static_cast<int>(alignment), GetMemoryLabelName(label), line, file != nullptr ? file : "");
        WriteConsoleText(written >= 0 && static_cast<size_t>(written) < sizeof(fixed) ? fixed : "Could not allocate memory: System out of memory!\n");
        return;
    }
    OutOfMemoryReportScope scope;

    const size_t kHeapBufferSize = 32 * 1024;
    const size_t kStackBufferSize = 512;
    char stackBuffer[kStackBufferSize];
    char* heapBuffer = static_cast<char*>(AllocateMemory(kHeapBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    char* buffer = heapBuffer != nullptr ? heapBuffer : stackBuffer;
    size_t capacity = heapBuffer != nullptr ? kHeapBufferSize : kStackBufferSize;

    int written = snprintf(buffer, capacity,
        "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %d alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
        size, static_cast<int>(alignment), GetMemoryLabelName(label), line, file != nullptr ? file : "");
    const char* text = buffer;
    if (written < 0 || static_cast<size_t>(written) >= capacity)
    {
        text = "Could not allocate memory: System out of memory!\n";
    }
    else if (heapBuffer != nullptr && capacity - written > 17)
    {
        size_t used = static_cast<size_t>(written);
        used += snprintf(buffer + used, capacity - used, "Memory overview\n\n");
        MemoryManager& manager = GetMemoryManager();
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        {
            BaseAllocator* allocator = manager.GetAllocatorAt(i);
            int length = snprintf(buffer + used, capacity - used, "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                allocator->GetName(), allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
            if (length < 0 || static_cast<size_t>(length) >= capacity - used)
            {
                buffer[used] = '\0';
                break;
            }
            used += static_cast<size_t>(length);
        }
    }

    PrintPlainConsoleText("%s", text);
    // Logging needs memory too; when there is none the printed report stands
    // and the allocation still answers null.
    try
    {
        LogString(text, 0, file != nullptr ? file : "", line, kLogModeOutOfMemory, 0, 0);
    }
    catch (const std::bad_alloc&)
    {
    }
    if (heapBuffer != nullptr)
        FreeMemory(heapBuffer, kMemTempAlloc);
}

void* AllocateMemory(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

void* ReallocateMemory(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line)
{
    return GetMemoryManager().Reallocate(pointer, size, alignment, label, options, file, line);
}

void FreeMemory(void* pointer, MemoryLabel label)
{
    if (pointer == nullptr)
        return;
    GetMemoryManager().Deallocate(pointer, label);
}

void* NewWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    return AllocateMemory(size, alignment, label, kAllocateOptionNone, file, line);
}

void DeleteWithLabel(void* pointer, MemoryLabel label) noexcept
{
    FreeMemory(pointer, label);
}

void* CallocMemory(size_t count, size_t size)
{
    size_t bytes = 0;
    if (!CheckedProduct(count, size, &bytes))
    {
        LogString(kOverflowMessage, 0, __FILE__, __LINE__, kLogModeFatalError, 0, 0);
        return nullptr;
    }
    return calloc(count, size);
}
