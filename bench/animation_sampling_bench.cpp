// Sampling one clip of 256 curves forward at 60 frames per second, its
// curves dense, constant or streamed (one cubic key per curve every 1/30 s),
// against a hand-written evaluation of the same curves from plain arrays in
// the same run (dense: the two rows either side of the time blended;
// constant: the values copied; streamed: each curve's key of the time found
// by index and its cubic evaluated): vs_plain is the sampler's time over the
// plain evaluation's (goal: at most 1.5), vs_memcpy over a memcpy of the
// row. And mixers of 2, 4 and 8 inputs over 100 float values against a plain
// loop that fills the same inputs' values and written flags and sums them
// with the same weights (vs_plain, goal: at most 2), and against the
// single-input in-place path of the same mixer (vs_in_place).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/animation/director/DirectorManager.h"
#include "Runtime/animation/playables/AnimationPlayable.h"
#include "Runtime/animation/vantim/ClipSampling.h"
#include "Runtime/animation/vantim/OffsetPtr.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/threads/Thread.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/player/application/NativeClasses.h"

namespace
{
using namespace vantim;

constexpr uint32_t kCurves = 256;
constexpr uint32_t kFrames = 300;
constexpr float kRate = 30.0f;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uint32_t Bits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

enum Layout
{
    kDense,
    kConstant,
    kStreamed,
};

// The same curves as plain arrays: dense rows, constants, and each
// streamed curve's cubic for every key frame, indexed by frame.
struct PlainCurves
{
    std::vector<float> samples;
    std::vector<float> constants;
    std::vector<float> cubics;
};

// The hand-written evaluation at time of the curves BuildClip makes.
void EvaluatePlain(const PlainCurves& curves, Layout layout, float time, float* out)
{
    if (layout == kConstant)
    {
        std::memcpy(out, curves.constants.data(), kCurves * sizeof(float));
        return;
    }
    const float x = time * kRate;
    const uint32_t frame = std::min(uint32_t(x), kFrames - 1);
    if (layout == kDense)
    {
        const float f = x - float(frame);
        const float* a = curves.samples.data() + frame * kCurves;
        const float* b = curves.samples.data() + std::min(frame + 1, kFrames - 1) * kCurves;
        for (uint32_t c = 0; c < kCurves; ++c)
            out[c] = a[c] + f * (b[c] - a[c]);
        return;
    }
    // The key in force is the last one at or before the time.
    uint32_t key = std::min(uint32_t(x), kFrames);
    if (key < kFrames && float(key + 1) / kRate <= time)
        ++key;
    if (key > 0 && float(key) / kRate > time)
        --key;
    const float u = time - float(key) / kRate;
    const float* k = curves.cubics.data() + size_t(key) * kCurves * 4;
    for (uint32_t c = 0; c < kCurves; ++c, k += 4)
        out[c] = ((k[0] * u + k[1]) * u + k[2]) * u + k[3];
}

ClipMuscleConstant* BuildClip(memory::ChainedAllocator& allocator, Layout layout, PlainCurves& plain)
{
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    Clip* clip = NewBlobRecord<Clip>(allocator);
    constant->m_Clip = clip;
    constant->m_StopTime = float(kFrames - 1) / kRate;
    if (layout == kDense)
    {
        clip->m_DenseClip.m_CurveCount = kCurves;
        clip->m_DenseClip.m_FrameCount = int32_t(kFrames);
        clip->m_DenseClip.m_SampleRate = kRate;
        clip->m_DenseClip.m_SampleArray.Allocate(allocator, kFrames * kCurves);
        for (uint32_t i = 0; i < kFrames * kCurves; ++i)
            clip->m_DenseClip.m_SampleArray[i] = float(i % 97);
        plain.samples.assign(clip->m_DenseClip.m_SampleArray.begin(), clip->m_DenseClip.m_SampleArray.begin() + kFrames * kCurves);
    }
    else if (layout == kConstant)
    {
        clip->m_ConstantClip.data.Allocate(allocator, kCurves);
        for (uint32_t i = 0; i < kCurves; ++i)
            clip->m_ConstantClip.data[i] = float(i);
        plain.constants.assign(clip->m_ConstantClip.data.begin(), clip->m_ConstantClip.data.begin() + kCurves);
    }
    else
    {
        std::vector<uint32_t> words;
        for (uint32_t f = 0; f <= kFrames; ++f)
        {
            words.push_back(Bits(float(f) / kRate));
            words.push_back(kCurves);
            for (uint32_t c = 0; c < kCurves; ++c)
            {
                for (uint32_t word : {c, Bits(0.1f), Bits(0.2f), Bits(0.3f), Bits(float(c))})
                    words.push_back(word);
                for (float coefficient : {0.1f, 0.2f, 0.3f, float(c)})
                    plain.cubics.push_back(coefficient);
            }
        }
        clip->m_StreamedClip.curveCount = kCurves;
        clip->m_StreamedClip.data.Allocate(allocator, uint32_t(words.size()));
        std::memcpy(clip->m_StreamedClip.data.begin(), words.data(), words.size() * sizeof(uint32_t));
    }
    return constant;
}

void BM_SampleClip256Curves(benchmark::State& state)
{
    const Layout layout = Layout(state.range(0));
    memory::ChainedAllocator blob;
    memory::VantimAllocator heap(kMemAnimation);
    PlainCurves plain;
    ClipMuscleConstant* constant = BuildClip(blob, layout, plain);
    StreamedClipCursor* cursor = CreateStreamedClipCursor(*constant->m_Clip, kCurves, heap);
    ClipSampleBuffer* buffer = CreateClipSampleBuffer(*constant, heap);
    std::vector<float> row(kCurves, 1.0f);
    std::vector<float> copy(kCurves);
    std::vector<float> evaluated(kCurves);
    double sampling = 0.0;
    double reference = 0.0;
    double handWritten = 0.0;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        // Forward playback wraps to the start once per pass, as a loop does.
        const float time = float(frame % (2 * kFrames)) / 60.0f;
        ++frame;
        const auto start = std::chrono::steady_clock::now();
        SampleMuscleClip(*constant, time, *cursor, *buffer);
        benchmark::DoNotOptimize(buffer->values[kCurves - 1]);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        sampling += seconds;
        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), row.data(), kCurves * sizeof(float));
        benchmark::DoNotOptimize(copy[kCurves - 1]);
        benchmark::ClobberMemory();
        reference += Seconds(copyStart);
        const auto plainStart = std::chrono::steady_clock::now();
        EvaluatePlain(plain, layout, time, evaluated.data());
        benchmark::DoNotOptimize(evaluated[kCurves - 1]);
        benchmark::ClobberMemory();
        handWritten += Seconds(plainStart);
        // The same values, or the peer is not doing the same work.
        if (evaluated[kCurves - 1] != buffer->values[kCurves - 1])
        {
            state.SkipWithError("the plain evaluation differs from the sampler");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves);
    state.counters["vs_memcpy"] = reference > 0 ? sampling / reference : 0;
    state.counters["vs_plain"] = handWritten > 0 ? sampling / handWritten : 0;
    DestroyClipSampleBuffer(buffer, heap);
    DestroyStreamedClipCursor(cursor, heap);
}
BENCHMARK(BM_SampleClip256Curves)->Arg(kDense)->Arg(kConstant)->Arg(kStreamed)->ArgName("dense0_constant1_streamed2")->UseManualTime();

