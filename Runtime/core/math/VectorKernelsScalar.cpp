// The portable scalar kernels. Built with floating-point contraction off, so
// a product and a sum stay two roundings unless std::fma asks for one.
#include <cmath>

#include "Runtime/core/math/VectorKernelsImpl.h"

namespace
{
// Policy handed to the shared Impl templates: each operation works lane by lane on four plain
// floats, in step with its SSE counterpart.
struct ScalarOps
{
    struct V
    {
        float f[4];
    };

    static V Load4(const float* p)
    {
        V v;
        std::memcpy(v.f, p, 16);
        return v;
    }
    static void Store4(float* p, const V& v) { std::memcpy(p, v.f, 16); }
    // Lane 3 is dropped and just 12 bytes are written, so in a packed stream the store ends where
    // the next field starts.
    static void Store3(void* p, const V& v) { std::memcpy(p, v.f, 12); }
    static void Store3AndWord(void* p, const V& v, uint32_t word)
    {
        std::memcpy(p, v.f, 12);
        std::memcpy(static_cast<uint8_t*>(p) + 12, &word, 4);
    }
    static void RebaseSixIndices(uint16_t* out, const uint16_t* in, uint32_t base)
    {
        // The sum is formed in 32 bits and the cast keeps the low 16, as the SSE 16-bit add does:
        // index 65534 with base 5 gives 65539, stored as 3.
        for (int i = 0; i < 6; ++i)
            out[i] = static_cast<uint16_t>(in[i] + base);
    }
    static V Splat(float s) { return V{{s, s, s, s}}; }
    static V Mul(const V& a, const V& b) { return V{{a.f[0] * b.f[0], a.f[1] * b.f[1], a.f[2] * b.f[2], a.f[3] * b.f[3]}}; }
    static V Add(const V& a, const V& b) { return V{{a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2], a.f[3] + b.f[3]}}; }
    static V Fma(const V& a, const V& b, const V& c)
    {
        // Each lane rounds once; writing a * b + c would round twice and could differ from
        // _mm_fmadd_ps in the last bit.
        return V{{std::fma(a.f[0], b.f[0], c.f[0]), std::fma(a.f[1], b.f[1], c.f[1]),
                  std::fma(a.f[2], b.f[2], c.f[2]), std::fma(a.f[3], b.f[3], c.f[3])}};
    }
};
}

namespace VectorKernelsScalar
{
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    MultiplyMatricesImpl<ScalarOps>(a, b, out);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    MultiplyMatrixArrayWithBaseImpl<ScalarOps>(base, a, b, out, count);
}

NORVA_VECTOR_KERNEL_TABLES(ScalarOps)
}
