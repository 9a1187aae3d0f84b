/*
 * Turns a render mesh into collision data for the physics kit. ExtractCollisionData validates the
 * mesh and gathers welded vertices and one triangle list, CookCollisionMesh describes them to the
 * kit and writes the cooked result to a stream, and the two outer functions either build a kit
 * mesh from that stream or copy out its bytes. The outer functions change the kit's shared cooking
 * parameters, so each holds the lock from reading them until they are restored.
 */
#include "Runtime/physics/CollisionMeshCooking.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "Platform/PhysicsKit/PxPhysicsKit.h"
#include "Runtime/player/objects/GameObjectQueries.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/math/TriangleStrip.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/physics/PhysicsKitServices.h"
#include "Runtime/physics/PhysicsManager.h"
#include "Runtime/player/objects/VertexWelding.h"

namespace
{
// Not recursive, and already held when the outer functions call CookCollisionMesh, so locking it
// again there would deadlock.
std::mutex s_CookingLock;

const char* TopologyName(int32_t topology)
{
    // Indexed by the submesh topology code; extraction below accepts 0 and 1 and adds a hint for
    // 2.
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    return topology >= 0 && topology < 6 ? kNames[topology] : "Unknown type";
}

bool NonFinite(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // An exponent with all bits set means infinity or NaN. Testing the bits still works where the
    // compiler is allowed to assume finite floats.
    return (bits & 0x7F800000u) == 0x7F800000u;
}

void ReportMeshError(const Mesh& mesh, const std::string& text)
{
    ErrorStringObject(text + " " + DescribeCollisionMesh(mesh), mesh.GetInstanceID());
}

// Restores the cooking parameters however the cook ends.
struct CookingParamsScope
{
    explicit CookingParamsScope(physx::PxCooking& cooking) : cooking(cooking), saved(cooking.getParams()) {}
    ~CookingParamsScope() { cooking.setParams(saved); }
    physx::PxCooking& cooking;
    physx::PxCookingParams saved;
};
} // namespace

std::string DescribeCollisionMesh(const Mesh& mesh)
{
    // The owner text names the object the mesh belongs to, when it still
    // lives; assets have no path at run time.
    const Object* owner = mesh.GetOwner() != 0 ? FindLiveObject(mesh.GetOwner()) : nullptr;
    return GetSceneHierarchyPathText(owner) + ", Mesh asset path \"\" Mesh name \"" + mesh.GetName() + "\"";
}

// On false the output arrays may be partly filled and must not be used. Most failures are reported
// against the mesh, but an empty mesh and a failed growth of the index array return silently.
bool ExtractCollisionData(const Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (!mesh.GetIsReadable())
    {
        ReportMeshError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    if (!vertices.resize_uninitialized(vertexCount))
    {
        ReportMeshError(mesh, "CollisionMeshData couldn't be created because there is no memory for the mesh's vertices.");
        return false;
    }
    mesh.ExtractVertices(vertices.data());
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        // One bad vertex rejects the mesh, even if no triangle uses it.
        const Vector3f& v = vertices[i];
        if (NonFinite(v.x) || NonFinite(v.y) || NonFinite(v.z))
        {
            ReportMeshError(mesh, Format("Failed extracting collision mesh because vertex at index %i contains a non-finite value (%f, %f, %f).", int(i),
                                         double(v.x), double(v.y), double(v.z)));
            return false;
        }
    }
    indices.clear();
    for (uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const uint16_t* data = mesh.GetSubMeshIndexPointer(s);
        // A single empty submesh fails the whole mesh rather than being skipped.
        if (data == nullptr || subMesh.indexCount == 0)
        {
            ReportMeshError(mesh, Format("Failed getting triangles. Submesh %u has no indices.", s));
            return false;
        }
        // The kit must never see an index past the vertices.
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            if (data[i] >= vertexCount)
            {
                ReportMeshError(mesh, Format("Failed getting triangles. Submesh %u has index %u at or past the vertex count %u.", s, unsigned(data[i]),
                                             vertexCount));
                return false;
            }
        }
        if (subMesh.topology == 0)
        {
            // Stops before an incomplete last triangle: 7 indices give two triangles and the
            // seventh is dropped.
            for (uint32_t i = 0; i + 2 < subMesh.indexCount; i += 3)
            {
                indices.push_back(data[i]);
                indices.push_back(data[i + 1]);
                indices.push_back(data[i + 2]);
            }
        }
        else if (subMesh.topology == 1)
        {
            // Strip triangles are appended after those of earlier submeshes. The converter writes
            // straight into the array, so the room made here must match the number of triangles it
            // produces.
            const size_t first = indices.size();
            if (!indices.resize_uninitialized(first + CountStripTriangles(data, subMesh.indexCount) * 3))
                return false;
            ConvertStripToTriangleList(data, subMesh.indexCount, indices.data() + first);
        }
        else
        {
            std::string text = Format("Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use either \"%s\" or \"%s\".", s,
                                      TopologyName(subMesh.topology), "TriangleStrip", "Triangles");
            if (subMesh.topology == 2)
                text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            ReportMeshError(mesh, text);
            return false;
        }
    }
    // Runs once after all submeshes, so vertices shared between them can be merged too. The
    // indices must already be checked against the vertex count by then.
    WeldVertices(vertices, indices, remap);
    return true;
}

