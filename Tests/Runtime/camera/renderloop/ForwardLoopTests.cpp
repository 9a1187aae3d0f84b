// The forward loop's pass filter, the items it draws entries with, the
// camera clear mask, the light-probe test of a node, the coefficients a
// forward draw sends and a node's lightmap bindings.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/camera/deferred/MotionVectorLoop.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/renderloop/RenderQueueSort.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

TEST(ForwardLoop, PassFilterAcceptsTheLightModesOfItsMode)
{
    using namespace Lumicode;
    struct Case
    {
        int32_t mode;
        bool lightmapped, rgbm, vertexLit, pixelLights, used;
    };
    const Case cases[] = {
        {kPassAlways, false, false, false, false, true},
        {kPassForwardBase, false, false, false, false, true},
        {kPassForwardAdd, false, false, false, false, false},
        {kPassForwardAdd, false, false, false, true, true},
        {kPassVertex, false, false, false, false, false},
        {kPassVertex, false, false, true, false, true},
        {kPassVertex, true, false, true, false, false},
        {kPassVertexLM, true, false, true, false, true},
        {kPassVertexLM, true, true, true, false, false},
        {kPassVertexLMRGBM, true, true, true, false, true},
        {kPassForwardBase, false, false, true, false, false},
        {kPassShadowCaster, false, false, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.used, IsForwardPassUsed(true, 0, c.mode, c.lightmapped, c.rgbm, c.vertexLit, c.pixelLights))
            << c.mode << " lm " << c.lightmapped << " rgbm " << c.rgbm << " vl " << c.vertexLit;
    // A pass that needs soft vegetation is never drawn while the quality level has it off.
    EXPECT_FALSE(IsForwardPassUsed(false, kPassFlagSoftVegetation, kPassAlways, false, false, false, false));
    EXPECT_TRUE(IsForwardPassUsed(true, kPassFlagSoftVegetation, kPassAlways, false, false, false, false));
}

namespace
{
// Shaders built on the test device, their sub-shaders' passes given light
// modes by hand afterwards.
struct PassItemFixture : public ::testing::Test
{
    void SetUp() override
    {
        caps->glslProgramKindCount = 1;
        caps->glslProgramKinds[0] = 4;
    }
    void TearDown() override
    {
        for (Shader* shader : shaders)
            DestroyObjectChecked(shader);
    }

    // modes[s][p]: the light mode of pass p of sub-shader s.
    Shader* MakeShader(const std::vector<std::vector<int32_t>>& modes)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
        shaders.push_back(shader);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Test/Passes" + std::to_string(shaders.size());
        const SerializedPass pass = lumicode_test::UsableSerializedPass();
        for (const std::vector<int32_t>& passes : modes)
        {
            SerializedSubShader subShader;
            subShader.m_Passes.assign(passes.size(), pass);
            parsed.m_SubShaders.push_back(subShader);
        }
        shader->AwakeAfterLoad(0);
        Lumicode::Shader* runtime = shader->GetRuntimeShader();
        EXPECT_FALSE(shader->IsOnDefaultRuntimeShader());
        if (runtime == nullptr)
        {
            ADD_FAILURE() << "the shader was not built";
            return shader;
        }
        EXPECT_EQ(int32_t(modes.size()), runtime->GetSubShaderCount());
        for (size_t s = 0; s < modes.size() && int32_t(s) < runtime->GetSubShaderCount(); ++s)
            for (size_t p = 0; p < modes[s].size(); ++p)
            {
                runtime->GetSubShader(int32_t(s))->GetPass(int32_t(p))->m_PassType = modes[s][p];
                runtime->GetSubShader(int32_t(s))->GetPass(int32_t(p))->m_PassFlags = 0;
            }
        return shader;
    }

    static RenderQueueEntry Entry(Shader* shader, int16_t givenSubShader, uint32_t nodeIndex, uint16_t lightmap = 0xFFFF,
                                  uint16_t realtimeLightmap = 0xFFFF)
    {
        RenderQueueEntry entry{};
        entry.shader = shader;
        entry.subShaderIndex = givenSubShader;
        entry.nodeIndex = nodeIndex;
        entry.lightmapWord = uint32_t(lightmap) | (uint32_t(realtimeLightmap) << 16);
        return entry;
    }

    // "e<entry> s<sub-shader> p<pass> m<light mode>" and the flags as
    // letters: F first pass, M more than one pass, L lightmapped or probe
    // lit, V vertex lit, P probe lit. The item's pass must be that pass of
    // the sub-shader chosen for its entry.
    std::vector<std::string> Describe(const std::vector<RenderQueueEntry>& entries, const ForwardItemSettings& settings,
                                      const RenderNode* nodes = nullptr, std::vector<int16_t>* chosen = nullptr)
    {
        dynamic_array<ForwardPassItem> items(kMemTempAlloc);
        dynamic_array<int16_t> subShaders(kMemTempAlloc);
        BuildForwardPassItems(entries.data(), uint32_t(entries.size()), nodes, settings, items, subShaders);
        EXPECT_EQ(entries.size(), subShaders.size());
        if (chosen != nullptr)
            chosen->assign(subShaders.begin(), subShaders.end());
        std::vector<std::string> out;
        for (const ForwardPassItem& item : items)
        {
            const int32_t s = subShaders[item.entryIndex];
            const int32_t p = int32_t(item.flags & kPassItemIndexMask);
            const Lumicode::Shader* runtime = entries[item.entryIndex].shader->GetRuntimeShader();
            EXPECT_EQ(runtime->GetSubShader(s)->GetPass(p), item.pass) << item.entryIndex;
            std::string text = "e" + std::to_string(item.entryIndex) + " s" + std::to_string(s) + " p" + std::to_string(p) + " m" +
                               std::to_string((item.flags >> kPassItemLightModeShift) & 0xFF) + " ";
            const std::pair<uint32_t, char> letters[] = {
                {kPassItemFirstPass, 'F'}, {kEntryMoreThanOnePass, 'M'}, {kEntryLightmappedOrProbeLit, 'L'}, {kEntryVertexLit, 'V'}, {kEntryProbeLit, 'P'},
            };
            for (const auto& [bit, letter] : letters)
                if ((item.flags & bit) != 0)
                    text += letter;
            out.push_back(text);
        }
        return out;
    }

    lumicode_test::ScopedTestDevice device;
    lumicode_test::ScopedCaps caps;
    std::vector<Shader*> shaders;
};

using Lumicode::kPassAlways;
using Lumicode::kPassFlagSoftVegetation;
using Lumicode::kPassForwardAdd;
using Lumicode::kPassForwardBase;
using Lumicode::kPassVertex;
using Lumicode::kPassVertexLM;
using Strings = std::vector<std::string>;
} // namespace

