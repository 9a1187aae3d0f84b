#pragma once
// Kernel bodies shared by the scalar and the SSE translation units, written
// once over an Ops policy (vector type V of four floats with Load4, Splat,
// Mul, Add, Fma = fused a x b + c, Store4, the exact-size Store3,
// Store3AndWord = three lanes and a 32-bit word after them, and
// RebaseSixIndices = six 16-bit indices plus a base, each wrapping to 16
// bits). Both units build with floating-point contraction off, so the only
// fused operations are the Fma calls below and both paths round identically.
// Internal to Runtime/core/math; include only from the kernel units.
#include <cstring>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/VectorKernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define NORVA_VECTOR_KERNELS_SSE 1
namespace VectorKernelsSSE
{
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
extern const TransformVerticesStridedFunc TransformVerticesStrided[18];
extern const TransformSpriteVerticesFunc TransformSpriteVertices[3];
extern const WriteSpriteRunFunc WriteSpriteRun[3];
extern const SkinVerticesFunc SkinVertices[9];
}
#endif

namespace
{
inline float LoadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

inline void StoreFloat(uint8_t* p, float f)
{
    std::memcpy(p, &f, 4);
}

template<class Ops>
struct KernelMatrix
{
    typename Ops::V c[4];

    void Load(const float* m)
    {
        c[0] = Ops::Load4(m);
        c[1] = Ops::Load4(m + 4);
        c[2] = Ops::Load4(m + 8);
        c[3] = Ops::Load4(m + 12);
    }
    void Store(float* m) const
    {
        Ops::Store4(m, c[0]);
        Ops::Store4(m + 4, c[1]);
        Ops::Store4(m + 8, c[2]);
        Ops::Store4(m + 12, c[3]);
    }
};

// Column j of a x b = a.c0 b(0,j) + a.c1 b(1,j) + a.c2 b(2,j) + a.c3 b(3,j), the
// first a product and each later one fused, in that order.
template<class Ops>
inline KernelMatrix<Ops> MultiplyKernel(const KernelMatrix<Ops>& a, const float* b)
{
    KernelMatrix<Ops> r;
    for (int j = 0; j < 4; ++j)
    {
        typename Ops::V v = Ops::Mul(a.c[0], Ops::Splat(b[4 * j]));
        v = Ops::Fma(a.c[1], Ops::Splat(b[4 * j + 1]), v);
        v = Ops::Fma(a.c[2], Ops::Splat(b[4 * j + 2]), v);
        v = Ops::Fma(a.c[3], Ops::Splat(b[4 * j + 3]), v);
        r.c[j] = v;
    }
    return r;
}

template<class Ops>
void MultiplyMatricesImpl(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    KernelMatrix<Ops> ka;
    ka.Load(a.m_Data);
    float bCopy[16];
    std::memcpy(bCopy, b.m_Data, sizeof(bCopy));
    // Everything is read before out is written, so out may alias a or b.
    const KernelMatrix<Ops> r = MultiplyKernel<Ops>(ka, bCopy);
    r.Store(out.m_Data);
}

template<class Ops>
void MultiplyMatrixArrayWithBaseImpl(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    KernelMatrix<Ops> kbase;
    kbase.Load(base.m_Data);
    for (size_t i = 0; i < count; ++i)
    {
        float ai[16];
        float bi[16];
        std::memcpy(ai, a[i].m_Data, sizeof(ai));
        std::memcpy(bi, b[i].m_Data, sizeof(bi));
        KernelMatrix<Ops> t = MultiplyKernel<Ops>(kbase, ai);
        const KernelMatrix<Ops> r = MultiplyKernel<Ops>(t, bi);
        r.Store(out[i].m_Data);
    }
}

// Upper 3x3 of m applied to (x, y, z): c0 x first, then c1 y and c2 z fused.
template<class Ops>
inline typename Ops::V Rotate3(const typename Ops::V* c, float x, float y, float z)
{
    typename Ops::V v = Ops::Mul(c[0], Ops::Splat(x));
    v = Ops::Fma(c[1], Ops::Splat(y), v);
    return Ops::Fma(c[2], Ops::Splat(z), v);
}

// Set 0 and sprites: (c3 + c0 x fused) + c1 y + c2 z, the later products rounded separately.
template<class Ops>
inline typename Ops::V TransformPointSeparate(const typename Ops::V* c, float x, float y, float z)
{
    typename Ops::V v = Ops::Fma(c[0], Ops::Splat(x), c[3]);
    v = Ops::Add(v, Ops::Mul(c[1], Ops::Splat(y)));
    return Ops::Add(v, Ops::Mul(c[2], Ops::Splat(z)));
}

// Sets 1 and 2: c0 x, c1 y and c2 z accumulated into c3 by fused multiply-adds.
template<class Ops>
inline typename Ops::V TransformPointFused(const typename Ops::V* c, float x, float y, float z)
{
    typename Ops::V v = Ops::Fma(c[0], Ops::Splat(x), c[3]);
    v = Ops::Fma(c[1], Ops::Splat(y), v);
    return Ops::Fma(c[2], Ops::Splat(z), v);
}

template<class Ops, int kStreams, int kCopyWords>
void TransformVerticesStridedImpl(const void* inBegin, const void* inEnd, const void* copySource,
                                  const Matrix4x4f& matrix, void* out, int inStride, const void* tangentSource)
{
    KernelMatrix<Ops> m;
    m.Load(matrix.m_Data);
    const uint8_t* in = static_cast<const uint8_t*>(inBegin);
    const uint8_t* end = static_cast<const uint8_t*>(inEnd);
    const uint8_t* copy = static_cast<const uint8_t*>(copySource);
    const uint8_t* tangent = static_cast<const uint8_t*>(tangentSource);
    uint8_t* o = static_cast<uint8_t*>(out);

    // "<" rather than "!=": an end that is not a whole number of strides
    // away stops at the last whole vertex instead of running off.
    while (in < end)
    {
        const float x = LoadFloat(in), y = LoadFloat(in + 4), z = LoadFloat(in + 8);
        if (kStreams == kKernelPosition)
            Ops::Store3(o, TransformPointSeparate<Ops>(m.c, x, y, z));
        else
            Ops::Store3(o, TransformPointFused<Ops>(m.c, x, y, z));
        o += 12;

        if (kStreams >= kKernelPositionNormal)
        {
            const float nx = LoadFloat(in + 12), ny = LoadFloat(in + 16), nz = LoadFloat(in + 20);
            Ops::Store3(o, Rotate3<Ops>(m.c, nx, ny, nz));
            o += 12;
        }

        if (kCopyWords > 0)
        {
            std::memcpy(o, copy, kCopyWords * 4);
            o += kCopyWords * 4;
        }

        if (kStreams == kKernelPositionNormalTangent)
        {
            const float tx = LoadFloat(tangent), ty = LoadFloat(tangent + 4), tz = LoadFloat(tangent + 8);
            uint32_t tw;
            std::memcpy(&tw, tangent + 12, 4);
            Ops::Store3(o, Rotate3<Ops>(m.c, tx, ty, tz));
            std::memcpy(o + 12, &tw, 4);
            o += 16;
            tangent += inStride;
        }

        in += inStride;
        copy += inStride;
    }
}

// What a sprite's vertices take from its matrix besides the transform.
template<class Ops>
struct SpriteMatrix
{
    KernelMatrix<Ops> m;
    float normal[3];
    float tangent[4];

