// Vector kernels against plain scalar loops doing the same work over 10^6
// vertices, as ratios (kernel time / plain loop time; below 1 means the kernel
// is faster): strided transforms for dynamic batching and CPU skinning with
// 1, 2 and 4 bones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/VectorKernels.h"

namespace
{
constexpr int kVertices = 1000000;
// Bone indices are drawn modulo this count, so they lie in 0 to 31 and always hit the palette.
constexpr int kBones = 32;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seed changes the x translation and the x rotation, giving the bones differing matrices. The
// scale is non-uniform and never zero.
Matrix4x4f MakeTRS(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(seed, 2.0f, -3.0f), EulerToQuaternion(Vector3f(0.3f * seed, -1.1f, 0.7f), kOrderZXY), Vector3f(2.0f, 0.5f, 1.5f));
    return m;
}

std::vector<float> RandomFloats(size_t count)
{
    // A fixed seed gives the same input in each run, so timings of different builds compare over
    // equal data.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    std::vector<float> v(count);
    for (float& f : v)
        f = dist(rng);
    return v;
}

// Interleaved {position, normal, uv}: 32 bytes in, 32 bytes out.
void TransformPositionNormalUV(benchmark::State& state)
{
    const Matrix4x4f m = MakeTRS(1.0f);
    const std::vector<float> in = RandomFloats(size_t(kVertices) * 8);
    std::vector<float> out(in.size());
    // The kernel takes byte addresses. A vertex is 8 floats, or 32 bytes, with the position at 0,
    // the normal at 12 and the uv at 24.
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
    double kernel = 0, plain = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        // The input range is given as begin and end, one million strides of 32 bytes apart. The
        // third argument, begin + 24, is the first vertex's uv, and the results are packed 32
        // bytes apart too.
        TransformVerticesStrided[kKernelPositionNormal * 6 + 2](begin, begin + size_t(kVertices) * 32, begin + 24, m, out.data(), 32, nullptr);
        // Makes the written buffer count as used, so the compiler can't drop the stores being
        // timed.
        benchmark::DoNotOptimize(out.data());
        const double round = Seconds(start);
        kernel += round;

        start = std::chrono::steady_clock::now();
        // Writes to the same output buffer as the kernel, so both sides touch the same amount of
        // memory.
        for (int i = 0; i < kVertices; ++i)
        {
            const float* v = in.data() + size_t(i) * 8;
            float* o = out.data() + size_t(i) * 8;
            const Vector3f p = m.MultiplyPoint3(Vector3f(v[0], v[1], v[2]));
            const Vector3f n = m.MultiplyVector3(Vector3f(v[3], v[4], v[5]));
            o[0] = p.x; o[1] = p.y; o[2] = p.z;
            o[3] = n.x; o[4] = n.y; o[5] = n.z;
            // The uv is copied unchanged; leaving it out would give the plain loop less to write
            // than the kernel.
            o[6] = v[6]; o[7] = v[7];
        }
        benchmark::DoNotOptimize(out.data());
        plain += Seconds(start);
        state.SetIterationTime(round);
    }
    // Recorded beside the ratio because a ratio taken without SIMD can't be compared with one
    // taken with it.
    state.counters["simd"] = VectorKernelsUseSIMD() ? 1 : 0;
    state.counters["kernel_vs_plain_loop"] = kernel / plain;
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(TransformPositionNormalUV)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Position and normal skinning; the plain loop blends the matrices element by
// element and transforms through Matrix4x4f.
template<int kBonesPerVertex>
void SkinPositionNormal(benchmark::State& state)
{
    std::vector<Matrix4x4f> bones(kBones);
    // Seeds run from 0 to 3.1 in steps of 0.1.
    for (int i = 0; i < kBones; ++i)
        bones[i] = MakeTRS(float(i) * 0.1f);
    const std::vector<float> in = RandomFloats(size_t(kVertices) * 6);
    std::vector<float> out(in.size());

    // All three influence arrays are filled whatever the bone count, with seven draws per vertex,
    // so the instantiations share identical influence data.
    std::mt19937 rng(99);
    std::vector<uint32_t> one(kVertices);
    std::vector<BoneInfluence2> two(kVertices);
    std::vector<BoneInfluence> four(kVertices);
    for (int i = 0; i < kVertices; ++i)
    {
        one[i] = rng() % kBones;
        // Weights sum to one in both layouts. The same bone may be drawn twice for a vertex, in
        // which case its weights simply add up.
        two[i] = {{0.6f, 0.4f}, {int32_t(rng() % kBones), int32_t(rng() % kBones)}};
        four[i] = {{0.4f, 0.3f, 0.2f, 0.1f}, {int32_t(rng() % kBones), int32_t(rng() % kBones), int32_t(rng() % kBones), int32_t(rng() % kBones)}};
    }
    // The three element types differ, so the pointer is passed untyped. It must match the bone
    // count given to GetSkinVerticesFunc below, as nothing in the pointer tells the layout.
    const void* influences = kBonesPerVertex == 1 ? static_cast<const void*>(one.data())
                           : kBonesPerVertex == 2 ? static_cast<const void*>(two.data()) : static_cast<const void*>(four.data());
    // Looked up once before the loop, so the choice of function isn't timed.
    const SkinVerticesFunc skin = GetSkinVerticesFunc(kBonesPerVertex, kKernelPositionNormal);

    double kernel = 0, plain = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        skin(bones.data(), in.data(), in.data() + in.size(), influences, out.data());
        benchmark::DoNotOptimize(out.data());
        const double round = Seconds(start);
        kernel += round;

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kVertices; ++i)
        {
            Matrix4x4f blend;
            // The bone count is a template constant, so the compiler can settle this branch and
            // the two selections below instead of testing them for each vertex.
            if (kBonesPerVertex == 1)
                blend = bones[one[i]];
            else
            {
                const float* weights = kBonesPerVertex == 2 ? two[i].weight : four[i].weight;
                const int32_t* indices = kBonesPerVertex == 2 ? two[i].boneIndex : four[i].boneIndex;
                // Blends the matrices first and transforms once, whatever the number of bones.
                // With weights 0.6 and 0.4 on bones 3 and 10, whose x translations are 0.3 and
                // 1.0, the blended one is 0.18 + 0.4 = 0.58.
                for (int e = 0; e < 16; ++e)
                {
                    float sum = 0.0f;
                    for (int b = 0; b < kBonesPerVertex; ++b)
                        sum += weights[b] * bones[indices[b]].m_Data[e];
                    blend.m_Data[e] = sum;
                }
            }
            const float* v = in.data() + size_t(i) * 6;
            float* o = out.data() + size_t(i) * 6;
            const Vector3f p = blend.MultiplyPoint3(Vector3f(v[0], v[1], v[2]));
            const Vector3f n = blend.MultiplyVector3(Vector3f(v[3], v[4], v[5]));
            o[0] = p.x; o[1] = p.y; o[2] = p.z;
            o[3] = n.x; o[4] = n.y; o[5] = n.z;
        }
        benchmark::DoNotOptimize(out.data());
        plain += Seconds(start);
        // Reports the kernel's time alone, which is also what the item rate is worked out from.
        state.SetIterationTime(round);
    }
    state.counters["simd"] = VectorKernelsUseSIMD() ? 1 : 0;
    state.counters["kernel_vs_plain_loop"] = kernel / plain;
    state.SetItemsProcessed(state.iterations() * kVertices);
}
// One instantiation per bone count, each with its own ratio.
BENCHMARK_TEMPLATE(SkinPositionNormal, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_TEMPLATE(SkinPositionNormal, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_TEMPLATE(SkinPositionNormal, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
}

BENCHMARK_MAIN();
