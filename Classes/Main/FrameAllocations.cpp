/*
 * Counts heap allocations over a run of frames and reports where they came from. BeginFrame, at
 * the chosen frame, puts counting wrappers in front of the memory manager's allocators and hooks
 * the managed collector; both feed RecordSite, which files the call stack in a fixed table. End
 * takes the hooks out, then prints the totals and the busiest sites. The counters and the table
 * are process-wide and are never reset, so they hold a single run of counting, and End disables
 * the object to match.
 */
#include "Classes/Main/FrameAllocations.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/Trevix/Gc.h"
#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"

namespace
{
constexpr int kSiteDepth = 10;
constexpr int kSiteSlots = 4096;
constexpr int kSitesShown = 40;
// The site label of the managed collector's blocks.
constexpr int kManagedLabel = -1;

// One place that allocated: its return addresses, hashed into a fixed table
// so counting allocates nothing itself.
struct AllocationSite
{
    void* frames[kSiteDepth];
    int depth;
    int label;
    // Zero marks a free slot. Slots are never freed again, so a search that reaches a free one
    // knows that its site is not in the table yet.
    uint64_t count;
};

AllocationSite g_AllocationSites[kSiteSlots];
std::mutex g_SitesMutex;
std::atomic<uint64_t> g_Allocations{0};
std::atomic<uint64_t> g_ManagedAllocations{0};
std::atomic<uint64_t> g_LostSites{0};
thread_local bool t_InSite = false;

void RecordSite(int label)
{
    // backtrace may allocate on its first call; that one is not a site.
    if (t_InSite)
        return;
    // An allocation made while a stack is being taken is still in the totals, since the callers
    // count before they call here, but it gets no site.
    t_InSite = true;
    void* frames[kSiteDepth + 3];
    const int taken = backtrace(frames, kSiteDepth + 3);
    // The first three are this function and the counting allocator's (or the
    // collector's).
    const int skip = std::min(taken, 3);
    const int depth = taken - skip;
    // The label is part of the hash and of the comparison below, so one call stack allocating
    // under two labels makes two sites.
    uint64_t hash = 1469598103934665603ull ^ uint64_t(label);
    for (int i = 0; i < depth; ++i)
        hash = (hash ^ uint64_t(uintptr_t(frames[skip + i]))) * 1099511628211ull;
    {
        std::lock_guard<std::mutex> lock(g_SitesMutex);
        // The hash only picks the first slot; one held by another site sends the search to the
        // next, wrapping from 4095 to 0.
        for (int probe = 0; probe < kSiteSlots; ++probe)
        {
            AllocationSite& site = g_AllocationSites[(hash + uint64_t(probe)) % kSiteSlots];
            if (site.count == 0)
            {
                std::memcpy(site.frames, frames + skip, sizeof(void*) * size_t(depth));
                site.depth = depth;
                site.label = label;
            }
            else if (site.label != label || site.depth != depth || std::memcmp(site.frames, frames + skip, sizeof(void*) * size_t(depth)) != 0)
                continue;
            ++site.count;
            t_InSite = false;
            return;
        }
    }
    // All slots belong to other sites: the allocation stays in the totals, and End reports how
    // many found no place.
    ++g_LostSites;
    t_InSite = false;
}

// Stands in for one label's allocator, counting allocations and reallocations but not frees. It
// adds nothing to the blocks, so one made before the wrapping can be freed through it, and one
// made through it can go back to the inner allocator after End.
class CountingLabelAllocator : public BaseAllocator
{
public:
    CountingLabelAllocator() : BaseAllocator("FrameAllocations") {}
    void Wrap(BaseAllocator* inner, int label)
    {
        m_Inner = inner;
        m_Label = label;
    }
    BaseAllocator* Inner() const { return m_Inner; }

    void* Allocate(size_t size, size_t alignment) override
    {
        Count();
        return m_Inner->Allocate(size, alignment);
    }
    void* Reallocate(void* pointer, size_t size, size_t alignment) override
    {
        Count();
        return m_Inner->Reallocate(pointer, size, alignment);
    }
    void Deallocate(void* pointer) override { m_Inner->Deallocate(pointer); }
    bool TryDeallocate(void* pointer) override { return m_Inner->TryDeallocate(pointer); }
    bool Contains(const void* pointer) const override { return m_Inner->Contains(pointer); }
    size_t GetPtrSize(const void* pointer) const override { return m_Inner->GetPtrSize(pointer); }

private:
    void Count()
    {
        ++g_Allocations;
        RecordSite(m_Label);
    }

