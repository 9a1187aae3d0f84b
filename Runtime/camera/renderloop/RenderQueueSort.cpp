#include "Runtime/camera/renderloop/RenderQueueSort.h"

#include <cstring>

#include "Runtime/camera/renderloop/IntroSort.h"
#include "Runtime/core/memory/TempAllocation.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/shaders/Shader.h"

uint32_t GetCoarseDistanceByte(float distanceKey)
{
    uint32_t bits;
    std::memcpy(&bits, &distanceKey, sizeof(bits));
    return bits >> 24;
}

namespace
{
// Each line answers -1 (a first), 1 (b first) or 0 (go on).
template<class T>
int Ascending(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template<class T>
int Descending(T a, T b)
{
    return Ascending(b, a);
}

int StaticBatching(const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    const bool batchedA = a.staticBatchSubMeshCount != 0;
    const bool batchedB = b.staticBatchSubMeshCount != 0;
    if (batchedA && batchedB)
    {
        if (int c = Ascending(a.materialKey, b.materialKey))
            return c;
        if (int c = Ascending(int32_t(a.nodeBatchKey), int32_t(b.nodeBatchKey)))
            return c;
        return Ascending(a.staticBatchFirstSubMesh, b.staticBatchFirstSubMesh);
    }
    if (batchedA != batchedB)
        return batchedA ? -1 : 1;
    return 0;
}

int32_t ShaderID(const Shader* shader)
{
    return shader != nullptr ? int32_t(shader->GetInstanceID()) : 0;
}

// Shader, then material: the shader decides only when the two differ.
int ShaderThenMaterial(const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    if (a.shader != b.shader)
        if (int c = Ascending(ShaderID(a.shader), ShaderID(b.shader)))
            return c;
    return Ascending(int32_t(a.materialKey), int32_t(b.materialKey));
}

// Lines 1 to 8 of the G-buffer order, shared with the prepass order.
int DeferredLines(const RenderQueueSortContext& context, const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    if (int c = Ascending(a.sortKey, b.sortKey))
        return c;
    if (int c = Ascending(a.renderQueue, b.renderQueue))
        return c;
    if (int c = StaticBatching(a, b))
        return c;
    if (context.coarseFrontToBack)
        if (int c = Ascending(GetCoarseDistanceByte(a.distanceKey), GetCoarseDistanceByte(b.distanceKey)))
            return c;
    if (int c = Ascending(a.lightmapWord, b.lightmapWord))
        return c;
    if (int c = Ascending(int32_t(a.materialKey), int32_t(b.materialKey)))
        return c;
    if (int c = Descending(a.batchKey, b.batchKey))
        return c;
    return Descending(a.distanceKey, b.distanceKey);
}

bool FirstPass(const ForwardPassItem& item)
{
    return (item.flags & kPassItemFirstPass) != 0;
}
} // namespace

bool DeferredNodeLess::operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const
{
    return DeferredLines(context, a, b) < 0;
}

bool PrepassNodeLess::operator()(const RenderQueueEntry& a, const RenderQueueEntry& b) const
{
    if (int c = DeferredLines(context, a, b))
        return c < 0;
    return a.sortTieBreak > b.sortTieBreak;
}

bool ForwardOpaquePassLess::operator()(const ForwardPassItem& ia, const ForwardPassItem& ib) const
{
    const RenderQueueEntry& a = context.entries[ia.entryIndex];
    const RenderQueueEntry& b = context.entries[ib.entryIndex];
    int c = Ascending(a.sortKey, b.sortKey);
    if (c == 0)
        c = Ascending(a.renderQueue, b.renderQueue);
    if (c == 0 && FirstPass(ia) != FirstPass(ib))
        c = FirstPass(ia) ? -1 : 1;
    if (c == 0)
        c = StaticBatching(a, b);
    if (c == 0 && context.coarseFrontToBack)
        c = Ascending(GetCoarseDistanceByte(a.distanceKey), GetCoarseDistanceByte(b.distanceKey));
    if (c == 0)
        c = Ascending(a.lightmapWord, b.lightmapWord);
    if (c == 0)
        c = ShaderThenMaterial(a, b);
    if (c == 0)
        c = Ascending(ia.flags & kPassItemIndexMask, ib.flags & kPassItemIndexMask);
    if (c == 0)
        c = Descending(a.batchKey, b.batchKey);
    if (c == 0)
        c = Descending(a.distanceKey, b.distanceKey);
    if (c == 0)
        c = Descending(a.sortTieBreak, b.sortTieBreak);
    if (c == 0)
        c = Ascending(int32_t(ia.entryIndex), int32_t(ib.entryIndex));
    return c < 0;
}

bool ForwardTransparentPassLess::operator()(const ForwardPassItem& ia, const ForwardPassItem& ib) const
{
    const RenderQueueEntry& a = context.entries[ia.entryIndex];
    const RenderQueueEntry& b = context.entries[ib.entryIndex];
    int c = Ascending(a.sortKey, b.sortKey);
    if (c == 0)
        c = Ascending(a.renderQueue, b.renderQueue);
    if (c == 0)
        c = Ascending(a.distanceKey, b.distanceKey);
    if (c == 0)
        c = Ascending(a.sortTieBreak, b.sortTieBreak);
    if (c == 0 && a.materialKey != b.materialKey)
        c = Ascending(a.materialIndex, b.materialIndex);
    if (c == 0 && FirstPass(ia) != FirstPass(ib))
        c = FirstPass(ia) ? -1 : 1;
    if (c == 0)
        c = StaticBatching(a, b);
    if (c == 0 && context.coarseFrontToBack)
        c = Ascending(GetCoarseDistanceByte(a.distanceKey), GetCoarseDistanceByte(b.distanceKey));
    if (c == 0)
        c = Ascending(a.lightmapWord, b.lightmapWord);
    if (c == 0)
        c = ShaderThenMaterial(a, b);
    if (c == 0)
        c = Ascending(ia.flags & kPassItemIndexMask, ib.flags & kPassItemIndexMask);
    if (c == 0)
        c = Ascending(int32_t(ia.entryIndex), int32_t(ib.entryIndex));
    return c < 0;
}

bool MotionVectorNodeLess::operator()(const MotionVectorItem& ia, const MotionVectorItem& ib) const
{
    const RenderQueueEntry& a = context.entries[ia.entryIndex];
    const RenderQueueEntry& b = context.entries[ib.entryIndex];
    int c = Ascending(a.sortKey, b.sortKey);
    if (c == 0)
        c = Ascending(a.renderQueue, b.renderQueue);
    if (c == 0)
        c = Ascending(GetCoarseDistanceByte(a.distanceKey), GetCoarseDistanceByte(b.distanceKey));
    if (c == 0)
        c = Descending(a.batchKey, b.batchKey);
    if (c == 0)
        c = Descending(a.distanceKey, b.distanceKey);
    if (c == 0)
        c = Descending(a.sortTieBreak, b.sortTieBreak);
    if (c == 0)
        c = Ascending(int32_t(ia.entryIndex), int32_t(ib.entryIndex));
    return c < 0;
}

void SortRenderQueueEntries(RenderQueueEntry* entries, uint32_t count, const DeferredNodeLess& less)
{
    IntroSort(entries, entries + count, less);
}

void SortRenderQueueEntries(RenderQueueEntry* entries, uint32_t count, const PrepassNodeLess& less)
{
    IntroSort(entries, entries + count, less);
}

namespace
{
// The forward orders are lexicographic over keys of the item and its entry
// (which carries its node's keys). Packing those keys once per item into
// fixed-width words, most significant line first, turns every comparison of
// the sort into a few word compares on one contiguous record instead of a
// walk through an indirection per line.
class KeyPacker
{
public:
    explicit KeyPacker(uint64_t* words) : m_Words(words) {}
    // Appends the low `bits` bits of value below the ones already written.
    void Put(uint64_t value, int bits)
    {
        value &= bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
        const int room = 64 - m_Used;
        if (bits <= room)
        {
            m_Words[m_Index] |= room == 64 ? value << (64 - bits) : value << (room - bits);
            m_Used += bits;
        }
        else
        {
            m_Words[m_Index] |= value >> (bits - room);
            m_Words[m_Index + 1] |= value << (64 - (bits - room));
            m_Used = bits - room;
            ++m_Index;
            return;
        }
        if (m_Used == 64)
        {
            m_Used = 0;
            ++m_Index;
        }
    }

private:
    uint64_t* m_Words;
    int m_Index = 0;
    int m_Used = 0;
};

uint32_t SignedKey(int32_t value)
{
    return uint32_t(value) ^ 0x80000000u;
}

// Ascending float order as unsigned keys: -0 and +0 compare equal as the
// float comparison has them; a NaN sorts after every number instead of
// comparing equal to everything, which no consistent order allows.
uint32_t FloatKey(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    if (value != value)
        return 0xFFFFFFFFu;
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// The static-batching line: the batched node first; two batched nodes by
// material, static-batch key and first sub-mesh; two unbatched ones equal.
void PutStaticBatching(KeyPacker& key, const RenderQueueEntry& entry)
{
    const bool batched = entry.staticBatchSubMeshCount != 0;
    key.Put(batched ? 0 : 1, 1);
    key.Put(batched ? entry.materialKey : 0, 32);
    key.Put(batched ? SignedKey(int32_t(entry.nodeBatchKey)) : 0, 32);
    key.Put(batched ? entry.staticBatchFirstSubMesh : 0, 16);
}

struct OpaqueRecord
{
    // sorting word 32, queue 16, first pass 1, static batching 81, coarse
    // distance 8, lightmap word 32, shader 32, material 32, pass index 8,
    // ~batch key 32, ~distance 32, ~tie-break 16, entry index 32.
    static constexpr int kWords = 6;
    uint64_t key[kWords];
    ForwardPassItem item;
};

struct TransparentRecord
{
    // Head: sorting word 32, queue 16, distance 32, tie-break 16. Tail:
    // first pass 1, static batching 81, coarse distance 8, lightmap word 32,
    // shader 32, material 32, pass index 8, entry index 32. Between the two
    // the material slot decides, but only between different materials.
    static constexpr int kHeadWords = 2;
    static constexpr int kWords = 6;
    uint64_t key[kWords];
    uint32_t materialKey;
    uint32_t materialIndex;
    ForwardPassItem item;
};

template<class Record>
bool KeyLess(const Record& a, const Record& b)
{
    for (int i = 0; i < Record::kWords; ++i)
        if (a.key[i] != b.key[i])
            return a.key[i] < b.key[i];
    return false;
}

struct OpaqueRecordLess
{
    bool operator()(const OpaqueRecord& a, const OpaqueRecord& b) const { return KeyLess(a, b); }
};

struct TransparentRecordLess
{
    bool operator()(const TransparentRecord& a, const TransparentRecord& b) const
    {
        for (int i = 0; i < TransparentRecord::kHeadWords; ++i)
            if (a.key[i] != b.key[i])
                return a.key[i] < b.key[i];
        if (a.materialKey != b.materialKey && a.materialIndex != b.materialIndex)
            return a.materialIndex < b.materialIndex;
        for (int i = TransparentRecord::kHeadWords; i < TransparentRecord::kWords; ++i)
            if (a.key[i] != b.key[i])
                return a.key[i] < b.key[i];
        return false;
    }
};

// Whether two items agree on every line of either forward order but the
// entry index (which then decides alone). A flat scene's items mostly do,
// and testing that costs far less than walking the order line by line;
// items that differ anywhere are left to the order itself.
bool SameButEntryIndex(const ForwardPassItem& ia, const RenderQueueEntry& a, const ForwardPassItem& ib, const RenderQueueEntry& b)
{
    return ((ia.flags ^ ib.flags) & kPassItemOrderLines) == 0 && EntriesSortAlike(a, b);
}

// One walk over the items answers whether the packed keys alone decide the
// order (the opaque one always; the transparent one's material slot line
// decides nothing when every item has the same slot or the same material)
// and whether the items already are in that order: scenes where the entry
// order is the draw order (a flat 2D scene) are common, and the walk stops
// at the first pair out of order, costing much less than packing every
// record. A NaN distance leaves the order to the packed keys, which put it
// after every number where the comparison finds it equal to everything.
struct SortShortcut
{
    bool keysDecide = true;
    bool sorted = true;
};

template<class Less>
SortShortcut CheckOrder(const ForwardPassItem* items, uint32_t count, const Less& less, bool slotsMayDecide)
{
    const RenderQueueEntry* entries = less.context.entries;
    const uint16_t firstSlot = entries[items[0].entryIndex].materialIndex;
    const uint32_t firstMaterial = entries[items[0].entryIndex].materialKey;
    bool sameSlot = true, sameMaterial = true;
    SortShortcut result;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderQueueEntry& entry = entries[items[i].entryIndex];
        if (slotsMayDecide)
        {
            sameSlot = sameSlot && entry.materialIndex == firstSlot;
            sameMaterial = sameMaterial && entry.materialKey == firstMaterial;
            if (!sameSlot && !sameMaterial)
            {
                result.keysDecide = false;
                break;
            }
        }
        if (!result.sorted)
        {
            if (!slotsMayDecide)
                break;
            continue;
        }
        if (entry.distanceKey != entry.distanceKey)
            result.sorted = false;
        else if (i > 0)
        {
            const ForwardPassItem& previous = items[i - 1];
            result.sorted = SameButEntryIndex(previous, entries[previous.entryIndex], items[i], entry)
                                ? int32_t(previous.entryIndex) <= int32_t(items[i].entryIndex)
                                : !less(items[i], previous);
        }
    }
    return result;
}

SortShortcut CheckOrder(const ForwardPassItem* items, uint32_t count, const ForwardOpaquePassLess& less)
{
    return CheckOrder(items, count, less, false);
}

SortShortcut CheckOrder(const ForwardPassItem* items, uint32_t count, const ForwardTransparentPassLess& less)
{
    return CheckOrder(items, count, less, true);
}

// Least significant byte first, one stable counting pass per key byte that
// is not the same in every record: a scene's keys differ in few bytes, so a
// frame costs a handful of linear passes over 32-bit indices. Each word is
// first copied out of the records so the passes read one dense array.
template<class Record>
uint32_t* RadixSortRecords(const Record* records, uint32_t count, uint32_t* order, uint32_t* spare, uint64_t* digits)
{
    uint64_t all[Record::kWords], any[Record::kWords];
    for (int w = 0; w < Record::kWords; ++w)
        all[w] = any[w] = records[0].key[w];
    for (uint32_t i = 1; i < count; ++i)
        for (int w = 0; w < Record::kWords; ++w)
        {
            all[w] &= records[i].key[w];
            any[w] |= records[i].key[w];
        }
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    uint32_t histogram[256];
    for (int w = Record::kWords - 1; w >= 0; --w)
    {
        const uint64_t varying = all[w] ^ any[w];
        if (varying == 0)
            continue;
        for (uint32_t i = 0; i < count; ++i)
            digits[i] = records[i].key[w];
        for (int shift = 0; shift < 64; shift += 8)
        {
            if (((varying >> shift) & 0xFF) == 0)
                continue;
            std::memset(histogram, 0, sizeof(histogram));
            for (uint32_t i = 0; i < count; ++i)
                ++histogram[(digits[i] >> shift) & 0xFF];
            uint32_t sum = 0;
            for (uint32_t& bucket : histogram)
            {
                const uint32_t n = bucket;
                bucket = sum;
                sum += n;
            }
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint32_t index = order[i];
                spare[histogram[(digits[index] >> shift) & 0xFF]++] = index;
            }
            std::swap(order, spare);
        }
    }
    return order;
}

void FillRecord(OpaqueRecord& record, const ForwardPassItem& item, const RenderQueueSortContext& context, const ForwardOpaquePassLess*)
{
    const RenderQueueEntry& entry = context.entries[item.entryIndex];
    record = OpaqueRecord{};
    KeyPacker key(record.key);
    key.Put(entry.sortKey, 32);
    key.Put(uint16_t(entry.renderQueue) ^ 0x8000u, 16);
    key.Put(FirstPass(item) ? 0 : 1, 1);
    PutStaticBatching(key, entry);
    key.Put(context.coarseFrontToBack ? GetCoarseDistanceByte(entry.distanceKey) : 0, 8);
    key.Put(entry.lightmapWord, 32);
    key.Put(SignedKey(ShaderID(entry.shader)), 32);
    key.Put(SignedKey(int32_t(entry.materialKey)), 32);
    key.Put(item.flags & kPassItemIndexMask, 8);
    key.Put(~entry.batchKey, 32);
    key.Put(~FloatKey(entry.distanceKey), 32);
    key.Put(uint16_t(~entry.sortTieBreak), 16);
    key.Put(SignedKey(int32_t(item.entryIndex)), 32);
    record.item = item;
}

void FillRecord(TransparentRecord& record, const ForwardPassItem& item, const RenderQueueSortContext& context, const ForwardTransparentPassLess*)
{
    const RenderQueueEntry& entry = context.entries[item.entryIndex];
    record = TransparentRecord{};
    KeyPacker head(record.key);
    head.Put(entry.sortKey, 32);
    head.Put(uint16_t(entry.renderQueue) ^ 0x8000u, 16);
    head.Put(FloatKey(entry.distanceKey), 32);
    head.Put(entry.sortTieBreak, 16);
    KeyPacker tail(record.key + TransparentRecord::kHeadWords);
    tail.Put(FirstPass(item) ? 0 : 1, 1);
    PutStaticBatching(tail, entry);
    tail.Put(context.coarseFrontToBack ? GetCoarseDistanceByte(entry.distanceKey) : 0, 8);
    tail.Put(entry.lightmapWord, 32);
    tail.Put(SignedKey(ShaderID(entry.shader)), 32);
    tail.Put(SignedKey(int32_t(entry.materialKey)), 32);
    tail.Put(item.flags & kPassItemIndexMask, 8);
    tail.Put(SignedKey(int32_t(item.entryIndex)), 32);
    record.materialKey = entry.materialKey;
    record.materialIndex = entry.materialIndex;
    record.item = item;
}

// Packs the items' keys into one scratch buffer and sorts them: by radix
// when the keys alone decide the order, else by the introsort over the
// packed records. Both end in the entry index, so the order is total and the
// two give the same result as the introsort over the items.
template<class Record, class RecordLess, class Less>
void SortPacked(ForwardPassItem* items, uint32_t count, const Less& less)
{
    if (items == nullptr || count < 2)
        return;
    const SortShortcut shortcut = CheckOrder(items, count, less);
    const bool keysDecide = shortcut.keysDecide;
    if (keysDecide && shortcut.sorted)
        return;
    const size_t recordBytes = (size_t(count) * sizeof(Record) + 15) & ~size_t(15);
    TempAllocation scratch;
    void* buffer = NORVA_TEMP_ALLOC(scratch, recordBytes + size_t(count) * (sizeof(uint64_t) + 2 * sizeof(uint32_t)), alignof(Record));
    if (buffer == nullptr)
    {
        IntroSort(items, items + count, less);
        return;
    }
    Record* records = static_cast<Record*>(buffer);
    for (uint32_t i = 0; i < count; ++i)
    {
        FillRecord(records[i], items[i], less.context, &less);
    }
    if (keysDecide)
    {
        uint64_t* digits = reinterpret_cast<uint64_t*>(static_cast<uint8_t*>(buffer) + recordBytes);
        uint32_t* order = reinterpret_cast<uint32_t*>(digits + count);
        order = RadixSortRecords(records, count, order, order + count, digits);
        for (uint32_t i = 0; i < count; ++i)
            items[i] = records[order[i]].item;
        return;
    }
    IntroSort(records, records + count, RecordLess());
    for (uint32_t i = 0; i < count; ++i)
        items[i] = records[i].item;
}
} // namespace

