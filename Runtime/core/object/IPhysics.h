#pragma once
// Interface of the 3D physics module, reached through GetIPhysics() (null when the
// module is absent). The module declares its operations here.
#include <cstddef>
#include <cstdint>

class Matrix4x4f;
class Mesh;

class IPhysics
{
public:
    virtual ~IPhysics() = default;

    // A collision mesh built from a mesh's positions and triangles: kind 0 a
    // triangle mesh, kind 1 a convex mesh; null when building fails.
    virtual void* CookMesh(Mesh& mesh, int32_t kind, uint32_t flags, const Matrix4x4f& transform) = 0;
    // A physics mesh from cooked bytes: convex when convex is true.
    virtual void* CreateMeshFromCookedData(bool convex, const uint8_t* bytes, size_t size) = 0;
    // Release handles made by the two above.
    virtual void ReleaseTriangleMesh(void* handle) = 0;
    virtual void ReleaseConvexMesh(void* handle) = 0;
};
