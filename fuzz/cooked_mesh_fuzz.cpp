// Feeds arbitrary bytes to the cooked-mesh reader as a triangle mesh and as
// a convex mesh, then uses what was made: a shape of it in the scene, rays
// down onto it and its bounds. Magic, version, kind, flags and every count
// are checked against the bytes that are there; counts that lie cost no
// more memory than the bytes that back them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/physics/PhysicsKitServices.h"
#include "Runtime/physics/PhysicsManager.h"
#include "fuzz/FuzzEngine.h"

namespace
{
void UseMesh(const physx::PxGeometry& geometry)
{
    physx::PxPhysics* physics = GetPhysicsObject();
    physx::PxScene* scene = GetPhysicsScene();
    physx::PxMaterial* material = GetFallbackPhysicsMaterial();
    if (physics == nullptr || scene == nullptr || material == nullptr)
        return;
    physx::PxRigidStatic* actor = physics->createRigidStatic(physx::PxTransform(physx::PxVec3(0, 0, 0)));
    physx::PxShape* shape = actor->createShape(geometry, *material);
    if (shape != nullptr)
    {
        scene->addActor(*actor);
        for (int i = 0; i < 4; ++i)
        {
            physx::PxRaycastBuffer hit;
            const physx::PxVec3 origin(float(i) * 0.25f - 0.5f, 10.0f, 0.1f);
            scene->raycast(origin, physx::PxVec3(0, -1, 0), 100.0f, hit,
                           physx::PxHitFlag::eDEFAULT | (i % 2 == 0 ? physx::PxU32(physx::PxHitFlag::eMESH_BOTH_SIDES) : 0u));
        }
        physx::PxGeometryQuery::getWorldBounds(*shape, physx::PxTransform());
    }
    actor->release();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    physx::PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr || size > (1u << 24))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    {
        MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
        if (physx::PxTriangleMesh* mesh = physics->createTriangleMesh(stream))
        {
            UseMesh(physx::PxTriangleMeshGeometry(mesh));
            mesh->release();
        }
    }
    {
        MemoryStream stream(bytes.data(), uint32_t(bytes.size()));
        if (physx::PxConvexMesh* mesh = physics->createConvexMesh(stream))
        {
            UseMesh(physx::PxConvexMeshGeometry(mesh));
            mesh->release();
        }
    }
    return 0;
}
