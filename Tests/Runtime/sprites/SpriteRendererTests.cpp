// Sprite renderers: the sprite link, bounds, properties, stored form, the
// animation binding, and the batch builder's split of a run of nodes.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/common/RecordingAnimation.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GenericPropertyBinding.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/sprites/SpriteDrawing.h"
#include "Runtime/sprites/SpriteRenderer.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"
#include "Tests/Runtime/sprites/SpriteTestUtility.h"

namespace
{
// Checks sprite renderers from the link to their sprite down to the vertices that are drawn. The
// fixture gives each of its tests a fresh renderer made through the object system, with pending
// registrations flushed before and after. Preparing nodes turns renderers into records that hold
// references to the sprite's shared geometry, and the end of the queue gives those references
// back. The batch tests need no renderer: they pass hand-made nodes and records straight to the
// draw functions, and a recording device, installed for the length of a scope, keeps the jobs and
// draws to compare.
class SpriteRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Flushes registrations left by earlier tests, so this test starts with none pending.
        ProcessPendingRendererRegistrations(true);
        m_GameObject = CreateGameObject("Drawn", "Transform", "SpriteRenderer", nullptr);
        m_ID = m_GameObject->GetInstanceID();
        m_Renderer = m_GameObject->QueryComponent<SpriteRenderer>();
    }
    void TearDown() override
    {
        // Looked up by ID and not through m_GameObject, which would dangle if the test had already
        // destroyed the object.
        if (Object* object = FindObjectByInstanceID(m_ID, true))
            DestroyObjectChecked(object);
        // The order matters: the object is destroyed first, then the batch delete thread is
        // stopped, then the registrations that are still pending are flushed.
        ShutdownBatchDeleteThread();
        ProcessPendingRendererRegistrations(true);
    }

    GameObject* m_GameObject = nullptr;
    InstanceID m_ID = kInstanceIDNone;
    SpriteRenderer* m_Renderer = nullptr;
};


} // namespace

// The offset of 30 pixels at 100 pixels per unit puts the centre at -0.3. The flip negates that
// centre and leaves the depth extent at 0.1.
TEST_F(SpriteRendererTest, FlipXMirrorsTheBoundsCentre)
{
    ScopedObject<Sprite> sprite;
    sprite->SetRect(Rectf(0, 0, 200, 100));
    sprite->SetOffset(Vector2f(30, 0));
    m_Renderer->SetSprite(sprite.get());
    EXPECT_FLOAT_EQ(-0.3f, m_Renderer->GetLocalAABB().m_Center.x);
    m_Renderer->SetFlipX(true);
    EXPECT_FLOAT_EQ(0.3f, m_Renderer->GetLocalAABB().m_Center.x);
    EXPECT_FLOAT_EQ(0.1f, m_Renderer->GetLocalAABB().m_Extent.z);
}

TEST_F(SpriteRendererTest, SettingTheCurrentSpriteAgainDoesNothing)
{
    ScopedObject<Sprite> sprite;
    m_Renderer->SetSprite(sprite.get());
    // Brings the bounds up to date and clears the dirty bytes, so a nonzero value at the end could
    // only come from the second SetSprite.
    m_Renderer->UpdateTransformInfoIfDirty();
    m_Renderer->ClearDirtyBytes();
    m_Renderer->SetSprite(sprite.get());
    EXPECT_EQ(0, m_Renderer->GetBoundsDirty());
}

// A sprite keeps a list of the renderers that use it, and its destruction has to reach each of
// them, not just the last one linked.
TEST_F(SpriteRendererTest, DestroyingTheSpriteClearsEveryRenderersLink)
{
    GameObject* other = CreateGameObject("Other", "Transform", "SpriteRenderer", nullptr);
    const InstanceID otherID = other->GetInstanceID();
    SpriteRenderer* second = other->QueryComponent<SpriteRenderer>();
    ScopedObject<Sprite> sprite;
    m_Renderer->SetSprite(sprite.get());
    second->SetSprite(sprite.get());
    EXPECT_EQ(2u, sprite->GetUsers().size());
    // Destroys the sprite early. The holder's destructor looks the ID up again, finds nothing and
    // does no second destroy.
    sprite.Destroy();
    EXPECT_EQ(nullptr, m_Renderer->GetCachedSprite());
    EXPECT_EQ(nullptr, second->GetCachedSprite());
    // Without a sprite there is no node.
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeRequest request;
    request.renderer = m_Renderer;
    // -1 stands for no node added, which callers must not use as an index.
    EXPECT_EQ(-1, m_Renderer->FillRenderNode(queue, request));
    DestroyObjectChecked(FindObjectByInstanceID(otherID, true));
}