    explicit SpriteMatrix(const Matrix4x4f& matrix)
        : normal{-matrix.m_Data[8], -matrix.m_Data[9], -matrix.m_Data[10]},
          tangent{matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], -1.0f}
    {
        m.Load(matrix.m_Data);
    }
};

// One 20-byte sprite vertex in, one vertex of the layout out; returns the
// end of what it wrote.
template<class Ops, int kLayout>
inline uint8_t* WriteSpriteVertex(const SpriteMatrix<Ops>& sm, const uint8_t* in, uint8_t* o, uint32_t colour)
{
    const float x = LoadFloat(in), y = LoadFloat(in + 4), z = LoadFloat(in + 8);
    const typename Ops::V position = TransformPointSeparate<Ops>(sm.m.c, x, y, z);
    if (kLayout >= kSpriteWithNormal)
    {
        Ops::Store3(o, position);
        std::memcpy(o + 12, sm.normal, 12);
        std::memcpy(o + 24, &colour, 4);
        o += 28;
    }
    else
    {
        Ops::Store3AndWord(o, position, colour);
        o += 16;
    }
    std::memcpy(o, in + 12, 8);
    o += 8;
    if (kLayout == kSpriteWithNormalTangent)
    {
        std::memcpy(o, sm.tangent, 16);
        o += 16;
    }
    return o;
}

