// Cooking into our own mesh form and making kit meshes from it.
//
// The form, little-endian: magic "N3CM" (u32), version (u32), kind (u32: 0
// triangles, 1 convex), flags (u32: 1 flip normals, 2 inflated), vertex
// count (u32), triangle count (u32, 0 for convex), then the vertices as
// three floats each; triangles add three u16 indices each and one u32 source
// triangle index each; convex meshes add their margin (float).
#include <algorithm>
#include <cmath>
#include <cstring>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include "Platform/PhysicsKit/PxKitInternal.h"

namespace physx
{
namespace
{
// A size of 0 succeeds without touching the stream; otherwise a short write counts as failure.
// Callers chain these calls with &&, so the first failure ends the writing, and the stream may
// then hold only the front of a mesh.
bool WriteAll(PxOutputStream& stream, const void* data, size_t size)
{
    return size == 0 || stream.write(data, PxU32(size)) == PxU32(size);
}

// Writes the six fields as one 24-byte block. ReadHeader and the create functions pick them out by
// position (3 is the flags, 4 the vertex count, 5 the triangle count), so the order here is part
// of the format.
bool WriteHeader(PxOutputStream& stream, PxU32 kind, PxU32 flags, PxU32 vertexCount, PxU32 triangleCount)
{
    const PxU32 header[6] = {PxCookedMesh::kMagic, PxCookedMesh::kVersion, kind, flags, vertexCount, triangleCount};
    return WriteAll(stream, header, sizeof(header));
}

// Reads count elements in steps, so that a count the bytes do not back
// costs no more memory than the bytes that are there.
template<class T>
bool ReadArray(PxInputStream& stream, std::vector<T>& out, size_t count)
{
    // Counted in elements, not bytes: 40000 elements arrive in steps of 16384, 16384 and 7232.
    constexpr size_t kChunk = 16384;
    out.clear();
    while (out.size() < count)
    {
        const size_t step = std::min(kChunk, count - out.size());
        const size_t start = out.size();
        out.resize(start + step);
        const PxU32 bytes = PxU32(step * sizeof(T));
        // A short read leaves out partly filled with zeros at its end, so the caller has to
        // discard it.
        if (stream.read(out.data() + start, bytes) != bytes)
            return false;
    }
    return true;
}

// Checks only magic, version and kind, so a convex stream is refused where triangles are expected.
// Flags and counts are left to the caller, who must check them before sizing anything by them. The
// 24 bytes are consumed even when the answer is false.
bool ReadHeader(PxInputStream& stream, PxU32 expectedKind, PxU32 (&header)[6])
{
    if (stream.read(header, sizeof(header)) != sizeof(header))
        return false;
    return header[0] == PxCookedMesh::kMagic && header[1] == PxCookedMesh::kVersion && header[2] == expectedKind;
}

// One NaN or infinity anywhere fails the whole array; an empty array passes.
bool AllFinite(const std::vector<float>& values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// The file and line reported are those of this helper, so the text itself has to name the calling
// function.
void ReportBadMesh(const char* what)
{
    KitError(eINVALID_PARAMETER, __FILE__, __LINE__, what);
}
} // namespace

// Takes the physics version the caller was built with and returns null if it differs. The object
// comes from KitNew and goes back through release().
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION)
    {
        foundation.error(eINVALID_PARAMETER, __FILE__, __LINE__, "PxCreateCooking: wrong version.");
        return nullptr;
    }
    return KitNew<PxCooking>(params);
}

void PxCooking::release() { KitDelete(this); }

