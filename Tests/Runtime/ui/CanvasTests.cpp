// Canvases, canvas groups and canvas renderers in a scene: defaults and
// setters, the root list, renderer state and its records, group alpha, the
// rect utilities, and whole updates through the batch jobs, including the
// hostile ones (many elements, zero-size rectangles, a canvas destroyed
// while its jobs run).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SharedGfxBuffer.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasManager.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "Runtime/ui/RectTransformUtility.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace UI;

namespace
{
// Builds small scenes of canvases, groups and renderers, and checks what the UI code makes of
// them. The fixture's helpers create the objects and note their instance IDs, which the teardown
// uses to destroy whatever is left. Tests of batching follow a fixed path: build a hierarchy, run
// Update, call SyncBatchJobs on the canvas, and then read its render list, batch data or the
// depths of its renderers. The sync matters because the batches come from jobs that may still be
// running when Update returns. The last test adds a null graphics device, so that the written
// vertex bytes can be compared as well.
class CanvasTest : public ::testing::Test
{
protected:
    // Safe to run twice in one test: the list is cleared at the end, so a second run finds nothing
    // to destroy. The last test relies on this, because it calls TearDown by hand and the
    // framework then calls it again.
    void TearDown() override
    {
        // Going backwards destroys children before their parents, and renderers before the meshes
        // and materials they were given. Looking each ID up again skips objects that a test, or
        // the destruction of a parent, has already removed.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = FindObjectByInstanceID(*it, true))
                DestroyObjectChecked(object);
        m_Objects.clear();
        ShutdownBatchDeleteThread();
    }

    // RectTransform is put first on each object, so later queries for Transform or RectTransform
    // find it. The component names end at a null, and an unused c2 or c3 supplies that null
    // itself.
    GameObject* Make(const char* name, GameObject* parent, const char* c1, const char* c2 = nullptr, const char* c3 = nullptr)
    {
        GameObject* go = CreateGameObject(name, "RectTransform", c1, c2, c3, nullptr);
        // Parenting in call order makes later calls later siblings. The tests that expect
        // particular depths rely on it.
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }

    // The quads lie exactly on top of each other, each with four vertices and six indices, so
    // MakeQuad(4, 8) has 32 vertices and 48 indices in one sub-mesh. With more than one sub-mesh,
    // each takes one quad's indices, so subMeshes must not exceed quads or the index reads run
    // past the array. A size of 0 gives triangles without area.
    Mesh* MakeQuad(float size, uint32_t quads = 1, uint32_t subMeshes = 1)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateOnMainThread));
        mesh->Reset();
        dynamic_array<Vector3f> positions(kMemTest);
        dynamic_array<uint32_t> indices(kMemTest);
        for (uint32_t q = 0; q < quads; ++q)
        {
            // The first vertex of this quad, added to the pattern below. For the second quad b is
            // 4, and its indices are 4, 6, 5, 5, 6, 7.
            const uint32_t b = uint32_t(positions.size());
            positions.push_back(Vector3f(0, 0, 0));
            positions.push_back(Vector3f(size, 0, 0));
            positions.push_back(Vector3f(0, size, 0));
            positions.push_back(Vector3f(size, size, 0));
            for (uint32_t i : {0u, 2u, 1u, 1u, 2u, 3u})
                indices.push_back(b + i);
        }
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        if (subMeshes > 1)
        {
            mesh->SetSubMeshCount(subMeshes, false);
            // Sub-mesh s starts at index 6 * s. Sub-mesh 3 starts at 18 and gets 12, 14, 13, 13,
            // 14, 15, which is the fourth quad.
            for (uint32_t s = 0; s < subMeshes; ++s)
                mesh->SetIndices(indices.data() + 6 * s, 6, s, 0, 0);
        }
        else
            mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, 0, 0);
        m_Objects.push_back(mesh->GetInstanceID());
        return mesh;
    }

    Material* MakeMaterial()
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }

    // Makes a child that can be drawn at once. The material count is set before the material
    // because a renderer refuses an index beyond its count.
    CanvasRenderer* Element(GameObject* parent, Mesh* mesh, Material* material)
    {
        GameObject* go = Make("Element", parent, "CanvasRenderer");
        CanvasRenderer* r = go->QueryComponent<CanvasRenderer>();
        r->SetMesh(mesh);
        r->SetMaterialCount(1);
        r->SetMaterial(material, 0);
        return r;
    }

    // Starts a whole update of the manager's canvases and does not wait for the batch jobs. Call
    // SyncBatchJobs on a canvas before reading what its jobs produce.
    static void Update()
    {
        GetCanvasManagerPtr()->UpdateCanvases();
    }

    // IDs instead of pointers, since a recorded object may be gone by the time of the teardown and
    // a stale pointer could not be told from a live one. The order of creation is kept and matters
    // to the teardown.
    std::vector<InstanceID> m_Objects;
};
} // namespace

TEST_F(CanvasTest, ANewCanvasIsAWorldSpaceRoot)
{
    // Nothing is set here, so these are the starting values the other tests build on. A test that
    // does not choose a render mode runs in world space.
    Canvas* canvas = Make("Canvas", nullptr, "Canvas")->QueryComponent<Canvas>();
    EXPECT_EQ(kWorldSpace, canvas->GetRenderMode());
    EXPECT_FLOAT_EQ(100.0f, canvas->GetPlaneDistance());
    EXPECT_FLOAT_EQ(1.0f, canvas->GetScaleFactor());
    EXPECT_FLOAT_EQ(100.0f, canvas->GetReferencePixelsPerUnit());
    EXPECT_TRUE(canvas->GetReceivesEvents());
    EXPECT_TRUE(canvas->IsRootCanvas());
}

