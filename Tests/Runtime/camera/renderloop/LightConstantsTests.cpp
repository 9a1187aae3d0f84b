// A light's built-in shader values: its matrix, keywords, the base pass's
// vertex lights, the additive pass's light and the vertex-lit path.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/camera/lighting/ActiveLights.h"
#include "Runtime/camera/lighting/ForwardLights.h"
#include "Runtime/camera/lighting/LightProbeProxyVolumes.h"
#include "Runtime/camera/lighting/LightShaderConstants.h"
#include "Runtime/camera/lighting/SharedLightData.h"
#include "Runtime/camera/renderloop/DrawStateHelpers.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/textures/TextureFormat.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

namespace
{
// Gives each test a device and a global shader state. Tests call the light setup functions and
// read the results back with Vector() or from the state's keywords and properties.
class LightConstants : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Remembered so that TearDown destroys the state only if this fixture created it; one that
        // existed before stays.
        ownsState = GetGlobalShaderState() == nullptr;
        if (ownsState)
            GlobalShaderState::Create();
        RegisterRenderingPropertyNames();
    }
    void TearDown() override
    {
        for (SharedLightData* light : lights)
            light->Release(kMemRenderer);
        if (ownsState)
            GlobalShaderState::Destroy();
    }

    SharedLightData& MakeLight(int32_t type, const Vector3f& position, float range)
    {
        // The vector owns this reference until TearDown. It stores pointers, so a returned
        // SharedLightData& stays valid when later lights make the vector grow.
        SharedLightData* light = NORVA_NEW(SharedLightData, kMemRenderer)();
        lights.push_back(light);
        light->type = type;
        light->range = range;
        light->color = ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f);
        light->localToWorld.SetTranslate(position);
        Matrix4x4f::Invert_Full(light->localToWorld, light->worldToLocal);
        // Runs after the fields and both matrices are set. A test that changes an input such as
        // spotAngle afterwards calls it again.
        light->Precalc();
        return *light;
    }
    // The entry borrows the light without retaining it and copies type and hasCookie, so later
    // changes to those two fields of the light don't reach it.
    ActiveLight EntryOf(SharedLightData& light)
    {
        ActiveLight entry;
        entry.light = &light;
        entry.type = light.type;
        entry.hasCookie = light.hasCookie;
        return entry;
    }
    static Vector4f Vector(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return GetGfxDevice().GetBuiltinVectors()[index];
    }

    RecordingDeviceScope device;
    bool ownsState = false;
    std::vector<SharedLightData*> lights;
};
} // namespace

TEST_F(LightConstants, LightMatricesScaleByRangeAndCookieSize)
{
    SharedLightData& spot = MakeLight(kLightSpot, Vector3f(0, 0, 0), 1.0f);
    spot.spotAngle = 90.0f;
    spot.Precalc();
    Matrix4x4f m = Matrix4x4f::identity;
    CalculateLightMatrix(spot, m);
    // At 90 degrees the half angle is 45 and its tangent 1, so w at depth z is 2z, the full width
    // of the cone there. The zero in Get(3, 3) makes w depend on depth alone.
    EXPECT_NEAR(m.Get(3, 2), 2.0f, 1e-5f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);

    SharedLightData& point = MakeLight(kLightPoint, Vector3f(1, 2, 3), 4.0f);
    CalculateLightMatrix(point, m);
    // The point lies 4 units along x from the light at (1, 2, 3). Divided by the range of 4 that
    // gives (1, 0, 0), the edge of the light's reach.
    const Vector3f edge = m.MultiplyPoint3(Vector3f(5, 2, 3));
    EXPECT_NEAR(edge.x, 1.0f, 1e-6f);
    EXPECT_NEAR(edge.y, 0.0f, 1e-6f);

    // Without a cookie a directional light leaves the matrix as it was; with
    // one of size 10 the origin maps to the texture's middle and 10 units to
    // one repeat.
    SharedLightData& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    // m still holds the point light's matrix, so any write by the call below would show; the
    // tolerance is zero.
    Matrix4x4f kept = m;
    CalculateLightMatrix(sun, m);
    EXPECT_TRUE(CompareApproximately(m, kept, 0.0f));
    // The cookie fields are set without another Precalc: CalculateLightMatrix reads them when it
    // is called.
    sun.hasCookie = true;
    sun.cookieSize = 10.0f;
    CalculateLightMatrix(sun, m);
    const Vector3f origin = m.MultiplyPoint3(Vector3f(0, 0, 0));
    const Vector3f ten = m.MultiplyPoint3(Vector3f(10, 0, 0));
    EXPECT_NEAR(origin.x, 0.5f, 1e-6f);
    EXPECT_NEAR(origin.y, 0.5f, 1e-6f);
    EXPECT_NEAR(ten.x - origin.x, 1.0f, 1e-6f);
}

