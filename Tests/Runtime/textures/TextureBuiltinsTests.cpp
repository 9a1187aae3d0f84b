/*
 * Creates the builtin textures under chosen device caps and checks their pixels, their hide flags
 * and the places that refer to them: lookup by name, the defaults for each dimension and the
 * device's numbered slots. SetUp switches on the optional features, and a test may switch some off
 * again, but only before CreateBuiltinTextures, which decides from the caps what to make. TearDown
 * destroys the textures and then puts the caps back, so that the next test starts from nothing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/textures/CubemapArray.h"
#include "Runtime/textures/Texture3D.h"
#include "Runtime/textures/TextureBuiltins.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"

class TextureBuiltinsTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The whole struct is copied before any field is changed; TearDown relies on this copy.
        m_Saved = caps;
        caps.supportsTextureFormat[kTexFormatAlphaLum16] = 1;
        caps.supports3DTextures = true;
        caps.supports2DArrayTextures = true;
        caps.supportsCubeArrayTextures = true;
        caps.maxTextureArraySlices = 16;
    }
    void TearDown() override
    {
        // A repeated CreateBuiltinTextures creates nothing, so textures left alive here would be
        // handed to the next test, even though it may have set other caps.
        DestroyBuiltinTexturesForTests();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Only the five fields that SetUp overrides are put back. A test that changes another
        // field needs its own line here or its own clean-up.
        caps.supportsTextureFormat[kTexFormatAlphaLum16] = m_Saved.supportsTextureFormat[kTexFormatAlphaLum16];
        caps.supports3DTextures = m_Saved.supports3DTextures;
        caps.supports2DArrayTextures = m_Saved.supports2DArrayTextures;
        caps.supportsCubeArrayTextures = m_Saved.supportsCubeArrayTextures;
        caps.maxTextureArraySlices = m_Saved.maxTextureArraySlices;
        TextureTest::TearDown();
    }

    // Gives null both for an unknown name and for a texture of another type, so callers check the
    // result before using it.
    static Texture2D* Find2D(const char* name) { return dynamic_cast<Texture2D*>(FindBuiltinTexture(name)); }

    GraphicsCaps m_Saved;
};

TEST_F(TextureBuiltinsTest, LookupTablesAndRamp)
{
    CreateBuiltinTextures();
    Texture2D* attenuation = Find2D("NorvaAttenuation");
    ASSERT_NE(attenuation, nullptr);
    ASSERT_EQ(attenuation->GetTextureFormat(), kTexFormatAlphaLum16);
    const uint8_t* bytes = attenuation->GetTextureData()->GetData();
    uint16_t first, last;
    // Copied out with memcpy because the data is a byte array; reading it through a uint16_t
    // pointer would break the aliasing rules. Offset 1023 * 2 is the last of 1024 entries.
    std::memcpy(&first, bytes, 2);
    std::memcpy(&last, bytes + 1023 * 2, 2);
    EXPECT_EQ(first, 65535);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(attenuation->GetSettings().m_WrapMode, 1);

    Texture2D* ramp = Find2D("NorvaGrayscaleRamp");
    ASSERT_NE(ramp, nullptr);
    const uint8_t* pixels = ramp->GetTextureData()->GetData();
    EXPECT_EQ(std::memcmp(pixels, "\0\0\0\0", 4), 0);
    EXPECT_EQ(std::memcmp(pixels + 255 * 4, "\xff\xff\xff\xff", 4), 0);
    // The ramp is 256 pixels wide with four bytes each, so this is byte 1334: row 1, column 77,
    // third channel. A pixel's value equals its column.
    EXPECT_EQ(pixels[(256 + 77) * 4 + 2], 77) << "the second row repeats the first";

    Texture2D* halo = Find2D("NorvaHalo");
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetTextureData()->GetData()[0], 0) << "the corner lies outside the halo";
    // The halo has one byte per pixel, 64 to a row. At (32, 32) the formula below gives 1 - 2 *
    // (0.5/32)^2, about 0.9995, or 254.9 of 255, so a result of 255 also shows that the value is
    // rounded and not cut off.
    EXPECT_EQ(halo->GetTextureData()->GetData()[32 * 64 + 32], 255);
    EXPECT_EQ(halo->GetTextureData()->GetData()[32 * 64 + 48], 187) << "halfway out: 1 - (16.5/32)^2 - (0.5/32)^2";

    // Layer 3 of the dither mask sets three pixels, layer 12 thirteen.
    Texture2D* dither = Find2D("NorvaDitherMask2D");
    ASSERT_NE(dither, nullptr);
    int layer3 = 0, layer12 = 0;
    for (int j = 0; j < 16; ++j)
    {
        // Each layer takes 16 consecutive bytes, and the comparison adds 1 for every byte that is
        // set. The count is not simply the layer number, as layer 12 shows.
        layer3 += dither->GetTextureData()->GetData()[16 * 3 + j] == 255;
        layer12 += dither->GetTextureData()->GetData()[16 * 12 + j] == 255;
    }
    EXPECT_EQ(layer3, 3);
    EXPECT_EQ(layer12, 13);
    EXPECT_EQ(dither->GetHideFlags(), 61u);
    // 125 is 61 plus 64, so the white texture carries one flag bit more than the dither mask.
    EXPECT_EQ(Find2D("NorvaWhite")->GetHideFlags(), 125u);
}

TEST_F(TextureBuiltinsTest, DefaultsPropertiesAndASecondCallCreatesNothing)
{
    CreateBuiltinTextures();
    const Texture* default2D = FindBuiltinTexture("NorvaDefault2D");
    ASSERT_NE(default2D, nullptr);
    // The two lookups treat kTexDimAny differently: the texture ID falls back to the 2D default,
    // while the environment stays without a texture.
    EXPECT_EQ(GetDefaultTextureID(kTexDimAny).m_ID, default2D->GetTextureID().m_ID);
    EXPECT_FALSE(GetDefaultTexEnv(kTexDimAny)->textureID.IsValid());
    EXPECT_EQ(GetDefaultTexEnv(kTexDimCube)->textureID.m_ID, FindBuiltinTexture("NorvaDefaultCube")->GetTextureID().m_ID);
    EXPECT_EQ(GetDefaultTexEnv(kTexDimCube)->dimension, int32_t(kTexDimCube));
    EXPECT_EQ(GetDefaultTexEnv(kTexDim2D)->defaultName, MakeFastPropertyName("default TexEnvs").index);
    EXPECT_TRUE(GetDefaultTextureID(kTexDim3D).IsValid());
    EXPECT_EQ(GetBuiltinBlackCubeTextureID().m_ID, FindBuiltinTexture("NorvaBlackCube")->GetTextureID().m_ID);

    CubemapArray* cubes = dynamic_cast<CubemapArray*>(FindBuiltinTexture("NorvaDefaultCubeArray"));
    ASSERT_NE(cubes, nullptr);
    EXPECT_TRUE(cubes->Is<Texture>());
    EXPECT_EQ(cubes->GetDataWidth(), 1);
    EXPECT_EQ(cubes->GetCubemapCount(), 1);
    EXPECT_EQ(cubes->GetFormat(), kTexFormatRGBA32);
    EXPECT_EQ(cubes->GetStoredColorSpace(), 1);
    EXPECT_EQ(cubes->GetHideFlags(), 61u);
    // One cubemap of 1x1 faces in RGBA32 takes 6 * 4 = 24 bytes. All of them are 128, the alpha
    // bytes included.
    ASSERT_EQ(cubes->GetDataSize(), 24u);
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(cubes->GetPixelData()[i], 128) << i;
    EXPECT_TRUE(cubes->IsUploaded());
    EXPECT_EQ(GetDefaultTextureID(kTexDimCubeArray).m_ID, cubes->GetTextureID().m_ID);
    EXPECT_EQ(GetDefaultTexEnv(kTexDimCubeArray)->textureID.m_ID, cubes->GetTextureID().m_ID);
    EXPECT_EQ(GetDefaultTexEnv(kTexDimCubeArray)->dimension, int32_t(kTexDimCubeArray));

    // These entries are addressed by number, so the position of a texture in the table is part of
    // what is checked.
    const ShaderTextureValue* values = GetGfxDevice().GetBuiltinTextures();
    EXPECT_EQ(values[0].textureID.m_ID, FindBuiltinTexture("NorvaWhite")->GetTextureID().m_ID);
    EXPECT_EQ(values[8].dimension, kTexDimCube);
    EXPECT_EQ(values[15].textureID.m_ID, FindBuiltinTexture("NorvaDitherMask3D")->GetTextureID().m_ID);
    EXPECT_EQ(values[15].dimension, kTexDim3D);

    // The ID is noted before the second call. An unchanged ID and an empty call list together show
    // that the textures were kept, not destroyed and made again.
    const InstanceID white = FindBuiltinTexture("NorvaWhite")->GetInstanceID();
    device->ClearCalls();
    CreateBuiltinTextures();
    EXPECT_TRUE(device->Calls().empty());
    EXPECT_EQ(FindBuiltinTexture("NorvaWhite")->GetInstanceID(), white);
}

TEST_F(TextureBuiltinsTest, WithoutVolumesOrSixteenBitFormats)
{
    // These lines undo part of SetUp and must come before CreateBuiltinTextures. TearDown restores
    // all three fields.
    GetGraphicsCaps().supports3DTextures = false;
    GetGraphicsCaps().supportsCubeArrayTextures = false;
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16] = 0;
    CreateBuiltinTextures();
    EXPECT_EQ(FindBuiltinTexture("NorvaDefaultCubeArray"), nullptr);
    EXPECT_FALSE(GetDefaultTextureID(kTexDimCubeArray).IsValid());
    EXPECT_EQ(FindBuiltinTexture("NorvaDefault3D"), nullptr);
    EXPECT_EQ(FindBuiltinTexture("NorvaDitherMask3D"), nullptr);
    EXPECT_FALSE(GetDefaultTextureID(kTexDim3D).IsValid());
    // Slot 15 remains in the table without volume support, but with no texture and with dimension
    // kTexDimNone instead of kTexDim3D.
    const ShaderTextureValue& ditherLOD = GetGfxDevice().GetBuiltinTextures()[15];
    EXPECT_FALSE(ditherLOD.textureID.IsValid());
    EXPECT_EQ(ditherLOD.dimension, kTexDimNone);
    Texture2D* attenuation = Find2D("NorvaAttenuation");
    ASSERT_NE(attenuation, nullptr);
    // Without the 16-bit format the table is still created, with one byte per entry. Its first
    // entry is again the maximum, 255 in place of 65535.
    EXPECT_EQ(attenuation->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(attenuation->GetTextureData()->GetData()[0], 255);
}
