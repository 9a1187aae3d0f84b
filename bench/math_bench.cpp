// Matrix products and inverses, each against its cheaper affine peer, so the
// cost of the general path is visible next to the one transforms usually take.
#include <benchmark/benchmark.h>
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/Quaternion.h"

namespace
{
// Translation, rotation and non-zero scale give an affine, invertible matrix, so the general and
// the affine routines can be fed the same input and both have an answer.
Matrix4x4f MakeTRS(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(seed, 2.0f, -3.0f), EulerToQuaternion(Vector3f(0.3f * seed, -1.1f, 0.7f), kOrderZXY), Vector3f(2.0f, 0.5f, 1.5f));
    return m;
}

void BM_Multiply4x4(benchmark::State& state)
{
    Matrix4x4f a = MakeTRS(1.0f);
    const Matrix4x4f b = MakeTRS(2.0f);
    for (auto _ : state)
    {
        // The product overwrites its left operand, so each pass starts from a fresh copy.
        // Multiplying the same matrix on and on would let the values grow until they overflow. The
        // copy is part of the measured time.
        Matrix4x4f r = a;
        r *= b;
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Multiply4x4);

void BM_MultiplyMatrices3x4(benchmark::State& state)
{
    const Matrix4x4f a = MakeTRS(1.0f);
    const Matrix4x4f b = MakeTRS(2.0f);
    for (auto _ : state)
    {
        Matrix4x4f r;
        // Writes to a separate result, so the inputs stay unchanged between passes and need no
        // copy.
        MultiplyMatrices3x4(a, b, r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MultiplyMatrices3x4);

void BM_InvertFull(benchmark::State& state)
{
    const Matrix4x4f m = MakeTRS(1.0f);
    for (auto _ : state)
    {
        Matrix4x4f r;
        // Both the returned value and the matrix are marked as used, so neither part of the
        // inversion can be optimised away.
        benchmark::DoNotOptimize(Matrix4x4f::Invert_Full(m, r));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_InvertFull);

void BM_InvertAffine(benchmark::State& state)
{
    const Matrix4x4f m = MakeTRS(1.0f);
    for (auto _ : state)
    {
        Matrix4x4f r;
        // Same input and same handling of the results as in the full inversion, so the difference
        // in time comes from the routine.
        benchmark::DoNotOptimize(Matrix4x4f::InvertAffine(m, r));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_InvertAffine);
}

BENCHMARK_MAIN();
