// The forward loop drawing runs of alike items: every item of a run whose
// node differs from its neighbours in one thing the draw depends on is drawn
// with its own state, exactly as when no entry tells the loop that nodes are
// alike (batch class 0); also once the batch classes run out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/camera/RenderNodeQueue.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/SharedRendererScene.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Tests/Runtime/shaders/UsableShaderTestSupport.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

namespace
{
// One draw as the node callbacks saw it: which callback, the nodes, the
// pass applications before it and the per-draw values in the device.
struct DrawRecord
{
    int callback = 0;
    std::vector<uint32_t> nodes;
    size_t setPasses = 0;
    std::vector<float> values;
    // The global keywords and the built-in textures bound when it was drawn.
    ShaderKeywordSet keywords;
    std::vector<uint32_t> textures;
    bool operator==(const DrawRecord& other) const
    {
        return callback == other.callback && nodes == other.nodes && setPasses == other.setPasses &&
               std::memcmp(values.data(), other.values.data(), values.size() * sizeof(float)) == 0 && values.size() == other.values.size() &&
               keywords == other.keywords && textures == other.textures;
    }
};

std::vector<DrawRecord> s_Draws;
bool s_CountSetPasses = true;

const char* const kRecordedVectors[] = {"norva_LODFade",        "norva_LightmapST",          "norva_DynamicLightmapST",
                                        "norva_ProbeVolumeParams", "norva_WorldTransformParams", "norva_SHAr"};

void Record(int callback, std::vector<uint32_t> nodes)
{
    DrawRecord draw;
    draw.callback = callback;
    draw.nodes = std::move(nodes);
    GfxDevice& device = GetGfxDevice();
    if (s_CountSetPasses)
        draw.setPasses = static_cast<MockGfxDevice&>(device).CountCalls("AddSetPassCall");
    static const std::vector<int> indices = [] {
        std::vector<int> found;
        for (const char* name : kRecordedVectors)
        {
            int index = -1;
            if (FindBuiltinVectorParam(name, &index))
                found.push_back(index);
        }
        return found;
    }();
    for (int index : indices)
    {
        const Vector4f& v = device.GetBuiltinVectors()[index];
        draw.values.insert(draw.values.end(), {v.x, v.y, v.z, v.w});
    }
    if (const GlobalShaderState* state = GetGlobalShaderState(); state != nullptr)
        draw.keywords = state->GetKeywords();
    for (int t = 0; t < kBuiltinTextureCount; ++t)
        draw.textures.push_back(device.GetBuiltinTextures()[t].textureID.m_ID);
    s_Draws.push_back(std::move(draw));
}

void DrawSingle(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    Record(0, {nodeIndex});
}

std::vector<uint32_t> Nodes(const RenderNodeDrawItem* items, uint32_t count)
{
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < count; ++i)
        nodes.push_back(items[i].nodeIndex);
    return nodes;
}

void DrawBatch(const RenderNode*, const RenderNodeDrawItem* items, uint32_t count, uint32_t)
{
    Record(1, Nodes(items, count));
}

void DrawOtherBatch(const RenderNode*, const RenderNodeDrawItem* items, uint32_t count, uint32_t)
{
    Record(2, Nodes(items, count));
}

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateOnMainThread));
}

class ForwardRuns : public ::testing::Test
{
public:
    void SetUp() override
    {
        s_Draws.clear();
        s_CountSetPasses = true;
        ownsState = GetGlobalShaderState() == nullptr;
        if (ownsState)
            GlobalShaderState::Create();
        caps->glslProgramKindCount = 1;
        caps->glslProgramKinds[0] = 4;
        // One pass the test device accepts, with no light mode: drawn by
        // the forward loop in every mode.
        shader = Produce<Shader>();
        FillUsableParsedForm(*shader->GetParsedForm(), "Test/Forward Runs");
        shader->AwakeAfterLoad(0);
        ASSERT_FALSE(shader->IsOnDefaultRuntimeShader());
        otherShader = Produce<Shader>();
        FillUsableParsedForm(*otherShader->GetParsedForm(), "Test/Forward Runs Other");
        otherShader->AwakeAfterLoad(0);
        ASSERT_FALSE(otherShader->IsOnDefaultRuntimeShader());
        for (int m = 0; m < 2; ++m)
        {
            materials[m] = NORVA_NEW(SharedMaterialData, kMemMaterial)();
            materials[m]->shader = shader;
            materials[m]->materialInstanceID = 2 + 2 * m;
        }
        scene = NORVA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    }
    void TearDown() override
    {
        scene->Release(kMemTempJobAlloc);
        for (SharedMaterialData* material : materials)
            material->Release(kMemMaterial);
        DestroyObjectChecked(shader);
        DestroyObjectChecked(otherShader);
        if (ownsState)
            GlobalShaderState::Destroy();
        s_Draws.clear();
    }

