#pragma once
// Collision geometry from a Mesh: its positions and triangles are
// extracted, identical positions welded and the data checked, then cooked
// into a kit triangle mesh or convex mesh. Every failure is logged once as
// an error naming the mesh. Cooks run one at a time: the kit's cooking
// parameters are shared, and meshes are cooked on the loading thread too.
#include <cstdint>
#include <string>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/DynamicArray.h"

class Matrix4x4f;
class Mesh;

namespace physx
{
class PxOutputStream;
}

// Transform kinds with this bit mirror the mesh: its normals are flipped.
constexpr int32_t kTransformKindMirrored = 4;

// The text appended to every collision-mesh error about the mesh.
std::string DescribeCollisionMesh(const Mesh& mesh);

bool ExtractCollisionData(const Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool CookCollisionMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform, int32_t transformKind, physx::PxOutputStream& stream);
// The kit's PxConvexMesh or PxTriangleMesh, or null.
void* CreateCollisionMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform, int32_t transformKind, float skinWidth);
// The cooked bytes, or an empty (released) array on failure.
void CookCollisionMeshToBytes(const Mesh& mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& bytes);
