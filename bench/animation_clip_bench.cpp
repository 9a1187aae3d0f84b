// Reading a clip whose muscle constant holds 4 MiB of dense samples (64
// curves over 16,384 frames) through the plain binary reader, against a
// memcpy of the same stored bytes in the same run: the counter vs_memcpy is
// the read's time over the copy's, bytes_per_second the read's rate (goal: at
// least 1 GB/s). The stored size makes the constant one chained block.
// Compressed rotation curves: encoding and decoding one curve of 10,000 keys.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/meshes/PackedBitVector.h"
#include "Runtime/player/application/NativeClasses.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"

namespace
{
// 64 curves times 16,384 frames give 1,048,576 float samples, and at 4 bytes each that is the 4
// MiB in the benchmark's name. The sample array, the fill loop, the stop time and the declared
// size below are all computed from these two.
constexpr uint32_t kCurves = 64;
constexpr uint32_t kFrames = 16384;

AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateOnMainThread));
}

// The stored form of a clip with a 4 MiB dense constant.
std::vector<uint8_t> StoredClip()
{
    AnimationClip* clip = NewClip();
    // The constant, the clip record and both arrays come from the clip's own chained allocator, so
    // nothing here is freed piece by piece: DestroyObject(clip) is the one release.
    vantim::ClipMuscleConstant* constant = clip->CreateMuscleClipConstant();
    vantim::memory::ChainedAllocator& allocator = clip->GetBlobAllocator();
    vantim::Clip* record = vantim::NewBlobRecord<vantim::Clip>(allocator);
    constant->m_Clip = record;
    record->m_DenseClip.m_FrameCount = int32_t(kFrames);
    record->m_DenseClip.m_CurveCount = kCurves;
    record->m_DenseClip.m_SampleRate = 60.0f;
    record->m_DenseClip.m_SampleArray.Allocate(allocator, kFrames * kCurves);
    // The index runs over the flat array of all curves and frames, so the stored samples vary
    // along a sine instead of repeating one value.
    for (uint32_t i = 0; i < kFrames * kCurves; ++i)
        record->m_DenseClip.m_SampleArray[i] = std::sin(float(i) * 0.001f);
    constant->m_ValueArrayDelta.Allocate(allocator, kCurves);
    // 16,384 frames span 16,383 intervals, so at 60 frames a second the clip stops at 273.05 s.
    constant->m_StopTime = float(kFrames - 1) / 60.0f;
    clip->m_ClipBindingConstant.genericBindings.resize_initialized(kCurves);
    // 4,194,304 bytes of samples plus 65,536 for the other records and arrays, 4,259,840 in all.
    // Raise it with the sample count, or the constant may no longer fit the single block that the
    // blocks counter reports.
    clip->m_MuscleClipSize = uint32_t(kFrames * kCurves * 4 + 64 * 1024);
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(kSerializeGameRelease);
    // The writer is attached to the memory before the transfer runs and completed before CopyTo
    // takes the bytes out; keep that order.
    transfer.GetCachedWriter().InitWrite(memory);
    clip->TransferWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    DestroyObject(clip);
    // The result owns its own copy, as the temporary array and the cache writer both end with this
    // function.
    return std::vector<uint8_t>(out.begin(), out.end());
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One clip object takes every read. Only the read is reported as iteration time; the memcpy runs
// in the same loop, so both see the same machine state.
void BM_ReadClipConstant4MiB(benchmark::State& state)
{
    std::vector<uint8_t> bytes = StoredClip();
    std::vector<uint8_t> copy(bytes.size());
    AnimationClip* clip = NewClip();
    double readSeconds = 0.0, copySeconds = 0.0;
    size_t blocks = 0;
    for (auto _ : state)
    {
        // Drops the constant of the previous pass before the clock starts, so each read builds its
        // own and the release isn't timed.
        clip->ReleaseMuscleClip();
        uint8_t* chunks[1] = {bytes.data()};
        // The whole stored clip is one chunk, so both sizes are the full byte count.
        MemoryCacherReadBlocks source(chunks, bytes.size(), bytes.size());
        const auto start = std::chrono::steady_clock::now();
        BinaryReadTransfer transfer(kSerializeGameRelease, kMemBaseObject);
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        clip->TransferRead(transfer);
        transfer.GetCachedReader().End();
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        readSeconds += seconds;
        blocks = clip->GetBlobAllocator().GetBlockCount();
        benchmark::DoNotOptimize(clip->GetMuscleClipConstant());

        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // The copy is never read, so without this barrier the compiler could drop the memcpy and
        // leave nothing to compare with.
        benchmark::ClobberMemory();
        copySeconds += Seconds(copyStart);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    // Summed over all iterations: 3 ms of reads against 2 ms of copies gives 1.5.
    state.counters["vs_memcpy"] = copySeconds > 0 ? readSeconds / copySeconds : 0;
    state.counters["blocks"] = double(blocks);
    DestroyObject(clip);
}
BENCHMARK(BM_ReadClipConstant4MiB)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A turn about the Y axis by 0.01 radians per key, keys 0.02 s apart, so the last of the 10,000
// lies at 199.98 s. The half angles make each value a unit quaternion.
AnimationClip::QuaternionCurve RotationCurve()
{
    AnimationClip::QuaternionCurve curve;
    for (int i = 0; i < 10000; ++i)
    {
        const float a = float(i) * 0.01f;
        QuaternionKeyframe key(float(i) * 0.02f, Quaternionf(0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)));
        key.inSlope = key.outSlope = Quaternionf(0.0f, std::cos(a) * 0.25f, 0.0f, -std::sin(a) * 0.25f);
        curve.curve.GetKeys().push_back(key);
    }
    return curve;
}

void BM_CompressRotationCurve10000Keys(benchmark::State& state)
{
    const AnimationClip::QuaternionCurve curve = RotationCurve();
    for (auto _ : state)
    {
        // A new target each pass, so its allocations are part of the measured time.
        CompressedAnimationCurve compressed;
        CompressRotationCurve(curve, compressed);
        benchmark::DoNotOptimize(compressed.m_Values.GetData().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_CompressRotationCurve10000Keys)->Unit(benchmark::kMicrosecond);

void BM_DecompressRotationCurve10000Keys(benchmark::State& state)
{
    CompressedAnimationCurve compressed;
    // Encoded once before the loop, so only decoding is timed. The output curve lives across
    // passes, unlike the target in the encoding case.
    CompressRotationCurve(RotationCurve(), compressed);
    AnimationClip::QuaternionCurve curve;
    for (auto _ : state)
    {
        DecompressRotationCurve(compressed, curve);
        benchmark::DoNotOptimize(curve.curve.GetKeys().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_DecompressRotationCurve10000Keys)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    // Classes must be registered before InitializeAllTypes, and both must be done before a
    // benchmark produces a clip.
    RegisterNativeClasses();
    InitializeAllTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunCleanupEntries();
    return 0;
}