TEST_F(SpriteRendererTest, TexturesGoIntoThePropertySheetAndTheAlphaKeywordToTheMaterials)
{
    ScopedObject<Texture2D> texture, alpha;
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, -1));
    ASSERT_TRUE(alpha->InitTexture(64, 32, kTexFormatAlpha8, 0, 1, -1));
    ScopedObject<Sprite> plain, split;
    MakeRectSprite(*plain, texture.get(), 16, 16);
    MakeRectSprite(*split, texture.get(), 16, 16);
    split->GetRenderData().alphaTexture = alpha.get();
    // The keyword goes onto the shared material asset itself.
    Material* material = Material::CreateMaterial(nullptr, 0);
    ASSERT_NE(nullptr, material);
    // A sprite's ID goes into the second material slot to give a reference that resolves to an
    // object of the wrong type. The material path has to leave it alone without failing.
    ScopedObject<Sprite> notAMaterial;
    m_Renderer->SetMaterialCount(2);
    m_Renderer->SetMaterial(PPtr<Material>(material->GetInstanceID()), 0);
    m_Renderer->SetMaterial(PPtr<Material>(notAMaterial.id()), 1);
    m_Renderer->SetSprite(split.get());
    const ShaderPropertySheet* sheet = m_Renderer->GetCustomProperties();
    ASSERT_NE(nullptr, sheet);
    const int32_t texel = sheet->FindPropertyIndex(MakeFastPropertyName("_MainTex_TexelSize"), kShaderPropVector);
    ASSERT_GE(texel, 0);
    // The vector holds one over the width, one over the height, then the width and the height:
    // 1/64, 1/32, 64, 32 for this texture.
    EXPECT_EQ(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), sheet->GetVector(texel));
    EXPECT_GE(sheet->FindTextureProperty(MakeFastPropertyName("_AlphaTex")), 0);
    EXPECT_EQ("ETC1_EXTERNAL_ALPHA", material->GetShaderKeywords());
    m_Renderer->SetSprite(plain.get());
    // The old alpha texture stays in the sheet; the keyword goes off.
    EXPECT_GE(m_Renderer->GetCustomProperties()->FindTextureProperty(MakeFastPropertyName("_AlphaTex")), 0);
    EXPECT_EQ("", material->GetShaderKeywords());

    // A function set in its place is called per material slot that resolves; null restores the material's own.
    static std::vector<std::pair<InstanceID, bool>> calls;
    calls.clear();
    SetSpriteMaterialKeywordFunction([](InstanceID id, const char* keyword, bool enable) {
        EXPECT_STREQ("ETC1_EXTERNAL_ALPHA", keyword);
        calls.push_back({id, enable});
    });
    // The replacement is called for both slots, the one holding a sprite included, because it gets
    // only the ID. It changes no material, so the keywords stay empty below.
    m_Renderer->SetSprite(split.get());
    SetSpriteMaterialKeywordFunction(nullptr);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(std::make_pair(material->GetInstanceID(), true), calls[0]);
    EXPECT_EQ(std::make_pair(notAMaterial.id(), true), calls[1]);
    EXPECT_EQ("", material->GetShaderKeywords());
    // Goes through the plain sprite first: setting the split sprite again while it is current
    // would do nothing, and the keyword would never be set.
    m_Renderer->SetSprite(plain.get());
    m_Renderer->SetSprite(split.get());
    EXPECT_EQ("ETC1_EXTERNAL_ALPHA", material->GetShaderKeywords());
    DestroyObject(material);
}

