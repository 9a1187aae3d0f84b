// The depth pass's sort key and which slots it draws, and where the
// depth-normals texture takes its shader from.
#include <gtest/gtest.h>

#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/DepthNormalsTexture.h"
#include "Runtime/camera/renderloop/DepthPass.h"
#include "Runtime/camera/renderloop/RenderQueueEntry.h"
#include "Runtime/camera/renderloop/ReplacementPass.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

// Checks the depth pass from its sort key to its draws, the choice of the depth-normals shader,
// and the replacement pass over a list. Keys and entries are compared by value; the drawing tests
// give nodes counting callbacks, so they see which callback ran and how often. Those counters are
// shared, so they are zeroed before each measured call. Nodes point at material slots on the
// stack, and these pointers are cleared before the queue dies.
TEST(DepthPass, SortKeyPacksSubShaderBatchDistanceMaterialAndSubMesh)
{
    // -3.0f is 0xC0400000: its top ten bits are 0x301.
    const uint64_t loose = MakeDepthPassSortKey(2, false, 0x12345, -3.0f, 0x1FE, 5);
    // The shifts and masks below cover the 64 bits without a gap: 8 for the sub-shader, 14 for the
    // batch, 10 for the distance, 8 for the material, 8 for the sub-mesh and 16 at the bottom.
    EXPECT_EQ(loose >> 56, 2u);
    EXPECT_EQ((loose >> 42) & 0x3FFF, 0x3FFFu) << "not statically batched: all ones";
    // Read as unsigned bits, a more negative distance is larger: -5.0f is 0xC0A00000, whose top
    // ten bits are 0x302, so it sorts after -3.0f.
    EXPECT_EQ((loose >> 32) & 0x3FF, 0x301u);
    // Cutting 0x1FE to eight bits would give 0xFE, so 0xFF means that the value is not simply
    // masked.
    EXPECT_EQ((loose >> 24) & 0xFF, 0xFFu);
    EXPECT_EQ((loose >> 16) & 0xFF, 5u);
    // 0x12345 has bits 14 and 15 clear, so its low 16 bits and its low 14 bits are both 0x2345,
    // the value the batch field of the next key holds.
    EXPECT_EQ(loose & 0xFFFF, 0x2345u);
    const uint64_t batched = MakeDepthPassSortKey(2, true, 0x12345, -3.0f, 0x1FE, 5);
    EXPECT_EQ((batched >> 42) & 0x3FFF, 0x2345u);
    EXPECT_LT(batched, loose) << "statically batched nodes come first for one sub-shader";
    EXPECT_LT(loose, MakeDepthPassSortKey(3, true, 0, 0.0f, 0, 0)) << "the sub-shader decides first";
}

TEST(DepthPass, NodesWithoutDrawableSlotsGiveNoEntries)
{
    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeMaterial slots[2] = {{nullptr, -1}, {nullptr, 2000}};
    RenderNode& empty = queue.GetNode(size_t(queue.AddNode()));
    empty.materialCount = 0;
    RenderNode& missing = queue.GetNode(size_t(queue.AddNode()));
    missing.materials = slots;
    missing.materialCount = 2;
    RenderNode& shadowsOnly = queue.GetNode(size_t(queue.AddNode()));
    shadowsOnly.materials = slots;
    shadowsOnly.materialCount = 2;
    shadowsOnly.data.rendererFlags = 3u << kRendererCastShadowsShift;
    dynamic_array<DepthPassEntry> entries(kMemTempAlloc);
    // A stale entry goes in first, so an empty result shows that the build clears its output
    // instead of appending to it.
    entries.push_back(DepthPassEntry{});
    BuildDepthPassEntries(queue, Matrix4x4f::identity, nullptr, -1, entries);
    EXPECT_TRUE(entries.empty());
    // slots is declared after queue and so dies first; without this the queue's destructor would
    // run with nodes pointing at a dead array.
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).materials = nullptr;
}