// An input that writes every value it holds.
class FilledPlayable : public AnimationPlayable
{
public:
    void Evaluate(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput& output) override
    {
        for (uint32_t i = 0; i < output.buffers.values->m_FloatValues.size(); ++i)
        {
            output.buffers.values->m_FloatValues[i] = value;
            output.buffers.written->m_FloatValues[i] = true;
        }
    }
    float value = 1.0f;
};

// The mixer's work over plain arrays: each input's values and written flags
// filled as FilledPlayable fills them, summed with its weight where written,
// then each value whose weights fall short of 1 topped up from its default.
struct PlainBlend
{
    std::vector<float> scratch, sums, out, defaults;
    std::vector<uint8_t> scratchWritten, written;
};

void BlendPlain(PlainBlend& blend, const std::vector<float>& inputValues, const std::vector<float>& weights)
{
    const size_t n = blend.out.size();
    std::fill(blend.written.begin(), blend.written.end(), uint8_t(0));
    for (size_t input = 0; input < inputValues.size(); ++input)
    {
        for (size_t i = 0; i < n; ++i)
        {
            blend.scratch[i] = inputValues[input];
            blend.scratchWritten[i] = 1;
        }
        const float w = weights[input];
        for (size_t i = 0; i < n; ++i)
        {
            if (!blend.scratchWritten[i])
                continue;
            if (!blend.written[i])
            {
                blend.sums[i] = 0.0f;
                blend.out[i] = 0.0f;
                blend.written[i] = 1;
            }
            blend.sums[i] += w;
            blend.out[i] += w * blend.scratch[i];
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (blend.written[i] && blend.sums[i] < 1.0f)
            blend.out[i] += (1.0f - blend.sums[i]) * blend.defaults[i];
}

void BM_Mixer100Values(benchmark::State& state)
{
    const int inputs = int(state.range(0));
    memory::VantimAllocator heap(kMemAnimation);
    ValueArrayConstant* layout = CreateValueArrayConstant(kFloatType, 100, heap);
    ValueArray* defaults = CreateValueArray(*layout, heap);
    EvaluationBuffers* buffers = CreateEvaluationBuffers(*layout, false, heap);
    AnimationEvaluationConstant constant;
    constant.valueConstant = layout;
    constant.defaultValues = defaults;
    AnimationMixerPlayable blend;
    AnimationMixerPlayable single;
    std::vector<FilledPlayable*> sources;
    for (int i = 0; i < inputs + 1; ++i)
        sources.push_back(NORVA_NEW(FilledPlayable, kMemDirector)());
    for (int i = 0; i < inputs; ++i)
    {
        Playable::Connect(sources[size_t(i)], 0, &blend, -1);
        blend.SetInputWeight(i, 1.0f / float(inputs));
    }
    Playable::Connect(sources.back(), 0, &single, -1);
    AnimationEvaluationOutput output;
    output.buffers = *buffers;
    PlainBlend plain;
    for (std::vector<float>* row : {&plain.scratch, &plain.sums, &plain.out, &plain.defaults})
        row->assign(100, 0.0f);
    plain.scratchWritten.assign(100, uint8_t(0));
    plain.written.assign(100, uint8_t(0));
    const std::vector<float> plainValues(size_t(inputs), 1.0f);
    const std::vector<float> plainWeights(size_t(inputs), 1.0f / float(inputs));
    double blending = 0.0;
    double inPlace = 0.0;
    double handWritten = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        blend.Evaluate(constant, AnimationEvaluationInput(), output);
        benchmark::DoNotOptimize(buffers->values->m_FloatValues[99]);
        const double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        blending += seconds;
        const auto singleStart = std::chrono::steady_clock::now();
        single.Evaluate(constant, AnimationEvaluationInput(), output);
        benchmark::DoNotOptimize(buffers->values->m_FloatValues[99]);
        inPlace += Seconds(singleStart);
        const auto plainStart = std::chrono::steady_clock::now();
        BlendPlain(plain, plainValues, plainWeights);
        benchmark::DoNotOptimize(plain.out[99]);
        benchmark::ClobberMemory();
        handWritten += Seconds(plainStart);
    }
    // The same values to the bit as the plain loop's last, or the peer is
    // not doing the same work (the single-input path wrote over the blend).
    blend.Evaluate(constant, AnimationEvaluationInput(), output);
    for (uint32_t i = 0; i < 100; ++i)
        if (!buffers->written->m_FloatValues[i] || Bits(buffers->values->m_FloatValues[i]) != Bits(plain.out[i]))
        {
            state.SkipWithError("the plain loop differs from the mixer");
            break;
        }
    state.counters["ns_per_evaluation"] = blending / double(state.iterations()) * 1e9;
    state.counters["vs_plain"] = handWritten > 0 ? blending / handWritten : 0;
    state.counters["vs_in_place"] = inPlace > 0 ? blending / inPlace : 0;
    for (int i = 0; i < inputs; ++i)
        Playable::Disconnect(&blend, i);
    Playable::Disconnect(&single, 0);
    for (FilledPlayable* source : sources)
        NORVA_DELETE(source, kMemDirector);
    DestroyEvaluationBuffers(buffers, heap);
    DestroyValueArray(defaults, heap);
    DestroyValueArrayConstant(layout, heap);
}
BENCHMARK(BM_Mixer100Values)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kNanosecond);
} // namespace

int main(int argc, char** argv)
{
    Thread::RecordMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    RunInitEntries();
    RegisterNativeClasses();
    InitializeAllTypes();
    CreateDirectorManager();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyDirectorManager();
    RunCleanupEntries();
    return 0;
}