// Consecutive entries that agree on shader, given sub-shader and lightmap
// share their passes; each entry that differs in one of them gets its own.
TEST_F(PassItemFixture, EachEntryGetsThePassesOfItsOwnShaderSubShaderAndLightmap)
{
    Shader* a = MakeShader({{kPassForwardBase, kPassForwardAdd, kPassAlways, kPassVertex}, {kPassVertex, kPassVertexLM, kPassAlways}, {kPassVertexLM, kPassAlways}});
    Shader* b = MakeShader({{kPassAlways, kPassForwardBase}});
    a->GetRuntimeShader()->m_ActiveSubShader = 0;
    a->GetRuntimeShader()->m_PathSubShader[0] = 1;
    a->GetRuntimeShader()->m_PathSubShader[1] = 2;
    // b has no vertex-lit sub-shader.
    b->GetRuntimeShader()->m_ActiveSubShader = 0;
    b->GetRuntimeShader()->m_PathSubShader[0] = -1;
    b->GetRuntimeShader()->m_PathSubShader[1] = -1;
    // Soft vegetation decides the third pass of a's first sub-shader.
    a->GetRuntimeShader()->GetSubShader(0)->GetPass(2)->m_PassFlags = kPassFlagSoftVegetation;
    const std::vector<RenderQueueEntry> entries = {
        Entry(a, -1, 0), Entry(a, -1, 1), Entry(a, -1, 2, 3), Entry(a, -1, 3), Entry(a, 1, 4), Entry(a, 7, 5),
        Entry(b, -1, 6), Entry(nullptr, -1, 7), Entry(a, 1, 8, 0), Entry(a, -1, 9, 0xFFFE, 2), Entry(a, -1, 10),
    };
    struct Case
    {
        ForwardItemSettings settings;
        std::vector<int16_t> chosen;
        Strings items;
    };
    ForwardItemSettings forward, softVegetation, vertexLit;
    softVegetation.softVegetation = true;
    vertexLit.vertexLitMode = true;
    const Case cases[] = {
        {forward,
         {0, 0, 0, 0, 1, -1, 0, -1, 1, 0, 0},
         {"e0 s0 p0 m4 F", "e1 s0 p0 m4 F", "e2 s0 p0 m4 FL", "e3 s0 p0 m4 F", "e4 s1 p2 m0 F", "e6 s0 p0 m0 FM", "e6 s0 p1 m4 M",
          "e8 s1 p2 m0 FL", "e9 s0 p0 m4 F", "e10 s0 p0 m4 F"}},
        {softVegetation,
         {0, 0, 0, 0, 1, -1, 0, -1, 1, 0, 0},
         {"e0 s0 p0 m4 FM", "e0 s0 p2 m0 M", "e1 s0 p0 m4 FM", "e1 s0 p2 m0 M", "e2 s0 p0 m4 FML", "e2 s0 p2 m0 ML", "e3 s0 p0 m4 FM",
          "e3 s0 p2 m0 M", "e4 s1 p2 m0 F", "e6 s0 p0 m0 FM", "e6 s0 p1 m4 M", "e8 s1 p2 m0 FL", "e9 s0 p0 m4 FM", "e9 s0 p2 m0 M",
          "e10 s0 p0 m4 FM", "e10 s0 p2 m0 M"}},
        // The vertex-lit path draws a's path sub-shader of its lightmapping
        // (an entry with a given sub-shader keeps it and is not vertex lit).
        {vertexLit,
         {1, 1, 2, 1, 1, -1, -1, -1, 1, 1, 1},
         {"e0 s1 p0 m1 FMV", "e0 s1 p2 m0 MV", "e1 s1 p0 m1 FMV", "e1 s1 p2 m0 MV", "e2 s2 p0 m2 FMLV", "e2 s2 p1 m0 MLV", "e3 s1 p0 m1 FMV",
          "e3 s1 p2 m0 MV", "e4 s1 p2 m0 F", "e8 s1 p2 m0 FL", "e9 s1 p0 m1 FMV", "e9 s1 p2 m0 MV", "e10 s1 p0 m1 FMV", "e10 s1 p2 m0 MV"}},
    };
    for (const Case& c : cases)
    {
        std::vector<int16_t> chosen;
        // No probes: the nodes are not read (there are none).
        EXPECT_EQ(c.items, Describe(entries, c.settings, nullptr, &chosen)) << c.settings.softVegetation << c.settings.vertexLitMode;
        EXPECT_EQ(c.chosen, chosen) << c.settings.softVegetation << c.settings.vertexLitMode;
    }
    // The entries keep the sub-shader they were given.
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(i == 4 || i == 8 ? 1 : (i == 5 ? 7 : -1), entries[i].subShaderIndex) << i;
}

