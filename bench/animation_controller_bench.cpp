// Reading an animator controller whose constant stores about 1 MiB (states
// with two transitions each and a 1D tree of 32 clips) through the plain
// binary reader, against a memcpy of the same stored bytes in the same run:
// vs_memcpy is the read's time over the copy's, bytes_per_second the read's
// rate (goal: at least 1 GB/s). The stored size makes the constant one
// chained block.
// Merging the bindings of 20 clips of 200 bindings each into one set,
// against the same merge with std::unordered_map and std::sort in the same
// run: vs_std is the set build's time over the reference's (goal: at most 1.0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/animation/AnimatorController.h"
#include "Runtime/animation/vantim/ControllerConstant.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"

namespace
{
using namespace vantim;

// The first two size the controller to read: 400 states with a tree of 32 leaves each, thus 800
// transitions and 13,200 tree nodes. The last two size the merge: 20 times 200 is 4,000 bindings.
constexpr uint32_t kStates = 400;
constexpr uint32_t kLeaves = 32;
constexpr uint32_t kClips = 20;
constexpr uint32_t kBindingsPerClip = 200;

// The cast holds because Object::Produce is given the type of T itself.
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    // Fractional seconds, the unit that SetIterationTime takes.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The destination is an index into the machine's state array. The condition array holds pointers,
// so its one record is allocated apart from the array, from the same allocator as the transition.
TransitionConstant* NewTransition(memory::Allocator& allocator, uint32_t destination)
{
    TransitionConstant* transition = NewBlobRecord<TransitionConstant>(allocator);
    transition->m_DestinationState = destination;
    transition->m_ConditionConstantArray.Allocate(allocator, 1);
    transition->m_ConditionConstantArray[0] = NewBlobRecord<ConditionConstant>(allocator);
    return transition;
}

// Builds a controller of one layer and one state machine in memory, writes it with the binary
// writer and returns the bytes. All its records come from the controller's own allocator and go
// when the controller is destroyed.
std::vector<uint8_t> StoredController()
{
    AnimatorController* controller = Produce<AnimatorController>();
    memory::ChainedAllocator& allocator = controller->GetBlobAllocator();
    ControllerConstant* constant = controller->CreateControllerConstant();
    constant->m_Values = NewBlobRecord<ValueArrayConstant>(allocator);
    constant->m_Values->m_ValueArray.Allocate(allocator, 1);
    // The single parameter is a float, and the default values below carry one float to go with it.
    // Its leading 1 is the same number that each tree root sets as m_BlendEventID.
    constant->m_Values->m_ValueArray[0] = ValueConstant{1, kFloatType, 0};
    constant->m_DefaultValues = NewBlobRecord<ValueArray>(allocator);
    constant->m_DefaultValues->m_FloatValues.Allocate(allocator, 1);
    constant->m_LayerArray.Allocate(allocator, 1);
    constant->m_LayerArray[0] = NewBlobRecord<LayerConstant>(allocator);
    constant->m_StateMachineArray.Allocate(allocator, 1);
    StateMachineConstant* machine = NewBlobRecord<StateMachineConstant>(allocator);
    constant->m_StateMachineArray[0] = machine;
    machine->m_MotionSetCount = 1;
    machine->m_StateConstantArray.Allocate(allocator, kStates);
    for (uint32_t s = 0; s < kStates; ++s)
    {
        StateConstant* state = NewBlobRecord<StateConstant>(allocator);
        machine->m_StateConstantArray[s] = state;
        state->m_TransitionConstantArray.Allocate(allocator, 2);
        // The two transitions link each state to its neighbours in a ring: state 0 goes to 1 and
        // 399, state 399 to 0 and 398. Adding kStates before taking 1 away keeps the unsigned
        // value from wrapping; for state 0 a wrapped value would give 95 instead of 399.
        state->m_TransitionConstantArray[0] = NewTransition(allocator, (s + 1) % kStates);
        state->m_TransitionConstantArray[1] = NewTransition(allocator, (s + kStates - 1) % kStates);
        // The index array and the tree array both have one entry, matching the machine's single
        // motion set.
        state->m_BlendTreeConstantIndexArray.Allocate(allocator, 1);
        state->m_BlendTreeConstantArray.Allocate(allocator, 1);
        BlendTreeConstant* tree = NewBlobRecord<BlendTreeConstant>(allocator);
        state->m_BlendTreeConstantArray[0] = tree;
        // 33 nodes: the root at 0 and the leaves at 1 to 32.
        tree->m_NodeArray.Allocate(allocator, kLeaves + 1);
        BlendTreeNodeConstant* root = NewBlobRecord<BlendTreeNodeConstant>(allocator);
        tree->m_NodeArray[0] = root;
        root->m_BlendEventID = 1;
        root->m_ChildIndices.Allocate(allocator, kLeaves);
        root->m_Blend1dData = NewBlobRecord<Blend1dDataConstant>(allocator);
        root->m_Blend1dData->m_ChildThresholdArray.Allocate(allocator, kLeaves);
        for (uint32_t c = 0; c < kLeaves; ++c)
        {
            // Child indices are positions in the node array, so they are shifted by one past the
            // root: child 0 is node 1, child 31 is node 32. The thresholds rise from 0 to 31 in
            // the same order, and the two arrays must stay equally long.
            root->m_ChildIndices[c] = c + 1;
            root->m_Blend1dData->m_ChildThresholdArray[c] = float(c);
            tree->m_NodeArray[c + 1] = NewBlobRecord<BlendTreeNodeConstant>(allocator);
            // All 12,800 leaves use clip 0, which is why one entry in m_AnimationClips is enough.
            tree->m_NodeArray[c + 1]->m_ClipID = 0;
        }
    }
    // The one clip every leaf plays.
    AnimationClip* clip = Produce<AnimationClip>();
    controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    // 16 MiB is declared, far above the roughly 1 MiB that is stored. A value too small for the
    // records could spread the constant over several blocks, which the blocks counter would show.
    controller->m_ControllerSize = 16u << 20;
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(kSerializeGameRelease);
    transfer.GetCachedWriter().InitWrite(memory);
    controller->TransferWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    // The controller goes before the clip it refers to. The bytes are already in their own array
    // by then.
    DestroyObject(controller);
    DestroyObject(clip);
    return std::vector<uint8_t>(out.begin(), out.end());
}

void BM_ReadControllerConstant1MiB(benchmark::State& state)
{
    std::vector<uint8_t> bytes = StoredController();
    std::vector<uint8_t> copy(bytes.size());
    double readSeconds = 0.0, copySeconds = 0.0;
    size_t blocks = 0;
    for (auto _ : state)
    {
        // Each pass reads into a new controller. Producing it lies before the clock starts and
        // destroying it after the clock is read, so neither counts.
        AnimatorController* controller = Produce<AnimatorController>();
        uint8_t* chunks[1] = {bytes.data()};
        MemoryCacherReadBlocks source(chunks, bytes.size(), bytes.size());
        const auto start = std::chrono::steady_clock::now();
        BinaryReadTransfer transfer(kSerializeGameRelease, kMemBaseObject);
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        controller->TransferRead(transfer);
        transfer.GetCachedReader().End();
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        readSeconds += seconds;
        // The block count and the constant belong to the controller, so both must be taken before
        // it is destroyed below.
        blocks = controller->GetBlobAllocator().GetBlockCount();
        benchmark::DoNotOptimize(controller->GetControllerConstant(1));
        DestroyObject(controller);

        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // Keeps the compiler from dropping a copy whose result is never read.
        benchmark::ClobberMemory();
        copySeconds += Seconds(copyStart);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    // The real stored size, to hold against the 1 MiB in the benchmark's name when the record
    // layout or kStates changes.
    state.counters["stored_bytes"] = double(bytes.size());
    state.counters["vs_memcpy"] = copySeconds > 0 ? readSeconds / copySeconds : 0;
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_ReadControllerConstant1MiB)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Clips of float and transform bindings drawn from a shared pool, all sampled.
std::vector<AnimationClip*> MergeClips()
{
    std::vector<AnimationClip*> clips;
    for (uint32_t j = 0; j < kClips; ++j)
    {
        AnimationClip* clip = Produce<AnimationClip>();
        clip->m_MuscleClipSize = 4096;
        ClipMuscleConstant* constant = clip->CreateMuscleClipConstant();
        Clip* record = NewBlobRecord<Clip>(clip->GetBlobAllocator());
        constant->m_Clip = record;
        uint32_t curves = 0;
        for (uint32_t b = 0; b < kBindingsPerClip; ++b)
        {
            // 7 shares no factor with 400, so the 200 picks within one clip are all different.
            // Each clip starts 13 further on: clip 0 picks 0, 7, 14 and clip 1 picks 13, 20, 27.
            // The clips overlap and together use all 400 picks, so 4,000 bindings merge into 400
            // distinct ones.
            const uint32_t pick = (b * 7 + j * 13) % 400;
            AnimationClip::GenericBinding binding;
            binding.path = 1000 + pick / 4;
            // Four picks share a path, and the first of them is the transform binding. Pick 8
            // gives path 1002 with attribute 3; pick 13 gives path 1003 with a class 23 binding.
            if (pick % 4 == 0)
            {
                binding.classID = 4;
                binding.attribute = 1 + (pick / 4) % 3;
                // A transform binding takes as many curves as it has components, whereas a float
                // binding takes one.
                curves += uint32_t(TransformBindingComponentCount(int32_t(binding.attribute)));
            }
            else
            {
                binding.classID = 23;
                // The multiplier is odd, so the product, wrapped to 32 bits, differs for each
                // pick.
                binding.attribute = 0x9E3779B9u * pick;
                curves += 1;
            }
            clip->m_ClipBindingConstant.genericBindings.push_back(binding);
        }
        // Set after the loop, as the total depends on how many transform bindings the clip drew
        // and of which attribute.
        record->m_DenseClip.m_CurveCount = curves;
        clips.push_back(clip);
    }
    return clips;
}

// The same merge with the standard containers: find or insert each binding,
// sort the distinct ones, then look every binding up again for its slot.
struct StdKeyHash
{
    // Hashes just path and attribute. Equal keys still hash alike, and keys that differ in another
    // field are told apart by StdKeyEqual.
    size_t operator()(const GenericBinding& b) const { return size_t(uint32_t(b.path ^ (b.attribute * 65537u))); }
};
// Compares all six fields, so bindings are merged only when nothing in the key differs.
struct StdKeyEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        return a.path == b.path && a.attribute == b.attribute && a.script == b.script && a.classID == b.classID && a.customType == b.customType &&
               a.isPPtrCurve == b.isPPtrCurve;
    }
};