TEST_F(SpriteRendererTest, StoredFlipsAndSpriteReadBack)
{
    ScopedObject<Sprite> sprite;
    m_Renderer->SetSprite(sprite.get());
    m_Renderer->SetFlipY(true);
    m_Renderer->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    const Bytes bytes = WriteObject(*m_Renderer);
    // Sprite reference 12, colour 16, two flips and two padding bytes at the end.
    ASSERT_GE(bytes.size(), 32u);
    // The X flip is the fourth byte from the end and is off; the Y flip follows it and is on.
    EXPECT_EQ(0, bytes[bytes.size() - 4]);
    EXPECT_EQ(1, bytes[bytes.size() - 3]);
    GameObject* other = CreateGameObject("Other", "Transform", "SpriteRenderer", nullptr);
    const InstanceID otherID = other->GetInstanceID();
    SpriteRenderer* back = other->QueryComponent<SpriteRenderer>();
    ReadStored(bytes, *back);
    // X sits in the low byte of the flips and Y in the high byte, so Y alone gives 0x0100.
    EXPECT_EQ(0x0100, back->GetFlips());
    EXPECT_EQ(sprite.id(), back->GetSprite().GetInstanceID());
    EXPECT_EQ(0.75f, back->GetColor().b);
    // Reading leaves the link to the awake step.
    EXPECT_EQ(nullptr, back->GetCachedSprite());
    back->AwakeAfterLoad(0);
    EXPECT_EQ(sprite.get(), back->GetCachedSprite());
    DestroyObjectChecked(FindObjectByInstanceID(otherID, true));
}

TEST_F(SpriteRendererTest, SpriteCurvesSwapTheSpriteAndOtherCurvesAreRefused)
{
    RecordingAnimation animation;
    SetIAnimation(&animation);
    // Cleaning up and initializing the class again makes it register its binding with the
    // recording animation, since it was initialized before that one was installed.
    SpriteRenderer::CleanupClass();
    SpriteRenderer::InitializeClass();
    IAnimationBinding* binding = animation.bindings[{212, 23}];
    ASSERT_NE(nullptr, binding);
    GenericBinding out;
    // Both the name and the flag must fit: the sprite's name without the object reference flag is
    // refused, and so is the colour with it.
    EXPECT_FALSE(binding->GenerateBinding("m_Sprite", false, out));
    EXPECT_FALSE(binding->GenerateBinding("m_Color", true, out));
    ASSERT_TRUE(binding->GenerateBinding("m_Sprite", true, out));
    int32_t index = -1;
    EXPECT_EQ(213, BindForTest(*binding, *m_Renderer, out, index));
    ScopedObject<Sprite> first, second;
    BoundCurve bound;
    bound.targetObject = m_Renderer;
    // The curve value is an instance ID, and setting it relinks the renderer at once, with no
    // awake step between.
    binding->SetPPtrValue(bound, first.id());
    EXPECT_EQ(first.get(), m_Renderer->GetCachedSprite());
    binding->SetPPtrValue(bound, second.id());
    EXPECT_EQ(second.get(), m_Renderer->GetCachedSprite());
    EXPECT_EQ(int32_t(second.id()), binding->GetPPtrValue(bound));
    // Unregisters while the recording animation is still installed. It lives on this test's stack,
    // so it is uninstalled before the class is initialized again for later tests.
    SpriteRenderer::CleanupClass();
    EXPECT_TRUE(animation.bindings.empty());
    SetIAnimation(nullptr);
    SpriteRenderer::InitializeClass();
}

// Only red, green and blue go through the curve: 0.5 becomes about 0.214. Alpha is just scaled,
// 0.5 * 255 = 127.5, and rounds up to 128, as red does when the conversion is off.
TEST(SpriteColour, LinearSpaceConvertsRGBAndKeepsAlpha)
{
    const ColorRGBA32 linear = SpriteVertexColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), true);
    // 0.214 of 255.
    EXPECT_NEAR(55, linear.r, 1);
    EXPECT_EQ(linear.r, linear.b);
    EXPECT_EQ(128, linear.a);
    EXPECT_EQ(128, SpriteVertexColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), false).r);
}

// ---- Batches ------------------------------------------------------------------------------------