    // A transparent node drawn with the batch callback, sorted by its depth.
    RenderNode& AddNode(float depth)
    {
        RenderNodeQueue& queue = scene->renderNodeQueue;
        RenderNode& node = queue.GetNode(size_t(queue.AddNode()));
        node.worldAABB = AABB(Vector3f(0, 0, depth), Vector3f(0.5f, 0.5f, 0.5f));
        node.drawCallback = DrawSingle;
        node.batchDrawCallback = DrawBatch;
        node.batchingFlags = 1;
        node.materialCount = 1;
        node.materials = static_cast<RenderNodeMaterial*>(queue.GetAllocator().Allocate(sizeof(RenderNodeMaterial)));
        node.materials[0] = RenderNodeMaterial{nullptr, -1};
        SetMaterial(node, 0);
        return node;
    }
    void SetMaterial(RenderNode& node, int m)
    {
        materials[m]->Retain();
        if (node.materials[0].sharedMaterialData != nullptr)
            node.materials[0].sharedMaterialData->Release(kMemMaterial);
        node.materials[0] = RenderNodeMaterial{materials[m], 3000};
        MirrorFirstRenderNodeMaterial(node);
    }
    void ResetScene()
    {
        scene->Release(kMemTempJobAlloc);
        scene = NORVA_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
    }

    // The draws of a camera's transparent pass over the scene; zeroClasses
    // draws them as if no entry told the loop anything. change (when given)
    // is applied to the entries of the node.
    std::vector<DrawRecord> Draw(bool zeroClasses, std::vector<uint16_t>* classes = nullptr, uint32_t node = 0,
                                 void (*change)(RenderQueueEntry&, ForwardRuns&) = nullptr, bool opaque = false)
    {
        s_Draws.clear();
        CameraRenderLoop holder;
        RenderLoopCameraState camera;
        camera.orthographic = true;
        RenderLoopContext& context = *RenderLoopContext::Create(camera, scene, holder);
        BuildRenderQueueEntries(context);
        for (RenderQueueEntry& entry : context.transparent)
        {
            if (classes != nullptr)
                classes->push_back(entry.batchClass);
            if (zeroClasses)
                entry.batchClass = 0;
            if (change != nullptr && entry.nodeIndex == node)
                change(entry, *this);
        }
        (*device).ClearCalls();
        RenderForwardLoop(context, context.transparent, opaque, false, false);
        holder.EndFrame();
        return s_Draws;
    }

    lumicode_test::ScopedTestDevice device;
    lumicode_test::ScopedCaps caps;
    bool ownsState = false;
    Shader* shader = nullptr;
    Shader* otherShader = nullptr;
    SharedMaterialData* materials[2] = {};
    SharedRendererScene* scene = nullptr;
};

std::string Describe(const std::vector<DrawRecord>& draws)
{
    std::string text;
    for (const DrawRecord& draw : draws)
    {
        text += std::to_string(draw.callback) + ":";
        for (uint32_t node : draw.nodes)
            text += " " + std::to_string(node);
        text += " passes " + std::to_string(draw.setPasses) + " [";
        for (float value : draw.values)
            text += std::to_string(value) + " ";
        text += "] keywords";
        for (int k = 0; k < kShaderKeywordCount; ++k)
            if (draw.keywords.IsEnabled(k))
                text += " " + std::to_string(k);
        text += " textures";
        for (uint32_t texture : draw.textures)
            text += " " + std::to_string(texture);
        text += "\n";
    }
    return text;
}
} // namespace

