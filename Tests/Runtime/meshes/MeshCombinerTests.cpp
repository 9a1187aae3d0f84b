// Combining meshes: vertices, re-indexed triangles, channel unions, mirrored
// instances and the instances that are skipped or stop the combination.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/math/Color.h"
#include "Runtime/meshes/MeshCombiner.h"
#include "Tests/Runtime/meshes/MeshTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Copies the indices out of the temp-allocated array into a std::vector, so a test can compare
// them with a braced list in one EXPECT_EQ.
std::vector<uint32_t> TrianglesOf(const Mesh& mesh, uint32_t subMesh)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetTriangles(out, subMesh);
    return std::vector<uint32_t>(out.begin(), out.end());
}

// Stores only a pointer to the mesh, so the mesh must outlive the instance, and later changes to
// it are seen by CombineMeshes. The sub-mesh index keeps its default.
CombineInstance Instance(Mesh& mesh, const Matrix4x4f& matrix = Matrix4x4f::identity)
{
    CombineInstance instance;
    instance.mesh = &mesh;
    instance.transform = matrix;
    return instance;
}
}

TEST(CombineMeshes, MergedAndPerInstanceSubMeshes)
{
    ScopedMesh a, b, target;
    FillMesh(*a, 4, {0, 1, 2, 2, 1, 3});
    FillMesh(*b, 4, {0, 2, 1, 3, 2, 1});
    Matrix4x4f moved = Matrix4x4f::identity;
    moved.Get(0, 3) = 10.0f;
    const CombineInstance instances[] = {Instance(*a), Instance(*b, moved)};

    CombineMeshes(instances, 2, *target, true, true);
    EXPECT_EQ(8u, target->GetVertexCount());
    ASSERT_EQ(1u, target->GetSubMeshCount());
    // The second mesh's indices are shifted by the 4 vertices of the first: 0, 2, 1, 3, 2, 1
    // become 4, 6, 5, 7, 6, 5.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3, 4, 6, 5, 7, 6, 5}), TrianglesOf(*target, 0));
    Vector3f positions[8];
    target->ExtractVertices(positions);
    // Vertex 7 is the second mesh's vertex 3, at x = 3 and moved by 10. The merged bounds then run
    // from x = 0 to 13, which puts the centre at 6.5.
    EXPECT_EQ(Vector3f(13, 1, 0), positions[7]);
    EXPECT_FLOAT_EQ(6.5f, target->GetBounds().m_Center.x);

    // Combines again into the same target, which replaces its earlier content. With both flags
    // off, each instance gets its own sub-mesh and the matrix is ignored, so vertex 7 is back at x
    // = 3.
    CombineMeshes(instances, 2, *target, false, false);
    ASSERT_EQ(2u, target->GetSubMeshCount());
    EXPECT_EQ(6u, target->GetSubMesh(0).indexCount);
    // Separate sub-meshes still share one vertex buffer, so these indices keep the offset of 4.
    EXPECT_EQ((std::vector<uint32_t>{4, 6, 5, 7, 6, 5}), TrianglesOf(*target, 1));
    target->ExtractVertices(positions);
    EXPECT_EQ(Vector3f(3, 1, 0), positions[7]);
}

TEST(CombineMeshes, MirroredInstancesReverseTheirWinding)
{
    ScopedMesh a, target;
    FillMesh(*a, 4, {0, 1, 2, 1, 3, 2});
    Matrix4x4f mirror = Matrix4x4f::identity;
    // One negated axis makes the determinant negative, which turns front faces into back faces
    // unless the winding is reversed too.
    mirror.Get(0, 0) = -1.0f;
    const CombineInstance instances[] = {Instance(*a, mirror)};
    CombineMeshes(instances, 1, *target, true, true);
    // The whole index list is reversed, not each triangle in place, so the triangles swap order as
    // well: the last one, 1, 3, 2, comes out first as 2, 3, 1.
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 1, 2, 1, 0}), TrianglesOf(*target, 0));
}