bool CookCollisionMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform, int32_t transformKind, physx::PxOutputStream& stream)
{
    physx::PxCooking* cooking = GetPhysicsCooking();
    if (cooking == nullptr)
        return false;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    dynamic_array<uint16_t> remap(kMemTempAlloc);
    if (!ExtractCollisionData(mesh, vertices, indices, remap))
        return false;
    // Kind 0 means the vertices are used as they are and the matrix is ignored. The transform
    // works on this function's own copy, after welding, so the mesh itself is unchanged.
    if (transformKind != 0)
        for (Vector3f& v : vertices)
            v = transform.MultiplyVector3(v);
    if (!convex)
    {
        // Only the triangle path needs indices; the convex path below passes points alone.
        if (indices.empty())
            return false;
        physx::PxTriangleMeshDesc desc;
        desc.points.count = physx::PxU32(vertices.size());
        desc.points.stride = sizeof(Vector3f);
        desc.points.data = vertices.data();
        desc.triangles.count = physx::PxU32(indices.size() / 3);
        desc.triangles.stride = 3 * sizeof(uint16_t);
        desc.triangles.data = indices.data();
        // Mirroring reverses the winding of each triangle, so the kit is told to flip the normals.
        // The 16-bit flag has to agree with the index type and the stride set above.
        desc.flags = physx::PxMeshFlag::e16_BIT_INDICES | ((transformKind & kTransformKindMirrored) != 0 ? physx::PxU32(physx::PxMeshFlag::eFLIPNORMALS) : 0u);
        desc.convexEdgeThreshold = 0.001f;
        return cooking->cookTriangleMesh(desc, stream);
    }
    physx::PxConvexMeshDesc desc;
    desc.points.count = physx::PxU32(vertices.size());
    desc.points.stride = sizeof(Vector3f);
    desc.points.data = vertices.data();
    // Asks the kit to compute the hull from the points, since no polygons are supplied.
    desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX | (inflate ? physx::PxU32(physx::PxConvexFlag::eINFLATE_CONVEX) : 0u);
    desc.vertexLimit = 256;
    if (cooking->cookConvexMesh(desc, stream))
        return true;
    // A failed convex cook is reported here, whereas a failed triangle cook is only returned as
    // false.
    ErrorStringObject(Format("Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth surface regions. Please reduce "
                             "the surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin Width sufficiently for "
                             "this mesh.",
                             mesh.GetName()),
                      mesh.GetInstanceID());
    return false;
}

// The result is a convex mesh or a triangle mesh depending on the convex argument, so the caller
// must cast it by the same flag. Null means a kit service was absent, or that cooking or creation
// failed.
void* CreateCollisionMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform, int32_t transformKind, float skinWidth)
{
    physx::PxCooking* cooking = GetPhysicsCooking();
    physx::PxPhysics* physics = GetPhysicsObject();
    if (cooking == nullptr || physics == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_CookingLock);
    MemoryStream stream(nullptr, 0);
    // Declared after the lock and therefore destroyed before it, so the parameters are restored
    // while other threads are still kept out.
    CookingParamsScope scope(*cooking);
    physx::PxCookingParams params = scope.saved;
    // Starts from the saved parameters, so only the skin width differs during this cook.
    params.skinWidth = skinWidth;
    cooking->setParams(params);
    if (!CookCollisionMesh(mesh, convex, inflate, transform, transformKind, stream))
        return nullptr;
    MemoryStream input(const_cast<uint8_t*>(stream.GetData()), stream.GetWrittenSize());
    if (convex)
        return physics->createConvexMesh(input);
    return physics->createTriangleMesh(input);
}

void CookCollisionMeshToBytes(const Mesh& mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& bytes)
{
    physx::PxCooking* cooking = GetPhysicsCooking();
    // Cleared before anything can fail, so an empty array tells the caller that no data was
    // cooked.
    bytes.clear_and_free();
    if (cooking == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_CookingLock);
    CookingParamsScope scope(*cooking);
    physx::PxCookingParams params = scope.saved;
    params.targetPlatform = platformFlag ? 2 : 0;
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    // Cooks the mesh untransformed and with whatever skin width the kit's current parameters hold,
    // unlike CreateCollisionMesh.
    if (!CookCollisionMesh(mesh, convex, inflate, Matrix4x4f::identity, 0, stream))
        return;
    bytes.assign(stream.GetData(), stream.GetData() + stream.GetWrittenSize());
}