namespace
{
// Notes how each draw was split into jobs, then passes the call on so the geometry is still made.
// The count is vertices divided by four, so it is a number of sprites only when the sprites are
// quads; for other shapes just the number of entries, one per job, is useful.
class BatchTestDevice : public DrawingTestDevice
{
public:
    std::vector<std::vector<uint32_t>> jobSprites; // vertices per job, per draw
    void ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunc, GeometryJobFunc completionFunc, void* jobData, uint32_t jobCount,
                                     GfxPrimitiveType topology, DynamicVBOChunkHandle* chunkOut) override
    {
        // Read before the call is passed on, so the record does not depend on what happens to
        // jobData afterwards.
        const DynamicGeometryJobData* data = static_cast<const DynamicGeometryJobData*>(jobData);
        std::vector<uint32_t> jobs;
        for (uint32_t i = 0; i < jobCount; ++i)
            jobs.push_back(data->entries[i].vertexCount / 4);
        jobSprites.push_back(jobs);
        NullGfxDevice::ScheduleDynamicGeometryJobs(jobFunc, completionFunc, jobData, jobCount, topology, chunkOut);
    }
};

// Makes a BatchTestDevice the current device for as long as the scope lives. The factory and the
// provider are needed only during InitializeGfxDevice and are reset right after it, so a device
// created later does not come from here.
struct BatchDeviceScope
{
    BatchDeviceScope()
    {
        // A job system that is already running is borrowed: ownsJobs stays false and the
        // destructor leaves it running.
        if (GetJobSystem() == nullptr)
        {
            CreateJobSystem();
            ownsJobs = true;
        }
        SetSelectedGraphicsAPIProvider([]() { return 0; });
        SetGfxDeviceFactory(kGfxRendererNull, []() -> GfxDevice* { return new BatchTestDevice(); });
        InitializeGfxDevice(kGfxCreateDirect);
        SetGfxDeviceFactory(kGfxRendererNull, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
    }
    ~BatchDeviceScope()
    {
        // The device goes before the job system its geometry jobs run on.
        DestroyGfxDevice();
        SetPlayerLoopSlot(60, nullptr);
        if (ownsJobs)
            DestroyJobSystem();
    }
    // The cast holds only while the scope's own device is the current one, so a test must not
    // replace it.
    BatchTestDevice& Device() { return static_cast<BatchTestDevice&>(GetGfxDevice()); }
    bool ownsJobs = false;
};

// n nodes of one quad sprite each, the ones listed without geometry.
struct SpriteNodes
{
    // Both vectors get their full size up front, because each node keeps a pointer into records
    // that growth would invalidate. Each record with geometry takes its own reference to the one
    // shared quad, so 200 full nodes leave its count at 201. A listed index keeps a null
    // renderData.
    SpriteNodes(uint32_t n, std::vector<uint32_t> empty = {}) : nodes(n), records(n)
    {
        ScopedQuad();
        for (uint32_t i = 0; i < n; ++i)
        {
            nodes[i].worldMatrix = Matrix4x4f::identity;
            // Moves node i to x = i, so a vertex read back later tells which node it came from.
            nodes[i].worldMatrix.Get(0, 3) = float(i);
            nodes[i].customData = &records[i];
            if (std::find(empty.begin(), empty.end(), i) == empty.end())
            {
                records[i].renderData = quad;
                quad->Retain();
            }
            items.push_back(RenderNodeDrawItem{i, 0});
        }
    }
    ~SpriteNodes()
    {
        // Gives back one reference per record that still has geometry, then the one from creation.
        // A test that releases a record's geometry itself must also null the pointer, or it would
        // be released twice.
        for (SpriteNodeRecord& r : records)
            if (r.renderData != nullptr)
                r.renderData->Release(kMemSprites);
        quad->Release(kMemSprites);
    }
    // Builds the unit quad and keeps its first reference. Bit 0 of the vertex number is x and bit
    // 1 is y, so the corners run (0,0), (1,0), (0,1), (1,1), and the two triangles share the edge
    // from 0 to 3.
    void ScopedQuad()
    {
        quad = NORVA_NEW(SharedSpriteRenderData, kMemSprites)();
        for (int v = 0; v < 4; ++v)
            quad->vertices.push_back(SpriteVertex{{float(v & 1), float(v >> 1), 0}, {0, 0}});
        const uint16_t indices[6] = {0, 1, 3, 3, 2, 0};
        quad->indices.assign(indices, indices + 6);
    }
    SharedSpriteRenderData* quad = nullptr;
    std::vector<RenderNode> nodes;
    std::vector<SpriteNodeRecord> records;
    std::vector<RenderNodeDrawItem> items;
};
} // namespace