TEST_F(ForwardRuns, ANodeUnlikeItsNeighboursIsDrawnWithItsOwnState)
{
    struct Case
    {
        const char* name;
        void (*change)(RenderNode& node, ForwardRuns& test);
        bool ownClass;
        bool ownBatch;
        // What every node of the run has (null: nothing).
        void (*all)(RenderNode& node) = nullptr;
        // What the changed node's entry has besides (null: nothing).
        void (*entry)(RenderQueueEntry& entry, ForwardRuns& test) = nullptr;
    };
    const Case cases[] = {
        {"none", [](RenderNode&, ForwardRuns&) {}, false, false},
        {"mirror", [](RenderNode& node, ForwardRuns&) { node.transformType = kMirrorScaleBit; }, true, true},
        {"fade value", [](RenderNode& node, ForwardRuns&) { node.lodFade = 0.75f; }, true, true},
        {"fade in the same sixteenth", [](RenderNode& node, ForwardRuns&) { node.lodFade = 0.26f; }, true, false},
        // The same sent values, fading the other way: only the keywords differ.
        {"fade sign", [](RenderNode& node, ForwardRuns&) { node.lodFade = -0.25f; }, true, true},
        {"realtime lightmap index", [](RenderNode& node, ForwardRuns&) { node.data.lightmapIndexDynamic = 2; }, true, true},
        {"lightmap index", [](RenderNode& node, ForwardRuns&) { node.data.lightmapIndex = 3; }, true, true},
        // The flags of a lightmapped node's items differ too; a realtime
        // lightmap in a static batch changes neither them nor the
        // scale-offsets sent.
        {"realtime lightmap index in a static batch", [](RenderNode& node, ForwardRuns&) { node.data.lightmapIndexDynamic = 1; }, true, true,
         [](RenderNode& node) { node.data.staticBatchInfo.subMeshCount = 1; }},
        {"lightmap scale-offset", [](RenderNode& node, ForwardRuns&) { node.data.lightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0); }, true, true,
         [](RenderNode& node) { node.data.lightmapIndex = 3; }},
        {"probe volume", [](RenderNode& node, ForwardRuns&) { node.lightProbeProxyVolumeIndex = 0; }, true, false},
        {"property hash", [](RenderNode& node, ForwardRuns&) { node.propertyHash = 7; }, true, true},
        {"batching flags", [](RenderNode& node, ForwardRuns&) { node.batchingFlags = 3; }, true, true},
        {"material slot", [](RenderNode& node, ForwardRuns& test) { test.SetMaterial(node, 1); }, true, true},
        {"callback", [](RenderNode& node, ForwardRuns&) { node.batchDrawCallback = DrawOtherBatch; }, true, true},
        // An entry drawn with another shader than its node's class mates.
        {"entry shader", [](RenderNode&, ForwardRuns&) {}, false, true, nullptr,
         [](RenderQueueEntry& entry, ForwardRuns& test) { entry.shader = test.otherShader; }},
    };
    // Short runs, and long ones drawn in order (one depth: no sort) and
    // sorted, with the node that differs at either end, beside them, and at
    // the edges of the lengths the loop hands runs over in.
    struct Layout
    {
        uint32_t nodes;
        bool oneDepth;
        std::vector<uint32_t> changed;
    };
    const std::vector<uint32_t> longRun = {0, 1, 2, 9, 10, 11, 128, 129, 130, 170, 288, 289, 290, 298, 299};
    const Layout layouts[] = {{5, false, {2}}, {5, true, {0, 2, 4}}, {300, false, longRun}, {300, true, longRun}};
    for (const Layout& layout : layouts)
        for (uint32_t changed : layout.changed)
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(changed) + " of " + std::to_string(layout.nodes) +
                             (layout.oneDepth ? " at one depth" : ""));
                ResetScene();
                for (uint32_t i = 0; i < layout.nodes; ++i)
                {
                    RenderNode& node = AddNode(layout.oneDepth ? 1.0f : float(i));
                    node.lodFade = 0.25f;
                    if (c.all != nullptr)
                        c.all(node);
                }
                c.change(scene->renderNodeQueue.GetNode(changed), *this);
                std::vector<uint16_t> classes;
                const std::vector<DrawRecord> drawn = Draw(false, &classes, changed, c.entry);
                const std::vector<DrawRecord> reference = Draw(true, nullptr, changed, c.entry);
                EXPECT_EQ(Describe(reference), Describe(drawn));
                EXPECT_TRUE(reference == drawn);
                ASSERT_FALSE(drawn.empty());
                // Alike nodes share one class; the changed one starts its own.
                ASSERT_EQ(layout.nodes, classes.size());
                const uint32_t neighbour = changed == 0 ? 1 : changed - 1;
                EXPECT_EQ(c.ownClass, classes[changed] != classes[neighbour]);
                const uint32_t alike = changed < 2 ? 3 : 0;
                EXPECT_EQ(classes[alike], classes[alike + 1]);
                if (!c.ownBatch)
                {
                    EXPECT_EQ(1u, drawn.size()) << Describe(drawn);
                    continue;
                }
                uint32_t seen = 0;
                for (const DrawRecord& draw : drawn)
                {
                    seen += uint32_t(draw.nodes.size());
                    if (draw.nodes.size() > 1)
                    {
                        EXPECT_EQ(std::find(draw.nodes.begin(), draw.nodes.end(), changed), draw.nodes.end()) << Describe(drawn);
                    }
                }
                EXPECT_EQ(layout.nodes, seen);
            }
}

