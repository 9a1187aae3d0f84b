#pragma once
// Vertices of one mesh transformed into a dynamic batch: positions by the
// object's matrix, normals and tangents by its rotation part, a block of
// other channels copied word by word, and channels the mesh lacks but the
// shader needs generated with fixed values.
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"

enum BatchingTransformFlags : uint32_t
{
    kBatchingGenerateNormal = 1,
    kBatchingGenerateColor = 2,
    kBatchingGenerateTexCoord = 4,
    kBatchingGenerateTangent = 8,
    kBatchingNormalsInverseTranspose = 16,
};

// Writes per vertex: position (3 floats); normal (3 floats) when transformed
// or generated; colour (4 bytes) and uv (2 floats) when generated; the
// copied block; tangent (4 floats) when transformed or generated. Negative
// offsets mean the source has no normal or tangent. Returns the pointer
// after the last vertex written.
uint8_t* TransformVerticesForBatching(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                                      int32_t normalOffset, int32_t tangentOffset, uint32_t sourceStride, const uint8_t* copySource,
                                      uint32_t copySize, uint32_t copyStride, uint32_t flags);

// Whether the arguments take the specialised loops: under 24 copied bytes
// read with the vertex stride, nothing generated, a tangent only with a
// normal, and the normal right after the position.
bool IsBatchingFastPath(int32_t normalOffset, int32_t tangentOffset, uint32_t sourceStride, const uint8_t* copySource, uint32_t copySize,
                        uint32_t copyStride, uint32_t flags);