// A job takes at most 64 sprites, so 200 split into three full jobs and one of 8. They still share
// one draw of 200 * 4 vertices and 200 * 6 indices.
TEST(SpriteBatch, TwoHundredQuadsAreOneDrawOfFourJobs)
{
    BatchDeviceScope scope;
    SpriteNodes sprites(200);
    DrawSpriteNodeBatch(sprites.nodes.data(), sprites.items.data(), 200, 0x0D);
    ASSERT_EQ(1u, scope.Device().jobSprites.size());
    EXPECT_EQ((std::vector<uint32_t>{64, 64, 64, 8}), scope.Device().jobSprites[0]);
    const std::vector<RecordedChunkDraw>& draws = scope.Device().Vbo().draws;
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(800u, draws[0].vertexCount);
    EXPECT_EQ(1200u, draws[0].indexCount);
    EXPECT_EQ(24u, draws[0].stride);
    // Sprite 199's indices are rebased onto its vertices; its vertices moved by its matrix.
    EXPECT_EQ(796, draws[0].indices[1194]);
    float x = 0;
    std::memcpy(&x, draws[0].vertices.data() + 796 * 24, 4);
    EXPECT_EQ(199.0f, x);
}

// 5333 quads make 31998 indices, and one more would make 32004, past the limit. Of the 5999
// sprites with geometry, 666 are left for the second draw. The first needs only 84 jobs, so the
// job limit is not what ends it.
TEST(SpriteBatch, TheIndexLimitEndsADrawAndSpritesWithoutGeometryAreSkipped)
{
    BatchDeviceScope scope;
    SpriteNodes sprites(6000, {1});
    DrawSpriteNodeBatch(sprites.nodes.data(), sprites.items.data(), 6000, 0x0D);
    const std::vector<RecordedChunkDraw>& draws = scope.Device().Vbo().draws;
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(31998u, draws[0].indexCount);
    EXPECT_EQ(5333u * 4, draws[0].vertexCount);
    EXPECT_EQ(uint32_t(6000 - 1 - 5333) * 6, draws[1].indexCount);
    // Node 1 drew nothing: node 2's vertices follow node 0's.
    float x = 0;
    // Byte 4 * 24 is where the draw's second sprite starts, and its x names the node it came from.
    std::memcpy(&x, draws[0].vertices.data() + 4 * 24, 4);
    EXPECT_EQ(2.0f, x);
}

TEST(SpriteBatch, BatchedVertexColoursAreTheSingleColourConversion)
{
    BatchDeviceScope scope;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ColorRGBAf colours[] = {ColorRGBAf(0.5f, 0.25f, 1.0f, 0.0f), ColorRGBAf(nan, -1.0f, 2.0f, -0.0f),
                                  ColorRGBAf(0.5f / 255.0f, 0.499f / 255.0f, 254.5f / 255.0f, 0.998f),
                                  ColorRGBAf(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1e-30f, 0.7f)};
    SpriteNodes sprites(4);
    for (uint32_t i = 0; i < 4; ++i)
        sprites.records[i].color = colours[i];
    DrawSpriteNodeBatch(sprites.nodes.data(), sprites.items.data(), 4, 0x0D);
    const RecordedChunkDraw& draw = scope.Device().Vbo().draws.at(0);
    for (uint32_t i = 0; i < 4; ++i)
    {
        const ColorRGBA32 expected = SpriteVertexColor(colours[i], false);
        // The colour is the four bytes after the 12 of the position, and all four vertices of a
        // sprite must carry it.
        for (uint32_t v = 0; v < 4; ++v)
            EXPECT_EQ(0, std::memcmp(&expected, draw.vertices.data() + (i * 4 + v) * 24 + 12, 4)) << "sprite " << i << " vertex " << v;
    }
}