// Packs the vertices, drops triangles without area and writes the rest. All checks come before the
// first write, so a refused mesh leaves the stream untouched.
bool PxCooking::cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const
{
    const PxU32 vertexCount = desc.points.count;
    const PxU32 triangleCount = desc.triangles.count;
    // The strides must cover three floats (12 bytes) and three 16-bit indices (6 bytes). The
    // counts are bounded here, before they size any vector.
    if (desc.points.data == nullptr || desc.points.stride < 12 || vertexCount == 0 || vertexCount > PxCookedMesh::kMaxVertices ||
        desc.triangles.data == nullptr || triangleCount == 0 || triangleCount > PxCookedMesh::kMaxTriangles ||
        (desc.flags & PxMeshFlag::e16_BIT_INDICES) == 0 || desc.triangles.stride < 6)
    {
        ReportBadMesh("cookTriangleMesh: the mesh description is not valid.");
        return false;
    }
    std::vector<float> vertices(size_t(vertexCount) * 3);
    // Copies by stride into tightly packed triples; memcpy also copes with source data that is not
    // aligned for floats.
    for (PxU32 i = 0; i < vertexCount; ++i)
        std::memcpy(&vertices[size_t(i) * 3], static_cast<const uint8_t*>(desc.points.data) + size_t(i) * desc.points.stride, 12);
    if (!AllFinite(vertices))
    {
        ReportBadMesh("cookTriangleMesh: a vertex is not finite.");
        return false;
    }
    std::vector<PxU16> indices;
    std::vector<PxU32> remap;
    indices.reserve(size_t(triangleCount) * 3);
    remap.reserve(triangleCount);
    for (PxU32 t = 0; t < triangleCount; ++t)
    {
        PxU16 tri[3];
        std::memcpy(tri, static_cast<const uint8_t*>(desc.triangles.data) + size_t(t) * desc.triangles.stride, 6);
        // Has to come before the corners are fetched below, since the indices address the vertices
        // vector directly. With 3 vertices, 0 to 2 are valid.
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount)
        {
            ReportBadMesh("cookTriangleMesh: a triangle index is out of range.");
            return false;
        }
        // Triangles without area cannot be hit or collided with.
        const btVector3 a(vertices[tri[0] * 3u], vertices[tri[0] * 3u + 1], vertices[tri[0] * 3u + 2]);
        const btVector3 b(vertices[tri[1] * 3u], vertices[tri[1] * 3u + 1], vertices[tri[1] * 3u + 2]);
        const btVector3 c(vertices[tri[2] * 3u], vertices[tri[2] * 3u + 1], vertices[tri[2] * 3u + 2]);
        // Corners on one line have no area even when their indices differ: (0,0,0), (1,0,0),
        // (2,0,0) give the edges (1,0,0) and (2,0,0), whose cross product is zero.
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2] || (b - a).cross(c - a).length2() == 0.0f)
            continue;
        indices.insert(indices.end(), tri, tri + 3);
        // Keeps the caller's numbering across dropped triangles: if triangle 1 of 0, 1, 2 has no
        // area, remap becomes {0, 2}.
        remap.push_back(t);
    }
    if (remap.empty())
    {
        ReportBadMesh("cookTriangleMesh: the mesh has no triangle with an area.");
        return false;
    }
    // The flip is only recorded here. The indices are written in their given order, and
    // createTriangleMesh does the swap when it loads them.
    const PxU32 flags = (desc.flags & PxMeshFlag::eFLIPNORMALS) != 0 ? PxCookedMesh::kFlagFlipNormals : 0;
    // The header carries the number of triangles kept, not the number given. Vertices are all
    // written, used or not, so the indices need no renumbering.
    return WriteHeader(stream, PxCookedMesh::kKindTriangles, flags, vertexCount, PxU32(remap.size())) &&
           WriteAll(stream, vertices.data(), vertices.size() * sizeof(float)) && WriteAll(stream, indices.data(), indices.size() * sizeof(PxU16)) &&
           WriteAll(stream, remap.data(), remap.size() * sizeof(PxU32));
}