// The four vertices of a quad. A unit may give its Ops a version of its own
// for a layout (declared before its tables), writing the same bytes.
template<class Ops, int kLayout>
inline uint8_t* WriteSpriteQuad(const SpriteMatrix<Ops>& sm, const uint8_t* in, uint8_t* o, uint32_t colour)
{
    o = WriteSpriteVertex<Ops, kLayout>(sm, in, o, colour);
    o = WriteSpriteVertex<Ops, kLayout>(sm, in + 20, o, colour);
    o = WriteSpriteVertex<Ops, kLayout>(sm, in + 40, o, colour);
    return WriteSpriteVertex<Ops, kLayout>(sm, in + 60, o, colour);
}

template<class Ops, int kLayout>
void TransformSpriteVerticesImpl(const void* inBegin, const void* inEnd, const Matrix4x4f& matrix, void* out, uint32_t colour)
{
    const SpriteMatrix<Ops> sm(matrix);
    const uint8_t* in = static_cast<const uint8_t*>(inBegin);
    const uint8_t* end = static_cast<const uint8_t*>(inEnd);
    uint8_t* o = static_cast<uint8_t*>(out);
    for (; in < end; in += 20)
        o = WriteSpriteVertex<Ops, kLayout>(sm, in, o, colour);
}

// The matrices of a run's sprites lie far apart in memory: the ones this
// many sprites ahead are fetched meanwhile.
constexpr uint32_t kSpriteRunPrefetchDistance = 4;

template<class Ops, int kLayout>
void WriteSpriteRunImpl(const SpriteRunEntry* sprites, uint32_t count, void* vertexOut, uint16_t* indexOut, uint32_t firstIndex)
{
    uint8_t* o = static_cast<uint8_t*>(vertexOut);
    uint32_t base = firstIndex;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i + kSpriteRunPrefetchDistance < count)
            __builtin_prefetch(sprites[i + kSpriteRunPrefetchDistance].matrix);
        const SpriteRunEntry& sprite = sprites[i];
        const Matrix4x4f* matrix = sprite.matrix;
        Matrix4x4f flipped;
        if (sprite.flips != 0)
        {
            // The out-of-line Scale, so a mirrored matrix is the one every
            // other caller computes, NaN signs included.
            flipped = *matrix;
            flipped.Scale(Vector3f((sprite.flips & 0x00FF) != 0 ? -1.0f : 1.0f, (sprite.flips & 0xFF00) != 0 ? -1.0f : 1.0f, 1.0f));
            matrix = &flipped;
        }
        const SpriteMatrix<Ops> sm(*matrix);
        const uint8_t* in = static_cast<const uint8_t*>(sprite.vertices);
        // Nearly every sprite is a quad: its four vertices and six indices
        // are written without a loop.
        if (sprite.vertexCount == 4)
        {
            o = WriteSpriteQuad<Ops, kLayout>(sm, in, o, sprite.colour);
        }
        else
        {
            for (uint32_t v = 0; v < sprite.vertexCount; ++v, in += 20)
                o = WriteSpriteVertex<Ops, kLayout>(sm, in, o, sprite.colour);
        }
        const uint16_t* indices = sprite.indices;
        if (sprite.indexCount == 6)
        {
            Ops::RebaseSixIndices(indexOut, indices, base);
        }
        else
        {
            for (uint32_t k = 0; k < sprite.indexCount; ++k)
                indexOut[k] = static_cast<uint16_t>(indices[k] + base);
        }
        indexOut += sprite.indexCount;
        base += sprite.vertexCount;
    }
}

// weight0 M0 + weight1 M1 (+ weight2 M2 + weight3 M3), accumulated in that
// order by fused multiply-adds.
template<class Ops, int kBones>
inline void BlendBones(const Matrix4x4f* bones, const float* weights, const int32_t* indices, KernelMatrix<Ops>& blend)
{
    for (int j = 0; j < 4; ++j)
    {
        const float* m0 = bones[indices[0]].m_Data + 4 * j;
        blend.c[j] = Ops::Mul(Ops::Load4(m0), Ops::Splat(weights[0]));
        for (int b = 1; b < kBones; ++b)
            blend.c[j] = Ops::Fma(Ops::Load4(bones[indices[b]].m_Data + 4 * j), Ops::Splat(weights[b]), blend.c[j]);
    }
}