// The map leads from a key to its index in distinct, which is in order of first appearance; the
// sort then assigns the final slots. Returns a checksum so that the caller can keep the work
// alive.
size_t StdMerge(const std::vector<AnimationClip*>& clips)
{
    std::unordered_map<GenericBinding, uint32_t, StdKeyHash, StdKeyEqual> byKey;
    std::vector<GenericBinding> distinct;
    for (AnimationClip* clip : clips)
        for (const AnimationClip::GenericBinding& stored : clip->m_ClipBindingConstant.genericBindings)
        {
            const GenericBinding key{stored.path, stored.attribute, stored.script.GetInstanceID(), stored.classID, stored.customType, stored.isPPtrCurve};
            // A repeated key isn't inserted and keeps its first index: for A, B, A the map holds A
            // at 0 and B at 1, and distinct has two entries.
            if (byKey.emplace(key, uint32_t(distinct.size())).second)
                distinct.push_back(key);
        }
    std::vector<uint32_t> order(distinct.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices and leaves distinct in place, because the map's values point into it. Class 4
    // comes first, the rest by class number.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const GenericBinding& x = distinct[a];
        const GenericBinding& y = distinct[b];
        if ((x.classID == 4) != (y.classID == 4))
            return x.classID == 4;
        if (x.classID != y.classID)
            return x.classID < y.classID;
        // Class 4 goes by attribute before path, so attribute 1 on path 1005 precedes attribute 2
        // on path 1000. Other classes go by path first and attribute last.
        if (x.attribute != y.attribute && x.classID == 4)
            return x.attribute < y.attribute;
        if (x.path != y.path)
            return x.path < y.path;
        return x.attribute < y.attribute;
    });
    // Turns the order round, from sorted position to index into index to sorted position: order
    // {2, 0, 1} gives slot {1, 2, 0}.
    std::vector<uint32_t> slot(distinct.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        slot[order[i]] = i;
    size_t checksum = 0;
    for (AnimationClip* clip : clips)
    {
        // One table per clip, from merged slot to the binding's position in that clip; -1 marks a
        // slot the clip doesn't bind. The 200 bindings of a clip fit well within int16_t.
        std::vector<int16_t> table(distinct.size(), -1);
        int16_t c = 0;
        for (const AnimationClip::GenericBinding& stored : clip->m_ClipBindingConstant.genericBindings)
        {
            const GenericBinding key{stored.path, stored.attribute, stored.script.GetInstanceID(), stored.classID, stored.customType, stored.isPPtrCurve};
            // The lookup can't miss, since the first loop inserted each binding of these same
            // clips.
            table[slot[byKey.find(key)->second]] = c++;
        }
        // A -1 becomes the largest size_t and the sum wraps, which is well defined; the value
        // serves only to make the tables count as used.
        checksum += size_t(table[0]);
    }
    return checksum;
}