// Entries of two passes, in the opaque order (a pass's items of alike
// nodes follow one another across the entries) and the transparent one
// (each entry's passes follow one another): drawn as when no entry tells
// the loop anything, with a node unlike the others anywhere in the run.
TEST_F(ForwardRuns, RunsOfTwoPassEntriesDrawAsTheirItemsDo)
{
    Shader* twoPasses = Produce<Shader>();
    FillUsableParsedForm(*twoPasses->GetParsedForm(), "Test/Forward Runs Two Passes");
    twoPasses->GetParsedForm()->m_SubShaders[0].m_Passes.push_back(lumicode_test::UsableSerializedPass());
    twoPasses->AwakeAfterLoad(0);
    EXPECT_FALSE(twoPasses->IsOnDefaultRuntimeShader());
    for (SharedMaterialData* material : materials)
        material->shader = twoPasses;
    constexpr uint32_t kNodes = 300;
    void (*const changes[])(RenderNode&) = {
        [](RenderNode&) {},
        [](RenderNode& node) { node.propertyHash = 7; },
        [](RenderNode& node) { node.transformType = kMirrorScaleBit; },
    };
    for (bool opaque : {true, false})
        for (uint32_t changed : {0u, 10u, 150u, kNodes - 1})
            for (size_t c = 0; c < std::size(changes); ++c)
            {
                SCOPED_TRACE(std::string(opaque ? "opaque" : "transparent") + " change " + std::to_string(c) + " at " + std::to_string(changed));
                ResetScene();
                for (uint32_t i = 0; i < kNodes; ++i)
                    AddNode(1.0f);
                changes[c](scene->renderNodeQueue.GetNode(changed));
                const std::vector<DrawRecord> drawn = Draw(false, nullptr, 0, nullptr, opaque);
                const std::vector<DrawRecord> reference = Draw(true, nullptr, 0, nullptr, opaque);
                EXPECT_EQ(Describe(reference), Describe(drawn));
                EXPECT_TRUE(reference == drawn);
                size_t nodes = 0;
                for (const DrawRecord& draw : drawn)
                    nodes += draw.nodes.size();
                EXPECT_EQ(2 * kNodes, nodes);
                // Opaque, each pass of the alike nodes is one batch.
                if (opaque && c == 0)
                {
                    EXPECT_EQ(2u, drawn.size()) << Describe(drawn);
                }
            }
    for (SharedMaterialData* material : materials)
        material->shader = shader;
    DestroyObjectChecked(twoPasses);
}

