// Mesh filters and renderers: the mesh handed from filter to renderer,
// bounds from the mesh or a static batch, render nodes and their draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/meshes/renderers/MeshFilter.h"
#include "Runtime/meshes/renderers/MeshRenderer.h"
#include "Runtime/meshes/renderers/PropertySheetLoans.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Tests/Runtime/meshes/MeshTestDevice.h"
#include "Tests/Runtime/meshes/MeshTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
class MeshRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProcessPendingRendererRegistrations(true);
        m_GameObject = CreateGameObject("Drawn", "Transform", "MeshFilter", nullptr);
        m_ID = m_GameObject->GetInstanceID();
        m_Filter = m_GameObject->QueryComponent<MeshFilter>();
    }
    void TearDown() override
    {
        if (Object* object = FindObjectByInstanceID(m_ID, true))
            DestroyObjectChecked(object);
        ShutdownBatchDeleteThread();
        ProcessPendingRendererRegistrations(true);
    }
    MeshRenderer* AddRenderer() { return static_cast<MeshRenderer*>(AddComponent(*m_GameObject, "MeshRenderer", nullptr)); }

    GameObject* m_GameObject = nullptr;
    InstanceID m_ID = kInstanceIDNone;
    MeshFilter* m_Filter = nullptr;
};

// Four sub-meshes: 2 around x = 0 and 3 around x = 10, extent 1.
void FillBatchedMesh(Mesh& mesh)
{
    const Vector3f positions[4] = {Vector3f(-1, -1, 0), Vector3f(1, 1, 0), Vector3f(9, -1, 0), Vector3f(11, 1, 0)};
    mesh.SetVertices(positions, 4);
    mesh.SetSubMeshCount(4, false);
    const uint32_t left[3] = {0, 1, 0}, right[3] = {2, 3, 2};
    mesh.SetTriangles(left, 3, 2, true);
    mesh.SetTriangles(right, 3, 3, true);
}
}

TEST_F(MeshRendererTest, ARendererAddedAfterTheFilterGetsItsMesh)
{
    ScopedMesh mesh;
    FillMesh(*mesh, 3, {0, 1, 2});
    m_Filter->SetSharedMesh(mesh.get());
    MeshRenderer* renderer = AddRenderer();
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(mesh.get(), renderer->GetCachedMesh());
    EXPECT_EQ(1u, mesh->GetUsers().size());
    EXPECT_EQ(mesh->GetBounds().m_Center, renderer->GetLocalAABB().m_Center);

    // Changes of the mesh reach the renderer; its destruction too.
    renderer->UpdateTransformInfoIfDirty();
    EXPECT_EQ(0, renderer->GetBoundsDirty());
    const Vector3f moved[3] = {Vector3f(5, 5, 5), Vector3f(6, 6, 6), Vector3f(7, 7, 7)};
    mesh->SetVertices(moved, 3);
    mesh->RecalculateBounds();
    EXPECT_EQ(1, renderer->GetBoundsDirty());
    EXPECT_EQ(Vector3f(6, 6, 6), renderer->GetLocalAABB().m_Center);
}

TEST_F(MeshRendererTest, MeshDeletionIsForgotten)
{
    MeshRenderer* renderer = AddRenderer();
    {
        ScopedMesh mesh;
        FillMesh(*mesh, 3, {0, 1, 2});
        m_Filter->SetSharedMesh(mesh.get());
        EXPECT_EQ(mesh.get(), renderer->GetCachedMesh());
    }
    EXPECT_EQ(nullptr, renderer->GetCachedMesh());
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeRequest request;
    request.renderer = renderer;
    EXPECT_EQ(-1, renderer->FillRenderNode(queue, request));
}

TEST_F(MeshRendererTest, StaticBatchBoundsCoverTheBatchedSubMeshes)
{
    ScopedMesh mesh, other;
    FillBatchedMesh(*mesh);
    FillMesh(*other, 3, {0, 1, 2});
    m_Filter->SetSharedMesh(mesh.get());
    MeshRenderer* renderer = AddRenderer();
    renderer->SetMaterialCount(4);
    renderer->SetStaticBatchInfo(StaticBatchInfo{2, 2});
    renderer->BoundsChanged();
    const AABB& bounds = renderer->GetLocalAABB();
    EXPECT_FLOAT_EQ(5.0f, bounds.m_Center.x);
    EXPECT_FLOAT_EQ(6.0f, bounds.m_Extent.x);
    EXPECT_EQ(mesh->GetInstanceID(), renderer->GetStaticBatchIndex());

    renderer->SetStaticBatchInfo(StaticBatchInfo{3, 1});
    renderer->BoundsChanged();
    EXPECT_FLOAT_EQ(10.0f, renderer->GetLocalAABB().m_Center.x);

    // Another mesh: the batch range no longer applies.
    m_Filter->SetSharedMesh(other.get());
    EXPECT_EQ(0, renderer->GetStaticBatchInfo().subMeshCount);
    EXPECT_EQ(kInstanceIDNone, renderer->GetStaticBatchIndex());
}

