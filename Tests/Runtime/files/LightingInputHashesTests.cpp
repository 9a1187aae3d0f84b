/*
 * Checks how lighting inputs are read, converted, hashed and selected. The hash tests rebuild the
 * expected value by chaining Spooky calls, each seeded with the result before it, so they fix the
 * order and width of the hashed fields as well as which fields count. BytesStream feeds the buffer
 * reader from memory, and DirectionHash stands in as the callback that hashes the sun's direction.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/core/math/SpookyHash.h"
#include "Runtime/files/LightingInputHashes.h"

namespace
{
// Follows fread: it hands out whole elements and returns how many it delivered.
class BytesStream : public GIStream
{
public:
    explicit BytesStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    size_t Read(void* pointer, size_t elementSize, size_t count) override
    {
        size_t read = 0;
        // An element that does not fit is left unread. With 5 bytes and elements of 4, one is
        // delivered, the position stops at 4 and the fifth byte stays.
        while (read < count && m_Position + elementSize <= m_Bytes.size())
        {
            std::memcpy(static_cast<uint8_t*>(pointer) + read * elementSize, m_Bytes.data() + m_Position, elementSize);
            m_Position += elementSize;
            ++read;
        }
        return read;
    }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Position = 0;
};

// Appends the value's bytes in memory order, so T must be trivially copyable.
template<class T>
void Append(std::vector<uint8_t>& bytes, const T& value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(value));
}

Hash128 Spooky(Hash128 seed, const void* bytes, size_t length)
{
    // The two words go in as the seed and come out as the result. As seed is a by-value copy,
    // calls can be nested to hash fields one after another.
    SpookyHash::Hash128(bytes, length, &seed.u64[0], &seed.u64[1]);
    return seed;
}

TEST(GIFloatBuffer, ReadsItsSizeThenItsValues)
{
    struct Case
    {
        int32_t width, height;
        size_t values; // how many the stream carries
        bool expected;
        bool hasData;
    };
    const Case cases[] = {
        {0, 7, 0, true, false},   // no area: true, no data
        {-2, 3, 0, true, false},
        {2, 3, 6, true, true},
        {2, 3, 5, false, true},   // one value short
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        Append(bytes, c.width);
        Append(bytes, c.height);
        // Value i is i + 0.5, so the sixth of a full 2x3 buffer is the 5.5 checked below.
        for (size_t i = 0; i < c.values; ++i)
            Append(bytes, float(i) + 0.5f);
        BytesStream stream(bytes);
        // Starting without data means that data found after the read was allocated by the read. It
        // stays allocated even when the values run short, so the buffer has to be destroyed in
        // that case too.
        GIFloatBuffer* buffer = CreateGIFloatBuffer(0, 0);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->data, nullptr);
        EXPECT_EQ(ReadGIFloatBuffer(*buffer, stream), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(buffer->data != nullptr, c.hasData);
        if (c.expected && c.hasData)
            EXPECT_EQ(buffer->data[5], 5.5f);
        DestroyGIFloatBuffer(buffer);
    }
    // A stream that ends inside the size fails.
    BytesStream truncated({1, 0, 0, 0, 2});
    // Four of the five bytes make up the width, which leaves one byte for a height that needs
    // four.
    GIFloatBuffer* buffer = CreateGIFloatBuffer(3, 3);
    ASSERT_NE(buffer->data, nullptr);
    EXPECT_FALSE(ReadGIFloatBuffer(*buffer, truncated));
    DestroyGIFloatBuffer(buffer);
}

TEST(GILighting, LinearConversionFollowsItsFourRanges)
{
    // The linear piece includes its upper bound: 0.04045 is still divided by 12.92, giving about
    // 0.00313, while 0.0405 in the last check already takes the power curve. Exactly 1 stays 1,
    // and values above it use the plain exponent 2.2.
    EXPECT_FLOAT_EQ(GILinearComponent(0.04045f), 0.04045f / 12.92f);
    EXPECT_FLOAT_EQ(GILinearComponent(0.5f), std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_EQ(GILinearComponent(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GILinearComponent(2.0f), std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(GILinearComponent(0.0405f), std::pow((0.0405f + 0.055f) / 1.055f, 2.4f));
}

TEST(GILighting, EnvironmentHashesFollowTheAmbientMode)
{
    EnvironmentLightingInput flat;
    flat.ambientMode = 3;
    flat.sky = ColorRGBAf(0, 0, 0, 0.25f);
    EnvironmentLightingInput otherAlpha = flat;
    otherAlpha.sky.a = 0.75f;
    // A black sky hashes nothing but the mode and the closing constant.
    EXPECT_EQ(HashEnvironmentLighting(flat), HashEnvironmentLighting(otherAlpha));
    const int32_t mode = 3;
    const uint32_t tail = 0x0C02D526u;
    // The nesting reads from the inside out: an empty hash, then the four bytes of the mode, then
    // the constant.
    EXPECT_EQ(HashEnvironmentLighting(flat), Spooky(Spooky(Hash128(), &mode, 4), &tail, 4));

    EnvironmentLightingInput lit = flat;
    lit.sky = ColorRGBAf(0.5f, 0, 0, 1);
    EXPECT_NE(HashEnvironmentLighting(lit), HashEnvironmentLighting(flat));
    // A sky that is not black is hashed first, as four linear floats (16 bytes), ahead of the
    // mode.
    const float linear[4] = {GILinearComponent(0.5f), 0, 0, 1};
    EXPECT_EQ(HashEnvironmentLighting(lit), Spooky(Spooky(Spooky(Hash128(), linear, 16), &mode, 4), &tail, 4));

    // Gradient: the equator and ground count; a skybox without a material
    // falls back to the flat rule.
    EnvironmentLightingInput gradient = lit;
    gradient.ambientMode = 1;
    EnvironmentLightingInput otherGround = gradient;
    otherGround.ground = ColorRGBAf(0, 1, 0, 1);
    EXPECT_NE(HashEnvironmentLighting(gradient), HashEnvironmentLighting(otherGround));
    EnvironmentLightingInput bareSkybox = lit;
    bareSkybox.ambientMode = 0;
    const int32_t skyboxMode = 0;
    EXPECT_EQ(HashEnvironmentLighting(bareSkybox), Spooky(Spooky(Spooky(Hash128(), linear, 16), &skyboxMode, 4), &tail, 4));
}

// The callback is passed as a plain function and cannot carry state, so it leaves its argument
// here for the test to inspect.
Vector3f s_HashedDirection;
Hash128 DirectionHash(const Vector3f& direction)
{
    s_HashedDirection = direction;
    // Goes through a signed integer because converting a negative float straight to unsigned is
    // undefined: -1.0 becomes -100 and then wraps in a defined way.
    return Hash128(uint64_t(int64_t(direction.z * 100.0f)) ^ 0x1234u, uint64_t(int64_t(direction.x * 100.0f)));
}

TEST(GILighting, SkyboxHashStartsFromTheMaterialAndTheSunsDirection)
{
    EnvironmentLightingInput skybox;
    skybox.ambientMode = 0;
    skybox.settingBeforeMode = 77;
    skybox.hasSkyboxMaterial = true;
    skybox.skyboxMaterialHash = Hash128(11, 22);
    skybox.hashDirection = &DirectionHash;
    skybox.hasSun = true;
    skybox.sunTransform.SetIdentity();
    // A sun turned a quarter around y looks along -x.
    skybox.sunTransform.Get(0, 0) = 0, skybox.sunTransform.Get(0, 2) = 1;
    // The third column is now (1, 0, 0). The callback has to receive its negation, (-1, 0, 0).
    skybox.sunTransform.Get(2, 0) = -1, skybox.sunTransform.Get(2, 2) = 0;
    const Hash128 hash = HashEnvironmentLighting(skybox);
    EXPECT_FLOAT_EQ(s_HashedDirection.x, -1.0f);
    EXPECT_FLOAT_EQ(s_HashedDirection.z, 0.0f);
    const Hash128 direction = DirectionHash(s_HashedDirection);
    const int32_t field = 77, mode = 0;
    const uint32_t tail = 0x0C02D526u;
    // The material's hash is the starting seed rather than hashed data. The 16 bytes of the
    // direction's hash follow, then settingBeforeMode, the mode and the constant.
    EXPECT_EQ(hash, Spooky(Spooky(Spooky(Spooky(Hash128(11, 22), direction.u64, 16), &field, 4), &mode, 4), &tail, 4));
}

TEST(GILighting, LightHashRoundsItsTransformAndIgnoresADirectionalLightsPlace)
{
    // The results fit scaling by 1000, adding 0.5 and cutting toward zero: 0.0015 gives 2.0 and so
    // 2, 0.0014 gives 1.9 and so 1, and -0.002 gives -1.5 and so -1.
    EXPECT_EQ(QuantizeLightTransformElement(0.0015f), 2);
    EXPECT_EQ(QuantizeLightTransformElement(0.0014f), 1);
    EXPECT_EQ(QuantizeLightTransformElement(-0.0014f), 0); // -0.9 cut toward zero
    EXPECT_EQ(QuantizeLightTransformElement(-0.002f), -1);

    LightHashInput spot;
    spot.type = 0;
    spot.transform.SetIdentity();
    spot.transform.Get(0, 3) = 4.0f;
    LightHashInput nearby = spot;
    // 4.0001 becomes 4000.6 and 4.0 becomes 4000.5 before the cut, so both end as 4000.
    nearby.transform.Get(0, 3) = 4.0001f; // below the rounding step
    EXPECT_EQ(HashLight(spot), HashLight(nearby));
    LightHashInput moved = spot;
    moved.transform.Get(0, 3) = 5.0f;
    EXPECT_NE(HashLight(spot), HashLight(moved));

    LightHashInput sun = spot;
    sun.type = 1;
    // Takes the position of moved, which did change the hash for type 0, so only the type explains
    // the equal hashes.
    LightHashInput movedSun = moved;
    movedSun.type = 1;
    EXPECT_EQ(HashLight(sun), HashLight(movedSun));

    // An area light hashes its own first parameter instead.
    LightHashInput area = spot;
    area.type = 3;
    LightHashInput areaOther = area;
    areaOther.firstParameter = 9;
    EXPECT_EQ(HashLight(area), HashLight(areaOther));
    areaOther.areaFirstParameter = 9;
    EXPECT_NE(HashLight(area), HashLight(areaOther));
    LightHashInput tinted = spot;
    tinted.color = ColorRGBAf(1, 0, 0, 1);
    EXPECT_NE(HashLight(spot), HashLight(tinted));
}

TEST(GILighting, CollectLightsTakesLiveSceneLightsOfTheMask)
{
    GILightCandidate lights[5];
    for (GILightCandidate& light : lights)
        light.activeAndEnabled = light.activeInHierarchy = true;
    lights[0].lightmapping = 4;      // realtime-only bake mode
    lights[1].lightmapping = 1;
    lights[2].type = 3;              // bakes as 2
    lights[3].persistent = true;     // an asset
    lights[3].lightmapping = 1;
    lights[4].lightmapping = 1;
    lights[4].activeInHierarchy = false;
    size_t chosen[5];
    // Light 0 fails the mask, light 3 is persistent and light 4 is inactive in its hierarchy. The
    // indices of the other two come back in input order.
    EXPECT_EQ(CollectLights(lights, 5, 1 | 2, false, chosen), 2u);
    EXPECT_EQ(chosen[0], 1u);
    EXPECT_EQ(chosen[1], 2u);
    // With the flag set, an empty mask no longer excludes by bake mode. Three fits lights 0 to 2,
    // as the asset and the inactive light stay out.
    EXPECT_EQ(CollectLights(lights, 5, 0, true, chosen), 3u);
}
} // namespace
