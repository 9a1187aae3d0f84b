/*
 * Makes the engine's built-in textures from per-pixel functions and publishes them.
 * CreateBuiltinTextures does its work once: it creates and fills the textures, records their names
 * and instance IDs in gTextures, and collects the default of each dimension in gTable. The table,
 * the default-texture hook and the device's built-in values are set last, because the final step
 * finds its textures by name. Pixel functions get no context argument, so gRotationRandom and
 * gDitherMask have to be prepared before the textures that use them.
 * DestroyBuiltinTexturesForTests clears the records and gCreated, which allows another round.
 */
#include "Runtime/textures/TextureBuiltins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/BuiltinTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/CubemapArray.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/Texture2DArray.h"
#include "Runtime/textures/Texture3D.h"

namespace
{
// Equal to the other flag set plus the bit of value 64. CreateBuiltinTexture applies this one, and
// NorvaDitherMask2D is switched to the other afterwards.
constexpr uint32_t kBuiltinTexture2DHideFlags = 125;
constexpr uint32_t kBuiltinHideFlags = 61;
constexpr int kBuiltinsCreatedFromCode = 4;

bool gCreated = false;
std::vector<std::pair<std::string, InstanceID>> gTextures;

// Fills "default TexEnvs" and the per-dimension table the shader lookups read.
BuiltinTextures gTable;

TextureID DefaultTextureHook(int32_t dimension)
{
    return GetDefaultTextureID(dimension);
}

void Remember(const char* name, Texture* texture)
{
    // A texture that could not be made is left out, so looking up its name gives null. The
    // instance ID is kept instead of a pointer, so an object destroyed elsewhere leaves no
    // dangling entry.
    if (texture != nullptr)
        gTextures.emplace_back(name, texture->GetInstanceID());
}

// Makes the object but no pixels: the caller still has to run InitTexture, fill the buffer and
// apply. Returns null when the object cannot be produced.
template<class T>
T* NewHidden(const char* name)
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeAfterLoad(kBuiltinsCreatedFromCode);
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->SetName(name);
    // Only a starting value; a caller that wants another colour space sets it before applying, as
    // NorvaDitherMask3D does.
    texture->SetStoredColorSpaceNoApply(1);
    return texture;
}

void Clamp(Texture& texture)
{
    texture.GetSettingsForWrite().m_WrapMode = 1;
    texture.ApplySettings();
}

