// The SSE kernels for x86-64, with FMA. Only the code after the target pragma
// is built for FMA-capable CPUs, and it is entered only after the CPU was
// found to support FMA (VectorKernels.cpp). Shared headers are included
// before the pragma so no inline function of theirs is emitted with FMA
// instructions that the linker could pick for other callers.
#include <cstring>
#include <immintrin.h>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/VectorKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#if defined(__clang__)
// clang ignores the GCC target pragma; this applies the same target to
// every function defined below.
#pragma clang attribute push(__attribute__((target("avx,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx,fma")
#endif

#include "Runtime/core/math/VectorKernelsImpl.h"

namespace
{
struct SseOps
{
    typedef __m128 V;

    static V Load4(const float* p) { return _mm_loadu_ps(p); }
    static void Store4(float* p, V v) { _mm_storeu_ps(p, v); }
    // Exactly 12 bytes, so the last vertex never writes past the output range.
    static void Store3(void* p, V v)
    {
        float* f = static_cast<float*>(p);
        _mm_storel_pi(reinterpret_cast<__m64*>(f), v);
        _mm_store_ss(f + 2, _mm_movehl_ps(v, v));
    }
    static void Store3AndWord(void* p, V v, uint32_t word)
    {
        _mm_storeu_si128(static_cast<__m128i*>(p), _mm_insert_epi32(_mm_castps_si128(v), int(word), 3));
    }
    static V Splat(float s) { return _mm_set1_ps(s); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Fma(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
};
}

namespace VectorKernelsSSE
{
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MultiplyMatricesImpl<SseOps>(a, b, out);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    MultiplyMatrixArrayWithBaseImpl<SseOps>(base, a, b, out, count);
}

NORVA_VECTOR_KERNEL_TABLES(SseOps)
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
