#pragma once
// Four-lane float and integer vectors for the per-particle passes: SSE2 on
// x86-64 (its baseline), plain arrays elsewhere, chosen once here for every
// particle file. Every operation rounds as the scalar one does, lane by lane,
// so both forms give the same bits; there is deliberately no hardware
// reciprocal or reciprocal-square-root estimate (their bits differ between
// CPU vendors), only exact division and square root.
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define NORVA_PARTICLES_SSE2 1
#else
#define NORVA_PARTICLES_SSE2 0
#endif

namespace particles
{
#if NORVA_PARTICLES_SSE2
struct float4
{
    __m128 v;
    float4() : v(_mm_setzero_ps()) {}
    explicit float4(__m128 value) : v(value) {}
    explicit float4(float s) : v(_mm_set1_ps(s)) {}
    float4(float a, float b, float c, float d) : v(_mm_setr_ps(a, b, c, d)) {}
    static float4 Load(const float* p) { return float4(_mm_loadu_ps(p)); }
    void Store(float* p) const { _mm_storeu_ps(p, v); }
    float Lane(int i) const
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        return lanes[i];
    }
};
struct uint4
{
    __m128i v;
    uint4() : v(_mm_setzero_si128()) {}
    explicit uint4(__m128i value) : v(value) {}
    explicit uint4(uint32_t s) : v(_mm_set1_epi32(int32_t(s))) {}
    static uint4 Load(const uint32_t* p) { return uint4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
    void Store(uint32_t* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};
inline float4 operator+(float4 a, float4 b) { return float4(_mm_add_ps(a.v, b.v)); }
inline float4 operator-(float4 a, float4 b) { return float4(_mm_sub_ps(a.v, b.v)); }
inline float4 operator*(float4 a, float4 b) { return float4(_mm_mul_ps(a.v, b.v)); }
inline float4 operator/(float4 a, float4 b) { return float4(_mm_div_ps(a.v, b.v)); }
inline float4 Min(float4 a, float4 b) { return float4(_mm_min_ps(a.v, b.v)); }
inline float4 Max(float4 a, float4 b) { return float4(_mm_max_ps(a.v, b.v)); }
inline float4 Sqrt(float4 a) { return float4(_mm_sqrt_ps(a.v)); }
// All bits set in the lanes where a <= b.
inline float4 LessEqual(float4 a, float4 b) { return float4(_mm_cmple_ps(a.v, b.v)); }
// All bits set in the lanes where a < b (none where either is NaN).
inline float4 Less(float4 a, float4 b) { return float4(_mm_cmplt_ps(a.v, b.v)); }
// mask ? a : b, lane by lane.
inline float4 Select(float4 mask, float4 a, float4 b) { return float4(_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))); }
// Whether a < b in any lane (in none where either is NaN).
inline bool AnyLess(float4 a, float4 b) { return _mm_movemask_ps(_mm_cmplt_ps(a.v, b.v)) != 0; }
inline uint4 operator^(uint4 a, uint4 b) { return uint4(_mm_xor_si128(a.v, b.v)); }
inline uint4 operator&(uint4 a, uint4 b) { return uint4(_mm_and_si128(a.v, b.v)); }
template<int N>
inline uint4 ShiftLeft(uint4 a) { return uint4(_mm_slli_epi32(a.v, N)); }
template<int N>
inline uint4 ShiftRight(uint4 a) { return uint4(_mm_srli_epi32(a.v, N)); }
// Exact int -> float of values below 2^24 (the 23-bit random words).
inline float4 ToFloat(uint4 a) { return float4(_mm_cvtepi32_ps(a.v)); }
// Rows to columns: a, b, c, d become the four lanes' (a, b, c, d).
inline void Transpose4(float4& a, float4& b, float4& c, float4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }
#else
struct float4
{
    float v[4];
    float4() : v{0, 0, 0, 0} {}
    explicit float4(float s) : v{s, s, s, s} {}
    float4(float a, float b, float c, float d) : v{a, b, c, d} {}
    static float4 Load(const float* p) { return float4(p[0], p[1], p[2], p[3]); }
    void Store(float* p) const
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }
    float Lane(int i) const { return v[i]; }
};
struct uint4
{
    uint32_t v[4];
    uint4() : v{0, 0, 0, 0} {}
    explicit uint4(uint32_t s) : v{s, s, s, s} {}
    static uint4 Load(const uint32_t* p)
    {
        uint4 r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = p[i];
        return r;
    }
    void Store(uint32_t* p) const
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }
};
#define NORVA_PARTICLES_LANEWISE(EXPR) \
    float4 r;                          \
    for (int i = 0; i < 4; ++i)        \
        r.v[i] = (EXPR);               \
    return r