void BM_MergeSetBindings20Clips200Bindings(benchmark::State& state)
{
    const std::vector<AnimationClip*> clips = MergeClips();
    // Lives across all passes, and each set goes back to the allocator it was built from. That
    // release comes after the set's time is taken.
    memory::VantimAllocator allocator(kMemAnimation);
    double ours = 0.0, reference = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        AnimationSetBindings* set = BuildAnimationSetBindings(clips.data(), kClips, 1, nullptr, allocator);
        benchmark::DoNotOptimize(set);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        ours += seconds;
        DestroyAnimationSetBindings(set, allocator);

        const auto referenceStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(StdMerge(clips));
        reference += Seconds(referenceStart);
    }
    // 4,000 source bindings per iteration, counted before merging.
    state.SetItemsProcessed(int64_t(state.iterations()) * kClips * kBindingsPerClip);
    state.counters["vs_std"] = reference > 0 ? ours / reference : 0;
    // The clips are shared by both merges in all passes, so they go only after the loop.
    for (AnimationClip* clip : clips)
        DestroyObject(clip);
}
BENCHMARK(BM_MergeSetBindings20Clips200Bindings)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    // Registration comes before InitializeAllTypes, and both before the benchmarks produce
    // controllers and clips. Cleanup entries run last, when the benchmarks have destroyed their
    // objects.
    RegisterNativeClasses();
    InitializeAllTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunCleanupEntries();
    return 0;
}
