/*
 * Drives Texture2D against a mock graphics device and judges it by the calls the device records. A
 * typical test sets the global graphics caps, creates a texture through the fixture, clears the
 * recorded calls and then triggers one action, so that what the mock holds afterwards belongs to
 * that action alone. The helpers turn the recorded argument text into a short shape string to
 * compare. Caps have to be set before InitTexture or the upload, because sizes and formats are
 * decided from them. Other tests cover refusals, the loss of the CPU copy, stored data and pixel
 * reads.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/textures/TextureDecompression.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Splits at every comma and drops the spaces in front of each part, so "{}, 0, 64" gives "{}", "0"
// and "64". A part made only of spaces would make substr throw, since find_first_not_of then
// returns npos.
std::vector<std::string> Arguments(const MockGfxCall& call)
{
    std::vector<std::string> parts;
    std::stringstream stream(call.arguments);
    std::string part;
    while (std::getline(stream, part, ','))
        parts.push_back(part.substr(part.find_first_not_of(' ')));
    return parts;
}

// Width x height (x mips) of an UploadTexture2D call.
std::string UploadShape(const MockGfxCall& call)
{
    // Parts 4 to 7 are width, height, format and mip count, so the call text must have at least
    // eight parts. A change in the argument order of the recorded call has to be followed here.
    const std::vector<std::string> a = Arguments(call);
    return a[4] + "x" + a[5] + " format " + a[6] + " mips " + a[7];
}
} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Texture2DTest : public TextureTest
{
};

TEST_F(Texture2DTest, GPUSizeFollowsTheDevice)
{
    struct Case
    {
        int npot;
        int size;
        bool mips;
        int format;
        int expected;
    };
    // With npotSupport 0 a side of 100 grows to 128. With 1 it stays 100 unless mips are wanted,
    // and with 2 it stays 100 even then. Format 34 is block compressed: 30 becomes 32 and 6
    // becomes 8 even at level 2. Both results are multiples of four as well as powers of two, so
    // these rows do not tell the two roundings apart.
    const Case cases[] = {
        {0, 100, false, 4, 128}, {1, 100, false, 4, 100}, {1, 100, true, 4, 128}, {2, 100, true, 4, 100},
        {0, 30, false, 34, 32},  {2, 30, true, 34, 32},   {2, 6, false, 34, 8},    {0, 60, false, 4, 64},
    };
    for (const Case& c : cases)
    {
        // GetGPUSize takes no caps argument and reads the global ones, so the level has to be set
        // before each call.
        GetGraphicsCaps().npotSupport = c.npot;
        EXPECT_EQ(Texture2D::GetGPUSize(c.size, c.mips, c.format), c.expected) << c.npot << " " << c.size << " " << c.mips << " " << c.format;
    }
}

TEST_F(Texture2DTest, NonPowerOfTwoUploads)
{
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* plain = NewTexture();
    ASSERT_TRUE(plain->InitTexture(100, 60, kTexFormatRGBA32, 0, 1, -1));
    EXPECT_EQ(plain->GetGPUWidth(), 128);
    EXPECT_EQ(plain->GetGPUHeight(), 64);
    device->ClearCalls();
    plain->Apply(false, false);
    std::vector<MockGfxCall> uploads = Calls("UploadTexture2D");
    // Without support for such sizes one Apply makes two uploads. The first is the copy scaled
    // from 100x60 to 128x64; IsUnscaledUploaded below confirms that an unscaled version went up
    // too.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(UploadShape(uploads[0]), "128x64 format 4 mips 1");
    EXPECT_TRUE(plain->IsUnscaledUploaded());

    GetGraphicsCaps().npotSupport = 1;
    Texture2D* restricted = NewTexture();
    ASSERT_TRUE(restricted->InitTexture(100, 60, kTexFormatRGBA32, 0, 1, -1));
    device->ClearCalls();
    restricted->Apply(false, false);
    uploads = Calls("UploadTexture2D");
    // At level 1 a texture without mips keeps its own size, so one upload is enough.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(UploadShape(uploads[0]), "100x60 format 4 mips 1");

    Texture2D* mipmapped = NewTexture();
    ASSERT_TRUE(mipmapped->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipMapsFlag, 1, -1));
    device->ClearCalls();
    mipmapped->Apply(true, false);
    uploads = Calls("UploadTexture2D");
    ASSERT_EQ(uploads.size(), 2u);
    // Mips bring the scaling back at level 1. The eight levels follow from the longer side: 128,
    // 64, 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(UploadShape(uploads[0]), "128x64 format 4 mips 8");
    EXPECT_EQ(UploadShape(uploads[1]), "128x64 format 4 mips 8");
    // The first argument must differ, or the second upload would overwrite the first one, which
    // has the same shape.
    EXPECT_NE(Arguments(uploads[0])[0], Arguments(uploads[1])[0]);
}

TEST_F(Texture2DTest, MasterTextureLimit)
{
    struct Case
    {
        int size;
        int mips;
        const char* expected;
    };
    // The limit passed below is 2, so two levels are skipped where possible: 64 with 7 mips
    // becomes 16 with 5. The skipping stops at 8 pixels: 16 loses one level instead of two, and 8
    // loses none.
    const Case cases[] = {{64, 7, "16x16 format 4 mips 5"}, {32, 6, "8x8 format 4 mips 4"}, {16, 5, "8x8 format 4 mips 4"}, {8, 4, "8x8 format 4 mips 4"}};
    for (const Case& c : cases)
    {
        // The buffer holds a full chain, because the skipped levels still lie in front of the
        // first one uploaded. Its contents do not matter here.
        std::vector<uint8_t> chain(size_t(ComputeMipChainSize(c.size, c.size, kTexFormatRGBA32)));
        device->ClearCalls();
        UploadTexture2DWithLimit(*device.Get(), TextureID(5), chain.data(), chain.size(), c.size, c.size, kTexFormatRGBA32, c.mips, 1, 0, 0, 2);
        const std::vector<MockGfxCall> uploads = Calls("UploadTexture2D");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(UploadShape(uploads[0]), c.expected) << c.size;
    }
    // Larger than the device allows and no level to fall back to: one pixel.
    GetGraphicsCaps().maxTextureSize = 32;
    std::vector<uint8_t> big(64 * 64 * 4);
    device->ClearCalls();
    UploadTexture2DWithLimit(*device.Get(), TextureID(5), big.data(), big.size(), 64, 64, kTexFormatRGBA32, 1, 1, 0, 0, 0);
    EXPECT_EQ(UploadShape(Calls("UploadTexture2D").at(0)), "1x1 format 5 mips 1");
    EXPECT_EQ(std::vector<uint8_t>(kOversizedTexturePixel, kOversizedTexturePixel + 4), (std::vector<uint8_t>{255, 128, 128, 255}));
}

TEST_F(Texture2DTest, InitTextureRefusals)
{
    Texture2D* texture = NewTexture();
    LogCapture log;
    // Only the width is out of range here. The three refusals share one LogCapture, which works
    // because each one logs a different text.
    EXPECT_FALSE(texture->InitTexture(16385, 4, kTexFormatRGBA32));
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
    EXPECT_FALSE(texture->InitTexture(4, 4, 28));
    EXPECT_TRUE(log.Contains("TextureFormat is invalid!"));
    // The format is valid in itself and is refused only because the caps entry is cleared.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAFloat] = 0;
    EXPECT_FALSE(texture->InitTexture(4, 4, kTexFormatRGBAFloat));
    EXPECT_TRUE(log.Contains("TextureFormat 20 is not supported on this platform"));
    // A refused InitTexture leaves no pixel data behind, and the same object can still be
    // initialised afterwards.
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    // Fresh pixels are zero.
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kDontInitializeFlag));
    // Byte 17 is the second channel of pixel 4 (4 * 4 + 1), the first pixel of the second row. It
    // is zero even though the flag asks for no initialisation.
    EXPECT_EQ(texture->GetTextureData()->GetData()[17], 0);
}

TEST_F(Texture2DTest, ApplyRebuildsMipsOrGivesUpTheCPUCopy)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipMapsFlag));
    // Only level 0 is painted. Level 1 starts out as zeros, so the white read back from it below
    // can only come from the mips Apply rebuilt.
    std::vector<ColorRGBAf> white(16, ColorRGBAf(1, 1, 1, 1));
    texture->SetPixels(0, 0, 4, 4, 16, white.data(), 0, 0);
    texture->Apply(true, false);
    ColorRGBA32 level1[4];
    texture->GetPixels32(1, level1, 4);
    EXPECT_EQ(level1[3], ColorRGBA32(255, 255, 255, 255));
    ASSERT_NE(texture->GetTextureData(), nullptr);

    // The second argument gives up the CPU copy after the upload, and from then on the texture
    // cannot be reloaded.
    texture->Apply(false, true);
    EXPECT_EQ(texture->GetTextureData(), nullptr);
    EXPECT_FALSE(texture->CanReload());
    device->ClearCalls();
    // Changing the limit must leave this texture alone. There are no bytes left to upload again,
    // so deleting the device texture would lose the picture for good.
    SetMasterTextureLimit(1, true);
    EXPECT_EQ(device->CountCalls("UploadTexture2D"), 0u);
    EXPECT_EQ(device->CountCalls("DeleteTexture"), 0u);

    LogCapture log;
    texture->SetPixel(0, 0, 0, ColorRGBAf());
    texture->SetPixel(0, 1, 0, ColorRGBAf());
    // Two writes, one message: the complaint is not repeated for every pixel.
    EXPECT_EQ(log.Count("is not readable, the texture memory can not be accessed from scripts"), 1u);
    const ColorRGBAf sample = texture->GetPixelBilinear(0, 0.5f, 0.5f);
    EXPECT_EQ(sample.r, 1.0f);
    EXPECT_EQ(sample.a, 1.0f);
}

TEST_F(Texture2DTest, StoredFormRoundTripAndBadData)
{
    Texture2D* texture = NewTexture();
    texture->SetName("Checker");
    ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatRGB565, Texture2D::kMipMapsFlag));
    // The step 7 is odd, so the byte values do not repeat within 256 bytes and a shifted or
    // swapped byte shows up in the memcmp below. The 4x2 texture has levels of 4x2, 2x1 and 1x1,
    // hence the mip count of 3.
    for (size_t i = 0; i < texture->GetTextureData()->GetDataSize(); ++i)
        texture->GetTextureData()->GetData()[i] = uint8_t(i * 7 + 1);
    texture->SetWrapMode(1);
    SerializedFileWriter writer;
    // The local ID 1 given here is the one used below to find the object in the file.
    ASSERT_TRUE(writer.AddObject(*texture, 1));
    ASSERT_TRUE(writer.WriteToFile(Path("textures").c_str()));

    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("textures", 1);
    // Registered before the assertions, so the object is cleaned up even if one of them ends the
    // test early.
    DestroyAfterTest(id);
    Texture2D* loaded = PPtr<Texture2D>(id);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetTextureData(), nullptr);
    EXPECT_STREQ(loaded->GetName(), "Checker");
    EXPECT_EQ(loaded->GetDataWidth(), 4);
    EXPECT_EQ(loaded->GetDataHeight(), 2);
    EXPECT_EQ(loaded->GetTextureFormat(), kTexFormatRGB565);
    EXPECT_EQ(loaded->GetMipmapCount(), 3);
    EXPECT_EQ(loaded->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(loaded->GetTextureData()->GetDataSize(), texture->GetTextureData()->GetDataSize());
    EXPECT_EQ(std::memcmp(loaded->GetTextureData()->GetData(), texture->GetTextureData()->GetData(), loaded->GetTextureData()->GetDataSize()), 0);
    // Awakening uploaded it.
    EXPECT_TRUE(loaded->IsUploaded());

    // Sizes that do not describe the bytes: the pixels are dropped, nothing is read past them.
    struct Case
    {
        int width, height, completeImageSize, format, mipCount, imageCount;
    };
    // The JSON carries 16 bytes, which is exactly one 2x2 RGBA32 image. The rows break that in
    // turn: sides far too large, nine mips on a 2x2 image, a refused format, a stated size of 3,
    // two images where the bytes hold one, and a negative width.
    const Case cases[] = {
        {4096, 4096, 16, 4, 1, 1}, {2, 2, 16, 4, 9, 1}, {2, 2, 16, 28, 1, 1}, {2, 2, 3, 4, 1, 1}, {2, 2, 16, 4, 1, 2}, {-2, 2, 16, 4, 1, 1},
    };
    for (const Case& c : cases)
    {
        Texture2D* bad = NewTexture();
        char json[512];
        // The two raw strings are joined by the compiler into one format, so the six numbers must
        // follow the order of the keys.
        std::snprintf(json, sizeof(json),
                      R"({"m_Width": %d, "m_Height": %d, "m_CompleteImageSize": %d, "m_TextureFormat": %d, "m_MipCount": %d, "m_ImageCount": %d,)"
                      R"( "image data": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]})",
                      c.width, c.height, c.completeImageSize, c.format, c.mipCount, c.imageCount);
        // A new capture for each row, so that a message from an earlier row cannot satisfy this
        // one.
        LogCapture log;
        JsonReadTransfer reader(json, 0, kMemBaseObject, false);
        bad->TransferJsonRead(reader);
        EXPECT_EQ(bad->GetTextureData(), nullptr) << json;
        EXPECT_EQ(bad->GetDataWidth(), 0) << json;
        EXPECT_TRUE(log.Contains("the pixels are dropped")) << json;
    }
}

TEST_F(Texture2DTest, PixelAccess)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(256, 256, kTexFormatRGBA32, Texture2D::kMipMapsFlag));
    // Level 2 (64x64) is grey 77.
    ImageRef level2;
    ASSERT_TRUE(texture->GetImageReference(level2, 0, 2));
    level2.ClearImage(ColorRGBA32(77, 77, 77, 77), 3);
    Image small(64, 64, kTexFormatRGBA32);
    // The request is 64x64, the size of level 2, and only that level holds 77. Scaling down from
    // level 0 would give 0.
    ASSERT_TRUE(texture->ExtractImage(small, kBlitBilinearScale, true, 0));
    EXPECT_EQ(small.GetImageData()[0], 77);

    LogCapture log;
    Texture2D* target = NewTexture();
    ASSERT_TRUE(target->InitTexture(64, 64, kTexFormatRGBA32));
    device->SetInsideFrame(true);
    device->ClearCalls();
    // The 100x100 request is cut to the 64x64 target before it reaches the device.
    target->ReadPixels(0, 0, 0, 100, 100, 0, 0, 0);
    const std::vector<MockGfxCall> reads = Calls("ReadbackImage");
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].arguments, "{}, 0, 0, 64, 64, 0, 0");
    // An offset of 64 is just past the last column, so nothing remains to copy. The call is
    // refused with a message and the readback count stays at 1.
    target->ReadPixels(0, 0, 0, 100, 100, 64, 0, 0);
    EXPECT_TRUE(log.Contains("Trying to read pixels out of bounds"));
    EXPECT_EQ(device->CountCalls("ReadbackImage"), 1u);
    device->SetInsideFrame(false);

    // A 6x6 PVRTC 4-bit level is read at its 8x8 minimum.
    Texture2D* pvrtc = NewTexture();
    ASSERT_TRUE(pvrtc->InitTexture(6, 6, kTexFormatPVRTC_RGB4));
    // The buffer really has room for 64 pixels although 36 (6 * 6) is passed as its size, so a
    // missing check would fail the test without writing out of bounds.
    std::vector<ColorRGBA32> buffer(64);
    EXPECT_FALSE(pvrtc->GetPixels32ForSprite(0, buffer.data(), 36));
    EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (36), must be at least 8 x 8"));

    // This texture was never initialised. Sampling it gives white instead of failing, and a block
    // of width 0 counts as success because there is nothing to copy.
    Texture2D* empty = NewTexture();
    const ColorRGBAf white = empty->GetPixelBilinear(0, 0.5f, 0.5f);
    EXPECT_EQ(white.g, 1.0f);
    ColorRGBAf none;
    EXPECT_TRUE(empty->GetPixels(0, 0, 0, 4, 0, &none, 0));
    EXPECT_TRUE(log.Contains("has no data"));
}
