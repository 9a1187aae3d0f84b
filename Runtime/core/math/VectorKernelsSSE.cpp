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
    // Loads and stores exactly the twelve bytes.
    static void RebaseSixIndices(uint16_t* out, const uint16_t* in, uint32_t base)
    {
        uint32_t lastTwo;
        std::memcpy(&lastTwo, in + 4, 4);
        const __m128i indices = _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), int(lastTwo), 2);
        const __m128i rebased = _mm_add_epi16(indices, _mm_set1_epi16(static_cast<short>(base)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), rebased);
        const uint32_t last = uint32_t(_mm_extract_epi32(rebased, 2));
        std::memcpy(out + 4, &last, 4);
    }
    static V Splat(float s) { return _mm_set1_ps(s); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Fma(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
};

// A quad of the 24-byte layout two vertices at a time, one in each 128-bit
// half: one load brings a vertex pair's positions, an in-half permute
// spreads x, y and z, and each half then takes the multiplies and adds of
// WriteSpriteVertex in the same order, so the bytes are the same. The loads
// stay inside the quad's 80 bytes.
template<>
inline uint8_t* WriteSpriteQuad<SseOps, kSpritePositionColorUV>(const SpriteMatrix<SseOps>& sm, const uint8_t* in, uint8_t* o, uint32_t colour)
{
    const __m256 c0 = _mm256_set_m128(sm.m.c[0], sm.m.c[0]), c1 = _mm256_set_m128(sm.m.c[1], sm.m.c[1]);
    const __m256 c2 = _mm256_set_m128(sm.m.c[2], sm.m.c[2]), c3 = _mm256_set_m128(sm.m.c[3], sm.m.c[3]);
    const __m256 words = _mm256_castsi256_ps(_mm256_set1_epi32(int(colour)));
    // Vertex 2k's x, y, z are floats 0-2 of the low half, vertex 2k+1's
    // floats 1-3 of the high half.
    const __m256i selectX = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i selectY = _mm256_setr_epi32(1, 1, 1, 1, 2, 2, 2, 2);
    const __m256i selectZ = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    for (int pair = 0; pair < 2; ++pair, in += 40, o += 48)
    {
        const __m256 positions = _mm256_loadu_ps(reinterpret_cast<const float*>(in));
        __m256 p = _mm256_fmadd_ps(c0, _mm256_permutevar_ps(positions, selectX), c3);
        p = _mm256_add_ps(p, _mm256_mul_ps(c1, _mm256_permutevar_ps(positions, selectY)));
        p = _mm256_add_ps(p, _mm256_mul_ps(c2, _mm256_permutevar_ps(positions, selectZ)));
        p = _mm256_blend_ps(p, words, 0x88);
        _mm_storeu_ps(reinterpret_cast<float*>(o), _mm256_castps256_ps128(p));
        std::memcpy(o + 16, in + 12, 8);
        _mm_storeu_ps(reinterpret_cast<float*>(o + 24), _mm256_extractf128_ps(p, 1));
        std::memcpy(o + 40, in + 32, 8);
    }
    return o;
}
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