// The wider vertex is 52 bytes, or 13 four-byte slots: the position starts at slot 0, the normal
// at 3 and the tangent at 9.
TEST(SpriteBatch, AFlippedSpriteIsMirroredByItsMatrix)
{
    BatchDeviceScope scope;
    SpriteNodes sprites(1);
    sprites.records[0].flips = 0x0001;
    DrawSpriteNodeBatch(sprites.nodes.data(), sprites.items.data(), 1, 0x8F);
    const RecordedChunkDraw& draw = scope.Device().Vbo().draws.at(0);
    ASSERT_EQ(52u, draw.stride);
    float vertex[13];
    // Reads vertex 1, at (1, 0). Vertex 0 lies at x = 0 and would look the same mirrored or not.
    std::memcpy(vertex, draw.vertices.data() + 52, sizeof(vertex));
    EXPECT_EQ(-1.0f, vertex[0]);
    // Normal -(z axis); the tangent follows the mirrored x axis.
    EXPECT_EQ(-1.0f, vertex[5]);
    EXPECT_EQ(-1.0f, vertex[9]);
    EXPECT_EQ(-1.0f, vertex[12]);
}

TEST_F(SpriteRendererTest, NodesKeepTheSpritesGeometryUntilTheQueueLetsGo)
{
    ScopedObject<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
    ScopedObject<Sprite> drawn, empty;
    MakeRectSprite(*drawn, texture.get(), 32, 32);
    // A sprite without indices gives a node that draws nothing; its UVs
    // cannot be made without a texture, so it always takes the main thread.
    empty->GetRenderData().GetSharedData()->vertices.push_back(SpriteVertex{{0, 0, 0}, {0, 0}});
    GameObject* other = CreateGameObject("Other", "Transform", "SpriteRenderer", nullptr);
    const InstanceID otherID = other->GetInstanceID();
    SpriteRenderer* second = other->QueryComponent<SpriteRenderer>();
    m_Renderer->SetSprite(drawn.get());
    m_Renderer->SetColor(ColorRGBAf(1, 0, 0, 1));
    second->SetSprite(empty.get());
    // Checks the precondition: with stale UVs the second renderer takes the main thread path, so
    // both paths run in one call.
    ASSERT_TRUE(empty->GetRenderData().uvDirty);
    m_Renderer->UpdateTransformInfoIfDirty();
    m_Renderer->ClearDirtyBytes();
    // A plain pointer without a reference of its own, so the counts below are only the sprite's
    // and the node's.
    SharedSpriteRenderData* geometry = drawn->GetRenderData().GetSharedData();
    {
        // The block ends the queue's life before the last count is checked, since the node's
        // reference is given back when the queue goes.
        RenderNodeQueue queue(kMemTempAlloc);
        VisibleRenderer visible[2];
        visible[0].renderer = m_Renderer;
        visible[1].renderer = second;
        ASSERT_EQ(2u, PrepareRenderNodes(queue, visible, 2, 0));
        const RenderNode& node = queue.GetNode(0);
        EXPECT_EQ(1u, node.batchingFlags);
        EXPECT_EQ(RenderNodeBatchDrawCallback(&DrawSpriteNodeBatch), node.batchDrawCallback);
        const SpriteNodeRecord* record = static_cast<const SpriteNodeRecord*>(node.customData);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(geometry, record->renderData);
        EXPECT_EQ(1.0f, record->color.r);
        // One reference belongs to the sprite and one to the node. The node's keeps the geometry
        // alive even if the sprite moves on to other data.
        EXPECT_EQ(2, geometry->GetRefCount());
        // The sprite without indices still gets a node and a record; only its geometry is null,
        // which the draw functions skip.
        EXPECT_EQ(nullptr, static_cast<const SpriteNodeRecord*>(queue.GetNode(1).customData)->renderData);
    }
    EXPECT_EQ(1, geometry->GetRefCount());
    DestroyObjectChecked(FindObjectByInstanceID(otherID, true));
}