template<class Ops, int kBones, int kStreams>
void SkinVerticesImpl(const Matrix4x4f* boneMatrices, const void* inBegin, const void* inEnd, const void* influences, void* out)
{
    const int stride = kStreams == kKernelPosition ? 12 : (kStreams == kKernelPositionNormal ? 24 : 40);
    const int influenceSize = kBones == 1 ? 4 : (kBones == 2 ? 16 : 32);
    const uint8_t* in = static_cast<const uint8_t*>(inBegin);
    const uint8_t* end = static_cast<const uint8_t*>(inEnd);
    const uint8_t* inf = static_cast<const uint8_t*>(influences);
    uint8_t* o = static_cast<uint8_t*>(out);

    for (; in < end; in += stride, o += stride, inf += influenceSize)
    {
        KernelMatrix<Ops> blend;
        if (kBones == 1)
        {
            uint32_t index;
            std::memcpy(&index, inf, 4);
            blend.Load(boneMatrices[index].m_Data);
        }
        else
        {
            float weights[kBones];
            int32_t indices[kBones];
            std::memcpy(weights, inf, sizeof(weights));
            std::memcpy(indices, inf + sizeof(weights), sizeof(indices));
            BlendBones<Ops, kBones>(boneMatrices, weights, indices, blend);
        }

        // The whole vertex is read before it is written, so in may equal out.
        float v[10];
        std::memcpy(v, in, stride);

        // The translation is added last.
        Ops::Store3(o, Ops::Add(Rotate3<Ops>(blend.c, v[0], v[1], v[2]), blend.c[3]));
        if (kStreams >= kKernelPositionNormal)
            Ops::Store3(o + 12, Rotate3<Ops>(blend.c, v[3], v[4], v[5]));
        if (kStreams == kKernelPositionNormalTangent)
        {
            Ops::Store3(o + 24, Rotate3<Ops>(blend.c, v[6], v[7], v[8]));
            std::memcpy(o + 36, &v[9], 4);
        }
    }
}

template<class Ops, int kStreams>
struct StridedRow
{
    static constexpr TransformVerticesStridedFunc kFuncs[6] = {
        &TransformVerticesStridedImpl<Ops, kStreams, 0>, &TransformVerticesStridedImpl<Ops, kStreams, 1>,
        &TransformVerticesStridedImpl<Ops, kStreams, 2>, &TransformVerticesStridedImpl<Ops, kStreams, 3>,
        &TransformVerticesStridedImpl<Ops, kStreams, 4>, &TransformVerticesStridedImpl<Ops, kStreams, 5>};
};

#define NORVA_VECTOR_KERNEL_TABLES(Ops)                                                                                   \
    const TransformVerticesStridedFunc TransformVerticesStrided[18] = {                                                    \
        StridedRow<Ops, 0>::kFuncs[0], StridedRow<Ops, 0>::kFuncs[1], StridedRow<Ops, 0>::kFuncs[2],                     \
        StridedRow<Ops, 0>::kFuncs[3], StridedRow<Ops, 0>::kFuncs[4], StridedRow<Ops, 0>::kFuncs[5],                     \
        StridedRow<Ops, 1>::kFuncs[0], StridedRow<Ops, 1>::kFuncs[1], StridedRow<Ops, 1>::kFuncs[2],                     \
        StridedRow<Ops, 1>::kFuncs[3], StridedRow<Ops, 1>::kFuncs[4], StridedRow<Ops, 1>::kFuncs[5],                     \
        StridedRow<Ops, 2>::kFuncs[0], StridedRow<Ops, 2>::kFuncs[1], StridedRow<Ops, 2>::kFuncs[2],                     \
        StridedRow<Ops, 2>::kFuncs[3], StridedRow<Ops, 2>::kFuncs[4], StridedRow<Ops, 2>::kFuncs[5]};                    \
    const TransformSpriteVerticesFunc TransformSpriteVertices[3] = {                                                      \
        &TransformSpriteVerticesImpl<Ops, 0>, &TransformSpriteVerticesImpl<Ops, 1>, &TransformSpriteVerticesImpl<Ops, 2>}; \
    const WriteSpriteRunFunc WriteSpriteRun[3] = {&WriteSpriteRunImpl<Ops, 0>, &WriteSpriteRunImpl<Ops, 1>,                \
                                                  &WriteSpriteRunImpl<Ops, 2>};                                         \
    const SkinVerticesFunc SkinVertices[9] = {                                                                            \
        &SkinVerticesImpl<Ops, 1, 0>, &SkinVerticesImpl<Ops, 1, 1>, &SkinVerticesImpl<Ops, 1, 2>,                         \
        &SkinVerticesImpl<Ops, 2, 0>, &SkinVerticesImpl<Ops, 2, 1>, &SkinVerticesImpl<Ops, 2, 2>,                         \
        &SkinVerticesImpl<Ops, 4, 0>, &SkinVerticesImpl<Ops, 4, 1>, &SkinVerticesImpl<Ops, 4, 2>};
}