// The depth-normals shader is the graphics settings' one while its mode is
// not 0 and its reference resolves to a shader.
TEST(DepthNormalsTexture, ShaderComesFromTheGraphicsSettings)
{
    // The settings slot is global, so its object is kept and put back. The checks are EXPECT,
    // which carry on after a failure, so a failing row still reaches the restore.
    Object* savedSettings = GetGameManagerPtr(kGraphicsSettingsIndex);
    SetGameManager(kGraphicsSettingsIndex, nullptr);
    EXPECT_EQ(GetDepthNormalsShader(), nullptr) << "no settings";
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(Object::Produce(TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateOnMainThread));
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
    SetGameManager(kGraphicsSettingsIndex, settings);
    struct Case
    {
        InstanceID reference;
        int32_t mode;
        Shader* expected;
    };
    // In order: no reference, a reference to an object that is not a shader, an id far from the
    // shader's, mode 0 with a good reference, and two modes other than 0, which count alike.
    const Case cases[] = {
        {kInstanceIDNone, 1, nullptr},
        {settings->GetInstanceID(), 1, nullptr},
        {shader->GetInstanceID() + 1000000, 1, nullptr},
        {shader->GetInstanceID(), 0, nullptr},
        {shader->GetInstanceID(), 1, shader},
        {shader->GetInstanceID(), 7, shader},
    };
    for (const Case& c : cases)
    {
        settings->m_DepthNormals.m_Shader.instanceID = c.reference;
        settings->m_DepthNormals.m_Mode = c.mode;
        EXPECT_EQ(GetDepthNormalsShader(), c.expected) << c.reference << " mode " << c.mode;
    }
    // The old settings go back before the objects are destroyed, so the table does not hold a
    // destroyed object.
    SetGameManager(kGraphicsSettingsIndex, savedSettings);
    DestroyObjectChecked(shader);
    DestroyObjectChecked(settings);
}

namespace
{
int s_SingleDraws = 0;
int s_BatchDraws = 0;
void DrawOne(const RenderNode*, uint32_t, uint32_t, int32_t) { ++s_SingleDraws; }
void DrawMany(const RenderNode*, const RenderNodeDrawItem*, uint32_t, uint32_t) { ++s_BatchDraws; }
} // namespace

// A node asking for instancing is drawn instanced by the depth pass when its
// shadow-caster pass has an instancing variant and the device instances; a
// node that does not ask is drawn on its own.
TEST(DepthPass, NodesAskingForInstancingAreDrawnInstanced)
{
    lumicode_test::ScopedTestDevice device;
    lumicode_test::ScopedCaps caps;
    caps->glslProgramKindCount = 1;
    caps->glslProgramKinds[0] = 4;
    caps->supportsInstancing = true;
    // A state that already exists is not this test's to end; only one created here is destroyed at
    // the end.
    const bool ownsState = GetGlobalShaderState() == nullptr;
    if (ownsState)
        GlobalShaderState::Create();
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/Depth Instancing";
    SerializedSubShader subShader;
    SerializedPass pass = lumicode_test::UsableSerializedPass();
    pass.m_HasInstancingVariant = true;
    pass.m_State.m_Tags.tags.Set(Lumicode::GetShaderTagID("LightMode"), Lumicode::GetShaderTagID("ShadowCaster"));
    subShader.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeAfterLoad(0);
    // On the default runtime shader the pass filled in above would not be the one drawn, and the
    // counts below would say nothing about instancing, so the test stops here.
    ASSERT_FALSE(shader->IsOnDefaultRuntimeShader());
    SharedMaterialData* material = NORVA_NEW(SharedMaterialData, kMemMaterial)();
    material->shader = shader;
    material->materialInstanceID = 2;

    // Bit 1 of batchingFlags asks for instancing. With 2 the lone node goes out through the batch
    // callback, so a batch of one is still a batch; with 0 it goes through the single callback.
    for (uint32_t flags : {0u, 2u})
    {
        SCOPED_TRACE(flags);
        s_SingleDraws = s_BatchDraws = 0;
        RenderNodeQueue queue(kMemTempAlloc);
        RenderNodeMaterial slot{material, -1};
        RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
        node.worldAABB = AABB(Vector3f(0, 0, -5), Vector3f(1, 1, 1));
        node.materials = &slot;
        node.materialCount = 1;
        node.drawCallback = DrawOne;
        node.batchDrawCallback = DrawMany;
        node.batchingFlags = flags;
        RenderDepthPassOverScene(queue, Matrix4x4f::identity, nullptr, -1, *GetGlobalShaderState());
        EXPECT_EQ(flags == 2 ? 0 : 1, s_SingleDraws);
        EXPECT_EQ(flags == 2 ? 1 : 0, s_BatchDraws);
        node.materials = nullptr;
    }
    material->Release(kMemMaterial);
    DestroyObjectChecked(shader);
    if (ownsState)
        GlobalShaderState::Destroy();
}