TEST_F(LightConstants, TheBasePassFillsItsVertexLightLanesAndTheAddPassItsLight)
{
    GlobalShaderState& state = *GetGlobalShaderState();
    SharedLightData& a = MakeLight(kLightPoint, Vector3f(1, 2, 3), 5.0f);
    SharedLightData& b = MakeLight(kLightPoint, Vector3f(4, 5, 6), 10.0f);
    const ActiveLight entries[2] = {EntryOf(a), EntryOf(b)};
    // A block of two vertex lights and no main light.
    alignas(ForwardLightsBlock) uint8_t storage[sizeof(ForwardLightsBlock) + 2 * sizeof(const ActiveLight*)];
    // The light pointers follow the block directly in the same memory. That is why storage has
    // room for two of them and is aligned for the block.
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(storage);
    // Sets only the block itself; the pointers behind it are written separately below.
    block = ForwardLightsBlock{};
    block.mainLight = nullptr;
    block.vertexLightCount = 2;
    block.lastPixelLightBlend = 1.0f;
    block.lastVertexLightBlend = 0.5f;
    block.mainLightOcclusion = 1.0f;
    const ActiveLight** pointers = reinterpret_cast<const ActiveLight**>(storage + sizeof(ForwardLightsBlock));
    pointers[0] = &entries[0];
    pointers[1] = &entries[1];
    const TextureBindingRecord none;
    SetupForwardBaseLights(block, state, none, none);
    EXPECT_TRUE(state.GetKeywords().IsEnabled(DrawKeywords::kVertexLightOn));
    // Each vector holds one coordinate of up to four lights, one light per lane: x is light a, y
    // is light b. The two unused lanes are 0.
    EXPECT_EQ(Vector("norva_4LightPosX0"), Vector4f(1, 4, 0, 0));
    EXPECT_EQ(Vector("norva_4LightPosZ0"), Vector4f(3, 6, 0, 0));
    // Each lane is 25 / range²: 25 / 25 = 1 for a and 25 / 100 = 0.25 for b. Unused lanes hold 1,
    // so it is their black colour that keeps them dark.
    EXPECT_EQ(Vector("norva_4LightAtten0"), Vector4f(1.0f, 0.25f, 1, 1));
    // lastVertexLightBlend applies to the last vertex light only, so light a keeps its full
    // colour.
    EXPECT_EQ(Vector("norva_LightColor0"), Vector4f(0.5f, 0.25f, 1.0f, 1.0f));
    // The last vertex light at its blend; the unused lanes dark.
    EXPECT_EQ(Vector("norva_LightColor1"), Vector4f(0.25f, 0.125f, 0.5f, 0.5f));
    EXPECT_EQ(Vector("norva_LightColor2"), Vector4f(0, 0, 0, 0));
    // With no main light the position is cleared rather than left from an earlier draw.
    EXPECT_EQ(Vector("_WorldSpaceLightPos0"), Vector4f(0, 0, 0, 0));

    // The additive pass of a point light: its position, "POINT", its colour
    // faded and the attenuation texture.
    TextureBindingRecord attenuation;
    attenuation.textureID = TextureID(77);
    attenuation.dimension = kTexDim2D;
    SetupForwardAddLight(entries[1], state, none, attenuation, 0.5f);
    EXPECT_EQ(Vector("_WorldSpaceLightPos0"), Vector4f(4, 5, 6, 1));
    // All four channels are scaled by the fade of 0.5, alpha included: (0.5, 0.25, 1, 1) becomes
    // (0.25, 0.125, 0.5, 0.5).
    EXPECT_EQ(Vector("_LightColor0"), Vector4f(0.25f, 0.125f, 0.5f, 0.5f));
    EXPECT_TRUE(state.GetKeywords().IsEnabled(LightKeywords::kPoint));
    EXPECT_FALSE(state.GetKeywords().IsEnabled(LightKeywords::kSpot));
    const int32_t texture = state.GetProperties().FindPropertyIndex(LightingPropertyNames::kLightTexture0, kShaderPropTexture);
    // The index is negative when the property was never set, so the test has to stop here before
    // using it.
    ASSERT_GE(texture, 0);
    EXPECT_EQ(state.GetProperties().GetTextureValue(texture)->textureID, TextureID(77));

    // No vertex lights: the keyword goes, the lanes stay.
    block.vertexLightCount = 0;
    SetupForwardBaseLights(block, state, none, none);
    EXPECT_FALSE(state.GetKeywords().IsEnabled(DrawKeywords::kVertexLightOn));
    // These are still the values of the first call. Only the keyword tells whether vertex lights
    // are on, not the contents of the lanes.
    EXPECT_EQ(Vector("norva_4LightPosX0"), Vector4f(1, 4, 0, 0));
}

