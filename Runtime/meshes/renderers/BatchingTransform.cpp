#include "Runtime/meshes/renderers/BatchingTransform.h"

#include <cstring>

#include "Runtime/core/math/Matrix3x3.h"

namespace
{
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

uint8_t* WriteBytes(uint8_t* out, const void* value, size_t size)
{
    std::memcpy(out, value, size);
    return out + size;
}

// The specialised loops: position, optional normal at byte 12 and tangent,
// and Words copied 32-bit words read with the vertex stride.
template<bool kNormal, bool kTangent, uint32_t kWords>
uint8_t* FastLoop(uint8_t* out, const Matrix4x4f& m, const Matrix3x3f& rotation, uint32_t count, const uint8_t* source, int32_t tangentOffset,
                  uint32_t stride, const uint8_t* copySource)
{
    for (uint32_t v = 0; v < count; ++v, source += stride)
    {
        const Vector3f position = m.MultiplyPoint3(ReadVector3(source));
        out = WriteBytes(out, &position, sizeof(position));
        if constexpr (kNormal)
        {
            const Vector3f normal = rotation.MultiplyVector3(ReadVector3(source + 12));
            out = WriteBytes(out, &normal, sizeof(normal));
        }
        if constexpr (kWords != 0)
        {
            out = WriteBytes(out, copySource, kWords * 4);
            copySource += stride;
        }
        if constexpr (kTangent)
        {
            const Vector3f tangent = rotation.MultiplyVector3(ReadVector3(source + tangentOffset));
            float w;
            std::memcpy(&w, source + tangentOffset + 12, 4);
            out = WriteBytes(out, &tangent, sizeof(tangent));
            out = WriteBytes(out, &w, 4);
        }
    }
    return out;
}

template<bool kNormal, bool kTangent>
uint8_t* FastLoopWords(uint32_t words, uint8_t* out, const Matrix4x4f& m, const Matrix3x3f& rotation, uint32_t count, const uint8_t* source,
                       int32_t tangentOffset, uint32_t stride, const uint8_t* copySource)
{
    switch (words)
    {
        case 0: return FastLoop<kNormal, kTangent, 0>(out, m, rotation, count, source, tangentOffset, stride, copySource);
        case 1: return FastLoop<kNormal, kTangent, 1>(out, m, rotation, count, source, tangentOffset, stride, copySource);
        case 2: return FastLoop<kNormal, kTangent, 2>(out, m, rotation, count, source, tangentOffset, stride, copySource);
        case 3: return FastLoop<kNormal, kTangent, 3>(out, m, rotation, count, source, tangentOffset, stride, copySource);
        case 4: return FastLoop<kNormal, kTangent, 4>(out, m, rotation, count, source, tangentOffset, stride, copySource);
        default: return FastLoop<kNormal, kTangent, 5>(out, m, rotation, count, source, tangentOffset, stride, copySource);
    }
}
} // namespace

bool IsBatchingFastPath(int32_t normalOffset, int32_t tangentOffset, uint32_t sourceStride, const uint8_t* copySource, uint32_t copySize,
                        uint32_t copyStride, uint32_t flags)
{
    // The specialised loops read the normal right after the position; any
    // other normal offset goes the general way.
    return copySize < 24 && (copySource == nullptr || copyStride == sourceStride) && flags == 0 && (tangentOffset < 0 || normalOffset >= 0) &&
           (normalOffset < 0 || normalOffset == 12);
}

uint8_t* TransformVerticesForBatching(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                                      int32_t normalOffset, int32_t tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                                      uint32_t copySize, uint32_t copyStride, uint32_t flags)
{
    const Matrix3x3f rotation(matrix);
    if (IsBatchingFastPath(normalOffset, tangentOffset, sourceStride, copySource, copySize, copyStride, flags))
    {
        const uint32_t words = copySource != nullptr ? copySize / 4 : 0;
        if (normalOffset < 0)
            return FastLoopWords<false, false>(words, destination, matrix, rotation, count, source, tangentOffset, sourceStride, copySource);
        if (tangentOffset < 0)
            return FastLoopWords<true, false>(words, destination, matrix, rotation, count, source, tangentOffset, sourceStride, copySource);
        return FastLoopWords<true, true>(words, destination, matrix, rotation, count, source, tangentOffset, sourceStride, copySource);
    }

    Matrix3x3f normalMatrix(matrix);
    if ((flags & kBatchingNormalsInverseTranspose) != 0)
        normalMatrix.InvertTranspose();
    const Vector3f generatedNormal = normalMatrix.MultiplyVector3(Vector3f(0, 0, 1));
    const float generatedTangent[4] = {matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0), 1.0f};
    const uint32_t white = 0xFFFFFFFFu;
    const float zeroUV[2] = {0.0f, 0.0f};
    uint8_t* out = destination;
    for (uint32_t v = 0; v < count; ++v, source += sourceStride)
    {
        const Vector3f position = matrix.MultiplyPoint3(ReadVector3(source));
        out = WriteBytes(out, &position, sizeof(position));
        if (normalOffset >= 0)
        {
            const Vector3f normal = normalMatrix.MultiplyVector3(ReadVector3(source + normalOffset));
            out = WriteBytes(out, &normal, sizeof(normal));
        }
        else if ((flags & kBatchingGenerateNormal) != 0)
            out = WriteBytes(out, &generatedNormal, sizeof(generatedNormal));
        if ((flags & kBatchingGenerateColor) != 0)
            out = WriteBytes(out, &white, 4);
        if ((flags & kBatchingGenerateTexCoord) != 0)
            out = WriteBytes(out, zeroUV, sizeof(zeroUV));
        if (copySource != nullptr && copySize != 0)
        {
            out = WriteBytes(out, copySource, copySize & ~3u);
            copySource += copyStride;
        }
        if (tangentOffset >= 0)
        {
            const Vector3f tangent = rotation.MultiplyVector3(ReadVector3(source + tangentOffset));
            float w;
            std::memcpy(&w, source + tangentOffset + 12, 4);
            out = WriteBytes(out, &tangent, sizeof(tangent));
            out = WriteBytes(out, &w, 4);
        }
        else if ((flags & kBatchingGenerateTangent) != 0)
            out = WriteBytes(out, generatedTangent, sizeof(generatedTangent));
    }
    return out;
}