// With probes in the lighting context a node's probe use splits a run of
// otherwise equal entries.
TEST_F(PassItemFixture, ProbeUseOfEachNodeDecidesItsEntrysFlags)
{
    Shader* shader = MakeShader({{kPassForwardBase}});
    shader->GetRuntimeShader()->m_ActiveSubShader = 0;
    struct NodeDesc
    {
        uint32_t usage;
        bool external;
        uint16_t lightmap;
    };
    const NodeDesc descs[] = {{1, false, 0xFFFF}, {0, false, 0xFFFF}, {1, false, 0xFFFF}, {1, false, 0}, {0, true, 0xFFFF}, {0, true, 0xFFFF}};
    std::vector<RenderNode> nodes(std::size(descs));
    std::vector<RenderQueueEntry> entries;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].data.lightmapIndex = descs[i].lightmap;
        nodes[i].data.rendererFlags = (descs[i].usage << kRendererLightProbeUsageShift) | (descs[i].external ? kRendererExternalProbesBit : 0u);
        entries.push_back(Entry(shader, -1, uint32_t(i), descs[i].lightmap));
    }
    ForwardItemSettings probes, outside;
    probes.probesAllowed = true;
    outside.outsideProbeData = true;
    EXPECT_EQ((Strings{"e0 s0 p0 m4 FLP", "e1 s0 p0 m4 F", "e2 s0 p0 m4 FLP", "e3 s0 p0 m4 FL", "e4 s0 p0 m4 F", "e5 s0 p0 m4 F"}),
              Describe(entries, probes, nodes.data()));
    EXPECT_EQ((Strings{"e0 s0 p0 m4 F", "e1 s0 p0 m4 F", "e2 s0 p0 m4 F", "e3 s0 p0 m4 FL", "e4 s0 p0 m4 FLP", "e5 s0 p0 m4 FLP"}),
              Describe(entries, outside, nodes.data()));
}