TEST_F(LightConstants, TheVertexLitPathSetsItsEightLightsAndOneKeyword)
{
    GlobalShaderState& state = *GetGlobalShaderState();
    SharedLightData& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
    SharedLightData& point = MakeLight(kLightPoint, Vector3f(0, 0, 2), 3.0f);
    ActiveLight entries[2] = {EntryOf(sun), EntryOf(point)};
    const ActiveLight* pointers[2] = {&entries[0], &entries[1]};
    SetupVertexLitLights(2, pointers, state);
    EXPECT_EQ(Vector("norva_VertexLightParams"), Vector4f(2, 0, 1, 0));
    // The keyword covers the whole set of lights, not each light: one point light beside the sun
    // is enough for POINT.
    EXPECT_TRUE(state.GetKeywords().IsEnabled(LightKeywords::kPoint));
    EXPECT_FALSE(state.GetKeywords().IsEnabled(LightKeywords::kSpot));
    // x and y are the cone terms, with -1 and 1 for a light without a cone. z is 25 / range² = 25
    // / 9 and w is range² = 9.
    EXPECT_EQ(Vector("norva_LightAtten1"), Vector4f(-1, 1, 25.0f / 9.0f, 9.0f));
    // Slots past the given lights are written too, with black and a fixed direction, so no light
    // of an earlier call stays behind.
    EXPECT_EQ(Vector("norva_LightColor2"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Vector("norva_LightPosition2"), Vector4f(0, 0, 1, 0));

    // A spot light whose quarter and half cosines are equal gets k = 1.
    VertexLightData spot;
    spot.type = kLightSpot;
    // For so small an angle both cosines round to exactly 1. Their difference is 0, and dividing
    // by it would give no finite k.
    spot.spotAngle = 1e-30f;
    spot.range = 2.0f;
    SetVertexLitLightConstants(1, &spot, state);
    EXPECT_EQ(Vector("norva_LightAtten0").y, 1.0f);
    EXPECT_TRUE(state.GetKeywords().IsEnabled(LightKeywords::kSpot));
}

// A volume over scene probes on a device with 3D float textures: the
// manager makes its two textures, fills one, hands its record over, and
// refills only when the probes change.
TEST_F(LightConstants, AProxyVolumeGetsItsTexturesAndRefillsWhenTheProbesChange)
{
    lumicode_test::ScopedCaps caps;
    caps->supports3DTextures = true;
    caps->supportsTextureFormat[kTexFormatARGBFloat] = 1;
    caps->shaderLevel = 45;
    // The capabilities set above decide this, and the rest of the test needs the volume textures,
    // so it stops here if they are refused.
    ASSERT_TRUE(IsLightProbeProxyVolumeSupported());
    LightProbes probes;
    probes.positions.push_back(Vector3f(0, 0, 0));
    SphericalHarmonicsL2 sh;
    sh.Clear();
    probes.baked.push_back(sh);
    SetSceneLightProbes(&probes);
    // Has to be read before the create call, since afterwards a manager exists either way.
    const bool ownsManager = GetLightProbeProxyVolumeManager() == nullptr;
    CreateLightProbeProxyVolumeManager();
    LightProbeProxyVolumeManager& manager = *GetLightProbeProxyVolumeManager();

    LightProbeProxyVolume volume;
    volume.boundingBoxMode = kProxyVolumeCustom;
    volume.customSize = Vector3f(4, 2, 2);
    volume.probeDensity = 1.0f;
    // The manager works on this local volume, so it is removed again before the test ends.
    manager.Add(&volume);
    UpdateLightProbeProxyVolumes();
    EXPECT_TRUE(manager.IsEnabled());
    EXPECT_FALSE(volume.dirty);
    // Size times density gives the grid: 4 * 1 = 4 cells along x and 2 * 1 = 2 along y.
    EXPECT_EQ(volume.resolution[0], 4u);
    EXPECT_EQ(volume.resolution[1], 2u);
    ASSERT_NE(volume.textures[0], kInstanceIDNone);
    ASSERT_NE(volume.textures[1], kInstanceIDNone);
    ASSERT_EQ(manager.GetRenderRecords().size(), 1u);
    // A copy, so it doesn't depend on the manager's list, which later updates change.
    const ProbeVolumeRecord record = manager.GetRenderRecords()[0];
    EXPECT_NE(record.texture, TextureID());
    // With resolution[0] = 4, a texel of 1/16 means the texture is four times as wide as the grid.
    EXPECT_FLOAT_EQ(record.texelSize, 1.0f / 16.0f);
    EXPECT_TRUE(record.localSpace);
    const int32_t filled = volume.currentTexture;

    // Unchanged: the same texture stays current.
    UpdateLightProbeProxyVolumes();
    EXPECT_EQ(volume.currentTexture, filled);
    // The probes changed: the other texture is filled.
    dynamic_array<SphericalHarmonicsL2> realtime(kMemTempAlloc);
    // One set of coefficients for the one probe position.
    realtime.push_back(sh);
    ASSERT_TRUE(SetRealtimeProbeCoefficients(probes, &realtime));
    // The volume is marked at once by the new coefficients; the refill itself waits for the next
    // update.
    EXPECT_TRUE(volume.dirty);
    UpdateLightProbeProxyVolumes();
    // The two textures take turns: if index 0 was filled first, this is 1, and the other way
    // round.
    EXPECT_EQ(volume.currentTexture, 1 - filled);
    EXPECT_FALSE(volume.dirty);

    // The realtime array is declared after probes and so destroyed before it; the pointer is
    // dropped while the array still exists.
    probes.realtime = nullptr;
    manager.Remove(&volume);
    EXPECT_EQ(volume.textures[0], kInstanceIDNone);
    UpdateLightProbeProxyVolumes();
    EXPECT_TRUE(manager.GetRenderRecords().empty());
    if (ownsManager)
        DestroyLightProbeProxyVolumeManager();
    // The probes are local too, so the scene must let go of them before the test returns.
    SetSceneLightProbes(nullptr);
}