// Jobs count the shared geometry's references for all their nodes at once:
// the count ends as one reference per node would leave it.
TEST_F(SpriteRendererTest, JobsPreparingManySpritesCountOneGeometryReferencePerNode)
{
    ScopedObject<Texture2D> texture;
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
    ScopedObject<Sprite> drawn;
    MakeRectSprite(*drawn, texture.get(), 32, 32);
    std::vector<InstanceID> ids;
    std::vector<VisibleRenderer> visible(300);
    for (VisibleRenderer& v : visible)
    {
        GameObject* object = CreateGameObject("Many", "Transform", "SpriteRenderer", nullptr);
        ids.push_back(object->GetInstanceID());
        SpriteRenderer* renderer = object->QueryComponent<SpriteRenderer>();
        renderer->SetSprite(drawn.get());
        // Transform data is brought up to date and the dirty bytes cleared here, so they give
        // preparation no reason to leave the jobs.
        renderer->UpdateTransformInfoIfDirty();
        renderer->ClearDirtyBytes();
        v.renderer = renderer;
    }
    // The UVs have to be ready beforehand, because a sprite whose UVs are stale is handled on the
    // main thread and the count of main thread items below must be zero.
    drawn->GetRenderData().GenerateUVs(false, drawn->GetPivot(), drawn->GetRect());
    SharedSpriteRenderData* geometry = drawn->GetRenderData().GetSharedData();
    // Their empty material slot draws with a fallback the jobs may take.
    const RenderNodeMaterialServices saved = GetRenderNodeMaterialServices();
    RenderNodeMaterialServices services;
    // Returning true says a fallback was found, even though its material is null. The renderers
    // can then stay on the jobs.
    services.acquireFallback = [](bool, RenderNodeMaterial& out) {
        out = RenderNodeMaterial{nullptr, -1};
        return true;
    };
    SetRenderNodeMaterialServices(&services);
    {
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNodePreparationStats stats;
        ASSERT_EQ(300u, PrepareRenderNodes(queue, visible.data(), visible.size(), 0, &stats));
        EXPECT_EQ(0u, stats.mainThreadItems);
        for (size_t i = 0; i < 300; ++i)
            ASSERT_EQ(geometry, static_cast<const SpriteNodeRecord*>(queue.GetNode(i).customData)->renderData) << i;
        // The sprite's own reference plus one for each of the 300 nodes. When the queue goes, the
        // count must fall back to exactly 1: a lost reference would free geometry in use, and an
        // extra one would leak it.
        EXPECT_EQ(301, geometry->GetRefCount());
    }
    SetRenderNodeMaterialServices(&saved);
    EXPECT_EQ(1, geometry->GetRefCount());
    for (InstanceID id : ids)
        DestroyObjectChecked(FindObjectByInstanceID(id, true));
}

// Unlike the batch path, the vertices are not moved by the node's matrix: the corner (1, 1) stays
// at x = 1 and not 51, and the Y flip turns its y into -1.
TEST(SpriteBatch, ASingleNodeIsDrawnInTheSpritesOwnSpaceMirroredByItsFlips)
{
    BatchDeviceScope scope;
    SpriteNodes sprites(1);
    sprites.nodes[0].worldMatrix.Get(0, 3) = 50.0f;
    sprites.records[0].flips = 0x0100;
    DrawSpriteNode(sprites.nodes.data(), 0, 0x0D, 0);
    const std::vector<RecordedChunkDraw>& draws = scope.Device().Vbo().draws;
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(24u, draws[0].stride);
    EXPECT_EQ(6u, draws[0].indexCount);
    float vertex[3];
    std::memcpy(vertex, draws[0].vertices.data() + 3 * 24, sizeof(vertex));
    // The device applies the world matrix; only the flip is written.
    EXPECT_EQ(1.0f, vertex[0]);
    EXPECT_EQ(-1.0f, vertex[1]);
    // A node without geometry draws nothing.
    sprites.records[0].renderData->Release(kMemSprites);
    sprites.records[0].renderData = nullptr;
    DrawSpriteNode(sprites.nodes.data(), 0, 0x0D, 0);
    // draws refers to the device's live list, so a second draw would show up here.
    EXPECT_EQ(1u, draws.size());
}