    BaseAllocator* m_Inner = nullptr;
    int m_Label = 0;
};

// The inner allocators stay set after End, so a thread still inside a counter when the allocators
// are put back can finish its call.
CountingLabelAllocator g_Counters[kMemLabelCount];

void CountManaged()
{
    ++g_ManagedAllocations;
    RecordSite(kManagedLabel);
}

// "module+0xoffset" of an address, for addr2line; the benchmark names them.
void PrintSiteAddress(void* address)
{
    Dl_info info;
    // The offset is taken from the module's load address, which may differ between runs: 0x5040 in
    // a module loaded at 0x4000 prints as +0x1040.
    if (dladdr(address, &info) != 0 && info.dli_fname != nullptr)
        std::printf(" %s+0x%zx", info.dli_fname, size_t(uintptr_t(address) - uintptr_t(info.dli_fbase)));
    else
        std::printf(" %p", address);
}
} // namespace

FrameAllocations::FrameAllocations()
{
    const char* from = std::getenv("NORVA_COUNT_ALLOCATIONS");
    if (from == nullptr || *from == '\0')
        return;
    char* end = nullptr;
    const unsigned long frame = std::strtoul(from, &end, 10);
    // A number followed by other text, such as "12x", is refused whole, as is text with no number.
    if (*end != '\0' || frame > UINT32_MAX)
    {
        std::fprintf(stderr, "norva-player: NORVA_COUNT_ALLOCATIONS needs a frame "
                             "number; nothing is counted\n");
        return;
    }
    m_FirstFrame = uint32_t(frame);
    m_Enabled = true;
}

FrameAllocations::~FrameAllocations()
{
    End();
}

void FrameAllocations::BeginFrame(uint32_t frame)
{
    if (!m_Enabled)
        return;
    if (m_Counting)
    {
        ++m_Frames;
        return;
    }
    if (frame < m_FirstFrame)
        return;
    m_Counting = true;
    m_Frames = 1;
    MemoryManager& manager = GetMemoryManager();
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        // The frame's scratch memory, the job allocator's recycled blocks and
        // each thread's TempAlloc stack, is no heap allocation; what overflows
        // them goes to TempOverflow, which is counted.
        if (label == kMemTempJobAlloc || label == kMemTempAlloc)
            continue;
        BaseAllocator* inner = manager.GetAllocator(MemoryLabel(label));
        if (inner == nullptr)
            continue;
        // Wrapped first: from the next line on, other threads may allocate through the counter,
        // which needs its inner allocator.
        g_Counters[label].Wrap(inner, label);
        manager.SetAllocatorForTesting(MemoryLabel(label), &g_Counters[label]);
    }
    trx::SetAllocationObserver(&CountManaged);
}

void FrameAllocations::End()
{
    if (!m_Counting)
        return;
    // Clearing both flags makes a second End, such as the destructor's after an explicit one, do
    // nothing, and keeps BeginFrame from starting again.
    m_Counting = false;
    m_Enabled = false;
    // Called between frames: every frame counted is whole.
    trx::SetAllocationObserver(nullptr);
    const uint64_t engine = g_Allocations.load();
    const uint64_t managed = g_ManagedAllocations.load();
    MemoryManager& manager = GetMemoryManager();
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        // Labels that BeginFrame skipped have no inner allocator here and were never replaced.
        if (g_Counters[label].Inner() != nullptr)
            manager.SetAllocatorForTesting(MemoryLabel(label), g_Counters[label].Inner());
    }
    const uint32_t frames = m_Frames;
    std::printf("norva-player: allocations from frame %u over %u frames: %llu "
                "engine (%.2f a frame), %llu managed (%.2f a frame)\n",
                m_FirstFrame, frames, (unsigned long long)engine, double(engine) / frames, (unsigned long long)managed, double(managed) / frames);
    std::lock_guard<std::mutex> lock(g_SitesMutex);
    // Kept in falling order of count: sites with 5, 9 and 7 end as 9, 7, 5. Once the array is
    // full, each insertion drops the last pointer; equal counts stay in table order.
    AllocationSite* shown[kSitesShown] = {};
    for (AllocationSite& site : g_AllocationSites)
    {
        if (site.count == 0)
            continue;
        for (int i = 0; i < kSitesShown; ++i)
        {
            if (shown[i] == nullptr || shown[i]->count < site.count)
            {
                std::memmove(shown + i + 1, shown + i, sizeof(AllocationSite*) * size_t(kSitesShown - i - 1));
                shown[i] = &site;
                break;
            }
        }
    }
    for (AllocationSite* site : shown)
    {
        if (site == nullptr)
            break;
        std::printf("norva-player: allocation site, %llu times, %s:", (unsigned long long)site->count,
                    site->label == kManagedLabel ? "managed" : GetMemoryLabelName(MemoryLabel(site->label)));
        for (int i = 0; i < site->depth; ++i)
            PrintSiteAddress(site->frames[i]);
        std::printf("\n");
    }
    if (g_LostSites.load() != 0)
        std::printf("norva-player: %llu allocations found no room in the site table\n", (unsigned long long)g_LostSites.load());
    std::fflush(stdout);
}
