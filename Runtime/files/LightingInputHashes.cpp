/*
 * Chains SpookyHash steps into 128-bit hashes of the environment lighting and of single lights, so
 * a changed input shows up as a changed hash. Each step seeds the next through the same Hash128,
 * so the order, width and number of the hashed values are all part of the result. Around the
 * hashes stand helpers for the same glue: float buffers created, filled from a stream and
 * destroyed, light candidates filtered by bake mode, objects looked up by exact type, and cleared
 * textures.
 */
#include "Runtime/files/LightingInputHashes.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/textures/Texture2D.h"

namespace
{
// The awake mode of objects made by code.
constexpr int kCreatedFromCode = 4;
// The constant that closes every environment hash.
constexpr uint32_t kEnvironmentHashTail = 0x0C02D526u;

void HashBytes(Hash128& hash, const void* bytes, size_t length)
{
    // The two words go in as seeds and come out as the new hash, so a second call continues the
    // chain instead of starting again.
    SpookyHash::Hash128(bytes, length, &hash.u64[0], &hash.u64[1]);
}

template<class T>
void HashValue(Hash128& hash, const T& value)
{
    // Takes the raw bytes of the value, so T must have no padding; the callers here pass only 32-
    // and 64-bit integers.
    HashBytes(hash, &value, sizeof(value));
}

void HashLinearColor(Hash128& hash, const ColorRGBAf& color)
{
    const float linear[4] = {GILinearComponent(color.r), GILinearComponent(color.g), GILinearComponent(color.b), color.a};
    HashBytes(hash, linear, sizeof(linear));
}
} // namespace

GIFloatBuffer* CreateGIFloatBuffer(int32_t width, int32_t height)
{
    void* memory = NORVA_MALLOC_ALIGNED(kMemGI, sizeof(GIFloatBuffer), 16);
    if (memory == nullptr)
        return nullptr;
    // The record starts with null data, so a buffer without area can still go through
    // DestroyGIFloatBuffer.
    GIFloatBuffer* buffer = new (memory) GIFloatBuffer{nullptr, width, height};
    // Widened before the multiply: 65536 x 65536 is 4294967296, which 32 bits cannot hold.
    const int64_t area = int64_t(width) * height;
    if (width > 0 && height > 0)
        buffer->data = static_cast<float*>(NORVA_MALLOC(kMemGI, size_t(area) * sizeof(float)));
    return buffer;
}

void DestroyGIFloatBuffer(GIFloatBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The values go first, since their pointer lives in the record freed next.
    NORVA_FREE(kMemGI, buffer->data);
    NORVA_FREE(kMemGI, buffer);
}

bool ReadGIFloatBuffer(GIFloatBuffer& buffer, GIStream& stream)
{
    int32_t width = 0, height = 0;
    if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1)
        return false;
    buffer.width = width;
    buffer.height = height;
    if (width <= 0 || height <= 0)
        return true;
    // With a 64-bit size_t even two sides of 2^31 - 1 give a byte count just under 2^64, so the
    // comparison with BytesLeft cannot wrap.
    const size_t area = size_t(width) * size_t(height);
    if (uint64_t(area) * sizeof(float) > stream.BytesLeft())
        return false;
    // The old values are released only once the new size has passed the check, so one record can
    // be read into repeatedly.
    NORVA_FREE(kMemGI, buffer.data);
    buffer.data = static_cast<float*>(NORVA_MALLOC_NULL(kMemGI, area * sizeof(float)));
    if (buffer.data == nullptr)
        return false;
    // A short read answers false, but the new memory stays with the record and is released by
    // DestroyGIFloatBuffer.
    return stream.Read(buffer.data, 4, area) == area;
}