uint8_t Quantize(float v)
{
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp comes first
    // because converting an out-of-range float to a byte is undefined.
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Writes one value in whichever of the two lookup formats the texture has: 0.5 becomes 32768 in 16
// bits or 128 in 8. There is no clamp, so callers must pass 0 to 1.
void StoreFraction(Texture2D& texture, uint8_t* pixel, float value)
{
    if (texture.GetTextureFormat() == kTexFormatAlphaLum16)
    {
        const uint16_t v = uint16_t(std::floor(value * 65535.0f + 0.5f));
        // Copied as bytes, since pixel is a byte pointer with no promise of 16-bit alignment.
        std::memcpy(pixel, &v, 2);
    }
    else
    {
        *pixel = uint8_t(std::floor(value * 255.0f + 0.5f));
    }
}

void Fill4(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

void NormalMapPixel(Texture2D&, uint8_t* p, int, int, int, int) { Fill4(p, 127, 127, 255, 127); }
void WhitePixel(Texture2D&, uint8_t* p, int, int, int, int) { Fill4(p, 255, 255, 255, 255); }
void BlackPixel(Texture2D&, uint8_t* p, int, int, int, int) { Fill4(p, 0, 0, 0, 0); }
void RedPixel(Texture2D&, uint8_t* p, int, int, int, int) { Fill4(p, 255, 0, 0, 0); }
void GreyPixel(Texture2D&, uint8_t* p, int, int, int, int) { Fill4(p, 127, 127, 127, 127); }
void DefaultPixel(Texture2D&, uint8_t* p, int, int, int, int) { Fill4(p, 128, 128, 128, 128); }
void RampPixel(Texture2D&, uint8_t* p, int x, int, int, int)
{
    // The ramp is 256 pixels wide, so x covers 0 to 255 exactly; a wider texture would wrap
    // around.
    const uint8_t v = uint8_t(x);
    Fill4(p, v, v, v, v);
}

// xorshift128, seeded so that each word is 1812433253 x the previous + 1 from 0.
struct RotationRandom
{
    // The sequence depends only on these four words. CreateBuiltinTextures puts them back before
    // filling, so each round gives the same rotation texture.
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
RotationRandom gRotationRandom;

void RandomRotationPixel(Texture2D&, uint8_t* p, int, int, int, int)
{
    // The low 23 bits, scaled by about 2^-23, form a fraction of a full turn, which 2 pi converts
    // to radians.
    const float angle = float(gRotationRandom.Next() & 8388607u) * 1.1920930e-7f * 6.2831855f;
    const float s = std::sin(angle), c = std::cos(angle);
    const uint8_t ra = Quantize(0.5f + 0.5f * c);
    // The four channels hold the rotation matrix cos, -sin, sin, cos, moved from -1..1 to 0..1. An
    // angle of 0 gives 255, 128, 128, 255.
    Fill4(p, ra, Quantize(0.5f - 0.5f * s), Quantize(0.5f + 0.5f * s), ra);
}

// A radial falloff of 1 minus the squared distance from the centre. Cutting the distance at 1
// makes everything outside the inscribed circle 0, corners included.
void HaloPixel(Texture2D&, uint8_t* p, int x, int y, int width, int height)
{
    const int hw = width / 2, hh = height / 2;
    // The half pixel centres the sample, so both halves mirror each other: at width 64, x = 31
    // gives -1/64 and x = 32 gives +1/64.
    const float u = (float(x - hw) + 0.5f) / float(hw);
    const float v = (float(y - hh) + 0.5f) / float(hh);
    *p = uint8_t(std::floor((1.0f - std::min(u * u + v * v, 1.0f)) * 255.0f + 0.5f));
}

// Falls off as 1 / (1 + 25t), then fades linearly to reach 0 at t = 1, where the curve alone would
// still be 1/26. At t = 0.82 the curve gives about 0.0465 and the fade halves it to about 0.023.
float LightAttenuation(float t)
{
    constexpr float kFadeStart = 0.64000005f;
    if (t > 1.0f)
        return 0.0f;
    const float a = 1.0f / (1.0f + 25.0f * t);
    if (t < kFadeStart)
        return a;
    return a * ((t - kFadeStart) / -0.35999995f + 1.0f);
}

void AttenuationPixel(Texture2D& texture, uint8_t* p, int x, int, int width, int)
{
    // Dividing by width, not width - 1, means the last entry of 1024 stands for t = 1023/1024 and
    // is not quite 0.
    StoreFraction(texture, p, LightAttenuation(float(x) / float(width)));
}

// Column x gives the base and row y the exponent of a normalised power lobe, which is then
// gamma-encoded. The table is stored through StoreFraction, so the value has to stay within 0 to
// 1.
void SpecularPixel(Texture2D& texture, uint8_t* p, int x, int y, int width, int height)
{
    const float base = std::pow(float(x) / float(width - 1), 0.25f);
    // Subtracting a half keeps r below 1 on the last row: 63 / 63.5 is about 0.992 at height 64.
    const float r = float(y) / (float(height) - 0.5f);
    // The offset 0.03 keeps the logarithm's argument above 0, and the largest sum, 0.998, keeps it
    // below 1. The logarithm is therefore never 0, and the division on the next line is defined.
    float power = std::log2((1.0f - r) * 0.968f + 0.03f);
    power = (10.0f / power) * (10.0f / power) * 0.25f;
    float value = std::clamp(std::pow(base, power) * ((power + 2.0f) / 6.2831855f) / 445.72195f, 0.0f, 1.0f);
    // The sRGB transfer curve: a linear piece near black, a power of 1/2.4 above it. A value of 1
    // is left as it is.
    if (value <= 0.0031308f)
        value *= 12.92f;
    else if (value < 1.0f)
        value = 1.055f * std::pow(value, 0.41666669f) - 0.055f;
    // Fades the last column to 0 over the first rows, where the exponent is huge and only that
    // column is bright. At height 64 this covers rows 0 to 3: row 0 becomes 0, row 3 is scaled by
    // about 0.94.
    if (x >= width - 1 && r <= 0.05f)
        value *= r / 0.05f;
    StoreFraction(texture, p, value);
}

// 16 layers of 4x4 bytes: layers 0-7 set 0-7 pixels, layers 8-15 set 9-16.
void BuildDitherMask(uint8_t (&mask)[256])
{
    // The ranks 0 to 7 give the order in which eight of the pixels switch on. The value 9 is above
    // every i, so those pixels stay off in layers 0 to 7 and on in layers 8 to 15.
    static const int kRank[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            // Layers i and 15 - i are complements. For i = 7, layer 7 sets the 7 pixels with ranks
            // 0 to 6, and layer 8 sets the other 9.
            mask[16 * i + j] = kRank[j] < i ? 255 : 0;
            mask[16 * (15 - i) + j] = kRank[j] >= i ? 255 : 0;
        }
}

// Must be filled by BuildDitherMask before DitherPixel runs. At width 4 and height 64 its 16
// layers lie one below the other, layer n starting at row 4n.
uint8_t gDitherMask[256];
void DitherPixel(Texture2D&, uint8_t* p, int x, int y, int width, int)
{
    *p = gDitherMask[y * width + x];
}

TextureID IDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

Cubemap* CreateBuiltinCube(const char* name, uint8_t value)
{
    Cubemap* cube = NewHidden<Cubemap>(name);
    // A cube whose storage failed is still returned, so that it gets remembered and can be
    // destroyed later.
    if (cube == nullptr || !cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6))
        return cube;
    for (int face = 0; face < 6; ++face)
        Fill4(cube->GetTextureData()->GetImageData(face), value, value, value, value);
    cube->ApplyWithoutMipMaps();
    Clamp(*cube);
    return cube;
}

void SetBuiltinTextureProperties()
{
    if (!IsGfxDeviceCreated())
        return;
    // The position in this list is the index of the device's built-in value, so entries must not
    // be reordered or dropped; repeated names give several values the same texture.
    const char* const kSources[] = {"NorvaWhite",         "NorvaBlack",         "NorvaRed",          "NorvaGrey",         "NorvaGrey",
                                    "NorvaGrayscaleRamp", "NorvaGrayscaleRamp", "NorvaNormalMap",    "NorvaBlackCube",    "NorvaBlack",
                                    "NorvaBlack",         "NorvaBlack",         "NorvaBlack",        "NorvaBlack",        "NorvaBlack",
                                    "NorvaDitherMask3D",  "NorvaDitherMask2D",  "NorvaRandomRotation", "NorvaNHxRoughness", "NorvaBlackCube"};
    ShaderTextureValue* values = GetGfxDevice().GetBuiltinTextures();
    for (int i = 0; i < int(sizeof(kSources) / sizeof(kSources[0])); ++i)
    {
        const Texture* texture = FindBuiltinTexture(kSources[i]);
        // A texture that was not made, such as the 3D dither mask without volume support, gives an
        // empty ID and kTexDimNone.
        values[i].textureID = IDOf(texture);
        values[i].dimension = texture != nullptr ? texture->GetDimension() : kTexDimNone;
    }
}
} // namespace

void FillTexturePixels(Texture2D& texture, BuiltinPixelFunction pixelFunction)
{
    SharedTextureData* data = texture.GetTextureData();
    if (data == nullptr || !data->HasStorage())
        return;
    const int width = data->GetWidth(), height = data->GetHeight();
    // The step from pixel to pixel, so a pixel function must write no more than this many bytes.
    // CreateBuiltinTexture has to pair each function with a fitting format.
    const int bytes = GetBytesPerPixel(data->GetFormat());
    uint8_t* pixel = data->GetData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += bytes)
            pixelFunction(texture, pixel, x, y, width, height);
}