// Stores only the hull's corner points and a margin; createConvexMesh rebuilds the shape from
// them. The optional condition receives the reason when the points are refused.
bool PxCooking::cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream, PxConvexMeshCookingResult::Enum* condition) const
{
    auto fail = [condition](PxConvexMeshCookingResult::Enum why) {
        if (condition != nullptr)
            *condition = why;
        return false;
    };
    // Four points are the least that can enclose a volume. The hull is always computed from the
    // points, so a description that does not ask for that is refused.
    if (desc.points.data == nullptr || desc.points.stride < 12 || desc.points.count < 4 || desc.points.count > PxCookedMesh::kMaxVertices ||
        (desc.flags & PxConvexFlag::eCOMPUTE_CONVEX) == 0)
    {
        ReportBadMesh("cookConvexMesh: the mesh description is not valid.");
        return fail(PxConvexMeshCookingResult::eFAILURE);
    }
    std::vector<float> points(size_t(desc.points.count) * 3);
    for (PxU32 i = 0; i < desc.points.count; ++i)
        std::memcpy(&points[size_t(i) * 3], static_cast<const uint8_t*>(desc.points.data) + size_t(i) * desc.points.stride, 12);
    if (!AllFinite(points))
        return fail(PxConvexMeshCookingResult::eFAILURE);
    btConvexHullComputer hull;
    // The stride is 12 bytes, and the two zeros mean the hull is not shrunk.
    hull.compute(points.data(), 12, int(desc.points.count), 0.0f, 0.0f);
    const PxU32 limit = std::min<PxU32>(desc.vertexLimit, PxCookedMesh::kMaxConvexVertices);
    // The smallest solid, a tetrahedron, has 4 vertices and 4 faces. Points on a plane or a line
    // fall below that.
    if (hull.vertices.size() < 4 || hull.faces.size() < 4)
        return fail(PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED);
    // It is the hull's corners that are counted, not the input points: 1000 points inside a cube's
    // 8 corners count as 8. A hull over the limit is refused, not simplified.
    if (PxU32(hull.vertices.size()) > limit)
        return fail(PxConvexMeshCookingResult::ePOLYGONS_LIMIT_REACHED);
    std::vector<float> vertices;
    vertices.reserve(size_t(hull.vertices.size()) * 3);
    // Copied component by component because btVector3 carries a fourth float that the format does
    // not have.
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        vertices.push_back(hull.vertices[i].x());
        vertices.push_back(hull.vertices[i].y());
        vertices.push_back(hull.vertices[i].z());
    }
    const bool inflate = (desc.flags & PxConvexFlag::eINFLATE_CONVEX) != 0;
    // A stored margin of 0 means not inflated; createConvexMesh then gives the shape its small
    // default.
    const float margin = inflate ? m_Params.skinWidth : 0.0f;
    if (condition != nullptr)
        *condition = PxConvexMeshCookingResult::eSUCCESS;
    return WriteHeader(stream, PxCookedMesh::kKindConvex, inflate ? PxCookedMesh::kFlagInflate : 0, PxU32(hull.vertices.size()), 0) &&
           WriteAll(stream, vertices.data(), vertices.size() * sizeof(float)) && WriteAll(stream, &margin, sizeof(margin));
}

// The shape refers to the array, and the array to the index and vertex vectors. Deleting in this
// order, with the vectors going last as members, means nothing outlives what it points to.
PxTriangleMesh::~PxTriangleMesh()
{
    delete m_Shape;
    delete m_Array;
}

void PxTriangleMesh::release() { KitDelete(this); }

PxConvexMesh::~PxConvexMesh() { delete m_Shape; }

void PxConvexMesh::release() { KitDelete(this); }

// The shape reads the heights in place; as a member, m_Heights is destroyed only after this body
// has run.
PxHeightField::~PxHeightField() { delete m_Shape; }

void PxHeightField::release() { KitDelete(this); }

