#pragma once
// Building one mesh from several: the vertices of each usable instance,
// optionally transformed, then their triangles re-indexed into one
// sub-mesh or one sub-mesh per instance.
#include <cstddef>
#include <cstdint>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/utility/DynamicArray.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f::identity;
};

// Main thread. The target is left unchanged when it cannot be written, is
// among the inputs, or would need more vertices than a mesh may hold.
void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices);

// The two halves, over instances already found usable.
void CombineMeshVertices(const dynamic_array<CombineInstance>& usable, Mesh& target, bool useMatrices);
void CombineMeshIndices(const dynamic_array<CombineInstance>& usable, Mesh& target, bool mergeSubMeshes);