Texture2D* CreateBuiltinTexture(const char* name, int width, int height, TextureFormat format, BuiltinPixelFunction pixelFunction, int colorSpace,
                                bool mipMaps)
{
    Texture2D* texture = NewTexture2D(kBuiltinsCreatedFromCode, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinTexture2DHideFlags);
    if (!texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipMapsFlag : 0, 1))
    {
        // Destroyed here because the caller gets only null and could not reach the half-made
        // object.
        DestroyObject(texture);
        return nullptr;
    }
    texture->SetStoredColorSpaceNoApply(colorSpace);
    if (name != nullptr)
        texture->SetName(name);
    texture->GetSettingsForWrite().m_Aniso = 0;
    // The pixels must be in place before the apply call below, which is also what derives the mip
    // levels when they are wanted.
    FillTexturePixels(*texture, pixelFunction);
    if (mipMaps)
        texture->ApplyWithMipMaps();
    else
        texture->ApplyWithoutMipMaps();
    return texture;
}

Texture2D* CreateBuiltinTexture16(const char* name, int width, int height, BuiltinPixelFunction pixelFunction, int colorSpace, bool mipMaps)
{
    return CreateBuiltinTexture(name, width, height, kTexFormatAlphaLum16, pixelFunction, colorSpace, mipMaps);
}