TEST_F(MeshRendererTest, NodesCarryTheMeshAndItsBatchingFlags)
{
    MeshDeviceScope scope;
    ScopedMesh mesh;
    FillBatchedMesh(*mesh);
    m_Filter->SetSharedMesh(mesh.get());
    MeshRenderer* renderer = AddRenderer();
    renderer->SetMaterialCount(4);
    const VisibleRenderer visible[] = {{renderer}};
    {
        RenderNodeQueue queue(kMemTempAlloc);
        ASSERT_EQ(1u, PrepareRenderNodes(queue, visible, 1, 0));
        const RenderNode& node = queue.GetNode(0);
        EXPECT_EQ(3u, node.batchingFlags);
        EXPECT_EQ(mesh->GetRenderIndex(), node.batchKey);
        EXPECT_EQ(4, node.materialCount);
        EXPECT_EQ(0x80008000u, node.data.sortKey);
        EXPECT_EQ(renderer->GetInstanceID(), node.rendererInstanceID);
        // The job side prepares clean renderers itself.
        ASSERT_EQ(1u, PrepareRenderNodes(queue, visible, 1, 0));
        EXPECT_EQ(3u, queue.GetNode(1).batchingFlags);

        // The node keeps the mesh data it draws alive on its own.
        SharedMeshData* shared = const_cast<SharedMeshData*>(&mesh->GetSharedData());
        EXPECT_EQ(3, shared->GetRefCount());
        scope.Device().draws.clear();
        DrawMeshNode(queue.GetNodes(), 0, kShaderChannelMaskPosition, 3);
        ASSERT_EQ(1u, scope.Device().draws.size());
        EXPECT_EQ(6u, scope.Device().draws[0].ranges[0].firstIndexByte);
        EXPECT_EQ(3u, scope.Device().draws[0].ranges[0].indexCount);
    }
    EXPECT_EQ(1, mesh->GetSharedData().GetRefCount());

    renderer->SetStaticBatchInfo(StaticBatchInfo{2, 2});
    {
        RenderNodeQueue queue(kMemTempAlloc);
        ASSERT_EQ(1u, PrepareRenderNodes(queue, visible, 1, 0));
        EXPECT_EQ(1u, queue.GetNode(0).batchingFlags);
        // The single fill leaves batching to the render loop.
        RenderNodeRequest request;
        request.renderer = renderer;
        const int32_t index = renderer->FillRenderNode(queue, request);
        ASSERT_EQ(1, index);
        EXPECT_EQ(0u, queue.GetNode(1).batchingFlags);

        // Two nodes of one static batch draw as one combined range.
        scope.Device().draws.clear();
        const RenderNodeDrawItem items[] = {{0, 2}, {1, 3}};
        DrawMeshNodeBatch(queue.GetNodes(), items, 2, kShaderChannelMaskPosition);
        ASSERT_EQ(1u, scope.Device().draws.size());
        ASSERT_EQ(1u, scope.Device().draws[0].ranges.size());
        EXPECT_EQ(6u, scope.Device().draws[0].ranges[0].indexCount);
    }

    // Shadow casters only: a renderer that casts none gives no node.
    renderer->SetCastShadows(0);
    RenderNodeQueue shadows(kMemTempAlloc);
    EXPECT_EQ(0u, PrepareRenderNodes(shadows, visible, 1, kRenderContextShadowCasters));
}

