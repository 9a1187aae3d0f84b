// The display's reduced-resolution texture: it reports the size the display
// code gives it, owns no pixels (so nothing reaches the device) and on
// destruction only drops its texture-table entry.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/textures/LowerResBlitTexture.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"

namespace
{
// Adds creation with automatic clean-up to the shared texture fixture, whose recording device lets
// the tests assert that no call was made.
class LowerResBlitTextureTest : public TextureTest
{
protected:
    // Clean-up is registered by instance ID, not by pointer, so a test may destroy the texture
    // itself. A failed creation returns null, and callers must assert on it before using the
    // result.
    LowerResBlitTexture* NewBlitTexture()
    {
        LowerResBlitTexture* texture = CreateLowerResBlitTexture(4, kMemBaseObject);
        if (texture != nullptr)
            DestroyAfterTest(texture->GetInstanceID());
        return texture;
    }
};
} // namespace

TEST_F(LowerResBlitTextureTest, ReportsTheGivenSizeAsOnePlainTwoDimensionalImage)
{
    LowerResBlitTexture* texture = NewBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->GetTextureID().IsValid());
    EXPECT_LT(texture->GetInstanceID(), 0) << "a run-time object";
    texture->SetSize(320, 180);
    EXPECT_EQ(texture->GetDataWidth(), 320);
    EXPECT_EQ(texture->GetDataHeight(), 180);
    EXPECT_EQ(texture->GetGPUWidth(), 320);
    EXPECT_EQ(texture->GetGPUHeight(), 180);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    EXPECT_EQ(texture->GetSliceCount(), 1);
    EXPECT_EQ(texture->GetShadowSamplingMode(), 2);
    EXPECT_FALSE(texture->HasMipMap());
    // The ID assigned at creation can be replaced from outside, and the getter then reports the
    // new one.
    texture->SetTextureID(TextureID(777));
    EXPECT_EQ(texture->GetTextureID(), TextureID(777));
}

TEST_F(LowerResBlitTextureTest, SettingsUploadsAndUnloadsReachNoDeviceAndNoImageComesOut)
{
    LowerResBlitTexture* texture = NewBlitTexture();
    ASSERT_NE(texture, nullptr);
    texture->SetSize(4, 4);
    // Clearing here leaves creation and sizing out of the check, so the empty call list covers
    // just the operations that follow.
    device->ClearCalls();
    texture->ApplySettings();
    texture->SetFilterMode(2);
    texture->SetWrapMode(1);
    texture->UploadToGfxDevice();
    texture->UnloadFromGfxDevice(true);
    // These two work on textures in general, not on this object, and must pass over it without
    // touching the device.
    ReloadAllTextures(true, true, true);
    SetMasterTextureLimit(1, true);
    EXPECT_TRUE(device->Calls().empty());

    uint8_t pixels[4 * 4 * 4] = {};
    ImageRef image(4, 4, 16, kTexFormatRGBA32, pixels);
    // The target matches the texture in size, so a size mismatch cannot be the reason for the
    // refusal.
    EXPECT_FALSE(texture->ExtractImage(image, kBlitCopy, false, 0));
}

TEST_F(LowerResBlitTextureTest, DestroyingItErasesItsTextureTableEntryAndKeepsTheID)
{
    LowerResBlitTexture* texture = NewBlitTexture();
    ASSERT_NE(texture, nullptr);
    const TextureID id = texture->GetTextureID();
    int surfaceTexture = 0;
    // The table stores the address of a local variable, so the entry has to be gone before this
    // function returns.
    TextureIdMap::Register(id, &surfaceTexture);
    device->ClearCalls();
    DestroyObject(texture);
    EXPECT_EQ(TextureIdMap::Find(id), nullptr);
    // The texture neither gives the ID back nor deletes a device texture, because whoever supplied
    // the surface still uses that ID.
    EXPECT_TRUE(Calls("FreeTextureID").empty());
    EXPECT_TRUE(Calls("DeleteTexture").empty());
}
