/*
 * Traces the collector's heap from given roots and static fields, and hands the managed objects it
 * meets to a callback in batches. Both walk calls pass words to Consider, which queues newly met
 * blocks, and Drain then reports and scans queued blocks until none is left. The visited set and
 * the batch live in the state, so walks between Begin and End share them, and a partly filled
 * batch waits there until a later walk fills it or End flushes it.
 */
#include "Platform/Trevix/Liveness.h"

#include <gc/gc.h>
#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#include <unordered_set>
#include <vector>

#include "Platform/Trevix/Metadata.h"
#include "Platform/Trevix/Object.h"

namespace trx
{
struct LivenessState
{
    const Class* filter = nullptr;
    int32_t batchSize = 1;
    LivenessRegisterObjects callback = nullptr;
    void* userData = nullptr;
    LivenessWorldCallback onWorldStart = nullptr;
    std::unordered_set<const void*> visited;
    std::vector<void*> pending;
    std::vector<Object*> batch;
};

namespace
{
void Flush(LivenessState& state)
{
    if (!state.batch.empty() && state.callback != nullptr)
        state.callback(state.batch.data(), int32_t(state.batch.size()), state.userData);
    state.batch.clear();
}

// A collector block that starts with a managed object header.
const Class* ManagedClassOf(void* base, size_t size)
{
    if (size < size_t(kHeaderSize))
        return nullptr;
    // The class pointer is the second word, after the vptr. The block may be any collector memory,
    // so the word is only compared with the known classes and not followed until it matches.
    const void* klass = *reinterpret_cast<void* const*>(static_cast<uint8_t*>(base) + sizeof(void*));
    return IsKnownClass(klass) ? static_cast<const Class*>(klass) : nullptr;
}

void Consider(LivenessState& state, const void* word)
{
    if (word == nullptr)
        return;
    // GC_base turns an interior pointer into the start of its block and gives null for addresses
    // outside the heap. Two pointers into one object therefore share one visited entry.
    void* base = GC_base(const_cast<void*>(word));
    if (base == nullptr || !state.visited.insert(base).second)
        return;
    // An explicit stack replaces recursion, so a long linked list cannot exhaust the call stack.
    state.pending.push_back(base);
}

void ScanRange(LivenessState& state, const void* start, size_t bytes)
{
    const auto* words = static_cast<void* const*>(start);
    for (size_t i = 0; i < bytes / sizeof(void*); ++i)
        Consider(state, words[i]);
}

void Drain(LivenessState& state)
{
    while (!state.pending.empty())
    {
        void* base = state.pending.back();
        state.pending.pop_back();
        size_t size = 0;
        const int kind = GC_get_kind_and_size(base, &size);
        const Class* klass = ManagedClassOf(base, size);
        if (klass != nullptr && (state.filter == nullptr || IsSubclassOf(klass, state.filter)))
        {
            state.batch.push_back(static_cast<Object*>(base));
            if (int32_t(state.batch.size()) >= state.batchSize)
                Flush(state);
        }
        // Pointer-free blocks are still reported above; only their contents are skipped.
        if (kind != GC_I_PTRFREE)
        {
            // Skip the header: the vptr and the class are never collector memory.
            const size_t skip = klass != nullptr ? size_t(kHeaderSize) : 0;
            ScanRange(state, static_cast<uint8_t*>(base) + skip, size - skip);
        }
    }
}
} // namespace

LivenessState* BeginLivenessWalk(const Class* filter, int32_t maxCount, LivenessRegisterObjects callback, void* userData,
                                 LivenessWorldCallback onWorldStop, LivenessWorldCallback onWorldStart)
{
    EnsureMetadataSealed();
    LivenessState* state = new LivenessState();
    state->filter = filter;
    state->batchSize = maxCount < 1 ? 1 : maxCount;
    state->callback = callback;
    state->userData = userData;
    state->onWorldStart = onWorldStart;
    state->batch.reserve(size_t(state->batchSize));
    // Sealing and the batch reservation come first, so registration code run by the seal does not
    // execute after the world-stop callback.
    if (onWorldStop != nullptr)
        onWorldStop();
    // GC_disable calls nest, so each Begin needs exactly one End.
    GC_disable();
    return state;
}

void WalkLivenessFromRoot(Object* root, LivenessState* state)
{
    if (state == nullptr || root == nullptr)
        return;
    Consider(*state, root);
    Drain(*state);
}

void WalkLivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    for (const Class* klass : GetAllClasses())
    {
        for (const Field* field : klass->fields)
        {
            if ((field->flags & kFieldStatic) == 0 || field->staticAddress == nullptr)
                continue;
            const Class* type = field->type->klass;
            // A reference static holds one pointer, while a value-type static is stored in place
            // and has to be scanned word by word.
            if (!type->isValueType)
                Consider(*state, *static_cast<void* const*>(field->staticAddress));
            else if (!type->pointerFree)
                ScanRange(*state, field->staticAddress, size_t(type->valueSize));
        }
    }
    Drain(*state);
}

void EndLivenessWalk(LivenessState* state)
{
    if (state == nullptr)
        return;
    // The last batch goes out while collection is still off, since its objects may be held by
    // nothing else.
    Flush(*state);
    GC_enable();
    if (state->onWorldStart != nullptr)
        state->onWorldStart();
    delete state;
}
} // namespace trx