// Nodes borrow their renderer's property sheet: one the renderer changes,
// replaces or drops while a queue lives stays readable, unchanged, until the
// last queue is gone, and outside rendering the sheet is written in place.
TEST_F(MeshRendererTest, NodesReadTheSheetTheyWereMadeWithWhileTheRendererChangesOrDropsIt)
{
    MeshDeviceScope scope;
    ScopedMesh mesh;
    FillBatchedMesh(*mesh);
    m_Filter->SetSharedMesh(mesh.get());
    MeshRenderer* renderer = AddRenderer();
    const FastPropertyName tint = MakeFastPropertyName("_Tint");
    ShaderPropertySheet* first = renderer->GetWritablePropertyBlock();
    ASSERT_NE(nullptr, first);
    first->SetVector(tint, Vector4f(1, 0, 0, 1));
    EXPECT_FALSE(ArePropertySheetsLent());
    EXPECT_EQ(first, renderer->GetWritablePropertyBlock());
    EXPECT_EQ(1, first->GetRefCount());

    const VisibleRenderer visible[] = {{renderer}};
    {
        RenderNodeQueue outer(kMemTempAlloc);
        ASSERT_EQ(1u, PrepareRenderNodes(outer, visible, 1, 0));
        EXPECT_EQ(first, outer.GetNode(0).data.customProperties);
        EXPECT_EQ(1, first->GetRefCount());
        {
            RenderNodeQueue inner(kMemTempAlloc);
            ASSERT_EQ(1u, PrepareRenderNodes(inner, visible, 1, 0));
            // A write while queues live goes to a copy; the nodes keep the old values.
            ShaderPropertySheet* second = renderer->GetWritablePropertyBlock();
            ASSERT_NE(first, second);
            second->SetVector(tint, Vector4f(0, 1, 0, 1));
            EXPECT_EQ(Vector4f(1, 0, 0, 1), first->GetVector(first->FindVector(tint)));
            ASSERT_EQ(1u, PrepareRenderNodes(inner, visible, 1, 0));
            EXPECT_EQ(second, inner.GetNode(1).data.customProperties);
            renderer->ClearPropertyBlock();
            EXPECT_EQ(nullptr, renderer->GetCustomProperties());
            EXPECT_EQ(Vector4f(0, 1, 0, 1), second->GetVector(second->FindVector(tint)));
        }
        // The inner queue is gone but the outer one may still read them.
        EXPECT_TRUE(ArePropertySheetsLent());
        EXPECT_EQ(Vector4f(1, 0, 0, 1), first->GetVector(first->FindVector(tint)));
        // A destroyed renderer's sheet outlives it the same way.
        ShaderPropertySheet* third = renderer->GetWritablePropertyBlock();
        third->SetVector(tint, Vector4f(0, 0, 1, 1));
        ASSERT_EQ(1u, PrepareRenderNodes(outer, visible, 1, 0));
        DestroyObjectChecked(m_GameObject);
        m_GameObject = nullptr;
        EXPECT_EQ(Vector4f(0, 0, 1, 1), third->GetVector(third->FindVector(tint)));
    }
    EXPECT_FALSE(ArePropertySheetsLent());
}

// Additional vertex streams are drawn after the mesh's own only while they
// hold a vertex for each of its vertices: shorter ones are left out (the
// mesh drawn with its own streams, its renderer never lost), with one
// warning naming the renderer when they are set or become short, not one a
// frame; the meta pass's nodes (AddMeshRenderNode) leave them out alike.
TEST_F(MeshRendererTest, StreamsShorterThanTheMeshAreLeftOutWithOneWarning)
{
    MeshDeviceScope scope;
    ScopedMesh mesh, streams;
    FillMesh(*mesh, 4, {0, 1, 2, 0, 2, 3});
    m_Filter->SetSharedMesh(mesh.get());
    MeshRenderer* renderer = AddRenderer();
    renderer->SetMaterialCount(1);
    const VisibleRenderer visible[] = {{renderer}};
    auto streamsDrawn = [&]() {
        RenderNodeQueue queue(kMemTempAlloc);
        EXPECT_EQ(1u, PrepareRenderNodes(queue, visible, 1, 0));
        const auto* data = static_cast<const MeshRenderingData*>(queue.GetNode(0).customData);
        scope.Device().draws.clear();
        DrawMeshNode(queue.GetNodes(), 0, kShaderChannelMaskPosition, 0);
        EXPECT_EQ(1u, scope.Device().draws.size()) << "the renderer is drawn";
        return data->streamSharedMeshData != nullptr;
    };
    const struct
    {
        uint32_t streamVertices;
        bool drawn;
        size_t warnings;
    } rows[] = {{1, false, 1}, {3, false, 0}, {4, true, 0}, {6, true, 0}, {2, false, 1}};
    bool first = true;
    for (const auto& row : rows)
    {
        LogCapture log;
        FillMesh(*streams, row.streamVertices, {});
        if (first)
            renderer->SetAdditionalVertexStreams(streams.get());
        first = false;
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(row.drawn, streamsDrawn()) << row.streamVertices << " stream vertices";
        EXPECT_EQ(row.warnings, log.Count("of the mesh renderer of 'Drawn' hold " + std::to_string(row.streamVertices) + " vertices, fewer than its mesh"))
            << row.streamVertices << " stream vertices";
        EXPECT_EQ(row.warnings, log.Messages().size()) << row.streamVertices << " stream vertices";

        RenderNodeQueue meta(kMemTempAlloc);
        const int32_t node = AddMeshRenderNode(meta, *mesh, Matrix4x4f::identity, streams.get());
        ASSERT_GE(node, 0);
        EXPECT_EQ(row.drawn, static_cast<const MeshRenderingData*>(meta.GetNode(size_t(node)).customData)->streamSharedMeshData != nullptr);
        ReleaseMeshNode(meta, uint32_t(node));
    }
}
