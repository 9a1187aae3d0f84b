// What both deferred paths share: the layer stencil bits, the stencil value
// of a G-buffer pixel, the excluded-layer bits of a light, the light pass
// kinds and the LOD-fade values.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/camera/deferred/DeferredHelpers.h"
#include "Runtime/camera/deferred/DeferredReflections.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"

// The four lowest layers of the mask get bits 3, 2, 1, 0; the fifth is
// counted but gets none.
TEST(DeferredHelpers, TheFirstFourLayersOfTheMaskGetStencilBitsDownFromThree)
{
    LayerStencilTable table;
    AssignLayerStencilBits(table, (1u << 3) | (1u << 5) | (1u << 9) | (1u << 12) | (1u << 20));
    EXPECT_EQ(table.Mask(), (1u << 3) | (1u << 5) | (1u << 9) | (1u << 12) | (1u << 20));
    EXPECT_EQ(table.BitOfLayer(3), 3);
    EXPECT_EQ(table.BitOfLayer(5), 2);
    EXPECT_EQ(table.BitOfLayer(9), 1);
    EXPECT_EQ(table.BitOfLayer(12), 0);
    EXPECT_EQ(table.BitOfLayer(20), -1);
    EXPECT_EQ(table.BitOfLayer(0), -1);
    EXPECT_EQ(table.Count(), 5);

    AssignLayerStencilBits(table, 0);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.BitOfLayer(3), -1);
}

TEST(DeferredHelpers, LightsThatLeaveLayersOutGiveThoseLayersBits)
{
    // No lights: nothing is tracked. Masks of zero take no part.
    EXPECT_EQ(LayersExcludedByLights(nullptr, 0), 0u);
    const uint32_t masks[] = {~0u, ~(1u << 4), 0u, ~(1u << 7)};
    EXPECT_EQ(LayersExcludedByLights(masks, 4), (1u << 4) | (1u << 7));

    LayerStencilTable table;
    AssignLayerStencilBits(table, (1u << 4) | (1u << 7));
    // The light that leaves layer 7 out tests its bit (2); a light of all
    // layers tests none.
    EXPECT_EQ(ExcludedLayerStencilBits(table, ~(1u << 7)), 1u << 2);
    EXPECT_EQ(ExcludedLayerStencilBits(table, ~0u), 0u);
    EXPECT_EQ(ExcludedLayerStencilBits(table, 0u), (1u << 3) | (1u << 2));
}

TEST(DeferredHelpers, AGBufferPixelCarriesItsLayerShadowAndLightmapBits)
{
    LayerStencilTable table;
    AssignLayerStencilBits(table, 1u << 8);
    struct Case
    {
        uint32_t layer;
        bool within;
        bool notLightmapped;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, true, false, 128},
        {0, false, false, 128 | 32},
        {0, true, true, 128 | 64},
        {8, false, true, 128 | 64 | 32 | 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeferredNodeStencilRef(table, c.layer, c.within, c.notLightmapped), c.expected) << c.layer;
}

TEST(DeferredHelpers, LightPassKindsFollowTheBakeOfTheLight)
{
    EXPECT_EQ(DeferredLightPassKind(kLightArea, -1, kLightBakeMixed), 2);
    EXPECT_EQ(DeferredLightPassKind(kLightPoint, -1, kLightBakeMixed), 0);
    EXPECT_EQ(DeferredLightPassKind(kLightSpot, 3, kLightBakeMixed), 1);
    EXPECT_EQ(DeferredLightPassKind(kLightDirectional, 3, kLightBakeMixed + 1), 2);
}

TEST(DeferredHelpers, LODFadeValuesCarryTheSixteenthAndTheSignKeyword)
{
    RecordingDeviceScope scope;
    GfxDevice& device = GetGfxDevice();
    ShaderKeywordSet keywords;
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("norva_LODFade", &index));
    const Vector4f* vectors = device.GetBuiltinVectors();

    SetLODFadeValues(device, keywords, 0.5f);
    EXPECT_EQ(vectors[index], Vector4f(0.5f, 0.5f, 0.0f, 0.0f));
    EXPECT_TRUE(keywords.IsEnabled(DrawKeywords::kLODFadeCrossfade));
    EXPECT_FALSE(keywords.IsEnabled(DrawKeywords::kLODFadePercentage));

    SetLODFadeValues(device, keywords, -1.0f);
    EXPECT_EQ(vectors[index], Vector4f(1.0f, 0.9375f, 0.0f, 0.0f));
    EXPECT_TRUE(keywords.IsEnabled(DrawKeywords::kLODFadePercentage));
    EXPECT_FALSE(keywords.IsEnabled(DrawKeywords::kLODFadeCrossfade));

    for (float zero : {0.0f, -0.0f})
    {
        SetLODFadeValues(device, keywords, zero);
        EXPECT_EQ(vectors[index], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_FALSE(keywords.IsEnabled(DrawKeywords::kLODFadePercentage));
        EXPECT_FALSE(keywords.IsEnabled(DrawKeywords::kLODFadeCrossfade));
    }
}

// Probes draw least important first and, among equals, larger boxes first,
// so the smaller one blends over the larger.
TEST(DeferredHelpers, ReflectionProbesDrawLessImportantAndLargerFirst)
{
    const AABB small(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), large(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    EXPECT_TRUE(ReflectionProbeDrawsBefore(0, small, 1, large));
    EXPECT_FALSE(ReflectionProbeDrawsBefore(1, large, 0, small));
    EXPECT_TRUE(ReflectionProbeDrawsBefore(0, large, 0, small));
    EXPECT_FALSE(ReflectionProbeDrawsBefore(0, small, 0, large));
    EXPECT_FALSE(ReflectionProbeDrawsBefore(0, small, 0, small));
}