TEST_F(CanvasTest, SettersKeepTheirValuesInRange)
{
    Canvas* canvas = Make("Canvas", nullptr, "Canvas")->QueryComponent<Canvas>();
    // Zero is raised to a floor of 0.0001, so the scale stays positive and can be divided by.
    canvas->SetScaleFactor(0.0f);
    EXPECT_FLOAT_EQ(0.0001f, canvas->GetScaleFactor());
    // NaN fails ordinary comparisons, so a plain range check can let it through. The scale must
    // still read as the floor afterwards.
    canvas->SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(0.0001f, canvas->GetScaleFactor());
    // Here the value stays at the default of 100.
    canvas->SetReferencePixelsPerUnit(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(100.0f, canvas->GetReferencePixelsPerUnit());
    // The order is kept in 16 signed bits, so it wraps instead of saturating: 40000 - 65536 =
    // -25536.
    canvas->SetSortingOrder(40000);
    EXPECT_EQ(-25536, canvas->GetSortingOrder());
    canvas->SetRenderMode(kScreenSpaceOverlay);
    // No sorting layer with this ID is set up by the test, and the getter then answers 0.
    canvas->SetSortingLayerID(12345);
    EXPECT_EQ(0, canvas->GetSortingLayerID());
}

TEST_F(CanvasTest, ANestedCanvasReadsAndWritesItsRootsScale)
{
    GameObject* root = Make("Root", nullptr, "Canvas");
    GameObject* child = Make("Child", root, "Canvas");
    Canvas* nested = child->QueryComponent<Canvas>();
    ASSERT_EQ(root->QueryComponent<Canvas>(), nested->GetParentCanvas());
    // The write goes through the nested canvas to its root, so the root's own getter shows the 3.
    nested->SetScaleFactor(3.0f);
    EXPECT_FLOAT_EQ(3.0f, root->QueryComponent<Canvas>()->GetScaleFactor());
    EXPECT_FALSE(GetCanvasManagerPtr()->ContainsRootCanvas(*nested));
    // Overriding the sorting puts a nested canvas into the manager's root list, although it still
    // has a parent canvas.
    nested->SetOverrideSorting(true);
    EXPECT_TRUE(GetCanvasManagerPtr()->ContainsRootCanvas(*nested));
}

TEST_F(CanvasTest, OverlayRootsAreListedBySortingOrder)
{
    Canvas* c[3];
    // Two equal orders check how ties are settled, and the -1 in the middle checks that the list
    // does not simply follow creation.
    const int orders[3] = {5, -1, 5};
    for (int i = 0; i < 3; ++i)
    {
        GameObject* go = Make("Overlay", nullptr, "Canvas");
        c[i] = go->QueryComponent<Canvas>();
        // The canvases stay disabled while their mode and order are set. Each then joins the root
        // list with its final values when it is enabled below.
        c[i]->SetEnabled(false);
        c[i]->SetRenderMode(kScreenSpaceOverlay);
        c[i]->SetSortingOrder(orders[i]);
    }
    for (int i = 0; i < 3; ++i)
        c[i]->SetEnabled(true);
    std::vector<Canvas*> listed;
    // The manager's list is shared by the whole process and may hold other canvases, so the test
    // picks out its own three and keeps their relative order.
    for (Canvas* root : GetCanvasManagerPtr()->GetRootCanvases())
        if (root == c[0] || root == c[1] || root == c[2])
            listed.push_back(root);
    ASSERT_EQ(3u, listed.size());
    // Orders 5, -1, 5 come out as c[1], c[0], c[2]: the lowest first, and the two fives in the
    // order they were enabled.
    EXPECT_EQ(c[1], listed[0]);
    EXPECT_EQ(c[0], listed[1]);
    EXPECT_EQ(c[2], listed[2]);
    EXPECT_TRUE(RootCanvasGoesBefore(*c[1], *c[0]));
    // An overlay canvas goes before a world-space one whatever their orders.
    Canvas* world = Make("World", nullptr, "Canvas")->QueryComponent<Canvas>();
    // With -100 against 5 the sorting order alone would put the world canvas first, so the next
    // two checks show that the render mode is compared before the order.
    world->SetSortingOrder(-100);
    EXPECT_TRUE(RootCanvasGoesBefore(*c[0], *world));
    EXPECT_FALSE(RootCanvasGoesBefore(*world, *c[0]));
}

TEST_F(CanvasTest, RendererStateAndItsRecords)
{
    GameObject* root = Make("Canvas", nullptr, "Canvas");
    Material* material = MakeMaterial();
    CanvasRenderer* r = Element(root, MakeQuad(10), material);
    // -1 means that no update has numbered this renderer yet.
    EXPECT_EQ(-1, r->GetAbsoluteDepth());
    {
        // Element gave the renderer one material slot, so index 0 is the last valid one and index
        // 1 is refused with a logged message.
        LogCapture log;
        r->SetMaterial(material, 1);
        EXPECT_TRUE(log.Contains("Failed setting material. Index is out of bounds."));
    }
    // The pop instruction gives the renderer a second record that draws the mesh again. One quad
    // then counts as 2 * 4 = 8 vertices and 2 * 6 = 12 indices.
    r->SetHasPopInstruction(true);
    Update();
    Canvas* canvas = root->QueryComponent<Canvas>();
    canvas->SyncBatchJobs();
    EXPECT_EQ(0, r->GetAbsoluteDepth());
    EXPECT_EQ(8u, canvas->GetRenderList().vertexCount);
    EXPECT_EQ(12u, canvas->GetRenderList().indexCount);
    // Culling takes the renderer's vertices out of the totals but leaves its two records in place,
    // which is why two colours are still found below.
    r->SetCull(true);
    Update();
    EXPECT_EQ(0u, canvas->GetRenderList().vertexCount);
    // A colour with nothing else waiting goes into both records at once; one
    // behind another change waits for that change's sync.
    r->SetColor(ColorRGBAf(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(0, r->GetDirtyFlags());
    ASSERT_EQ(2u, canvas->GetRenderList().colors.size());
    for (const UIRecordColor& colours : canvas->GetRenderList().colors)
        EXPECT_EQ(0.25f, colours.color.g);
    // The renderer's own flags are already clear, so this bit on the list is what remains to tell
    // the next update about the new colour.
    EXPECT_NE(0, canvas->GetRenderList().dirtyFlags & kListColorsDirty);
    r->EnableRectClipping(Vector4f(1, 2, 3, 4));
    r->SetColor(ColorRGBAf(1, 1, 1, 1));
    // The clipping change is still waiting, so the colour is queued behind it and the flags of
    // both calls add up. The record keeps the old green of 0.25 until the update.
    EXPECT_EQ(kDirtyRebuildBatches | kDirtyClipping | kDirtyColor, r->GetDirtyFlags());
    EXPECT_EQ(0.25f, canvas->GetRenderList().colors[0].color.g);
    Update();
    canvas->SyncBatchJobs();
    EXPECT_EQ(1.0f, canvas->GetRenderList().colors[0].color.g);
    // Clear does not reset the cull state, which still holds from the SetCull call above.
    r->Clear();
    EXPECT_TRUE(r->GetCull());
}

TEST_F(CanvasTest, AnUpdateBuildsOneBatchForAlikeElements)
{
    GameObject* root = Make("Canvas", nullptr, "Canvas");
    Material* material = MakeMaterial();
    Mesh* quad = MakeQuad(10);
    Element(root, quad, material);
    Element(root, quad, material);
    Update();
    Canvas* canvas = root->QueryComponent<Canvas>();
    canvas->SyncBatchJobs();
    ASSERT_EQ(1u, canvas->GetBatchData().batches.size());
    EXPECT_EQ(1u, canvas->GetBatchData().drawCallCount);
    // Both elements share a mesh and a material, so their 4 + 4 vertices go into one draw call
    // even though they lie at the same place.
    EXPECT_EQ(8u, canvas->GetBatchData().drawCalls[0].range.vertexCount);
}

TEST_F(CanvasTest, GroupAlphasMultiplyAndAZeroCanvasAlphaBuildsNothing)
{
    GameObject* root = Make("Canvas", nullptr, "Canvas");
    GameObject* outer = Make("Outer", root, "CanvasGroup");
    GameObject* inner = Make("Inner", outer, "CanvasGroup", "CanvasRenderer");
    outer->QueryComponent<CanvasGroup>()->SetAlpha(0.5f);
    // Alpha is limited to 1, so a group can fade its content but not strengthen it.
    inner->QueryComponent<CanvasGroup>()->SetAlpha(2.0f);
    EXPECT_FLOAT_EQ(1.0f, inner->QueryComponent<CanvasGroup>()->GetAlpha());
    inner->QueryComponent<CanvasGroup>()->SetAlpha(0.5f);
    // The walk from inner up to the root multiplies both groups: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, GetGroupAlpha(inner->QueryComponent<Transform>(), root->QueryComponent<Transform>(), 1.0f));
    // A disabled group drops out of the product, which leaves inner's own 0.5.
    outer->QueryComponent<CanvasGroup>()->SetEnabled(false);
    EXPECT_FLOAT_EQ(0.5f, GetGroupAlpha(inner->QueryComponent<Transform>(), root->QueryComponent<Transform>(), 1.0f));

    // This group sits on the canvas object itself. An alpha of 0 there leaves the batch list
    // empty, although the element has a mesh and a material.
    GameObject* faded = Make("Faded", nullptr, "Canvas", "CanvasGroup");
    faded->QueryComponent<CanvasGroup>()->SetAlpha(0.0f);
    Element(faded, MakeQuad(10), MakeMaterial());
    Update();
    faded->QueryComponent<Canvas>()->SyncBatchJobs();
    EXPECT_TRUE(faded->QueryComponent<Canvas>()->GetBatchData().batches.empty());
}

TEST_F(CanvasTest, ScreenPointsOnTheEdgeAreInside)
{
    GameObject* go = Make("Rect", nullptr, "Canvas");
    RectTransform* rect = go->QueryComponent<RectTransform>();
    // The rectangle is centred on the origin, so a width of 100 puts its right edge at x = 50.
    // That point counts as inside and 50.001 does not. A null rectangle contains nothing.
    rect->SetSizeDelta(Vector2f(100, 50));
    EXPECT_TRUE(RectangleContainsScreenPoint(rect, Vector2f(50.0f, 0.0f), nullptr));
    EXPECT_TRUE(RectangleContainsScreenPoint(rect, Vector2f(0.0f, 0.0f), nullptr));
    EXPECT_FALSE(RectangleContainsScreenPoint(rect, Vector2f(50.001f, 0.0f), nullptr));
    EXPECT_FALSE(RectangleContainsScreenPoint(nullptr, Vector2f(0.0f, 0.0f), nullptr));
}

TEST_F(CanvasTest, AWorldSpaceCanvasNeverSnaps)
{
    GameObject* go = Make("World", nullptr, "Canvas");
    Canvas* canvas = go->QueryComponent<Canvas>();
    canvas->SetPixelPerfect(true);
    // Pixel-perfect is switched on and still has no effect in world space, so the point comes back
    // unrounded.
    const Vector2f p = PixelAdjustPoint(Vector2f(10.4f, 7.6f), go->QueryComponent<Transform>(), canvas);
    EXPECT_FLOAT_EQ(10.4f, p.x);
    EXPECT_FLOAT_EQ(7.6f, p.y);
}

// 100,000 elements (12,500 renderers of eight sub-meshes and materials,
// many gather blocks), some of zero size, build and finish in bounded time.
TEST_F(CanvasTest, ManyElementsAndZeroSizeRectanglesBuildSoundly)
{
    GameObject* root = Make("Many", nullptr, "Canvas");
    root->QueryComponent<Canvas>()->SetRenderMode(kScreenSpaceOverlay);
    Material* material = MakeMaterial();
    // Both meshes have eight sub-meshes of one quad each. The size of 0 keeps the vertex count at
    // 32 but gives rectangles without area.
    Mesh* quad = MakeQuad(4, 8, 8), *empty = MakeQuad(0, 8, 8);
    for (int i = 0; i < 12500; ++i)
    {
        // One renderer in ten gets the empty mesh: 1,250 of the 12,500, which leaves 11,250 that
        // should be drawn.
        CanvasRenderer* r = Element(root, i % 10 == 0 ? empty : quad, material);
        r->SetMaterialCount(8);
        for (int k = 0; k < 8; ++k)
            r->SetMaterial(material, k);
        // Rows of 100, spaced 5 apart for quads 4 wide, so neighbouring renderers do not overlap.
        // Renderer 1234 stands at x = 34 * 5 = 170 and y = 12 * 5 = 60.
        r->GetGameObjectPtr()->QueryComponent<Transform>()->SetLocalPosition(Vector3f(float(i % 100) * 5.0f, float(i / 100) * 5.0f, 0.0f));
    }
    Update();
    Canvas* canvas = root->QueryComponent<Canvas>();
    canvas->SyncBatchJobs();
    uint32_t vertices = 0;
    for (uint32_t c = 0; c < canvas->GetBatchData().drawCallCount; ++c)
    {
        // The batches must be split over several draw calls, since indices take two bytes and
        // cannot address the total of 360,000 vertices in one.
        EXPECT_LE(canvas->GetBatchData().drawCalls[c].range.vertexCount, kMaxDrawCallVertices);
        vertices += canvas->GetBatchData().drawCalls[c].range.vertexCount;
    }
    // 11,250 renderers * 8 sub-meshes * 4 vertices = 360,000. The zero-size elements add nothing,
    // and a lost or doubled element would change the sum.
    EXPECT_EQ(11250u * 8u * 4u, vertices);
}

// The canvas's records used to be freed while its batch jobs could still
// read them.
TEST_F(CanvasTest, DestroyingACanvasWhileItsJobsRunIsSound)
{
    for (int round = 0; round < 3; ++round)
    {
        // Created without Make, so the root is not on the teardown's list: the test destroys it
        // itself at the end of the round.
        GameObject* root = CreateGameObject("Doomed", "RectTransform", "Canvas", nullptr);
        Material* material = MakeMaterial();
        Mesh* quad = MakeQuad(4, 8);
        for (int i = 0; i < 3000; ++i)
            Element(root, quad, material)->GetGameObjectPtr()->QueryComponent<Transform>()->SetLocalPosition(Vector3f(float(i), 0, 0));
        // There is deliberately no SyncBatchJobs after this. Waiting here would finish the jobs
        // and leave nothing for the destruction to collide with.
        Update();
        // The middle round disables the canvas first, so both ways out are covered: disabling and
        // then destroying, and destroying directly.
        if (round == 1)
            root->QueryComponent<Canvas>()->SetEnabled(false);
        DestroyObjectChecked(root);
    }
}

TEST_F(CanvasTest, TheCanvasStoredFormRoundTripsWithItsLayout)
{
    Canvas* source = Make("Stored", nullptr, "Canvas")->QueryComponent<Canvas>();
    // No camera is assigned, which matters when the copy is checked below.
    source->SetRenderMode(kScreenSpaceCamera);
    source->SetPlaneDistance(42.0f);
    source->SetPixelPerfect(true);
    source->SetSortingBucketNormalizedSize(0.25f);
    source->SetTargetDisplay(3);
    source->SetSortingOrder(-7);
    const Bytes bytes = WriteObjectBytes(*source);
    // Behaviour part (game object reference 12, enabled byte aligned to 4),
    // mode 4, camera 4 + 8, distance 4, four bools, bucket size 4 and the
    // alignment after it, layer 4, order 2 and display 1, unpadded.
    const size_t head = 12 + 4;
    // 16 + 4 + 12 + 4 + 4 + 4 + 4 + 2 + 1 = 51 bytes. A field that is added, resized or padded
    // differently changes the sum and would break reading of data already stored.
    ASSERT_EQ(head + 4 + 12 + 4 + 4 + 4 + 4 + 2 + 1, bytes.size());
    EXPECT_EQ(1u, ReadU32(bytes, head));
    Canvas* copy = Make("Copy", nullptr, "Canvas")->QueryComponent<Canvas>();
    ReadObjectBytes<BinaryReadTransfer>(bytes, *copy);
    // The stored mode is compared because the effective one depends on the camera: without one, a
    // camera canvas reports itself as an overlay.
    EXPECT_EQ(kScreenSpaceCamera, copy->GetStoredRenderMode());
    EXPECT_FLOAT_EQ(42.0f, copy->GetPlaneDistance());
    EXPECT_FLOAT_EQ(0.25f, copy->GetSortingBucketNormalizedSize());
    EXPECT_EQ(-7, copy->GetOwnSortingOrder());
    EXPECT_EQ(3, copy->GetTargetDisplay());
    EXPECT_TRUE(copy->GetPixelPerfect());
}

TEST_F(CanvasTest, TheCanvasGroupStoredFormRoundTrips)
{
    CanvasGroup* source = Make("Group", nullptr, "CanvasGroup")->QueryComponent<CanvasGroup>();
    source->SetAlpha(0.5f);
    source->SetIgnoreParentGroups(true);
    const Bytes bytes = WriteObjectBytes(*source);
    // 16 bytes of behaviour, 4 of alpha, and 4 for the flags with their padding: 24 in total.
    EXPECT_EQ(size_t(12 + 4 + 4 + 4), bytes.size());
    CanvasGroup* copy = Make("Copy", nullptr, "CanvasGroup")->QueryComponent<CanvasGroup>();
    ReadObjectBytes<BinaryReadTransfer>(bytes, *copy);
    EXPECT_FLOAT_EQ(0.5f, copy->GetAlpha());
    EXPECT_TRUE(copy->GetIgnoreParentGroups());
    EXPECT_TRUE(copy->GetInteractable());
}

// Stored data may carry any bucket size; a tiny one made the depth grid
// insert every element into millions of cells.
TEST(CanvasBatchingGrid, TheCellSizeKeepsTheGridSmall)
{
    dynamic_array<BatchElement> elements(kMemTest);
    elements.resize_initialized(2);
    // With a side of 100000 the cell must measure at least 100000 / 256 = 390 in whole numbers, so
    // an axis has about 256 cells at most. Taking the bucket size of 1e-9 at its word would give a
    // vastly finer grid.
    const MinMaxAABB bounds(Vector3f(0, 0, 0), Vector3f(100000, 100000, 0));
    EXPECT_GE(ComputeCellSize(elements, bounds, 1e-9f, 1), int32_t(100000 / 256));
}

TEST_F(CanvasTest, AnOverlayRootCoversTheScreenAtItsScale)
{
    // The test makes a screen manager only when none exists, and releases only one it made itself.
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    // The static cast is unchecked, so the screen manager in use must really be a
    // ScreenManagerIPhone.
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenResolution(1024, 768);
    Canvas* canvas = Make("Overlay", nullptr, "Canvas")->QueryComponent<Canvas>();
    canvas->SetRenderMode(kScreenSpaceOverlay);
    canvas->SetScaleFactor(2.0f);
    RectTransform* rect = canvas->GetRectTransformPtr();
    // The size is the screen divided by the scale: 1024 / 2 = 512 and 768 / 2 = 384. The position
    // is the middle of the screen in pixels, and gives the same numbers here only because the
    // scale is 2.
    EXPECT_FLOAT_EQ(512.0f, rect->GetSizeDelta().x);
    EXPECT_FLOAT_EQ(384.0f, rect->GetSizeDelta().y);
    EXPECT_FLOAT_EQ(512.0f, rect->GetPosition().x);
    EXPECT_FLOAT_EQ(384.0f, rect->GetPosition().y);
    EXPECT_FLOAT_EQ(2.0f, rect->GetLocalScale().z);
    if (ownScreen)
        ReleaseScreenManager();
}

TEST_F(CanvasTest, ARendererUnderADisabledCanvasIsNotRegistered)
{
    GameObject* root = Make("Canvas", nullptr, "Canvas");
    GameObject* off = Make("Off", root, "Canvas");
    off->QueryComponent<Canvas>()->SetEnabled(false);
    Material* material = MakeMaterial();
    CanvasRenderer* hidden = Element(off, MakeQuad(10), material);
    CanvasRenderer* shown = Element(root, MakeQuad(10), material);
    Update();
    root->QueryComponent<Canvas>()->SyncBatchJobs();
    // The hidden renderer does not fall back to the enabled root above its disabled canvas. It
    // stays unnumbered and takes no number away, so the later sibling gets depth 0.
    EXPECT_EQ(-1, hidden->GetAbsoluteDepth());
    EXPECT_EQ(0, shown->GetAbsoluteDepth());
}

TEST_F(CanvasTest, MovingTheRootRefreshesItsRenderersRecordsOnly)
{
    GameObject* root = Make("Canvas", nullptr, "Canvas");
    CanvasRenderer* r = Element(root, MakeQuad(10), MakeMaterial());
    Update();
    root->QueryComponent<Canvas>()->SyncBatchJobs();
    ASSERT_EQ(0, r->GetDirtyFlags());
    root->QueryComponent<Transform>()->SetPosition(Vector3f(5, 0, 0));
    // Transform changes are queued, so without this flush the renderer would not have heard of the
    // move yet.
    root->QueryComponent<Transform>()->FlushPendingChangeMessages();
    // The rebuild flag is absent: a move refreshes the bounds, transform and clipping, but the
    // batches stay as they are.
    EXPECT_EQ(kDirtyBounds | kDirtyTransform | kDirtyClipping, r->GetDirtyFlags());
}

TEST_F(CanvasTest, ReleasedGraphicsResourcesAreRebuiltAtTheNextUpdate)
{
    GameObject* root = Make("Canvas", nullptr, "Canvas");
    Element(root, MakeQuad(10), MakeMaterial());
    Update();
    Canvas* canvas = root->QueryComponent<Canvas>();
    canvas->SyncBatchJobs();
    ASSERT_EQ(1u, canvas->GetBatchData().batches.size());
    // These callbacks empty the canvas's batches at once. Nothing in the scene changes before the
    // next update, so the release itself must have marked the canvas for building.
    GetGfxDeviceEventCallbacks(2)->Invoke();
    EXPECT_TRUE(canvas->GetBatchData().batches.empty());
    Update();
    canvas->SyncBatchJobs();
    EXPECT_EQ(1u, canvas->GetBatchData().batches.size());
}

TEST_F(CanvasTest, PixelPerfectCanvasesSnapPointsToTheirPixelGrid)
{
    GameObject* go = Make("Snapping", nullptr, "Canvas");
    Canvas* canvas = go->QueryComponent<Canvas>();
    canvas->SetRenderMode(kScreenSpaceOverlay);
    canvas->SetPixelPerfect(true);
    Transform* t = go->QueryComponent<Transform>();
    Vector2f p = PixelAdjustPoint(Vector2f(10.4f, 7.6f), t, canvas);
    // At a scale of 1 a unit is a pixel: 10.4 rounds to 10 and 7.6 to 8.
    EXPECT_NEAR(10.0f, p.x, 1e-4f);
    EXPECT_NEAR(8.0f, p.y, 1e-4f);
    canvas->SetScaleFactor(2.0f);
    p = PixelAdjustPoint(Vector2f(10.4f, 7.6f), t, canvas);
    // At a scale of 2 the grid has half-unit steps: 10.4 * 2 = 20.8 rounds to 21, which is 10.5,
    // and 7.6 * 2 = 15.2 rounds to 15, which is 7.5.
    EXPECT_NEAR(10.5f, p.x, 1e-4f);
    EXPECT_NEAR(7.5f, p.y, 1e-4f);
    canvas->SetPixelPerfect(false);
    // With snapping off the rectangle must come back as the transform's own.
    const Rectf rect = PixelAdjustRect(canvas->GetRectTransformPtr(), canvas);
    const Rectf own = canvas->GetRectTransformPtr()->GetRect();
    EXPECT_FLOAT_EQ(own.width, rect.width);
    EXPECT_FLOAT_EQ(own.x, rect.x);
}

// A nested canvas between two renderers is drawn between them: its
// placeholder batch stands there, and its renderers are numbered there.
TEST_F(CanvasTest, ANestedCanvasIsDrawnAndNumberedWhereItStands)
{
    GameObject* root = Make("Root", nullptr, "Canvas");
    Material* material = MakeMaterial();
    CanvasRenderer* first = Element(root, MakeQuad(10), material);
    GameObject* nestedObject = Make("Nested", root, "Canvas");
    CanvasRenderer* inner = Element(nestedObject, MakeQuad(10), material);
    CanvasRenderer* last = Element(root, MakeQuad(10), material);
    // Moved far from the first element, with which it shares a material. Without the nested canvas
    // between them nothing would stop the two from sharing a batch.
    last->GetGameObjectPtr()->QueryComponent<Transform>()->SetLocalPosition(Vector3f(500, 0, 0));
    Update();
    Canvas* canvas = root->QueryComponent<Canvas>();
    canvas->SyncBatchJobs();
    // The nested canvas has batch jobs of its own, so syncing the root is not enough to read its
    // data.
    nestedObject->QueryComponent<Canvas>()->SyncBatchJobs();
    const dynamic_array<CanvasBatch>& batches = canvas->GetBatchData().batches;
    ASSERT_EQ(3u, batches.size());
    EXPECT_FALSE(batches[0].isNestedCanvas);
    EXPECT_TRUE(batches[1].isNestedCanvas);
    EXPECT_FALSE(batches[2].isNestedCanvas);
    EXPECT_EQ(0, first->GetAbsoluteDepth());
    // Numbering runs on across the canvases, so the inner renderer takes 1 and pushes the last one
    // to 2.
    EXPECT_EQ(1, inner->GetAbsoluteDepth());
    EXPECT_EQ(2, last->GetAbsoluteDepth());
    EXPECT_EQ(1u, nestedObject->QueryComponent<Canvas>()->GetBatchData().batches.size());
}

TEST_F(CanvasTest, ACameraCanvasWithoutItsCameraIsAnOverlay)
{
    GameObject* cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Canvas* canvas = Make("Canvas", nullptr, "Canvas")->QueryComponent<Canvas>();
    canvas->SetRenderMode(kScreenSpaceCamera);
    canvas->SetWorldCamera(cameraObject->QueryComponent<Camera>());
    EXPECT_EQ(kScreenSpaceCamera, canvas->GetRenderMode());
    // Nobody tells the canvas to change its mode. The getter works it out from whether the camera
    // still exists.
    DestroyObjectChecked(cameraObject);
    EXPECT_EQ(kScreenSpaceOverlay, canvas->GetRenderMode());
}

// Many canvases each keep their own changed renderers: a change lands in its
// own canvas's set only, dropping one canvas's set leaves the others' alone,
// and an update empties them all.
TEST_F(CanvasTest, EachCanvasKeepsItsOwnChangedRenderers)
{
    constexpr int kCanvases = 48;
    Material* material = MakeMaterial();
    std::vector<Canvas*> canvases;
    std::vector<CanvasRenderer*> renderers;
    for (int i = 0; i < kCanvases; ++i)
    {
        GameObject* root = Make("Canvas", nullptr, "Canvas");
        canvases.push_back(root->QueryComponent<Canvas>());
        renderers.push_back(Element(root, MakeQuad(10), material));
    }
    // New renderers start out changed, so this update brings them to a clean baseline before the
    // real checks.
    Update();
    for (Canvas* canvas : canvases)
        canvas->SyncBatchJobs();
    CanvasManager& manager = *GetCanvasManagerPtr();
    for (int i = 0; i < kCanvases; ++i)
        ASSERT_FALSE(manager.IsRendererDirty(*canvases[i], *renderers[i])) << i;

    // Only the odd canvases get a change, so each changed one has unchanged neighbours on both
    // sides.
    for (int i = 1; i < kCanvases; i += 2)
        renderers[i]->EnableRectClipping(Vector4f(0, 0, 5, 5));
    for (int i = 0; i < kCanvases; ++i)
    {
        EXPECT_EQ(i % 2 == 1, manager.IsRendererDirty(*canvases[i], *renderers[i])) << i;
        // The neighbouring canvas must not hold this renderer. The remainder wraps the last pair
        // round: for i = 47 the neighbour is canvas 0.
        EXPECT_FALSE(manager.IsRendererDirty(*canvases[(i + 1) % kCanvases], *renderers[i])) << i;
    }

    manager.DropDirtyRenderers(*canvases[1]);
    EXPECT_FALSE(manager.IsRendererDirty(*canvases[1], *renderers[1]));
    EXPECT_TRUE(manager.IsRendererDirty(*canvases[3], *renderers[3]));
    // The last index is 47, which is odd, so its renderer was changed above and must have survived
    // the drop on canvas 1.
    EXPECT_TRUE(manager.IsRendererDirty(*canvases[kCanvases - 1], *renderers[kCanvases - 1]));

    Update();
    for (Canvas* canvas : canvases)
        canvas->SyncBatchJobs();
    for (int i = 0; i < kCanvases; ++i)
        EXPECT_FALSE(manager.IsRendererDirty(*canvases[i], *renderers[i])) << i;
}

namespace
{
// The null device keeps its buffers in plain memory, so a test reads back
// what the vertex jobs wrote.
struct CanvasGeometry
{
    // Equality compares raw bytes and the vertex count of each draw call, so a different order or
    // split shows up even when the totals agree.
    std::vector<uint8_t> vertices, indices;
    std::vector<uint32_t> drawCallVertices;
    bool operator==(const CanvasGeometry&) const = default;
};

// Waits for the jobs, adds up the vertex and index counts over the draw calls, and copies that
// much from the start of each buffer. Without buffers the result has the draw call counts and no
// bytes.
CanvasGeometry ReadCanvasGeometry(Canvas& canvas)
{
    canvas.SyncBatchJobs();
    const CanvasBatchData& data = canvas.GetBatchData();
    CanvasGeometry out;
    uint32_t vertexCount = 0, indexCount = 0;
    for (uint32_t i = 0; i < data.drawCallCount; ++i)
    {
        out.drawCallVertices.push_back(data.drawCalls[i].range.vertexCount);
        vertexCount += data.drawCalls[i].range.vertexCount;
        indexCount += data.drawCalls[i].range.indexCount;
    }
    if (data.vertexBuffer == nullptr || data.indexBuffer == nullptr)
        return out;
    GfxDevice& device = GetGfxDevice();
    auto read = [&](GfxBuffer* buffer, size_t bytes, std::vector<uint8_t>& to) {
        // The range is opened for writing but only read. If the device gives no memory, the vector
        // stays empty.
        const uint8_t* memory = static_cast<const uint8_t*>(device.BeginBufferWrite(buffer, 0, bytes));
        if (memory != nullptr)
            to.assign(memory, memory + bytes);
        device.EndBufferWrite(buffer, 0);
    };
    read(data.vertexBuffer->GetBuffer(), size_t(vertexCount) * kCanvasVertexStride, out.vertices);
    read(data.indexBuffer->GetBuffer(), size_t(indexCount) * 2, out.indices);
    return out;
}

// Compares the four colour bytes at offset 24 of each vertex. The loop stops before an incomplete
// last vertex, and empty geometry gives false.
bool HasVertexColor(const CanvasGeometry& geometry, ColorRGBA32 color)
{
    for (size_t v = 0; v + kCanvasVertexStride <= geometry.vertices.size(); v += kCanvasVertexStride)
        if (std::memcmp(&geometry.vertices[v + 24], &color, 4) == 0)
            return true;
    return false;
}
} // namespace

// A frame where only colours changed keeps the last build's depths, order
// and draw calls and writes the vertices again: what it writes is what a
// whole rebuild writes. An alpha that reaches zero, or a material that goes
// away, changes what is drawn and rebuilds.
TEST_F(CanvasTest, AColourChangeWritesWhatAWholeRebuildWrites)
{
    const bool ownDevice = !IsGfxDeviceCreated();
    if (ownDevice)
    {
        SetSelectedGraphicsAPIProvider([]() { return 0; });
        SetGfxDeviceFactory(kGfxRendererNull, CreateNullGfxDevice);
        ASSERT_NE(nullptr, InitializeGfxDevice(kGfxCreateDirect));
    }
    GameObject* root = Make("Canvas", nullptr, "Canvas");
    Canvas* canvas = root->QueryComponent<Canvas>();
    Material* first = MakeMaterial();
    Material* second = MakeMaterial();
    Mesh* quad = MakeQuad(10);
    // Overlapping elements of two materials, one clipped: three draw calls
    // over two depths.
    CanvasRenderer* a = Element(root, quad, first);
    // Covers 5 to 15 on both axes and so overlaps the first quad's 0 to 10, which forces it one
    // depth higher. The third element at x = 30 touches neither, but its clipping keeps it out of
    // the first one's draw call.
    CanvasRenderer* b = Element(root, quad, second);
    b->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(5, 5, 0));
    CanvasRenderer* c = Element(root, quad, first);
    c->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(30, 0, 0));
    c->EnableRectClipping(Vector4f(30, 0, 5, 10));
    Update();
    ASSERT_EQ(3u, ReadCanvasGeometry(*canvas).drawCallVertices.size());

    // Takes the changed renderers into the render list by hand, so the list's flags can be checked
    // before the update uses them up. The expected bits must match exactly: colours only, or
    // batches only.
    auto recolour = [&](CanvasRenderer* r, const ColorRGBAf& color, uint16_t expectedListBits) {
        r->SetColor(color);
        GetCanvasManagerPtr()->TakeDirtyRenderers(*canvas);
        EXPECT_EQ(expectedListBits, canvas->GetRenderList().dirtyFlags & (kListBatchesDirty | kListColorsDirty));
        Update();
    };
    // Marks the canvas as changed to force a full build, and returns its geometry as the
    // reference. The result to compare must be read beforehand, because the rebuild writes new
    // geometry.
    auto wholeRebuild = [&] {
        canvas->MarkDirty();
        Update();
        return ReadCanvasGeometry(*canvas);
    };
    recolour(a, ColorRGBAf(1, 0, 0, 1), kListColorsDirty);
    recolour(c, ColorRGBAf(0, 0, 1, 0.5f), kListColorsDirty);
    const CanvasGeometry kept = ReadCanvasGeometry(*canvas);
    EXPECT_TRUE(HasVertexColor(kept, ColorRGBA32(255, 0, 0, 255)));
    // An alpha of 0.5 becomes 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_TRUE(HasVertexColor(kept, ColorRGBA32(0, 0, 255, 128)));
    EXPECT_EQ(wholeRebuild(), kept);

    // With an alpha of 0 the element is left out of the drawing, so three draw calls become two
    // and the batches must be rebuilt. Coming back from zero needs a rebuild for the same reason.
    recolour(b, ColorRGBAf(1, 1, 1, 0), kListBatchesDirty);
    const CanvasGeometry hidden = ReadCanvasGeometry(*canvas);
    EXPECT_EQ(2u, hidden.drawCallVertices.size());
    EXPECT_EQ(wholeRebuild(), hidden);
    recolour(b, ColorRGBAf(0, 1, 0, 1), kListBatchesDirty);
    EXPECT_EQ(3u, ReadCanvasGeometry(*canvas).drawCallVertices.size());

    // Nothing tells the renderers that their material went away; the next
    // build finds out.
    DestroyObjectChecked(second);
    recolour(a, ColorRGBAf(1, 1, 0, 1), kListColorsDirty);
    const CanvasGeometry dropped = ReadCanvasGeometry(*canvas);
    EXPECT_EQ(2u, dropped.drawCallVertices.size());
    EXPECT_TRUE(HasVertexColor(dropped, ColorRGBA32(255, 255, 0, 255)));
    EXPECT_EQ(wholeRebuild(), dropped);

    // A moved canvas refreshes its records without new batches; a colour
    // change after it builds them whole.
    root->QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 0));
    // Delivers the queued move, so that the update below handles it on its own before the colour
    // changes.
    root->QueryComponent<Transform>()->FlushPendingChangeMessages();
    Update();
    recolour(a, ColorRGBAf(0, 1, 1, 1), kListColorsDirty);
    EXPECT_EQ(wholeRebuild(), ReadCanvasGeometry(*canvas));

    // Everything made here lets go of its device buffers first.
    TearDown();
    // The device goes last, after the objects that hold its buffers, and only if this test created
    // it.
    if (ownDevice)
    {
        DestroyGfxDevice();
        SetSelectedGraphicsAPIProvider(nullptr);
    }
}