float GILinearComponent(float c)
{
    // The sRGB curve up to 1, with its straight part near black also taking negative values; 0.5
    // becomes about 0.214. Above 1 a plain 2.2 power takes over, so 2 becomes about 4.59.
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

Hash128 HashEnvironmentLighting(const EnvironmentLightingInput& input)
{
    Hash128 hash;
    if (input.ambientMode == 0 && input.hasSkyboxMaterial && input.hashDirection != nullptr)
    {
        Vector3f direction(0.0f, 0.0f, -1.0f);
        if (input.hasSun)
            direction = input.sunTransform.MultiplyVector3(direction);
        const Hash128 directionHash = input.hashDirection(direction);
        // The chain starts from the material's hash rather than from zero words, so it must be
        // assigned before the direction is hashed in.
        hash = input.skyboxMaterialHash;
        HashBytes(hash, directionHash.u64, sizeof(directionHash.u64));
        HashValue(hash, input.settingBeforeMode);
    }
    else if (input.ambientMode == 1)
    {
        HashLinearColor(hash, input.sky);
        HashLinearColor(hash, input.equator);
        HashLinearColor(hash, input.ground);
    }
    else if (input.sky.r != 0.0f || input.sky.g != 0.0f || input.sky.b != 0.0f)
    {
        // A black sky says nothing whatever its alpha.
        HashLinearColor(hash, input.sky);
    }
    // The mode is hashed in every branch: a skybox mode without a material takes the flat branch,
    // yet differs from a flat mode with the same sky colour.
    HashValue(hash, input.ambientMode);
    HashValue(hash, kEnvironmentHashTail);
    return hash;
}

int32_t QuantizeLightTransformElement(float element)
{
    // 1.0 gives 1000.5 and is stored as 1000; -1.0 gives -999.5 and is stored as -999.
    return int32_t(std::trunc(double(element) * 1000.0 + 0.5));
}

Hash128 HashLight(const LightHashInput& light)
{
    Hash128 hash;
    HashValue(hash, light.type);

    Matrix4x4f transform = light.transform;
    // A directional light's place does not light anything differently.
    if (light.type == 1)
    {
        transform.Get(0, 3) = 0.0f;
        transform.Get(1, 3) = 0.0f;
        transform.Get(2, 3) = 0.0f;
        transform.Get(3, 3) = 1.0f;
    }
    // Rounding to thousandths keeps tiny transform jitter out of the hash: 0.0001 becomes 0.6 and
    // is stored as 0, the same as 0. Elements are laid out by column, so row 0 of column 3 lands
    // at index 12.
    int32_t quantized[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            quantized[column * 4 + row] = QuantizeLightTransformElement(transform.Get(row, column));
    // The transform is hashed on its own from zero words, and only its 16-byte result enters the
    // light's chain.
    Hash128 transformHash;
    HashBytes(transformHash, quantized, sizeof(quantized));
    HashBytes(hash, transformHash.u64, sizeof(transformHash.u64));

    HashValue(hash, light.type == 3 ? light.areaFirstParameter : light.firstParameter);
    HashValue(hash, light.secondParameter);
    // The light's colour goes in as stored, without the linear conversion the environment colours
    // get.
    const float color[4] = {light.color.r, light.color.g, light.color.b, light.color.a};
    HashBytes(hash, color, sizeof(color));
    HashValue(hash, light.thirdParameter);
    HashValue(hash, light.componentValue);
    HashValue(hash, light.fourthParameter);
    // These three zero steps still change the running hash, so dropping or merging them would
    // change the hash of every light.
    const int32_t zero32 = 0;
    const int64_t zero64 = 0;
    HashValue(hash, zero32);
    HashValue(hash, zero32);
    HashValue(hash, zero64);
    return hash;
}

size_t CollectLights(const GILightCandidate* candidates, size_t count, int32_t bakeMask, bool all, size_t* out)
{
    size_t appended = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const GILightCandidate& light = candidates[i];
        if (light.persistent || !light.activeAndEnabled || !light.activeInHierarchy)
            continue;
        // All bits of the bake mode must be in the mask: mode 2 passes mask 6 but not mask 4, and
        // mode 0 passes any mask. The all flag skips this test but not the ones above. In the
        // worst case out needs room for count indices.
        const int32_t bakeMode = light.type == 3 ? 2 : light.lightmapping;
        if ((bakeMask & bakeMode) == bakeMode || all)
            out[appended++] = i;
    }
    return appended;
}

Object* FindObjectOfExactType(int32_t instanceID, const TypeRecord* type)
{
    Object* object = FindLiveObject(instanceID);
    return object != nullptr && object->GetTypeRecord() == type ? object : nullptr;
}

Texture2D* CreateGITexture(int width, int height, int kind, const char* name)
{
    // Hidden, never saved, never unloaded with the scene.
    constexpr uint32_t kGITextureHideFlags = 61;
    Texture2D* texture = NewTexture2D(kCreatedFromCode, kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1))
    {
        DestroyObject(texture);
        return nullptr;
    }
    if (name != nullptr)
        texture->SetName(name);
    GLTextureSettings& settings = texture->GetSettingsForWrite();
    // The realtime lightmaps (kinds 3 and 4) blend between texels, so that
    // a floor's lighting runs smoothly; the inspection kinds 0, 1, 2 and 7
    // show their texels as they are. None of them repeats.
    if (kind == 0 || kind == 1 || kind == 2 || kind == 7)
        settings.m_FilterMode = 0;
    // Written for every kind, while the filter mode above is touched only for the listed kinds and
    // otherwise stays as the new texture came.
    settings.m_WrapMode = 1;
    // Kinds 2 and 3 hold linear values in the lightmap encoding.
    const bool linear = kind == 2 || kind == 3;
    texture->SetUsageMode(linear ? 2 : 0);
    texture->SetStoredColorSpaceNoApply(linear ? 0 : 1);
    // The pixels are cleared before ApplyWithoutMipMaps, so that call works on zeros and not on
    // whatever the storage held.
    if (SharedTextureData* data = texture->GetTextureData(); data != nullptr && data->HasStorage())
        std::memset(data->GetData(), 0, size_t(data->GetDataSize()));
    texture->ApplyWithoutMipMaps();
    return texture;
}
