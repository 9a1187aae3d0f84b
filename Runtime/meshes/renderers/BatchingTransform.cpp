/*
 * Writes one mesh's vertices, transformed and tightly packed, into a batch's vertex memory.
 * IsBatchingFastPath picks between a table of specialised kernels and a general loop that also
 * handles generated channels, other normal offsets and a separate copy stride. Both ways return
 * the address after the last vertex, which is where a following mesh can be written.
 */
#include "Runtime/meshes/renderers/BatchingTransform.h"

#include <cstring>

#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/VectorKernels.h"

namespace
{
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    // Copied bytewise because a vertex channel's address carries no alignment guarantee for a
    // float read.
    std::memcpy(&v, p, sizeof(v));
    return v;
}

uint8_t* WriteBytes(uint8_t* out, const void* value, size_t size)
{
    std::memcpy(out, value, size);
    return out + size;
}

} // namespace

// The size limit keeps the copied word count within 0 to 5, the six kernels held per stream set.
// The strides must agree because a kernel steps all its source pointers by one stride. Normal
// offset 12, tangent offset 24, 20 copied bytes at the source stride and no flags pass; normal
// offset 16 does not.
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
    if (IsBatchingFastPath(normalOffset, tangentOffset, sourceStride, copySource, copySize, copyStride, flags))
    {
        const int words = copySource != nullptr ? int(copySize / 4) : 0;
        const int streams = normalOffset < 0 ? kKernelPosition : (tangentOffset < 0 ? kKernelPositionNormal : kKernelPositionNormalTangent);
        if (count == 0)
            return destination;
        // The kernels step their copy and tangent pointers along with the
        // source, so unused ones point into the source rather than at null.
        TransformVerticesStrided[streams * 6 + words](source, source + size_t(count) * sourceStride, words != 0 ? copySource : source, matrix,
                                                      destination, int(sourceStride), tangentOffset >= 0 ? source + tangentOffset : source);
        // The end is worked out from the kernel's output stride, so that stride must match what
        // the chosen kernel writes per vertex.
        return destination + size_t(count) * size_t(GetTransformVerticesStridedOutputStride(streams, words));
    }

    const Matrix3x3f rotation(matrix);
    // Normals get a matrix of their own because under uneven scale they need the inverse
    // transpose, while tangents follow the surface and keep the plain matrix. A scale of (2, 1, 1)
    // multiplies a normal by (0.5, 1, 1).
    Matrix3x3f normalMatrix(matrix);
    if ((flags & kBatchingNormalsInverseTranspose) != 0)
        normalMatrix.InvertTranspose();
    const Vector3f generatedNormal = normalMatrix.MultiplyVector3(Vector3f(0, 0, 1));
    // The first matrix column is where the object's X axis ends up, matching the generated normal,
    // which is its transformed Z axis.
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
            // Only whole words are copied, as in the kernels: a copySize of 10 writes 8 bytes,
            // while the source still advances by copyStride.
            out = WriteBytes(out, copySource, copySize & ~3u);
            copySource += copyStride;
        }
        if (tangentOffset >= 0)
        {
            const Vector3f tangent = rotation.MultiplyVector3(ReadVector3(source + tangentOffset));
            float w;
            // The fourth tangent component is a sign for the bitangent and not a direction, so it
            // bypasses the matrix.
            std::memcpy(&w, source + tangentOffset + 12, 4);
            out = WriteBytes(out, &tangent, sizeof(tangent));
            out = WriteBytes(out, &w, 4);
        }
        else if ((flags & kBatchingGenerateTangent) != 0)
            out = WriteBytes(out, generatedTangent, sizeof(generatedTangent));
    }
    return out;
}
