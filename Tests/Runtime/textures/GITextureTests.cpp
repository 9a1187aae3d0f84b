/*
 * Checks the textures that CreateGITexture makes, kind by kind, and the lookups that turn an
 * instance ID back into a live object. Textures are registered for destruction right after the
 * null check, so a later failure still cleans them up.
 */
#include <gtest/gtest.h>

#include "Runtime/files/LightingInputHashes.h"
#include "Runtime/textures/Texture2D.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"

namespace
{
class GITextureTest : public TextureTest
{
};

TEST_F(GITextureTest, TexturesAreHiddenZeroedRgbaWithTheirKindsSampling)
{
    // The realtime lightmaps (3, 4) blend their texels; the inspection
    // kinds 0, 1, 2 and 7 show them point-sampled. Kinds 2 and 3 are linear
    // in the lightmap encoding.
    struct Case
    {
        int kind;
        int filter;
        int usage;
        int colorSpace;
    };
    // Filter and encoding vary separately: kind 2 is point-sampled yet linear, kind 4 blends but
    // is not linear, and only kind 3 is both blended and linear.
    const Case cases[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 2, 0}, {3, 1, 2, 0}, {4, 1, 0, 1}, {5, 1, 0, 1}, {7, 0, 0, 1}};
    for (const Case& c : cases)
    {
        Texture2D* texture = CreateGITexture(8, 4, c.kind, "GI Output");
        ASSERT_NE(texture, nullptr);
        DestroyAfterTest(texture->GetInstanceID());
        EXPECT_EQ(texture->GetHideFlags(), 61u);
        EXPECT_STREQ(texture->GetName(), "GI Output");
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_EQ(texture->GetDataHeight(), 4);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(texture->GetMipmapCount(), 1);
        EXPECT_EQ(texture->GetSettings().m_FilterMode, c.filter) << c.kind;
        EXPECT_EQ(texture->GetSettings().m_Aniso, 1) << c.kind;
        EXPECT_EQ(texture->GetUsageMode(), c.usage) << c.kind;
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace) << c.kind;
        EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
        const SharedTextureData* data = texture->GetTextureData();
        ASSERT_NE(data, nullptr);
        // 8 * 4 pixels of 4 bytes make 128 bytes. The ASSERT stops at the first byte that is not
        // zero instead of reporting each one.
        for (uint64_t i = 0; i < data->GetDataSize(); ++i)
            ASSERT_EQ(data->GetData()[i], 0) << i;
    }
}

TEST_F(GITextureTest, LookupsFindLiveObjectsOfTheExactClass)
{
    Texture2D* texture = CreateGITexture(2, 2, 0, "Lookup");
    ASSERT_NE(texture, nullptr);
    DestroyAfterTest(texture->GetInstanceID());
    const int32_t id = int32_t(texture->GetInstanceID());
    EXPECT_EQ(FindLiveObject(id), texture);
    EXPECT_EQ(FindObjectOfExactType(id, TypeOf<Texture2D>()), texture);
    // A base class is not the exact class.
    EXPECT_EQ(FindObjectOfExactType(id, TypeOf<Texture>()), nullptr);
    // Zero and an ID that no object has are ordinary misses and answer null.
    EXPECT_EQ(FindLiveObject(0), nullptr);
    EXPECT_EQ(FindLiveObject(123456789), nullptr);
}
} // namespace