inline float4 operator+(float4 a, float4 b) { NORVA_PARTICLES_LANEWISE(a.v[i] + b.v[i]); }
inline float4 operator-(float4 a, float4 b) { NORVA_PARTICLES_LANEWISE(a.v[i] - b.v[i]); }
inline float4 operator*(float4 a, float4 b) { NORVA_PARTICLES_LANEWISE(a.v[i] * b.v[i]); }
inline float4 operator/(float4 a, float4 b) { NORVA_PARTICLES_LANEWISE(a.v[i] / b.v[i]); }
// As minps and maxps: the second operand when either is NaN.
inline float4 Min(float4 a, float4 b) { NORVA_PARTICLES_LANEWISE(a.v[i] < b.v[i] ? a.v[i] : b.v[i]); }
inline float4 Max(float4 a, float4 b) { NORVA_PARTICLES_LANEWISE(a.v[i] > b.v[i] ? a.v[i] : b.v[i]); }
inline float4 Sqrt(float4 a) { NORVA_PARTICLES_LANEWISE(std::sqrt(a.v[i])); }
#undef NORVA_PARTICLES_LANEWISE
inline float4 LessEqual(float4 a, float4 b)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t bits = a.v[i] <= b.v[i] ? 0xFFFFFFFFu : 0u;
        __builtin_memcpy(&r.v[i], &bits, 4);
    }
    return r;
}
inline float4 Less(float4 a, float4 b)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        const uint32_t bits = a.v[i] < b.v[i] ? 0xFFFFFFFFu : 0u;
        __builtin_memcpy(&r.v[i], &bits, 4);
    }
    return r;
}
inline float4 Select(float4 mask, float4 a, float4 b)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
    {
        uint32_t m, x, y;
        __builtin_memcpy(&m, &mask.v[i], 4);
        __builtin_memcpy(&x, &a.v[i], 4);
        __builtin_memcpy(&y, &b.v[i], 4);
        const uint32_t bits = (m & x) | (~m & y);
        __builtin_memcpy(&r.v[i], &bits, 4);
    }
    return r;
}
inline bool AnyLess(float4 a, float4 b)
{
    return a.v[0] < b.v[0] || a.v[1] < b.v[1] || a.v[2] < b.v[2] || a.v[3] < b.v[3];
}
#define NORVA_PARTICLES_LANEWISE_U(EXPR) \
    uint4 r;                             \
    for (int i = 0; i < 4; ++i)          \
        r.v[i] = (EXPR);                 \
    return r
inline uint4 operator^(uint4 a, uint4 b) { NORVA_PARTICLES_LANEWISE_U(a.v[i] ^ b.v[i]); }
inline uint4 operator&(uint4 a, uint4 b) { NORVA_PARTICLES_LANEWISE_U(a.v[i] & b.v[i]); }
template<int N>
inline uint4 ShiftLeft(uint4 a) { NORVA_PARTICLES_LANEWISE_U(a.v[i] << N); }
template<int N>
inline uint4 ShiftRight(uint4 a) { NORVA_PARTICLES_LANEWISE_U(a.v[i] >> N); }
#undef NORVA_PARTICLES_LANEWISE_U
inline float4 ToFloat(uint4 a)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = float(int32_t(a.v[i]));
    return r;
}
inline void Transpose4(float4& a, float4& b, float4& c, float4& d)
{
    float4* rows[4] = {&a, &b, &c, &d};
    float m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int l = 0; l < 4; ++l)
            m[l][r] = rows[r]->v[l];
    for (int r = 0; r < 4; ++r)
        *rows[r] = float4::Load(m[r]);
}
#endif

// ((a x + b) x + c) x + d, each product and sum rounded on its own.
inline float4 Horner(float4 x, float a, float b, float c, float d)
{
    return ((float4(a) * x + float4(b)) * x + float4(c)) * x + float4(d);
}
} // namespace particles