TEST(SpriteBatch, ADrawEndsBeforeItsVerticesOutgrowSixteenBitIndices)
{
    // Sprites of one triangle over many vertices: four of 20,000 (the
    // fourth would make the draw's vertices unaddressable, so it starts the
    // next draw), and 65 of 1,024, whose first 64 fill a job and the 16-bit
    // range exactly, so the one after them starts the next draw too. Small
    // sprites stop at the job limit instead: a draw's last job holds one.
    struct Case
    {
        uint32_t vertices;
        uint32_t sprites;
        std::vector<uint32_t> drawVertices;
        uint32_t firstDrawJobs;
    };
    // Three sprites of 20,000 vertices make 60,000, and a fourth would reach 80,000, past 65,536.
    // In the last case 127 full jobs and one sprite make 127 * 64 + 1 = 8129 sprites, or 16,258
    // vertices; the other 71 give 142.
    const Case cases[] = {{20000, 4, {60000, 20000}, 1}, {1024, 65, {65536, 1024}, 1}, {2, 8200, {16258, 142}, 128}};
    for (const Case& c : cases)
    {
        // A new device for each case, so its recorded jobs and draws start empty.
        BatchDeviceScope scope;
        SharedSpriteRenderData* big = NORVA_NEW(SharedSpriteRenderData, kMemSprites)();
        big->vertices.resize_initialized(c.vertices);
        // The last index names the sprite's last vertex, so rebasing is checked at the top of its
        // range. With two vertices the triangle is 0, 1, 1, which is enough for counting.
        const uint16_t triangle[3] = {0, 1, uint16_t(c.vertices - 1)};
        big->indices.assign(triangle, triangle + 3);
        std::vector<RenderNode> nodes(c.sprites);
        std::vector<SpriteNodeRecord> records(c.sprites);
        std::vector<RenderNodeDrawItem> items;
        for (uint32_t i = 0; i < c.sprites; ++i)
        {
            // The records borrow the geometry without a Retain, so the single Release at the end
            // of the loop matches its creation.
            records[i].renderData = big;
            nodes[i].customData = &records[i];
            items.push_back(RenderNodeDrawItem{i, 0});
        }
        DrawSpriteNodeBatch(nodes.data(), items.data(), c.sprites, 0x0D);
        const std::vector<RecordedChunkDraw>& draws = scope.Device().Vbo().draws;
        ASSERT_EQ(c.drawVertices.size(), draws.size()) << c.vertices;
        for (size_t d = 0; d < draws.size(); ++d)
            EXPECT_EQ(c.drawVertices[d], draws[d].vertexCount) << c.vertices << " draw " << d;
        EXPECT_EQ(c.firstDrawJobs, scope.Device().jobSprites.at(0).size()) << c.vertices;
        // The third sprite's last index is rebased onto its vertices.
        EXPECT_EQ(uint16_t(3 * c.vertices - 1), draws[0].indices[8]) << c.vertices;
        big->Release(kMemSprites);
    }
}

// The reset reads the bounds of the sprite renderer on the same object. Without a sprite the size
// falls back to (1, 1) and the pivot to the middle.
TEST_F(SpriteRendererTest, RectTransformAddedBesideASpriteTakesTheSpritesSizeAndPivot)
{
    GameObject* gameObject = CreateGameObject("Sized", "RectTransform", "SpriteRenderer", nullptr);
    const InstanceID id = gameObject->GetInstanceID();
    auto* rect = static_cast<UI::RectTransform*>(gameObject->GetTransform());
    auto* renderer = gameObject->QueryComponent<SpriteRenderer>();

    rect->ResetForNewObject();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(1, 1));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 0.5f));

    ScopedObject<Sprite> sprite;
    sprite->SetRect(Rectf(0, 0, 200, 100));
    sprite->SetOffset(Vector2f(30, 10));
    renderer->SetSprite(sprite.get());
    rect->ResetForNewObject();
    EXPECT_FLOAT_EQ(rect->GetSizeDelta().x, 2.0f);
    EXPECT_FLOAT_EQ(rect->GetSizeDelta().y, 1.0f);
    // The bounds start at (-1.3, -0.6): the pivot is where the sprite's origin falls.
    EXPECT_FLOAT_EQ(rect->GetPivot().x, 0.65f);
    EXPECT_FLOAT_EQ(rect->GetPivot().y, 0.6f);
    EXPECT_EQ(rect->GetRect().width, 2.0f);

    // A zero-sized sprite sets the size but leaves the pivot; a sprite with
    // no pixels-per-unit changes nothing.
    rect->SetPivot(Vector2f(0.25f, 0.25f));
    sprite->SetRect(Rectf(0, 0, 0, 100));
    rect->ResetForNewObject();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(0, 1));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.25f, 0.25f));
    // The rect is full size again, so a size still at (0, 1) shows that the reset wrote nothing
    // and did not merely compute the same value.
    sprite->SetRect(Rectf(0, 0, 200, 100));
    sprite->SetPixelsToUnits(0.0f);
    rect->ResetForNewObject();
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(0, 1));

    DestroyObjectChecked(FindObjectByInstanceID(id, true));
}