// The replacement pass over a list draws the list's slots only (the objects
// a deferred camera drew forward, for its depth-normals texture), each with
// every pass of the matching sub-shader, and nothing for an empty list.
TEST(ReplacementPass, AListDrawsItsOwnSlotsWithEveryPass)
{
    lumicode_test::ScopedTestDevice device;
    lumicode_test::ScopedCaps caps;
    caps->glslProgramKindCount = 1;
    caps->glslProgramKinds[0] = 4;
    const bool ownsState = GetGlobalShaderState() == nullptr;
    if (ownsState)
        GlobalShaderState::Create();
    Shader* replacement = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
    SerializedShader& parsed = *replacement->GetParsedForm();
    parsed.m_Name = "Test/Replacement Two Passes";
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(lumicode_test::UsableSerializedPass());
    subShader.m_Passes.push_back(lumicode_test::UsableSerializedPass());
    parsed.m_SubShaders.push_back(subShader);
    replacement->AwakeAfterLoad(0);
    ASSERT_FALSE(replacement->IsOnDefaultRuntimeShader());
    SharedMaterialData* material = NORVA_NEW(SharedMaterialData, kMemMaterial)();
    material->shader = replacement;
    material->materialInstanceID = 2;

    RenderNodeQueue queue(kMemTempAlloc);
    RenderNodeMaterial slot{material, -1};
    for (int i = 0; i < 3; ++i)
    {
        // Three nodes go into the queue but the list names only 2 and 0; node 1 would raise the
        // counts if the pass walked the queue.
        RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
        node.worldAABB = AABB(Vector3f(float(i), 0, -5), Vector3f(1, 1, 1));
        node.materials = &slot;
        node.materialCount = 1;
        node.drawCallback = DrawOne;
        node.batchDrawCallback = DrawMany;
    }
    RenderQueueEntry list[2] = {};
    list[0].nodeIndex = 2;
    list[1].nodeIndex = 0;
    list[1].distanceKey = -1.0f;
    dynamic_array<ReplacementPassEntry> entries(kMemTempAlloc);
    BuildReplacementPassEntriesOverList(queue, list, 2, *replacement, -1, entries);
    ASSERT_EQ(entries.size(), 2u);
    // 2 + 0 in either order, so the check does not depend on how the entries were sorted.
    EXPECT_EQ(entries[0].nodeIndex + entries[1].nodeIndex, 2u);
    s_SingleDraws = s_BatchDraws = 0;
    RenderReplacementPassOverList(queue, list, 2, Matrix4x4f::identity, *replacement, "", *GetGlobalShaderState());
    // A batch of two nodes would count once per pass and give 2, so 4 also means that the slots
    // were not merged.
    EXPECT_EQ(s_SingleDraws + s_BatchDraws, 4) << "two slots, two passes each";
    s_SingleDraws = s_BatchDraws = 0;
    RenderReplacementPassOverList(queue, list, 0, Matrix4x4f::identity, *replacement, "", *GetGlobalShaderState());
    EXPECT_EQ(s_SingleDraws + s_BatchDraws, 0);
    for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).materials = nullptr;
    material->Release(kMemMaterial);
    DestroyObjectChecked(replacement);
    if (ownsState)
        GlobalShaderState::Destroy();
}