// Only the first 256 passes of a sub-shader are drawn (the item keeps 8
// bits of the index), but a used pass past them still makes the entry one
// of more than one pass.
TEST_F(PassItemFixture, PassesPastTheItemIndexRangeCountButAreNotDrawn)
{
    std::vector<int32_t> modes(300, kPassForwardAdd);
    modes[0] = kPassForwardBase;
    modes[299] = kPassAlways;
    Shader* shader = MakeShader({modes});
    shader->GetRuntimeShader()->m_ActiveSubShader = 0;
    EXPECT_EQ((Strings{"e0 s0 p0 m4 FM", "e1 s0 p0 m4 FM"}), Describe({Entry(shader, -1, 0), Entry(shader, -1, 1)}, ForwardItemSettings()));
    modes[299] = kPassForwardAdd;
    modes[255] = kPassAlways;
    shader = MakeShader({modes});
    shader->GetRuntimeShader()->m_ActiveSubShader = 0;
    EXPECT_EQ((Strings{"e0 s0 p0 m4 FM", "e0 s0 p255 m0 M"}), Describe({Entry(shader, -1, 0)}, ForwardItemSettings()));
}

// The build tells the sort its items are in order only while every entry
// is drawn with one pass and alike with the one before it in every line
// the forward orders read; one entry differing in exactly one of them, or
// drawn with more passes or another pass index, leaves the order to the sort.
TEST_F(PassItemFixture, ItemsAreKnownInOrderOnlyWhileEveryLineTheOrdersReadIsAlike)
{
    // Sub-shader 1 draws its second pass alone, sub-shader 2 two passes.
    Shader* one = MakeShader({{kPassForwardBase}, {kPassForwardAdd, kPassForwardBase}, {kPassForwardBase, kPassAlways}});
    Shader* other = MakeShader({{kPassForwardBase}});
    for (Shader* shader : {one, other})
        shader->GetRuntimeShader()->m_ActiveSubShader = 0;
    struct Case
    {
        const char* name;
        void (*change)(RenderQueueEntry& entry, Shader* other);
        bool inOrder;
    };
    const Case cases[] = {
        {"alike", [](RenderQueueEntry&, Shader*) {}, true},
        {"sorting word", [](RenderQueueEntry& e, Shader*) { e.sortKey = 1; }, false},
        {"material", [](RenderQueueEntry& e, Shader*) { e.materialKey = 1; }, false},
        {"realtime lightmap", [](RenderQueueEntry& e, Shader*) { e.lightmapWord = 0x0000FFFFu; }, false},
        {"batch key", [](RenderQueueEntry& e, Shader*) { e.batchKey = 1; }, false},
        {"negative zero", [](RenderQueueEntry& e, Shader*) { e.distanceKey = -0.0f; }, false},
        {"NaN", [](RenderQueueEntry& e, Shader*) { e.distanceKey = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"queue", [](RenderQueueEntry& e, Shader*) { e.renderQueue = 3001; }, false},
        {"tie-break", [](RenderQueueEntry& e, Shader*) { e.sortTieBreak = 1; }, false},
        {"static batch", [](RenderQueueEntry& e, Shader*) { e.staticBatchSubMeshCount = 1; }, false},
        {"shader", [](RenderQueueEntry& e, Shader* s) { e.shader = s; }, false},
        {"pass index", [](RenderQueueEntry& e, Shader*) { e.subShaderIndex = 1; }, false},
        {"two passes", [](RenderQueueEntry& e, Shader*) { e.subShaderIndex = 2; }, false},
        // Lines the orders do not read.
        {"view depth", [](RenderQueueEntry& e, Shader*) { e.viewDepth = 5.0f; }, true},
        {"sub-mesh", [](RenderQueueEntry& e, Shader*) { e.subMeshIndex = 2; }, true},
        {"node", [](RenderQueueEntry& e, Shader*) { e.nodeIndex = 9; }, true},
        {"material slot", [](RenderQueueEntry& e, Shader*) { e.materialIndex = 1; }, true},
        {"node batch key", [](RenderQueueEntry& e, Shader*) { e.nodeBatchKey = 1; }, true},
        {"first static sub-mesh", [](RenderQueueEntry& e, Shader*) { e.staticBatchFirstSubMesh = 1; }, true},
        {"batch class", [](RenderQueueEntry& e, Shader*) { e.batchClass = 1; }, true},
    };
    for (uint32_t changed : {0u, 2u, 3u, 4u})
        for (const Case& c : cases)
        {
            std::vector<RenderQueueEntry> entries;
            for (uint32_t i = 0; i < 4; ++i)
            {
                entries.push_back(Entry(one, -1, i));
                entries.back().renderQueue = 3000;
                entries.back().distanceKey = 1.5f;
            }
            // 4: every entry changed alike.
            for (uint32_t i = 0; i < 4; ++i)
                if (i == changed || changed == 4)
                    c.change(entries[i], other);
            dynamic_array<ForwardPassItem> items(kMemTempAlloc);
            dynamic_array<int16_t> subShaders(kMemTempAlloc);
            // Changed alike, only a statically batched entry, a NaN and more
            // than one pass stay unknown in order.
            const bool inOrder = changed == 4 ? std::string(c.name) != "static batch" && std::string(c.name) != "NaN" &&
                                                    std::string(c.name) != "two passes"
                                              : c.inOrder;
            EXPECT_EQ(inOrder, BuildForwardPassItems(entries.data(), uint32_t(entries.size()), nullptr, ForwardItemSettings(), items, subShaders))
                << c.name << " at " << changed;
            if (!inOrder)
                continue;
            // Known in order means what both sorts leave as it is, and the
            // sort job then has nothing to run.
            RenderQueueSortContext context;
            context.entries = entries.data();
            for (bool opaque : {true, false})
            {
                std::vector<ForwardPassItem> sorted(items.begin(), items.end());
                if (opaque)
                    SortForwardPassItems(sorted.data(), uint32_t(sorted.size()), ForwardOpaquePassLess{context});
                else
                    SortForwardPassItems(sorted.data(), uint32_t(sorted.size()), ForwardTransparentPassLess{context});
                for (size_t i = 0; i < sorted.size(); ++i)
                    EXPECT_EQ(items[i].entryIndex, sorted[i].entryIndex) << c.name << " opaque " << opaque << " at " << i;
            }
            ForwardPassSortJob job;
            job.items = items.data();
            job.count = uint32_t(items.size());
            job.context = context;
            job.inOrder = true;
            JobFence fence;
            ScheduleForwardPassSort(fence, job);
            EXPECT_FALSE(fence.HasGroup()) << c.name;
        }
}

TEST(ForwardLoop, CameraClearMaskTable)
{
    struct Case
    {
        int32_t kind;
        bool skybox, fullClear;
        uint32_t mask;
    };
    const Case cases[] = {
        {1, true, false, 6}, {1, true, true, 7}, {1, false, false, 7}, {2, false, false, 7}, {3, true, false, 6}, {4, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, GetCameraClearMask(c.kind, c.skybox, c.fullClear)) << c.kind;
}

TEST(ForwardLoop, NodesUseLightProbesOnlyWithoutLightmaps)
{
    struct Case
    {
        uint16_t lightmap;
        uint16_t dynamicLightmap;
        uint32_t usage;
        bool outsideData;
        bool probesAllowed;
        bool outsideAllowed;
        bool uses;
    };
    const Case cases[] = {
        {0xFFFF, 0xFFFF, 3, false, true, false, true},
        {0xFFFE, 0xFFFF, 1, false, true, false, true},
        {0xFFFF, 0xFFFF, 1, false, false, true, false},
        {0xFFFF, 0xFFFF, 0, false, true, true, false},
        {0xFFFF, 0xFFFF, 0, true, false, true, true},
        {0xFFFF, 0xFFFF, 0, true, true, false, false},
        {3, 0xFFFF, 1, true, true, true, false},
        {0xFFFF, 0, 1, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        node.data.lightmapIndex = c.lightmap;
        node.data.lightmapIndexDynamic = c.dynamicLightmap;
        node.data.rendererFlags = (c.usage << kRendererLightProbeUsageShift) | (c.outsideData ? kRendererExternalProbesBit : 0u);
        EXPECT_EQ(c.uses, NodeUsesLightProbes(node, c.probesAllowed, c.outsideAllowed)) << c.lightmap << " " << c.usage << " " << c.outsideData;
    }
}

TEST(ForwardLoop, BasePassesOfAmbientLitNodesDrawWithTheAmbientProbe)
{
    using namespace Lumicode;
    LightingContext lighting;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        lighting.ambient.sh[i] = float(i) * 0.5f;
    struct Case
    {
        int32_t lightMode;
        bool vertexLit;
        bool probeLit;
        bool ambient;
    };
    const Case cases[] = {
        {kPassForwardBase, false, false, true},
        {kPassForwardBase, true, false, false},
        {kPassForwardBase, false, true, false},
        {kPassAlways, false, false, false},
        {kPassVertex, false, false, false},
    };
    for (const Case& c : cases)
    {
        const SphericalHarmonicsL2& sh = GetForwardDrawSH(lighting, c.lightMode, c.vertexLit, c.probeLit);
        EXPECT_EQ(c.ambient ? 0.5f : 0.0f, sh.sh[1]) << c.lightMode << c.vertexLit << c.probeLit;
        EXPECT_EQ(c.ambient ? 13.0f : 0.0f, sh.sh[26]) << c.lightMode << c.vertexLit << c.probeLit;
    }
}

TEST(ForwardLoop, NodeLightmapsSetTheirKeywordsAndBindTheirTextures)
{
    RecordingDeviceScope device;
    const LightmapTextureIDs statics[1] = {{TextureID(41), TextureID(42)}};
    const DynamicLightmapTextures realtimes[1] = {{{TextureID(51), TextureID(52), TextureID(53)}}};
    LightmapBindings data;
    data.directionalMode = 2;
    data.staticMaps = statics;
    data.staticCount = 1;
    data.realtimeMaps = realtimes;
    data.realtimeCount = 1;
    auto texture = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTextureParam(name, &index)) << name;
        return device.Device().GetBuiltinTextures()[index].textureID.m_ID;
    };
    // Bits 11 "LIGHTMAP_ON", 12 and 13 the directional ones, 14 "DYNAMICLIGHTMAP_ON".
    GlobalShaderState state;
    for (int bit = 11; bit <= 14; ++bit)
        state.GetKeywords().Enable(bit);
    SetupNodeLightmaps(data, 65534, 0xFFFF, state);
    for (int bit = 11; bit <= 14; ++bit)
        EXPECT_FALSE(state.GetKeywords().IsEnabled(bit)) << bit;

    SetupNodeLightmaps(data, 0, 0, state);
    EXPECT_TRUE(state.GetKeywords().IsEnabled(11));
    EXPECT_FALSE(state.GetKeywords().IsEnabled(12));
    EXPECT_TRUE(state.GetKeywords().IsEnabled(13));
    EXPECT_TRUE(state.GetKeywords().IsEnabled(14));
    EXPECT_EQ(41u, texture("norva_Lightmap"));
    EXPECT_EQ(42u, texture("norva_LightmapInd"));
    EXPECT_EQ(51u, texture("norva_DynamicLightmap"));
    EXPECT_EQ(52u, texture("norva_DynamicDirectionality"));
    EXPECT_EQ(53u, texture("norva_DynamicNormal"));

    // Past the maps, and with no lightmap settings at all: the keyword
    // stays on and texture ID 0 is bound.
    for (const LightmapBindings& from : {data, LightmapBindings()})
    {
        SetupNodeLightmaps(from, 5, 0xFFFF, state);
        EXPECT_TRUE(state.GetKeywords().IsEnabled(11));
        EXPECT_FALSE(state.GetKeywords().IsEnabled(14));
        EXPECT_EQ(0u, texture("norva_Lightmap"));
        EXPECT_EQ(0u, texture("norva_LightmapInd"));
    }
    EXPECT_FALSE(state.GetKeywords().IsEnabled(13));

    // With realtime lightmaps off nothing is solved into them: a realtime
    // index draws as none, the static lightmap as before.
    LightmapBindings off = data;
    off.realtimeEnabled = false;
    SetupNodeLightmaps(off, 0, 0, state);
    EXPECT_TRUE(state.GetKeywords().IsEnabled(11));
    EXPECT_FALSE(state.GetKeywords().IsEnabled(14));
}

TEST(ForwardLoop, LightmapDecodeValuesGoToTheGlobalProperties)
{
    GlobalShaderState state;
    SetLightmapDecodeValues(Vector4f(1, 2, 3, 4), GetRealtimeLightmapDecodeValues(false), state);
    const int32_t found = state.GetProperties().FindPropertyIndex(LightingPropertyNames::kLoopDynamicLightmapHDR, kShaderPropVector);
    ASSERT_GE(found, 0);
    EXPECT_EQ(0.45454547f, state.GetProperties().GetVector(found).y);
    EXPECT_EQ(5.0f, GetRealtimeLightmapDecodeValues(true).x);
    EXPECT_EQ(1.0f, GetRealtimeLightmapDecodeValues(true).y);
}

// The motion-vector loop's items: a node whose matrix moved by less than
// 1e-5 in every element gets none, unless it is forced to no motion, has
// last-position data or its shader writes its own motion (then drawn with
// its own material and pass); nodes of mode 0 never get one.
TEST_F(PassItemFixture, MotionVectorItemsGoToNodesThatMovedOrDrawTheirOwnMotion)
{
    Shader* plain = MakeShader({{Lumicode::kPassForwardBase}});
    Shader* own = MakeShader({{Lumicode::kPassForwardBase, Lumicode::kPassMotionVectors}});
    struct Case
    {
        uint32_t mode;
        bool lastPosition;
        float moved;
        bool ownMotion;
        bool expected;
    };
    const Case cases[] = {
        {1, false, 0.0f, false, false},  {1, false, 0.5e-5f, false, false}, {1, false, 1e-3f, false, true},
        {3, false, 1e-3f, false, true},  {0, true, 1e-3f, true, false},     {2, false, 0.0f, false, true},
        {1, true, 0.0f, false, true},    {1, false, 0.0f, true, true},
    };
    std::vector<RenderNode> nodes(std::size(cases));
    std::vector<RenderQueueEntry> entries;
    // The nodes' material slot holds no material data: an item of the
    // node's own pass carries none, the motion material's its shader.
    RenderNodeMaterial material = {nullptr, -1};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        RenderNode& node = nodes[i];
        node.data.rendererFlags = (c.mode << kRendererMotionVectorsShift) | (c.lastPosition ? kRendererLastPositionDataBit : 0u);
        node.worldMatrix.SetTranslate(Vector3f(1.0f + c.moved, 2.0f, 3.0f));
        node.previousWorldMatrix.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        node.materials = &material;
        node.materialCount = 1;
        entries.push_back(Entry(c.ownMotion ? own : plain, -1, uint32_t(i)));
    }
    MotionVectorPass motion;
    motion.shader = plain;
    motion.passIndex = 0;
    Matrix4x4f previous, current;
    previous.SetTranslate(Vector3f(0, 0, 1));
    dynamic_array<MotionVectorDrawItem> items(kMemTempAlloc);
    BuildMotionVectorItems(entries.data(), uint32_t(entries.size()), nodes.data(), motion, previous, current, items);
    size_t next = 0;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const bool has = next < items.size() && items[next].entryIndex == i;
        EXPECT_EQ(has, cases[i].expected) << "case " << i;
        if (!has)
            continue;
        const MotionVectorDrawItem& item = items[next++];
        EXPECT_EQ(item.previousLocalToWorld.m_Data[12], 1.0f);
        EXPECT_EQ(item.previousViewProjection.m_Data[14], 1.0f);
        if (cases[i].ownMotion)
        {
            EXPECT_EQ(item.pass.shader, own);
            EXPECT_EQ(item.pass.passIndex, 1);
            EXPECT_EQ(item.pass.pass, own->GetRuntimeShader()->GetSubShader(0)->GetPass(1));
        }
        else
        {
            EXPECT_EQ(item.pass.shader, plain);
            EXPECT_EQ(item.pass.passIndex, 0);
        }
    }
    EXPECT_EQ(next, items.size());
}

// The motion shader needs three passes in its active sub-shader, one of
// them "MOTIONVECTORS": two passes disable the loop.
TEST_F(PassItemFixture, AMotionShaderOfTwoPassesDisablesTheLoop)
{
    using namespace Lumicode;
    EXPECT_TRUE(MotionVectorShaderUsable(MakeShader({{kPassMotionVectors, kPassAlways, kPassAlways}})));
    EXPECT_FALSE(MotionVectorShaderUsable(MakeShader({{kPassMotionVectors, kPassAlways}})));
    EXPECT_FALSE(MotionVectorShaderUsable(MakeShader({{kPassAlways, kPassAlways, kPassAlways}})));
    EXPECT_FALSE(MotionVectorShaderUsable(nullptr));
}