Texture* FindBuiltinTexture(const char* name)
{
    // A linear search by text, which suits the small list. The stored ID is resolved to an object
    // on each call.
    for (const auto& entry : gTextures)
        if (entry.first == name)
            return PPtr<Texture>(entry.second);
    return nullptr;
}

void CreateBuiltinTextures()
{
    if (gCreated)
        return;
    // Set before any texture is made, so a texture that fails is not tried again until the test
    // function clears the flag.
    gCreated = true;
    gRotationRandom = RotationRandom();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The lookup tables take 16 bits where the device allows it. The last attenuation entry, about
    // 0.0001, is stored as 7 of 65535 but would round to 0 in 8 bits.
    const bool sixteenBit = caps.supportsTextureFormat[kTexFormatAlphaLum16] != 0;
    auto lookup = [&](const char* name, int width, int height, BuiltinPixelFunction function) {
        return sixteenBit ? CreateBuiltinTexture16(name, width, height, function, 0, false)
                          : CreateBuiltinTexture(name, width, height, kTexFormatAlpha8, function, 0, false);
    };

    Remember("NorvaNormalMap", CreateBuiltinTexture("NorvaNormalMap", 4, 4, kTexFormatRGBA32, NormalMapPixel, 0, false));
    Texture2D* white = CreateBuiltinTexture("NorvaWhite", 4, 4, kTexFormatRGBA32, WhitePixel, 1, false);
    Remember("NorvaWhite", white);
    Texture2D* black = CreateBuiltinTexture("NorvaBlack", 4, 4, kTexFormatRGBA32, BlackPixel, 1, false);
    Remember("NorvaBlack", black);
    Remember("NorvaRandomRotation", CreateBuiltinTexture("NorvaRandomRotation", 16, 16, kTexFormatRGBA32, RandomRotationPixel, 0, false));
    Remember("NorvaRed", CreateBuiltinTexture("NorvaRed", 4, 4, kTexFormatRGBA32, RedPixel, 1, true));
    Remember("NorvaGrey", CreateBuiltinTexture("NorvaGrey", 4, 4, kTexFormatRGBA32, GreyPixel, 1, false));
    Texture2D* ramp = CreateBuiltinTexture("NorvaGrayscaleRamp", 256, 2, kTexFormatRGBA32, RampPixel, 0, false);
    Remember("NorvaGrayscaleRamp", ramp);
    Texture2D* halo = CreateBuiltinTexture("NorvaHalo", 64, 64, kTexFormatAlpha8, HaloPixel, 0, false);
    Remember("NorvaHalo", halo);
    Texture2D* attenuation = lookup("NorvaAttenuation", 1024, 1, AttenuationPixel);
    Remember("NorvaAttenuation", attenuation);
    for (Texture2D* clamped : {ramp, halo, attenuation})
        if (clamped != nullptr)
            Clamp(*clamped);

    Cubemap* blackCube = CreateBuiltinCube("NorvaBlackCube", 0);
    Remember("NorvaBlackCube", blackCube);
    Texture2D* default2D = CreateBuiltinTexture("NorvaDefault2D", 16, 16, kTexFormatRGBA32, DefaultPixel, 1, false);
    Remember("NorvaDefault2D", default2D);
    // Starts from an empty table, so a dimension the device lacks keeps no ID from an earlier
    // round.
    gTable = BuiltinTextures();
    gTable.defaultIDs[kTexDim2D] = IDOf(default2D);
    if (caps.supports3DTextures)
    {
        Texture3D* volume = NewHidden<Texture3D>("NorvaDefault3D");
        if (volume != nullptr && volume->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            Fill4(volume->GetPixelData(), 128, 128, 128, 128);
            volume->Apply(false);
        }
        // Remembered even when InitTexture failed, so that the object can still be found and
        // destroyed.
        Remember("NorvaDefault3D", volume);
        gTable.defaultIDs[kTexDim3D] = IDOf(volume);
    }
    if (caps.supports2DArrayTextures)
    {
        Texture2DArray* array = NewHidden<Texture2DArray>("NorvaDefault2DArray");
        if (array != nullptr && array->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            Fill4(array->GetPixelData(), 128, 128, 128, 128);
            array->Apply(false);
        }
        Remember("NorvaDefault2DArray", array);
        gTable.defaultIDs[kTexDim2DArray] = IDOf(array);
    }
    if (caps.supportsCubeArrayTextures)
    {
        CubemapArray* cubes = NewHidden<CubemapArray>("NorvaDefaultCubeArray");
        if (cubes != nullptr && cubes->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            for (int face = 0; face < 6; ++face)
                Fill4(cubes->GetPixelData() + face * cubes->GetFaceSize(), 128, 128, 128, 128);
            cubes->Apply(false);
        }
        Remember("NorvaDefaultCubeArray", cubes);
        gTable.defaultIDs[kTexDimCubeArray] = IDOf(cubes);
    }
    Cubemap* defaultCube = CreateBuiltinCube("NorvaDefaultCube", 128);
    Remember("NorvaDefaultCube", defaultCube);
    gTable.defaultIDs[kTexDimCube] = IDOf(defaultCube);

    // Taken before dimension 1 gets its default, so that property stays empty.
    const int32_t texEnvsName = MakeFastPropertyName("default TexEnvs").index;
    // Shares the IDs gathered so far with the shader lookups. A dimension skipped for lack of
    // support gets the ID that the fresh table holds for it.
    for (int dimension = 0; dimension < kBuiltinTextureDimensionCount; ++dimension)
    {
        ShaderTextureValue& value = gTable.defaultTexEnvs[dimension];
        value.textureID = gTable.defaultIDs[dimension];
        value.dimension = dimension;
        value.declaredDimension = dimension;
        value.defaultName = texEnvsName;
    }

    // Fills the bytes that both dither textures share: DitherPixel reads them one by one, and the
    // 3D version copies them whole.
    BuildDitherMask(gDitherMask);
    Texture2D* dither2D = CreateBuiltinTexture("NorvaDitherMask2D", 4, 64, kTexFormatAlpha8, DitherPixel, 0, false);
    if (dither2D != nullptr)
    {
        dither2D->SetHideFlags(kBuiltinHideFlags);
        dither2D->GetSettingsForWrite().m_FilterMode = 0;
        dither2D->GetSettingsForWrite().m_Aniso = 0;
        dither2D->ApplySettings();
    }
    Remember("NorvaDitherMask2D", dither2D);
    if (caps.supports3DTextures)
    {
        Texture3D* dither3D = NewHidden<Texture3D>("NorvaDitherMask3D");
        if (dither3D != nullptr && dither3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            dither3D->SetStoredColorSpaceNoApply(0);
            // The volume's 4 x 4 x 16 one-byte pixels are exactly the 256 bytes of the mask,
            // already in slice order.
            std::memcpy(dither3D->GetPixelData(), gDitherMask, sizeof(gDitherMask));
            dither3D->GetSettingsForWrite().m_FilterMode = 0;
            dither3D->GetSettingsForWrite().m_Aniso = 0;
            dither3D->Apply(false);
        }
        Remember("NorvaDitherMask3D", dither3D);
    }
    Texture2D* specular = lookup("NorvaNHxRoughness", 256, 64, SpecularPixel);
    if (specular != nullptr)
        Clamp(*specular);
    Remember("NorvaNHxRoughness", specular);

    gTable.defaultIDs[kTexDimAny] = IDOf(default2D);
    gTable.white = white;
    gTable.black = black;
    gTable.attenuation = attenuation;
    gTable.halo = halo;
    gTable.blackCube = blackCube;
    gTable.blackID = IDOf(black);
    gTable.blackCubeID = IDOf(blackCube);
    SetBuiltinTextures(gTable);
    // The current hooks are read, changed in one field and written back, so the other hooks keep
    // their values.
    ShaderPropertyHooks hooks = GetShaderPropertyHooks();
    hooks.defaultTexture = DefaultTextureHook;
    SetShaderPropertyHooks(hooks);
    // Has to follow every Remember call, since it finds its textures through gTextures.
    SetBuiltinTextureProperties();
}

void DestroyBuiltinTexturesForTests()
{
    // Looked up by ID, so an object that is already gone is skipped.
    for (const auto& entry : gTextures)
        if (Object* object = FindObjectByInstanceID(entry.second, true))
            DestroyObject(object);
    gTextures.clear();
    SetBuiltinTextures(BuiltinTextures());
    ShaderPropertyHooks hooks = GetShaderPropertyHooks();
    // Removed only while it is still this file's function; a hook that someone else installed
    // since then stays.
    if (hooks.defaultTexture == DefaultTextureHook)
    {
        hooks.defaultTexture = nullptr;
        SetShaderPropertyHooks(hooks);
    }
    gCreated = false;
}