void SortForwardPassItems(ForwardPassItem* items, uint32_t count, const ForwardOpaquePassLess& less)
{
    SortPacked<OpaqueRecord, OpaqueRecordLess>(items, count, less);
}

void SortForwardPassItems(ForwardPassItem* items, uint32_t count, const ForwardTransparentPassLess& less)
{
    SortPacked<TransparentRecord, TransparentRecordLess>(items, count, less);
}

namespace
{
void RunForwardPassSort(void* userData)
{
    const ForwardPassSortJob& job = *static_cast<const ForwardPassSortJob*>(userData);
    if (job.opaque)
        SortForwardPassItems(job.items, job.count, ForwardOpaquePassLess{job.context});
    else
        SortForwardPassItems(job.items, job.count, ForwardTransparentPassLess{job.context});
}
} // namespace

void ScheduleForwardPassSort(JobFence& fence, ForwardPassSortJob& job)
{
    if (job.inOrder)
    {
        SyncJobFence(fence);
        return;
    }
    if (GetJobSystem() == nullptr)
    {
        SyncJobFence(fence);
        RunForwardPassSort(&job);
        return;
    }
    ScheduleJob(fence, RunForwardPassSort, &job, kScheduleImmediate);
}

void SortMotionVectorItems(MotionVectorItem* items, uint32_t count, const MotionVectorNodeLess& less)
{
    IntroSort(items, items + count, less);
}
