// The forward loop's pass filter, the camera clear mask, the light-probe
// test of a node, the coefficients a forward draw sends and a node's
// lightmap bindings.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/camera/renderloop/ForwardRenderLoop.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/meshes/renderers/RenderNode.h"
#include "Runtime/shaders/lumicode/LumicodeShader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"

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
    const TextureID statics[1][2] = {{TextureID(41), TextureID(42)}};
    const TextureID realtimes[1][3] = {{TextureID(51), TextureID(52), TextureID(53)}};
    LightmapData data;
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
    for (const LightmapData& from : {data, LightmapData()})
    {
        SetupNodeLightmaps(from, 5, 0xFFFF, state);
        EXPECT_TRUE(state.GetKeywords().IsEnabled(11));
        EXPECT_FALSE(state.GetKeywords().IsEnabled(14));
        EXPECT_EQ(0u, texture("norva_Lightmap"));
        EXPECT_EQ(0u, texture("norva_LightmapInd"));
    }
    EXPECT_FALSE(state.GetKeywords().IsEnabled(13));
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