TEST(CombineMeshes, ChannelsOfOneInstanceAreFilledForTheOthers)
{
    ScopedMesh a, b, target;
    FillMesh(*a, 2, {});
    FillMesh(*b, 2, {});
    const float uv2[4] = {1, 2, 3, 4};
    const float uv3[6] = {5, 6, 7, 8, 9, 10};
    a->SetUVs(0, uv2, 2, 2);
    b->SetUVs(0, uv3, 3, 2);
    b->SetUVs(1, uv2, 2, 2);
    const ColorRGBA32 red[2] = {{255, 0, 0, 255}, {255, 0, 0, 255}};
    b->SetColors32(red, 2);
    const CombineInstance instances[] = {Instance(*a), Instance(*b)};
    CombineMeshes(instances, 2, *target, true, false);

    const VertexData& vertices = target->GetVertexData();
    // The wider input decides: two components in the first mesh and three in the second give
    // three. The second channel is expected to be three wide too, although its only source has
    // two.
    EXPECT_EQ(3, vertices.GetChannel(kVertexChannelTexCoord0).dimension);
    EXPECT_EQ(3, vertices.GetChannel(kVertexChannelTexCoord1).dimension);
    float uv0[12], uv1[12];
    target->ExtractChannel(kVertexChannelTexCoord0, 3, uv0);
    target->ExtractChannel(kVertexChannelTexCoord1, 3, uv1);
    // The first mesh: a third component of 0, and its uv0 again as uv1.
    EXPECT_EQ(3.0f, uv0[3]);
    // With three floats per vertex, element 5 is the third component of vertex 1, and elements 6
    // to 8 belong to vertex 2, the second mesh's first.
    EXPECT_EQ(0.0f, uv0[5]);
    EXPECT_EQ(3.0f, uv1[3]);
    EXPECT_EQ(7.0f, uv0[8]);
    EXPECT_EQ(1.0f, uv1[6]);
    EXPECT_EQ(0.0f, uv1[8]);
    ColorRGBA32 colors[4];
    target->ExtractColors32(colors);
    // The first mesh has no colours, so its vertices are filled with opaque white, while vertex 2
    // onwards keeps the second mesh's red.
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), colors[1]);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), colors[2]);
}

TEST(CombineMeshes, SkippedInstancesAndRefusedTargets)
{
    ScopedMesh a, target;
    FillMesh(*a, 3, {0, 1, 2});
    FillMesh(*target, 3, {0, 1, 2});
    {
        LogCapture log;
        // The middle instance has no mesh and the last names a missing sub-mesh. Each is logged
        // and skipped, so only the first adds its 3 vertices.
        CombineInstance instances[] = {Instance(*a), CombineInstance(), Instance(*a)};
        instances[2].subMeshIndex = 3;
        CombineMeshes(instances, 3, *target, true, false);
        EXPECT_EQ(1u, log.Count("Combine mesh instance 1 is null."));
        EXPECT_EQ(1u, log.Count("Submesh index 3 is invalid for mesh Test Mesh."));
        EXPECT_EQ(3u, target->GetVertexCount());
    }
    {
        LogCapture log;
        const CombineInstance instances[] = {Instance(*a), Instance(*target)};
        // Resized to 5 vertices so that the checks below can tell an untouched target from a
        // rewritten one.
        FillMesh(*target, 5, {0, 1, 4});
        CombineMeshes(instances, 2, *target, true, false);
        EXPECT_EQ(1u, log.Count("Cannot combine into a mesh that is also in the CombineInstances input: Test Mesh"));
        EXPECT_EQ(5u, target->GetVertexCount());
    }
    {
        // More vertices than 16-bit indices can reach.
        ScopedMesh big;
        // 40000 vertices fit in one mesh, but two instances need 80000, past the limit of 65535.
        // The combination is refused as a whole and the target keeps its 5 vertices.
        std::vector<Vector3f> many(40000, Vector3f(0, 0, 0));
        big->SetVertices(many.data(), 40000);
        LogCapture log;
        const CombineInstance instances[] = {Instance(*big), Instance(*big)};
        CombineMeshes(instances, 2, *target, true, false);
        EXPECT_EQ(1u, log.Count("Cannot combine meshes into \"Test Mesh\": the result would have 80000 vertices, more than a mesh may hold (65535)."));
        EXPECT_EQ(5u, target->GetVertexCount());
    }
    {
        LogCapture log;
        target->SetIsReadable(false);
        const CombineInstance instances[] = {Instance(*a)};
        CombineMeshes(instances, 1, *target, true, false);
        EXPECT_EQ(1u, log.Count("Cannot combine into mesh that does not allow access: Test Mesh"));
        a->SetIsReadable(false);
        // The target must be readable again, or the call would stop at the target and never reach
        // the unreadable input.
        target->SetIsReadable(true);
        CombineMeshes(instances, 1, *target, true, false);
        EXPECT_EQ(1u, log.Count("Cannot combine mesh that does not allow access: Test Mesh"));
        // Unlike the refusals above, an unreadable input leaves the target empty, not with its old
        // 5 vertices.
        EXPECT_EQ(0u, target->GetVertexCount());
    }
}