// Reads what cookTriangleMesh wrote and checks it afresh, as the bytes may come from anywhere.
// Returns null on any mismatch, without reporting an error.
PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    PxU32 header[6];
    if (!ReadHeader(stream, PxCookedMesh::kKindTriangles, header))
        return nullptr;
    const PxU32 flags = header[3], vertexCount = header[4], triangleCount = header[5];
    // Bounds both counts before they size the arrays, and refuses flag bits this version does not
    // know.
    if (vertexCount == 0 || vertexCount > PxCookedMesh::kMaxVertices || triangleCount == 0 || triangleCount > PxCookedMesh::kMaxTriangles ||
        (flags & ~PxCookedMesh::kFlagFlipNormals) != 0)
        return nullptr;
    PxTriangleMesh* mesh = KitNew<PxTriangleMesh>();
    // The reads follow the order of writing, and || stops at the first that fails. The index check
    // comes last because Bullet will use the indices without checking them against the vertex
    // count.
    if (!ReadArray(stream, mesh->m_Vertices, size_t(vertexCount) * 3) || !ReadArray(stream, mesh->m_Indices, size_t(triangleCount) * 3) ||
        !ReadArray(stream, mesh->m_Remap, triangleCount) || !AllFinite(mesh->m_Vertices) ||
        std::any_of(mesh->m_Indices.begin(), mesh->m_Indices.end(), [vertexCount](PxU16 i) { return i >= vertexCount; }))
    {
        KitDelete(mesh);
        return nullptr;
    }
    // Flipped normals: each triangle winds the other way.
    if ((flags & PxCookedMesh::kFlagFlipNormals) != 0)
        for (size_t t = 0; t + 2 < mesh->m_Indices.size(); t += 3)
            std::swap(mesh->m_Indices[t + 1], mesh->m_Indices[t + 2]);
    // The part only points into the mesh's vectors, which must not be resized or replaced while
    // the shape exists.
    btIndexedMesh part;
    part.m_numTriangles = int(triangleCount);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(mesh->m_Indices.data());
    part.m_triangleIndexStride = 3 * sizeof(PxU16);
    part.m_numVertices = int(vertexCount);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->m_Vertices.data());
    part.m_vertexStride = 3 * sizeof(float);
    // Bullet reads indices of this type as unsigned, so values above 32767 work too.
    part.m_indexType = PHY_SHORT;
    part.m_vertexType = PHY_FLOAT;
    mesh->m_Array = new btTriangleIndexVertexArray();
    mesh->m_Array->addIndexedMesh(part, PHY_SHORT);
    // Builds the bounding tree at once, with quantized boxes, so the vertices and the winding have
    // to be final by now.
    mesh->m_Shape = new btBvhTriangleMeshShape(mesh->m_Array, true);
    return mesh;
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    PxU32 header[6];
    if (!ReadHeader(stream, PxCookedMesh::kKindConvex, header))
        return nullptr;
    const PxU32 flags = header[3], vertexCount = header[4];
    // The triangle count has to be 0 for this kind.
    if (vertexCount < 4 || vertexCount > PxCookedMesh::kMaxConvexVertices || header[5] != 0 || (flags & ~PxCookedMesh::kFlagInflate) != 0)
        return nullptr;
    PxConvexMesh* mesh = KitNew<PxConvexMesh>();
    float margin = 0.0f;
    // The margin follows the vertices in the stream. Its range check also keeps out NaN, infinity
    // and negative values.
    if (!ReadArray(stream, mesh->m_Vertices, size_t(vertexCount) * 3) || stream.read(&margin, sizeof(margin)) != sizeof(margin) ||
        !AllFinite(mesh->m_Vertices) || !(std::isfinite(margin) && margin >= 0.0f && margin < 1e6f))
    {
        KitDelete(mesh);
        return nullptr;
    }
    // Keeps the stored value, so an uninflated mesh has 0 here while its Bullet shape gets 0.001.
    mesh->m_Margin = margin;
    auto* hull = new btConvexHullShape(mesh->m_Vertices.data(), int(vertexCount), 3 * sizeof(float));
    // Bullet rounds hulls by their margin; an uninflated hull keeps a hair of
    // it for stable contacts.
    hull->setMargin(margin > 0.0f ? margin : 0.001f);
    mesh->m_Shape = hull;
    return mesh;
}

// Height fields skip cooking: the samples are scaled and turned into a shape directly.
PxHeightField* PxPhysics::createHeightField(const PxHeightFieldDesc& desc)
{
    // Two rows and two columns make one cell, the smallest surface. The upper bound keeps the
    // field to 4096 * 4096 heights.
    if (desc.samples == nullptr || desc.nbRows < 2 || desc.nbColumns < 2 || desc.nbRows > 4096 || desc.nbColumns > 4096 ||
        !std::isfinite(desc.heightScale))
    {
        ReportBadMesh("createHeightField: the height field description is not valid.");
        return nullptr;
    }
    PxHeightField* field = KitNew<PxHeightField>();
    field->m_Rows = desc.nbRows;
    field->m_Columns = desc.nbColumns;
    field->m_Heights.resize(size_t(desc.nbRows) * desc.nbColumns);
    // Starting from 0 keeps 0 within the bounds: heights from 5 to 9 give 0 to 9. Bullet centres
    // the shape between its bounds, here at 4.5, so other bounds would shift the surface.
    float low = 0.0f, high = 0.0f;
    for (size_t i = 0; i < field->m_Heights.size(); ++i)
    {
        field->m_Heights[i] = float(desc.samples[i]) * desc.heightScale;
        low = std::min(low, field->m_Heights[i]);
        high = std::max(high, field->m_Heights[i]);
    }
    // Columns run along Bullet's width, so the height at row r and column c is element r *
    // nbColumns + c. The scale is 1 because the heights are already scaled, and up axis 1 is y.
    // Bullet keeps the pointer, so m_Heights must stay as it is.
    field->m_Shape = new btHeightfieldTerrainShape(int(desc.nbColumns), int(desc.nbRows), field->m_Heights.data(), 1.0f, low, high, 1, PHY_FLOAT, false);
    return field;
}
} // namespace physx