// Past 65,535 runs the classes run out: the nodes after them tell nothing,
// and the node drawn next to the first one (which a counter starting over
// would give its class) keeps its own property block.
TEST_F(ForwardRuns, NodesPastTheLastBatchClassDrawAsTheirOwn)
{
    s_CountSetPasses = false;
    (*device).SetRecording(false);
    constexpr uint32_t kNodes = 0x10001;
    for (uint32_t i = 0; i < kNodes; ++i)
    {
        // Node 0 sorts next to the last node.
        RenderNode& node = AddNode(i == 0 ? float(kNodes) : float(i));
        node.propertyHash = i;
    }
    std::vector<uint16_t> classes;
    const std::vector<DrawRecord> drawn = Draw(false, &classes);
    const std::vector<DrawRecord> reference = Draw(true);
    ASSERT_EQ(kNodes, drawn.size());
    EXPECT_TRUE(reference == drawn);
    uint32_t unclassed = 0;
    for (uint16_t batchClass : classes)
        unclassed += batchClass == 0;
    EXPECT_EQ(2u, unclassed);
    for (const DrawRecord& draw : drawn)
        EXPECT_EQ(1u, draw.nodes.size());
}

// Objects of one queue in the opaque order: sorted coarsely front to back first, unless
// the device removes hidden surfaces itself, when material comes first and
// distance (nearer first) last.
TEST_F(ForwardRuns, OpaqueObjectsSortFrontToBackFirstOnlyWhereTheDeviceNeedsIt)
{
    // Nodes 0 and 1 near (coarse byte 0x3F), 2 and 3 far (0x43); materials
    // alternate.
    const float depths[] = {1.0f, 1.0f, 256.0f, 256.0f};
    for (uint32_t i = 0; i < 4; ++i)
    {
        RenderNode& node = AddNode(depths[i]);
        node.propertyHash = i + 1;
        SetMaterial(node, int(i % 2));
    }
    struct Case
    {
        bool sortingUnnecessary;
        std::vector<uint32_t> order;
    };
    for (const Case& c : {Case{false, {0, 1, 2, 3}}, Case{true, {2, 0, 3, 1}}})
    {
        SCOPED_TRACE(c.sortingUnnecessary ? "hidden surfaces removed by the device" : "no hidden-surface removal");
        caps->opaqueDistanceSortingUnnecessary = c.sortingUnnecessary;
        std::vector<uint32_t> order;
        for (const DrawRecord& draw : Draw(false, nullptr, 0, nullptr, true))
            order.insert(order.end(), draw.nodes.begin(), draw.nodes.end());
        EXPECT_EQ(c.order, order);
    }
}

// Each node draws with its reflection probes: the default record for a node
// that uses none, the probe around it for those that blend probes.
TEST_F(ForwardRuns, EachNodeDrawsWithTheReflectionProbesAroundIt)
{
    int cube = -1, hdr = -1;
    ASSERT_TRUE(FindBuiltinTextureParam("norva_SpecCube0", &cube));
    ASSERT_TRUE(FindBuiltinVectorParam("norva_SpecCube0_HDR", &hdr));
    for (ReflectionProbeEntry& entry : scene->defaultReflection.entries)
    {
        entry.textureID = 55;
        entry.hdrDecode = Vector4f(1, 1, 0, 0);
    }
    scene->reflectionProbes.cubeBounds.push_back(AABB(Vector3f(0, 0, 4), Vector3f(1, 1, 1)));
    ReflectionProbeCubeData probe;
    probe.textureID = 77;
    probe.hdrDecode = Vector4f(2, 1, 0, 0);
    scene->reflectionProbes.cubeData.push_back(probe);
    AddNode(1.0f);
    // The nodes sample at their own bounds (no anchor).
    for (float z : {4.0f, 4.5f})
    {
        RenderNode& node = AddNode(z);
        node.data.rendererFlags |= uint32_t(kReflectionProbesBlend) << kRendererReflectionProbeUsageShift;
        node.reflectionProbeBounds = node.worldAABB;
    }
    // Materials of their own, so no two share a draw.
    SetMaterial(scene->renderNodeQueue.GetNode(1), 1);
    const std::vector<DrawRecord> draws = Draw(true);
    ASSERT_EQ(3u, draws.size()) << Describe(draws);
    for (const DrawRecord& draw : draws)
    {
        ASSERT_EQ(1u, draw.nodes.size());
        EXPECT_EQ(draw.nodes[0] == 0 ? 55u : 77u, draws[&draw - draws.data()].textures[size_t(cube)]) << "node " << draw.nodes[0];
    }
    EXPECT_EQ(Vector4f(draws.back().nodes[0] == 0 ? 1.0f : 2.0f, 1, 0, 0), GetGfxDevice().GetBuiltinVectors()[hdr]) << "the last node's";
}
