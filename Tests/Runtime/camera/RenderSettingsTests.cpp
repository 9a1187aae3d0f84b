/*
 * Checks how render settings are stored, upgraded, repaired and turned into shader values. The
 * fixture swaps in its own player settings to choose the colour space and puts the previous ones
 * back afterwards. Stored data is checked by comparing the type tree and the byte offsets, and by
 * writing an older layout and reading it through the converting path. The fog, ambient probe and
 * packing tests call the calculation functions directly with hand-worked numbers. Tests that touch
 * the global shader state register the built-in keywords, create the state, and destroy it at
 * their end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/camera/lighting/SHShaderConstants.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/object/GlobalCallbacks.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/player/settings/PlayerSettings.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Tests/Runtime/camera/TypeTreeListing.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Copies the four bytes because an offset into the byte array need not be aligned for a float.
// There is no bounds check, so callers verify the size first.
float SettingsReadF32(const Bytes& bytes, size_t at)
{
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The tolerance of 1e-4 absorbs rounding from scaling and colour space conversion; exact values
// are compared with EXPECT_EQ elsewhere.
void ExpectColor(const ColorRGBAf& actual, float r, float g, float b, float a)
{
    EXPECT_NEAR(actual.r, r, 1e-4f);
    EXPECT_NEAR(actual.g, g, 1e-4f);
    EXPECT_NEAR(actual.b, b, 1e-4f);
    EXPECT_NEAR(actual.a, a, 1e-4f);
}

// Older stored data: the ambient fields under the names of its version.
struct OlderRenderSettings
{
    int version = 7;
    const char* ambientLightName = "m_AmbientLight";
    const char* intensityName = "m_AmbientIntensity";
    // When false the field is left out of the stored data entirely, as opposed to being stored
    // with a default.
    bool storeAmbientLight = false;
    ColorRGBAf ambientLight{0.2f, 0.2f, 0.2f, 1.0f};
    ColorRGBAf sky{0.4f, 0.4f, 0.4f, 1.0f};
    ColorRGBAf equator{0.3f, 0.3f, 0.3f, 1.0f};
    ColorRGBAf ground{0.1f, 0.1f, 0.1f, 1.0f};
    float intensity = 1.0f;
    int32_t mode = 0;
    float reflectionIntensity = 1.0f;

    // The same function writes the bytes and builds the type tree, so the two describe the same
    // layout whatever names and version a case selects.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (storeAmbientLight)
            TransferRenderColor(transfer, ambientLight, ambientLightName);
        TransferRenderColor(transfer, sky, "m_AmbientSkyColor");
        TransferRenderColor(transfer, equator, "m_AmbientEquatorColor");
        TransferRenderColor(transfer, ground, "m_AmbientGroundColor");
        // The name is part of what the reader matches on, so a case can store the intensity under
        // an older name and check that it still arrives.
        transfer.Transfer(intensity, intensityName);
        transfer.Transfer(mode, "m_AmbientMode");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
    }
};

class RenderSettingsTest : public testing::Test
{
protected:
    void SetUp() override { RenderSettings::InitializeClass(); }
    // Runs before the fixture's members are destroyed, so the manager table is not left pointing
    // at the fixture's player settings.
    void TearDown() override { SetGameManager(kPlayerSettingsIndex, m_SavedPlayerSettings); }

    // 0 selects gamma and 1 linear. Calling it again in a test switches at once, because the same
    // object stays installed.
    void UseColorSpace(int32_t colorSpace)
    {
        m_PlayerSettings->m_ActiveColorSpace = colorSpace;
        SetGameManager(kPlayerSettingsIndex, m_PlayerSettings.Get());
    }
    // The stored tree comes from the old layout while the target is the current class, so the read
    // has to match fields by name and apply the upgrade steps for the stored version.
    void Convert(OlderRenderSettings& old, RenderSettings& settings)
    {
        const Bytes bytes = WriteValue(old);
        const TypeTree stored = BuildTypeTree(old, "RenderSettings");
        ConvertValue(bytes, stored, settings, "RenderSettings");
    }

    // Taken when the fixture is constructed, before UseColorSpace can replace the entry.
    Object* m_SavedPlayerSettings = GetGameManager(kPlayerSettingsIndex);
    ScopedManager<PlayerSettings> m_PlayerSettings;
};
} // namespace

TEST_F(RenderSettingsTest, TypeTreeListsTheStoredForm)
{
    ScopedManager<RenderSettings> settings;
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    EXPECT_EQ(tree.Root().GetNode().version, 7);

    // The root sums its fields' sizes; the 3 padding bytes are not counted.
    std::vector<std::string> expected = {"0 Base RenderSettings 313 8000", "1 m_Fog bool 1 4000"};
    // A colour is one node of 16 bytes followed by four float children one level deeper. Each
    // expected line starts with depth, name, type and size.
    auto color = [&](const char* name) {
        expected.push_back(Format("1 %s ColorRGBA 16 200000", name));
        for (const char* channel : {"r", "g", "b", "a"})
            expected.push_back(Format("2 %s float 4 200001", channel));
    };
    // A reference takes 12 bytes: 4 for the file number and 8 for the path number.
    auto reference = [&](const char* name, const char* type) {
        expected.push_back(Format("1 %s %s 12 0", name, type));
        expected.push_back("2 m_FileID int 4 1");
        expected.push_back("2 m_PathID SInt64 8 1");
    };
    auto scalar = [&](const char* name, const char* type) { expected.push_back(Format("1 %s %s 4 0", name, type)); };
    color("m_FogColor");
    scalar("m_FogMode", "int");
    scalar("m_FogDensity", "float");
    scalar("m_LinearFogStart", "float");
    scalar("m_LinearFogEnd", "float");
    color("m_AmbientSkyColor");
    color("m_AmbientEquatorColor");
    color("m_AmbientGroundColor");
    scalar("m_AmbientIntensity", "float");
    expected.push_back("1 m_AmbientMode int 4 4000");
    reference("m_SkyboxMaterial", "PPtr<Material>");
    scalar("m_HaloStrength", "float");
    scalar("m_FlareStrength", "float");
    scalar("m_FlareFadeSpeed", "float");
    reference("m_HaloTexture", "PPtr<Texture2D>");
    reference("m_SpotCookie", "PPtr<Texture2D>");
    scalar("m_DefaultReflectionMode", "int");
    scalar("m_DefaultReflectionResolution", "int");
    scalar("m_ReflectionBounces", "int");
    scalar("m_ReflectionIntensity", "float");
    reference("m_CustomReflection", "PPtr<Cubemap>");
    expected.push_back("1 m_AmbientProbe SphericalHarmonicsL2 108 0");
    // The index is padded to two characters, so the first names read "sh[ 0]" to "sh[ 9]". The 27
    // floats make up the 108 bytes of the parent.
    for (int i = 0; i < 27; ++i)
        expected.push_back(Format("2 sh[%2d] float 4 0", i));
    reference("m_GeneratedSkyboxReflection", "PPtr<Cubemap>");
    reference("m_Sun", "PPtr<Light>");
    color("m_IndirectSpecularColor");
    // Compares the whole list, so a field that moves fails the test just as a renamed one does.
    // Order matters because the binary form has no names to go by.
    EXPECT_EQ(ListTypeTree(tree), expected);
}

TEST_F(RenderSettingsTest, BinaryLayoutAndRoundTrip)
{
    ScopedManager<RenderSettings> source;
    // The fields set here are spread from the first to the last, each with its own value, so a
    // shift anywhere in the layout shows at one of the offsets below.
    source->m_Fog = true;
    source->m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    source->m_AmbientMode = kAmbientFlat;
    source->m_SkyboxMaterial.instanceID = 12;
    source->m_SpotCookie.instanceID = 17;
    source->m_AmbientProbe.sh[26] = 2.5f;
    source->m_Sun.instanceID = 25;
    source->m_IndirectSpecularColor = ColorRGBAf(0.5f, 0.6f, 0.7f, 0.8f);
    const Bytes written = WriteValue(*source);

    // The 313 bytes of fields plus 3 bytes of padding after the leading bool.
    ASSERT_EQ(written.size(), 316u);
    EXPECT_EQ(written[0], 1);
    // The bool is the lowest byte of this word in little-endian order, so shifting it out leaves
    // the padding.
    EXPECT_EQ(ReadU32(written, 0) >> 8, 0u);  // three zero padding bytes
    EXPECT_EQ(SettingsReadF32(written, 4), 0.1f);
    // Offset 88 follows from the fields before it: 4 for the padded bool, 16 for the fog colour,
    // 16 for four fog scalars, 48 for three ambient colours and 4 for the intensity.
    EXPECT_EQ(ReadU32(written, 88), uint32_t(kAmbientFlat));
    EXPECT_EQ(ReadU32(written, 92), 12u);
    EXPECT_EQ(ReadU32(written, 128), 17u);
    // The probe starts at 168, so its last float lies at 168 + 104 = 272 and the probe ends at
    // 276.
    EXPECT_EQ(SettingsReadF32(written, 168 + 26 * 4), 2.5f);
    EXPECT_EQ(ReadU32(written, 288), 25u);
    // The alpha of the last colour occupies the final four bytes, 312 to 315.
    EXPECT_EQ(SettingsReadF32(written, 312), 0.8f);

    ScopedManager<RenderSettings> copy;
    ReadValueWith<BinaryReadTransfer>(written, *copy);
    EXPECT_TRUE(copy->m_Fog);
    ExpectColor(copy->m_FogColor, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(copy->m_AmbientMode, kAmbientFlat);
    EXPECT_EQ(copy->m_SkyboxMaterial.instanceID, 12);
    EXPECT_EQ(copy->m_SpotCookie.instanceID, 17);
    EXPECT_EQ(copy->m_AmbientProbe.sh[26], 2.5f);
    EXPECT_EQ(copy->m_Sun.instanceID, 25);
    ExpectColor(copy->m_IndirectSpecularColor, 0.5f, 0.6f, 0.7f, 0.8f);
    // Not set above, so this is the default passing through the round trip.
    EXPECT_EQ(copy->m_LinearFogEnd, 300.0f);
}

TEST_F(RenderSettingsTest, ConvertingReadUpgradesOlderVersions)
{
    // Linear space has to be active before the reads, since the version 5 skybox row depends on
    // it.
    UseColorSpace(1);
    // The fields ending in an underscore are the expected results; those without are what gets
    // stored.
    struct Case
    {
        const char* label;
        int version;
        bool storeAmbientLight;
        const char* ambientLightName;
        const char* intensityName;
        int32_t mode;
        float intensity;
        float reflection;
        // Expected after reading.
        int32_t mode_;
        float intensity_;
        float reflection_;
        float sky, equator, ground;
    };
    // LinearToGammaSpace(0.5). The version 5 skybox row stores an intensity of 0.5 and expects
    // this, and its sky colour becomes 0.4 * 0.7354 = 0.294. Its reflection intensity goes from 2
    // to 1.3704 in the same way.
    const float kHalfToGamma = 0.7353569f;
    const Case cases[] = {
        {"v1 ambient light", 1, true, "m_AmbientLight", "m_AmbientIntensity", 0, 1.0f, 1.0f, 3, 1.0f, 1.0f, 0.2f, 0.2f, 0.2f},
        {"v1 old name", 1, true, "m_Ambient", "m_AmbientIntensity", 0, 1.0f, 1.0f, 3, 1.0f, 1.0f, 0.2f, 0.2f, 0.2f},
        {"v3 flat takes equator", 3, false, "", "m_AmbientIntensity", 3, 1.0f, 1.0f, 3, 1.0f, 1.0f, 0.3f, 0.3f, 0.1f},
        {"v5 skybox linear", 5, false, "", "m_AmbientIntensity", 0, 0.5f, 2.0f, 0, kHalfToGamma, 1.3703509f, 0.4f * kHalfToGamma,
         0.3f * kHalfToGamma, 0.1f * kHalfToGamma},
        {"v5 trilight", 5, false, "", "m_AmbientIntensity", 1, 0.5f, 0.0f, 1, 0.5f, 0.0f, 0.2f, 0.15f, 0.05f},
        {"v6 only scales", 6, false, "", "m_AmbientSkyboxAmount", 0, 0.5f, 2.0f, 0, 0.5f, 2.0f, 0.2f, 0.15f, 0.05f},
        {"v7 as stored", 7, false, "", "m_AmbientIntensity", 0, 0.5f, 2.0f, 0, 0.5f, 2.0f, 0.4f, 0.3f, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // A fresh object per row restores the default colours: sky 0.4, equator 0.3, ground 0.1
        // and ambient light 0.2. Version 1 spreads the ambient light over all three and switches
        // to mode 3, while version 3 in mode 3 copies the equator into the sky and leaves the
        // ground alone.
        OlderRenderSettings old;
        old.version = c.version;
        old.storeAmbientLight = c.storeAmbientLight;
        old.ambientLightName = c.ambientLightName;
        old.intensityName = c.intensityName;
        old.mode = c.mode;
        old.intensity = c.intensity;
        old.reflectionIntensity = c.reflection;
        ScopedManager<RenderSettings> settings;
        Convert(old, *settings);
        EXPECT_EQ(settings->m_AmbientMode, c.mode_);
        EXPECT_NEAR(settings->m_AmbientIntensity, c.intensity_, 1e-4f);
        EXPECT_NEAR(settings->m_ReflectionIntensity, c.reflection_, 1e-4f);
        // Up to version 6 the intensity is multiplied into the whole colour, alpha included, so a
        // stored alpha of 1 reads back as the intensity. Version 7 leaves the colours as stored.
        const float a = c.version <= 6 ? c.intensity_ : 1.0f;
        ExpectColor(settings->m_AmbientSkyColor, c.sky, c.sky, c.sky, a);
        ExpectColor(settings->m_AmbientEquatorColor, c.equator, c.equator, c.equator, a);
        ExpectColor(settings->m_AmbientGroundColor, c.ground, c.ground, c.ground, a);
    }
}

TEST_F(RenderSettingsTest, GammaSpaceKeepsTheAmbientIntensity)
{
    UseColorSpace(0);
    OlderRenderSettings old;
    // The same version and mode as the skybox row above, but without the linear space the 0.5 must
    // not become 0.7354.
    old.version = 5;
    old.intensity = 0.5f;
    ScopedManager<RenderSettings> settings;
    Convert(old, *settings);
    EXPECT_FLOAT_EQ(settings->m_AmbientIntensity, 0.5f);
}

TEST_F(RenderSettingsTest, LinearToGammaCurve)
{
    const struct
    {
        // Negative input gives 0, and small values follow the linear part: 0.002 * 12.92 =
        // 0.02584. Above 1 the curve is a plain power, 2^(1 / 2.2) = 1.37035, where the sRGB
        // formula would give about 1.353.
        float in, out;
    } rows[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.002f, 0.02584f}, {0.5f, 0.7353569f}, {1.0f, 1.0f}, {2.0f, 1.3703509f}};
    for (const auto& row : rows)
        EXPECT_NEAR(LinearToGammaSpace(row.in), row.out, 1e-5f) << row.in;
}

TEST_F(RenderSettingsTest, DefaultsAndConsistencyClamps)
{
    ScopedManager<RenderSettings> settings;
    settings->Reset();
    EXPECT_FALSE(settings->m_Fog);
    EXPECT_EQ(settings->m_FogMode, 3);
    EXPECT_FLOAT_EQ(settings->m_FogDensity, 0.01f);
    ExpectColor(settings->m_AmbientSkyColor, 0.212f, 0.227f, 0.259f, 1.0f);
    EXPECT_EQ(settings->m_DefaultReflectionResolution, 128);
    ExpectColor(settings->m_IndirectSpecularColor, 0.0f, 0.0f, 0.0f, 1.0f);

    // Each of these is out of range, or out of order with its neighbour, and is checked after the
    // loop. The first pass repairs them, and the later passes must leave the repaired values as
    // they are.
    settings->m_FogDensity = 3.0f;
    settings->m_HaloStrength = -1.0f;
    settings->m_LinearFogStart = 10.0f;
    settings->m_LinearFogEnd = 5.0f;
    settings->m_ReflectionBounces = 9;
    const struct
    {
        // Anything below 2 is raised to 2. The row with 3 shows that the value is not rounded to a
        // power of two.
        int32_t in, out;
    } resolutions[] = {{1, 2}, {0, 2}, {-4, 2}, {2, 2}, {3, 3}};
    for (const auto& row : resolutions)
    {
        settings->m_DefaultReflectionResolution = row.in;
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_DefaultReflectionResolution, row.out);
    }
    EXPECT_EQ(settings->m_FogDensity, 1.0f);
    EXPECT_EQ(settings->m_HaloStrength, 0.0f);
    // An end before the start is moved to just past it, 10 + 0.01, which keeps the linear fog
    // range from being empty.
    EXPECT_FLOAT_EQ(settings->m_LinearFogEnd, 10.01f);
    EXPECT_EQ(settings->m_ReflectionBounces, 5);
}

// The stored ambient light is made usable as it is read, by one table of
// every channel of the three colours and the intensity: NaN takes the
// default, an infinity or a huge value is clamped into 0..16, each with one
// warning naming the value; values in range read without a word.
TEST_F(RenderSettingsTest, StoredAmbientLightIsMadeFiniteWithOneWarning)
{
    ScopedManager<RenderSettings> settings;
    settings->Reset();
    // Names one float of the settings: either value is set, or color and channel are set together
    // and value is null.
    struct Slot
    {
        std::string name;
        float RenderSettings::*value;
        ColorRGBAf RenderSettings::*color;
        float ColorRGBAf::*channel;
    };
    // Ends up with 13 slots: the intensity plus four channels for each of three colours. Each is
    // tried with all eight values below.
    std::vector<Slot> slots = {{"m_AmbientIntensity", &RenderSettings::m_AmbientIntensity, nullptr, nullptr}};
    for (const auto& [name, color] : {std::pair{"m_AmbientSkyColor", &RenderSettings::m_AmbientSkyColor},
                                      std::pair{"m_AmbientEquatorColor", &RenderSettings::m_AmbientEquatorColor},
                                      std::pair{"m_AmbientGroundColor", &RenderSettings::m_AmbientGroundColor}})
        for (const auto& [suffix, channel] :
             {std::pair{".r", &ColorRGBAf::r}, std::pair{".g", &ColorRGBAf::g}, std::pair{".b", &ColorRGBAf::b}, std::pair{".a", &ColorRGBAf::a}})
            slots.push_back(Slot{std::string(name) + suffix, nullptr, color, channel});
    // Returns a reference, so the same helper reads the default, plants the bad value and reads
    // the repaired one.
    auto at = [&](const Slot& slot) -> float& { return slot.value != nullptr ? (*settings).*slot.value : ((*settings).*slot.color).*slot.channel; };
    {
        // Checks first that the defaults cause no message; otherwise the exact count of one below
        // would say nothing about the planted value.
        LogCapture quiet;
        settings->CheckConsistency();
        EXPECT_EQ(quiet.Messages().size(), 0u);
    }
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float stored;
        // For the NaN row these bounds are not used, because the result is compared with the
        // slot's default instead.
        float lowest, highest; // what is used
    } values[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f}, {inf, 16.0f, 16.0f}, {-inf, 0.0f, 0.0f}, {3.4e38f, 16.0f, 16.0f},
                  {-3.4e38f, 0.0f, 0.0f},  {1e30f, 16.0f, 16.0f},        {16.5f, 16.0f, 16.0f}, {-0.5f, 0.0f, 0.0f}};
    for (const Slot& slot : slots)
        for (const auto& row : values)
        {
            // Brings back every default before the next value is planted, so only one slot is bad
            // at a time.
            settings->Reset();
            // Has to be read after Reset and before the slot is overwritten, since it is the value
            // a NaN must fall back to.
            const float fallback = at(slot);
            at(slot) = row.stored;
            // Starts capturing after Reset, so only messages from CheckConsistency are counted.
            LogCapture log;
            settings->CheckConsistency();
            const float used = at(slot);
            const std::string what = slot.name + " = " + std::to_string(row.stored);
            EXPECT_TRUE(std::isnan(row.stored) ? used == fallback : used >= row.lowest && used <= row.highest) << what << " reads as " << used;
            ASSERT_EQ(log.Messages().size(), 1u) << what;
            // The space after the name closes it, so a message about a longer name starting the
            // same way does not match.
            EXPECT_EQ(log.Count("RenderSettings: the stored ambient light is not finite or out of 0..16: " + slot.name + " "), 1u) << what;
        }
}

TEST(RenderSettingsFog, ValuesPerMode)
{
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 1.0f);
    // The start of 1, end of 2 and density of 0.5 passed in are ignored while fog is off. Far-away
    // distances and zero density come back instead.
    const FogValues off = CalculateFogValues(false, kFogExp, 0.5f, 1, 2, grey, false);
    EXPECT_EQ(off.mode, int32_t(kFogDisabled));
    EXPECT_EQ(off.start.x, 10000.0f);
    EXPECT_EQ(off.end.w, 20000.0f);
    EXPECT_EQ(off.density.x, 0.0f);
    EXPECT_EQ(off.params, Vector4f(0, 0, 0, 0));

    const FogValues exp = CalculateFogValues(true, kFogExp, 0.5f, 0, 300, grey, false);
    // x is density / sqrt(ln 2) = 0.5 / 0.83255 and y is density / ln 2 = 0.5 / 0.69315. They
    // serve the squared and plain exponential modes; z and w belong to linear fog and stay 0.
    EXPECT_FLOAT_EQ(exp.params.x, 0.6005612f);
    EXPECT_FLOAT_EQ(exp.params.y, 0.7213475f);
    EXPECT_EQ(exp.params.z, 0.0f);
    EXPECT_EQ(exp.params.w, 0.0f);

    const FogValues linear = CalculateFogValues(true, kFogLinear, 0.1f, 10, 20, grey, true);
    // z is -1 / (end - start) and w is end / (end - start), so distance * z + w runs from 1 at
    // distance 10 down to 0 at distance 20.
    EXPECT_FLOAT_EQ(linear.params.z, -0.1f);
    EXPECT_FLOAT_EQ(linear.params.w, 2.0f);
    // The last argument asks for linear colour: 0.5 becomes 0.21404 while alpha is kept at 1.
    EXPECT_NEAR(linear.color.x, 0.21404114f, 1e-6f);
    EXPECT_EQ(linear.color.w, 1.0f);
    // Start = end: no division.
    const FogValues flat = CalculateFogValues(true, kFogLinear, 0.1f, 10, 10, grey, false);
    EXPECT_EQ(flat.params.z, 0.0f);
    EXPECT_EQ(flat.params.w, 0.0f);
    // Squared exponential fog: distance * density is 2 * 0.5 = 1, so the amount is 1 - exp(-1),
    // about 0.632.
    EXPECT_NEAR(ComputeExp2FogAmount(2, 0.5f), 1.0f - std::exp(-1.0f), 1e-6f);
}

TEST(RenderSettingsFog, ApplyFogSetsOnlyItsModesKeyword)
{
    // Keywords are registered before the state is created and before the first lookup by name.
    ShaderKeywordRegistry::RegisterBuiltins();
    GlobalShaderState::Create();
    ScopedManager<RenderSettings> settings;
    settings->m_Fog = true;
    settings->m_FogMode = kFogExp;
    settings->ApplyFog();
    const ShaderKeywordSet& keywords = GetGlobalShaderState()->GetKeywords();
    EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordRegistry::GetOrCreate("FOG_EXP")));
    EXPECT_FALSE(keywords.IsEnabled(ShaderKeywordRegistry::GetOrCreate("FOG_LINEAR")));
    EXPECT_FALSE(keywords.IsEnabled(ShaderKeywordRegistry::GetOrCreate("FOG_EXP2")));
    // No ApplyFog follows: switching fog off must clear the keyword by itself.
    settings->SetFogEnabled(false);
    EXPECT_FALSE(GetGlobalShaderState()->GetKeywords().IsEnabled(ShaderKeywordRegistry::GetOrCreate("FOG_EXP")));
    GlobalShaderState::Destroy();
}

namespace
{
// 16 pi / 17 and the basis and lobe constants reduce to these fractions for
// a light straight up.
constexpr float kUpConstant = 4.0f / 17.0f;
// The linear term for y: 16 pi / 17 times the basis factor 3 / (4 pi) times the lobe factor 2/3
// gives 8/17.
constexpr float kUpY = 8.0f / 17.0f;
constexpr float kUpZZ = -1.25f / 17.0f;
// The x^2 - y^2 term, with 15 / (16 pi) as its factor and y = 1. Evaluated straight up the four
// terms add to (4 + 8 + 1.25 + 3.75) / 17 = 1, so the light returns its full colour in its own
// direction.
constexpr float kUpXXYY = -3.75f / 17.0f;
} // namespace

TEST(RenderSettingsAmbient, EffectiveProbePerMode)
{
    SphericalHarmonicsL2 stored;
    stored.Clear();
    // These two entries sit in different channels and bands, so a mode that uses the stored probe
    // can be told from one that builds its own.
    stored.GetCoefficient(0, 0) = 0.5f;
    stored.GetCoefficient(1, 4) = 0.25f;
    const ColorRGBAf red(1, 0, 0, 1), black(0, 0, 0, 1), grey(0.5f, 0.5f, 0.5f, 1);

    // Trilight: equator as the base, a red sky above.
    SphericalHarmonicsL2 tri = CalculateEffectiveAmbientProbe(kAmbientTrilight, false, stored, 1, red, black, black);
    // Only the red sky differs from the black equator, so red holds the pure upward light and
    // green must stay exactly zero. Index 1 is y, 6 is 3z^2 - 1 and 8 is x^2 - y^2.
    EXPECT_NEAR(tri.GetCoefficient(0, 0), kUpConstant, 1e-6f);
    EXPECT_NEAR(tri.GetCoefficient(0, 1), kUpY, 1e-6f);
    EXPECT_NEAR(tri.GetCoefficient(0, 6), kUpZZ, 1e-6f);
    EXPECT_NEAR(tri.GetCoefficient(0, 8), kUpXXYY, 1e-6f);
    for (int i : {2, 3, 4, 5, 7})
        EXPECT_NEAR(tri.GetCoefficient(0, i), 0.0f, 1e-7f) << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(tri.GetCoefficient(1, i), 0.0f) << i;

    // Equal colours leave only the constant term, linearised.
    for (int32_t mode : {int32_t(kAmbientTrilight), int32_t(kAmbientFlat), int32_t(kAmbientSkybox), 7})
    {
        SCOPED_TRACE(mode);
        // Mode 7 is no known mode and must behave like the flat one. With equal colours the
        // trilight has no difference to add above or below the base, which leaves a constant
        // probe.
        const SphericalHarmonicsL2 flat = CalculateEffectiveAmbientProbe(mode, false, stored, 1, grey, grey, grey);
        EXPECT_NEAR(flat.GetCoefficient(2, 0), 0.21404114f, 1e-6f);
        for (int i = 1; i < 9; ++i)
            EXPECT_NEAR(flat.GetCoefficient(2, i), 0.0f, 1e-7f);
    }
    // Flat takes the sky colour only; so does a skybox without a material.
    for (int32_t mode : {int32_t(kAmbientFlat), int32_t(kAmbientSkybox)})
        EXPECT_EQ(CalculateEffectiveAmbientProbe(mode, false, stored, 1, grey, red, red).GetCoefficient(0, 0),
                  CalculateEffectiveAmbientProbe(mode, false, stored, 1, grey, black, black).GetCoefficient(0, 0));

    // A skybox material uses the stored probe at the linearised intensity.
    const SphericalHarmonicsL2 sky = CalculateEffectiveAmbientProbe(kAmbientSkybox, true, stored, 0.5f, red, red, red);
    // The intensity of 0.5 is linearised to 0.21404 before it scales every coefficient. The three
    // red colours passed along have no effect.
    EXPECT_NEAR(sky.GetCoefficient(0, 0), 0.5f * 0.21404114f, 1e-6f);
    EXPECT_NEAR(sky.GetCoefficient(1, 4), 0.25f * 0.21404114f, 1e-6f);
    // Custom: the stored probe as it is.
    const SphericalHarmonicsL2 custom = CalculateEffectiveAmbientProbe(kAmbientCustom, false, stored, 0.5f, red, red, red);
    // Compared byte by byte: a custom probe ignores the intensity of 0.5 as well as the colours.
    EXPECT_EQ(std::memcmp(custom.sh, stored.sh, sizeof(stored.sh)), 0);
}

TEST(RenderSettingsAmbient, IndirectSpecularColor)
{
    SphericalHarmonicsL2 stored;
    stored.Clear();
    stored.GetCoefficient(0, 0) = 0.5f;
    stored.GetCoefficient(1, 0) = 0.25f;
    // Without a skybox material the result is opaque black, whatever the probe and intensity hold.
    ExpectColor(CalculateIndirectSpecularColor(false, stored, 2, true), 0, 0, 0, 1);
    // The constant terms times the intensity: 0.5 * 2 = 1 and 0.25 * 2 = 0.5. The intensity itself
    // is returned in alpha.
    ExpectColor(CalculateIndirectSpecularColor(true, stored, 2, false), 1, 0.5f, 0, 2);
    // The scaling comes before the gamma conversion: 0.25 * 2 = 0.5 becomes 0.7354. Converting
    // first would give more than 1. Alpha is not converted.
    ExpectColor(CalculateIndirectSpecularColor(true, stored, 2, true), 1, 0.7353569f, 0, 2);
}

TEST(RenderSettingsAmbient, ShaderConstantPacking)
{
    SphericalHarmonicsL2 sh;
    sh.Clear();
    Vector4f out[kSHShaderConstantCount];
    SetSHShaderConstants(sh, out);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], Vector4f(0, 0, 0, 0)) << i;
    // The last w is a constant 1 and does not come from the probe, so it is present even for an
    // empty one.
    EXPECT_EQ(out[6], Vector4f(0, 0, 0, 1));

    // Numbers the floats 1 to 27, nine per channel, so each packed component shows which
    // coefficient it came from.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = float(i + 1);
    SetSHShaderConstants(sh, out);
    // Green: coefficients 10..18.
    EXPECT_EQ(out[1], Vector4f(13, 11, 12, 10 - 16));
    // The other half of that split: the z^2 component carries 3 * 16 = 48, so the shader needs
    // only z^2 and no extra constant.
    EXPECT_EQ(out[4], Vector4f(14, 15, 48, 17));
    // The x^2 - y^2 coefficients of red, green and blue share one vector.
    EXPECT_EQ(out[6], Vector4f(9, 18, 27, 1));
}

TEST_F(RenderSettingsTest, ApplyRenderSettingsFillsTheGlobalState)
{
    ShaderKeywordRegistry::RegisterBuiltins();
    GlobalShaderState::Create();
    UseColorSpace(1);
    ScopedManager<RenderSettings> settings;
    settings->m_AmbientMode = kAmbientFlat;
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    // White on purpose: flat mode must take the sky colour alone, so any trace of this in the
    // probe would show.
    settings->m_AmbientEquatorColor = ColorRGBAf(1, 1, 1, 1);
    // Values that can't be the result, so the check for black below proves they were overwritten
    // and not merely left alone.
    settings->m_IndirectSpecularColor = ColorRGBAf(9, 9, 9, 9);
    settings->m_Fog = true;
    settings->m_FogMode = kFogExp2;
    Object* saved = GetGameManager(kRenderSettingsIndex);
    // The callback finds the settings through the manager table, so they have to be installed
    // before it is invoked. The old entry goes back right after, and the checks below read what
    // the callback left behind.
    SetGameManager(kRenderSettingsIndex, settings.Get());
    // Applied when the active scene changes, as when it loads.
    GetGlobalCallbacks().activeSceneChanged.Invoke(nullptr, nullptr);
    SetGameManager(kRenderSettingsIndex, saved);

    GlobalShaderState& state = *GetGlobalShaderState();
    const ShaderPropertySheet& sheet = state.GetProperties();
    using namespace LightingPropertyNames;
    // With no light set up, the light properties still exist and hold neutral values, among them a
    // black colour and a direction along z.
    EXPECT_EQ(sheet.GetVector(sheet.FindPropertyIndex(kLightPos, kShaderPropVector)), Vector4f(0, 0, 0, 1));
    EXPECT_EQ(sheet.GetVector(sheet.FindPropertyIndex(kLightDir, kShaderPropVector)), Vector4f(0, 0, 1, 0));
    EXPECT_EQ(sheet.GetVector(sheet.FindPropertyIndex(kLightColor, kShaderPropVector)), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(sheet.GetVector(sheet.FindPropertyIndex(kLightmapHDR, kShaderPropVector)), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(sheet.GetVector(sheet.FindPropertyIndex(kDynamicLightmapHDR, kShaderPropVector)), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(sheet.GetFloat(sheet.FindPropertyIndex(kLightAsQuad, kShaderPropFloat)), 0.0f);
    // An index of 0 or more means the property is present in the sheet; a missing one would give a
    // negative index.
    for (FastPropertyName name : {kLightTextureB0, kLightTexture0, kShadowMapTexture, kHaloFalloff})
        EXPECT_GE(sheet.FindTextureProperty(name), 0) << name.index;
    EXPECT_TRUE(state.GetKeywords().IsEnabled(ShaderKeywordRegistry::GetOrCreate("FOG_EXP2")));
    EXPECT_NEAR(settings->GetEffectiveAmbientProbe().GetCoefficient(0, 0), 0.21404114f, 1e-6f);
    EXPECT_EQ(settings->GetEffectiveAmbientProbe().GetCoefficient(0, 1), 0.0f);
    // No skybox material: no indirect specular.
    ExpectColor(settings->m_IndirectSpecularColor, 0, 0, 0, 1);

    const AmbientValues ambient = settings->GetAmbientValues();
    EXPECT_NEAR(ambient.sky.x, 0.21404114f, 1e-6f);
    // Half of the linearised sky, 0.21404 / 2, with alpha halved as well from 1 to 0.5.
    EXPECT_NEAR(ambient.lightModelAmbient.x, 0.10702057f, 1e-6f);
    EXPECT_EQ(ambient.lightModelAmbient.w, 0.5f);
    EXPECT_EQ(ambient.equator, Vector4f(1, 1, 1, 1));
    EXPECT_EQ(ambient.indirectSpecular, Vector4f(0, 0, 0, 1));
    // GetAmbientValues looks up the colour space on each call, so the same sky now comes back as
    // the plain 0.5 without applying the settings again.
    UseColorSpace(0);
    EXPECT_EQ(settings->GetAmbientValues().sky.x, 0.5f);
    GlobalShaderState::Destroy();
}
