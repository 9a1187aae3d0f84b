/*
 * Routes matrix, sprite and skinning work to an SSE or scalar kernel set, depending on the build
 * and the processor. Table entries are small stubs that choose the set when called, whereas the
 * sprite getters choose at once and return the kernel itself. Matrix copying and transposing are
 * done here directly.
 */
#include "Runtime/core/math/VectorKernels.h"

#include <cstring>

#include "Runtime/core/math/VectorKernelsImpl.h"

bool VectorKernelsUseSIMD()
{
#if defined(NORVA_VECTOR_KERNELS_SSE)
    // Checked once; the SSE unit is built with FMA and must not run without it.
    static const bool useSIMD = []
    {
        // Prepares the feature data read by the next line, which matters if the first call comes
        // before the runtime's own start-up code has done so.
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") && __builtin_cpu_supports("sse4.1");
    }();
    return useSIMD;
#else
    return false;
#endif
}

namespace
{
#if defined(NORVA_VECTOR_KERNELS_SSE)
// Selects the same name from either set, so both must declare it with the same type and order
// their tables alike.
#define NORVA_KERNEL_SET(name) (VectorKernelsUseSIMD() ? VectorKernelsSSE::name : VectorKernelsScalar::name)
#else
#define NORVA_KERNEL_SET(name) (VectorKernelsScalar::name)
#endif

// Fixing the index at compile time gives each table slot its own plain function address. The
// tables then need no processor check while static objects are being initialised.
template<int kIndex>
void StridedDispatch(const void* inBegin, const void* inEnd, const void* copySource, const Matrix4x4f& matrix, void* out,
                     int inStride, const void* tangentSource)
{
    NORVA_KERNEL_SET(TransformVerticesStrided)[kIndex](inBegin, inEnd, copySource, matrix, out, inStride, tangentSource);
}

template<int kIndex>
void SpriteDispatch(const void* inBegin, const void* inEnd, const Matrix4x4f& matrix, void* out, uint32_t colour)
{
    NORVA_KERNEL_SET(TransformSpriteVertices)[kIndex](inBegin, inEnd, matrix, out, colour);
}

template<int kIndex>
void SkinDispatch(const Matrix4x4f* boneMatrices, const void* inBegin, const void* inEnd, const void* influences, void* out)
{
    NORVA_KERNEL_SET(SkinVertices)[kIndex](boneMatrices, inBegin, inEnd, influences, out);
}
}

// memmove allows source and destination to overlap or be the same.
void CopyMatrix(const float* source, float* destination)
{
    std::memmove(destination, source, 16 * sizeof(float));
}

void TransposeMatrix4x4(const float* source, float* destination)
{
    // Read whole before writing, so the transpose may be in place.
    float t[16];
    // Element 1 of the source lands at 4 and element 4 at 1; the diagonal stays put.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[r + 4 * c] = source[c + 4 * r];
    std::memcpy(destination, t, sizeof(t));
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    NORVA_KERNEL_SET(MultiplyMatrices4x4)(a, b, out);
}

// The set is chosen once for the whole array, not per matrix.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count)
{
    NORVA_KERNEL_SET(MultiplyMatrixArrayWithBase4x4)(base, a, b, out, count);
}

const TransformVerticesStridedFunc TransformVerticesStrided[18] = {
    &StridedDispatch<0>, &StridedDispatch<1>, &StridedDispatch<2>, &StridedDispatch<3>, &StridedDispatch<4>, &StridedDispatch<5>,
    &StridedDispatch<6>, &StridedDispatch<7>, &StridedDispatch<8>, &StridedDispatch<9>, &StridedDispatch<10>, &StridedDispatch<11>,
    &StridedDispatch<12>, &StridedDispatch<13>, &StridedDispatch<14>, &StridedDispatch<15>, &StridedDispatch<16>, &StridedDispatch<17>};

const TransformSpriteVerticesFunc TransformSpriteVertices[3] = {&SpriteDispatch<0>, &SpriteDispatch<1>, &SpriteDispatch<2>};

// Three rows, for 1, 2 and 4 bones per vertex, with one column per stream set; GetSkinVerticesFunc
// relies on this layout.
const SkinVerticesFunc SkinVertices[9] = {&SkinDispatch<0>, &SkinDispatch<1>, &SkinDispatch<2>,
                                          &SkinDispatch<3>, &SkinDispatch<4>, &SkinDispatch<5>,
                                          &SkinDispatch<6>, &SkinDispatch<7>, &SkinDispatch<8>};

// Returns null for a layout outside the three-entry table. Otherwise the caller gets the chosen
// kernel and skips the stub's test on later calls.
TransformSpriteVerticesFunc GetTransformSpriteVerticesFunc(int layout)
{
    if (layout < kSpritePositionColorUV || layout > kSpriteWithNormalTangent)
        return nullptr;
    return NORVA_KERNEL_SET(TransformSpriteVertices)[layout];
}

WriteSpriteRunFunc GetWriteSpriteRunFunc(int layout)
{
    if (layout < kSpritePositionColorUV || layout > kSpriteWithNormalTangent)
        return nullptr;
    return NORVA_KERNEL_SET(WriteSpriteRun)[layout];
}

// Bytes per output vertex: 12 for position, 24 with normal, and 40 for other stream values. Two
// copied words after position and normal give 24 + 8 = 32.
int GetTransformVerticesStridedOutputStride(int streams, int copyWords)
{
    const int base = streams == kKernelPosition ? 12 : (streams == kKernelPositionNormal ? 24 : 40);
    return base + copyWords * 4;
}

SkinVerticesFunc GetSkinVerticesFunc(int bonesPerVertex, int streams)
{
    if (streams < kKernelPosition || streams > kKernelPositionNormalTangent)
        return nullptr;
    // Bone counts map to row starts 0, 3 and 6, so 4 bones with stream value 1 picks entry 7.
    // Other counts, 3 included, give null, so callers must check.
    switch (bonesPerVertex)
    {
        case 1: return SkinVertices[streams];
        case 2: return SkinVertices[3 + streams];
        case 4: return SkinVertices[6 + streams];
        default: return nullptr;
    }
}
