/*
 * Exercises cubemaps, volumes, 2D arrays and cubemap arrays through creation, pixel access, mip
 * rebuilding, upload and their stored form. Textures come from the fixture, uploads are checked
 * through the calls recorded by a mock device, and refusals through captured log text. Stored data
 * arrives either through a real file and the persistent manager, through in-memory binary buffers,
 * or through handwritten JSON whose header can disagree with its pixels. The graphics capabilities
 * are shared state, so the fixture sets them before a test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/core/object/PPtr.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/CubemapArray.h"
#include "Runtime/textures/Texture2DArray.h"
#include "Runtime/textures/Texture3D.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

// Turns on the capabilities these texture kinds need and fixes the slice limit at 256, so the
// limits expected in the tests don't depend on the defaults. Single tests switch a capability off
// again and leave its restoring to TearDown.
class TextureKindsTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // The copy has to be taken before the assignments below, because caps refers to the shared
        // object itself.
        m_Saved = caps;
        caps.supports3DTextures = true;
        caps.supports2DArrayTextures = true;
        caps.supportsCubeArrayTextures = true;
        caps.maxTextureArraySlices = 256;
    }
    void TearDown() override
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // Puts back just the four fields that SetUp overrides. A test that changes another
        // capability isn't covered by this list.
        caps.supports3DTextures = m_Saved.supports3DTextures;
        caps.supports2DArrayTextures = m_Saved.supports2DArrayTextures;
        caps.supportsCubeArrayTextures = m_Saved.supportsCubeArrayTextures;
        caps.maxTextureArraySlices = m_Saved.maxTextureArraySlices;
        TextureTest::TearDown();
    }

    // Creates an object from its type directly, without a lookup by name, which is why it also
    // works for CubemapArray, whose name isn't registered. Reset runs before the test sees the
    // object, and the instance is handed to the fixture for destruction, so callers must not
    // delete it.
    template<class T>
    T* Make()
    {
        T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        texture->Reset();
        DestroyAfterTest(texture->GetInstanceID());
        return texture;
    }

    // Writes object to a file and loads it back through the persistent manager.
    template<class T>
    T* RoundTrip(Object& object, const char* file)
    {
        // Local ID 1 ties the steps together: the object is stored under it and looked up by it.
        // The writer gets the full path, but the manager gets the bare file name. Failures are
        // reported with EXPECT because ASSERT needs a function returning void, so callers check
        // the returned pointer for null themselves.
        SerializedFileWriter writer;
        EXPECT_TRUE(writer.AddObject(object, 1));
        EXPECT_TRUE(writer.WriteToFile(Path(file).c_str()));
        const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID(file, 1);
        DestroyAfterTest(id);
        return PPtr<T>(id);
    }

private:
    GraphicsCaps m_Saved;
};

// Separates the two shape rules: 64x32 has power of two sides but isn't square, while 48x48 is
// square but not a power of two. The valid 8x8 cube then has the four levels 8, 4, 2 and 1.
TEST_F(TextureKindsTest, CubemapFacesAreSquarePowersOfTwoAndUploadClamped)
{
    Cubemap* cube = Make<Cubemap>();
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
    EXPECT_EQ(cube->GetSliceCount(), 6);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    {
        LogCapture log;
        EXPECT_FALSE(cube->InitTexture(64, 32, kTexFormatRGBA32));
        EXPECT_TRUE(log.Contains("Cubemap faces must be square"));
        EXPECT_FALSE(cube->InitTexture(48, 48, kTexFormatRGBA32));
        EXPECT_TRUE(log.Contains("Texture has non-power of two size"));
    }
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipMapsFlag, 1));
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetMipmapCount(), 4);
    // Starts from a value other than the expected 1, so the check after the upload proves that the
    // clamp was written back into the texture's own settings.
    cube->GetSettingsForWrite().m_WrapMode = 0;
    device->ClearCalls();
    cube->ApplyWithMipMaps();
    const std::vector<MockGfxCall> uploads = Calls("UploadTextureCube");
    ASSERT_EQ(uploads.size(), 1u);
    // 6 faces of an 8x8 RGBA32 chain (256 + 64 + 16 + 4 bytes).
    EXPECT_NE(uploads[0].arguments.find(", 2040, 340, 8, 4, 4, 1,"), std::string::npos) << uploads[0].arguments;
    EXPECT_EQ(cube->GetSettings().m_WrapMode, 1);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_NE(cube->GetTextureData(), nullptr);
}

TEST_F(TextureKindsTest, CubemapStoredFormAndTooFewFaces)
{
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32));
    // Marks the first byte of face n with n + 1. Finding 6 in face 5 after loading shows that the
    // last image came back in its own place.
    for (int face = 0; face < 6; ++face)
        cube->GetTextureData()->GetImageData(face)[0] = uint8_t(face + 1);
    Cubemap* loaded = RoundTrip<Cubemap>(*cube, "cube");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetTextureData(), nullptr);
    EXPECT_EQ(loaded->GetImageCount(), 6);
    EXPECT_EQ(loaded->GetTextureData()->GetImageData(5)[0], 6);
    EXPECT_EQ(loaded->GetSourceTextures().size(), 6u);
    EXPECT_TRUE(loaded->IsUploaded());

    // One image stored where six are needed: logged and never uploaded past the data.
    Cubemap* bad = Make<Cubemap>();
    // The capture spans both the load and the upload, so the message may come from either step.
    // The calls are cleared in between, so the final check concerns UploadTexture alone.
    LogCapture log;
    JsonReadTransfer reader(R"({"m_Width": 1, "m_Height": 1, "m_CompleteImageSize": 4, "m_TextureFormat": 4, "m_MipCount": 1,)"
                            R"( "m_ImageCount": 1, "image data": [1,2,3,4]})",
                            0, kMemBaseObject, false);
    bad->TransferJsonRead(reader);
    device->ClearCalls();
    bad->UploadTexture();
    EXPECT_TRUE(log.Contains("GetImageCount() != 6"));
    EXPECT_TRUE(Calls("UploadTextureCube").empty());
}

TEST_F(TextureKindsTest, Texture3DCreationChecks)
{
    Texture3D* volume = Make<Texture3D>();
    // One byte per pixel: 4 * 4 * 16 = 256.
    ASSERT_TRUE(volume->InitTexture(4, 4, 16, kTexFormatAlpha8, false));
    EXPECT_EQ(volume->GetDataSize(), 256u);
    // The spare pixel past the counted bytes is filled too.
    for (int i = 0; i < 257; ++i)
        ASSERT_EQ(volume->GetPixelData()[i], 0xCD) << i;
    EXPECT_EQ(volume->GetSliceCount(), 16);
    EXPECT_EQ(volume->GetDimension(), kTexDim3D);

    struct Case
    {
        int width, height, depth, format;
        const char* message;
    };
    // Each row breaks one rule and is otherwise acceptable: 4096x1x1 consists of powers of two, so
    // the size limit alone refuses it. All rows run on the same volume, which makes the 256-byte
    // check after each refusal meaningful.
    const Case cases[] = {
        {4, 4, 16, 10, "Texture3D does not support compressed formats (format 10)"},
        {4096, 1, 1, 1, "Texture3D has out of range width / height / depth (4096x1x1, max allowed 2048)"},
        {3, 4, 4, 1, "Texture3D has non-power of two size (3x4x4)"},
        {4, 4, 4, 99, "Invalid texture format (99) for Texture3D"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(volume->InitTexture(c.width, c.height, c.depth, c.format, false));
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(volume->GetDataSize(), 256u) << "a refused creation keeps the old storage";
    }
}

// Follows one volume through its life: writing a level, upload, storing and loading, and the
// release of its pixels. The order matters, since the last step drops the data that the earlier
// ones compare.
TEST_F(TextureKindsTest, Texture3DPixelsUploadAndStoredForm)
{
    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(8, 8, 8, kTexFormatRGBA32, true));
    EXPECT_EQ(volume->GetMipmapCount(), 4);
    // Level 1 is 4x4x4: one image of 4 columns and 16 rows.
    std::vector<ColorRGBAf> colors(64, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(volume->SetPixels(64, colors.data(), 1));
    const uint8_t* level1 = volume->GetPixelData() + 8 * 8 * 8 * 4;
    // Level 0 takes 8 * 8 * 8 * 4 = 2048 bytes and level 1 takes 64 * 4 = 256. Offset 63 * 4 + 3
    // is therefore the last byte written, and offset 64 * 4 is the first byte of level 2, which
    // still holds the creation fill.
    EXPECT_EQ(level1[0], 255);
    EXPECT_EQ(level1[63 * 4 + 3], 255);
    EXPECT_EQ(level1[64 * 4], 0xCD) << "level 2 is untouched";
    {
        LogCapture log;
        // Four levels are numbered 0 to 3, so 4 is the first invalid one.
        EXPECT_FALSE(volume->SetPixels(64, colors.data(), 4));
        EXPECT_TRUE(log.Contains("Invalid mip level"));
    }

    device->ClearCalls();
    volume->Apply(false);
    ASSERT_EQ(Calls("UploadTexture3D").size(), 1u);
    Texture3D* loaded = RoundTrip<Texture3D>(*volume, "volume");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDataSize(), volume->GetDataSize());
    EXPECT_EQ(loaded->GetMipmapCount(), 4);
    EXPECT_EQ(std::memcmp(loaded->GetPixelData(), volume->GetPixelData(), volume->GetDataSize()), 0);
    EXPECT_TRUE(loaded->IsUploaded());

    // Without 3D support nothing is uploaded; an unreadable volume drops its copy once uploaded.
    GetGraphicsCaps().supports3DTextures = false;
    device->ClearCalls();
    volume->UploadTexture();
    EXPECT_TRUE(Calls("UploadTexture3D").empty());
    // Support must be back on before the final upload, because the pixels are released as a result
    // of uploading.
    GetGraphicsCaps().supports3DTextures = true;
    volume->SetIsReadable(false);
    volume->UploadTexture();
    EXPECT_EQ(volume->GetPixelData(), nullptr);
}

TEST_F(TextureKindsTest, StoredVolumesAndArraysAreCheckedBeforeAllocation)
{
    struct Case
    {
        const char* kind;
        // JSON members without the braces; the loop adds those and the same 16 bytes of pixels for
        // each case.
        const char* fields;
    };
    // Each claims more pixels than the 16 bytes present, or sizes that cannot be.
    const Case cases[] = {
        {"3D", R"("m_Width": 2048, "m_Height": 2048, "m_Depth": 2048, "m_Format": 4, "m_MipCount": 1)"},
        {"3D", R"("m_Width": 2, "m_Height": 2, "m_Depth": 2, "m_Format": 4, "m_MipCount": 1)"},
        {"3D", R"("m_Width": 4096, "m_Height": 1, "m_Depth": 1, "m_Format": 1, "m_MipCount": 1)"},
        {"3D", R"("m_Width": 2, "m_Height": 2, "m_Depth": 1, "m_Format": 10, "m_MipCount": 1)"},
        {"3D", R"("m_Width": 2, "m_Height": 2, "m_Depth": 1, "m_Format": 1, "m_MipCount": 5)"},
        {"3D", R"("m_Width": -4, "m_Height": 2, "m_Depth": 1, "m_Format": 1, "m_MipCount": 1)"},
        {"2DArray", R"("m_Width": 2, "m_Height": 2, "m_Depth": 2, "m_Format": 4, "m_MipCount": 1)"},
        {"2DArray", R"("m_Width": 2, "m_Height": 2, "m_Depth": 0, "m_Format": 1, "m_MipCount": 1)"},
        {"2DArray", R"("m_Width": 2, "m_Height": 2, "m_Depth": 1, "m_Format": 77, "m_MipCount": 1)"},
        {"2DArray", R"("m_Width": 65536, "m_Height": 65536, "m_Depth": 65536, "m_Format": 1, "m_MipCount": 1)"},
    };
    // A 2x2x2 volume in format 4 needs 32 bytes and so just misses fitting. The huge cases test
    // the arithmetic: 2048 * 2048 * 2048 is 2^33 and 65536 * 65536 is 2^32, both of which become 0
    // in 32 bits and would then seem to fit. Five levels are impossible for a 2x2 image, which
    // ends after two.
    for (const Case& c : cases)
    {
        const std::string json = std::string("{") + c.fields + R"(, "image data": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]})";
        LogCapture log;
        JsonReadTransfer reader(json.c_str(), 0, kMemBaseObject, false);
        // Lets both branches share the width check below, which needs nothing beyond the base
        // class.
        Texture* texture = nullptr;
        if (std::strcmp(c.kind, "3D") == 0)
        {
            Texture3D* volume = Make<Texture3D>();
            volume->TransferJsonRead(reader);
            EXPECT_EQ(volume->GetPixelData(), nullptr) << json;
            texture = volume;
        }
        else
        {
            Texture2DArray* array = Make<Texture2DArray>();
            array->TransferJsonRead(reader);
            EXPECT_EQ(array->GetPixelData(), nullptr) << json;
            EXPECT_EQ(array->GetLayerSize(), 0u) << json;
            texture = array;
        }
        // The header must be cleared together with the pixels; a width left standing would
        // describe data that doesn't exist.
        EXPECT_EQ(texture->GetDataWidth(), 0) << json;
        EXPECT_TRUE(log.Contains("the pixels are dropped")) << json;
    }
}

TEST_F(TextureKindsTest, Texture2DArrayLayersAndChecks)
{
    Texture2DArray* array = Make<Texture2DArray>();
    // One layer holds its whole chain, 256 + 64 + 16 + 4 = 340 bytes, and three layers make 1020.
    // Accepting 3 also shows that the layer count need not be a power of two.
    ASSERT_TRUE(array->InitTexture(8, 8, 3, kTexFormatRGBA32, true));
    EXPECT_EQ(array->GetMipmapCount(), 4);
    EXPECT_EQ(array->GetLayerSize(), 340u);
    EXPECT_EQ(array->GetDataSize(), 1020u);
    EXPECT_EQ(array->GetPixelData()[1019], 0xFF);
    EXPECT_EQ(array->GetSliceCount(), 3);
    EXPECT_EQ(array->GetDimension(), kTexDim2DArray);

    device->ClearCalls();
    array->Apply(true);
    const std::vector<MockGfxCall> uploads = Calls("UploadTexture2DArray");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].arguments.find(", 340, 8, 8, 3, 4, 4,"), std::string::npos) << uploads[0].arguments;

    Texture2DArray* loaded = RoundTrip<Texture2DArray>(*array, "array");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLayerSize(), 340u);
    EXPECT_EQ(loaded->GetSliceCount(), 3);
    EXPECT_TRUE(loaded->IsUploaded());

    struct Case
    {
        int width, height, depth, format;
        const char* message;
    };
    // 8192 is itself a power of two, so the range check is what refuses it. The depth limit of 256
    // is the value set by the fixture.
    const Case cases[] = {
        {6, 8, 1, 4, "Texture2DArray has non-power of two size"},
        {8, 8, 1, 99, "Invalid texture format (99) for Texture2DArray"},
        {8192, 8, 1, 4, "Texture2DArray has out of range width (got 8192 max supported 4096)"},
        {8, 8, 300, 4, "Texture2DArray has out of range depth (got 300 max supported 256)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(array->InitTexture(c.width, c.height, c.depth, c.format, false));
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
    GetGraphicsCaps().supports2DArrayTextures = false;
    LogCapture log;
    // The sizes and format are valid, so the missing capability is the sole reason to refuse.
    EXPECT_FALSE(array->InitTexture(8, 8, 1, 4, false));
    EXPECT_TRUE(log.Contains("Texture2DArray is not supported on this platform/GPU"));
    // Still the value from the first creation: a single 8x8 level without mips would have given
    // 256, so none of the refused calls replaced the layout.
    EXPECT_EQ(array->GetLayerSize(), 340u);
}

namespace
{
// Serializes an object into a plain byte buffer without a file. Tests of CubemapArray depend on
// this, as that class can't be loaded back through the persistent manager. The writer must be
// attached to the memory before the transfer, and finished before the bytes are copied out.
Bytes WriteStored(Object& object)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCachedWriter().InitWrite(memory);
    object.TransferWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return Bytes(out.begin(), out.end());
}

// Reads the buffer into an existing object, which the caller has to create first. The reader is
// given the exact range from 0 to the buffer's size, and the buffer itself isn't changed, so one
// result of WriteStored can serve several reads.
template<class Reader>
void ReadStored(const Bytes& bytes, CubemapArray& cubes)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    Reader transfer(0, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    cubes.TransferRead(transfer);
    transfer.GetCachedReader().End();
}

// Reads the same kind of buffer guided by a type tree instead of by the class's own field order.
// Setup gets the tree's root and the byte range before reading starts; the tree must describe the
// layout that the bytes were written with.
void ConvertStored(const Bytes& bytes, const TypeTree& tree, CubemapArray& cubes)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    ConvertingReadTransfer transfer;
    transfer.Setup(tree.Root(), 0, int64_t(bytes.size()), 0, kMemBaseObject);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    cubes.TransferConverting(transfer);
    transfer.GetCachedReader().End();
}
} // namespace

// Checks the sizes a cubemap array derives from its parameters, then the refusals. The storage
// left by the last successful creation, 18 faces of 16 bytes, serves as the reference for all
// refused ones.
TEST_F(TextureKindsTest, CubemapArrayCreationChecks)
{
    CubemapArray* cubes = Make<CubemapArray>();
    EXPECT_TRUE(cubes->Is<Texture>());
    EXPECT_EQ(cubes->GetFormat(), kTexFormatARGB32);
    EXPECT_TRUE(cubes->IsReadable());

    // The smallest array: 1 cubemap * 6 faces * 4 bytes = 24.
    ASSERT_TRUE(cubes->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
    ASSERT_EQ(cubes->GetDataSize(), 24u);
    for (uint32_t i = 0; i < 24; ++i)
        ASSERT_EQ(cubes->GetPixelData()[i], 0xFF) << i;

    // Faces are square with the given width; the height only takes part in the checks.
    ASSERT_TRUE(cubes->InitTexture(64, 32, 1, kTexFormatRGBA32, false));
    EXPECT_EQ(cubes->GetDataWidth(), 64);
    EXPECT_EQ(cubes->GetDataHeight(), 64);
    EXPECT_EQ(cubes->GetFaceSize(), 64u * 64u * 4u);
    EXPECT_EQ(cubes->GetTexelSizeY(), 1.0f / 64.0f);

    ASSERT_TRUE(cubes->InitTexture(4, 4, 3, kTexFormatAlpha8, false));
    EXPECT_EQ(cubes->GetSliceCount(), 18);
    EXPECT_EQ(cubes->GetCubemapCount(), 3);
    EXPECT_EQ(cubes->GetDimension(), kTexDimCubeArray);
    EXPECT_EQ(cubes->GetExtraMemorySize(), 18u * 16u);

    struct Case
    {
        int width, height, count, format;
        const char* message;
    };
    // The limit of 42 cubemaps follows from 256 slices: 256 / 6 rounds down to 42, which uses 252.
    // In the last row each limit is met on its own, but a 4096x4096 face takes 64 MB, so 36 faces
    // take 2304 MB and pass the 2 GB bound.
    const Case cases[] = {
        {48, 48, 1, 4, "TextureCubeArray has non-power of two size"},
        {8, 6, 1, 4, "TextureCubeArray has non-power of two size"},
        {8, 8, 1, 99, "Invalid texture format (99) for TextureCubeArray"},
        {8192, 8, 1, 4, "TextureCubeArray has out of range width (got 8192 max supported 4096)"},
        {8, 8192, 1, 4, "TextureCubeArray has out of range height (got 8192 max supported 4096)"},
        {8, 8, 0, 4, "TextureCubeArray has out of range cubemap count (got 0 max supported 42)"},
        {8, 8, 43, 4, "TextureCubeArray has out of range cubemap count (got 43 max supported 42)"},
        {4096, 4096, 6, 4, "TextureCubeArray is too large; only support up to 2GB sizes"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(cubes->InitTexture(c.width, c.height, c.count, c.format, false));
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(cubes->GetDataSize(), 18u * 16u) << "a refused creation keeps the old storage";
    }
    GetGraphicsCaps().supportsCubeArrayTextures = false;
    LogCapture log;
    EXPECT_FALSE(cubes->InitTexture(8, 8, 1, 4, false));
    EXPECT_TRUE(log.Contains("TextureCubeArray is not supported on this platform/GPU"));
    device->ClearCalls();
    // The object still owns valid pixels from before, so this shows that uploading checks the
    // capability itself and doesn't rely on creation having done so.
    cubes->Apply(false);
    EXPECT_TRUE(Calls("UploadTextureCubeArray").empty());
    EXPECT_FALSE(cubes->IsUploaded());
}

TEST_F(TextureKindsTest, CubemapArrayMipMapsUploadAndExtraction)
{
    CubemapArray* cubes = Make<CubemapArray>();
    {
        // Nothing has been created yet, so extraction has no pixels to read and must report
        // failure.
        Image image(4, 4, kTexFormatRGBA32);
        EXPECT_FALSE(cubes->ExtractImage(image, kBlitPointScale, false, 0));
    }
    ASSERT_TRUE(cubes->InitTexture(8, 8, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(cubes->GetMipmapCount(), 4);
    EXPECT_EQ(cubes->GetFaceSize(), 340u);
    EXPECT_EQ(cubes->GetDataSize(), 340u * 12u);
    // Face 0 of cube 0 black, the last face (cube 1, face 5) red; the rest stays 0xFF.
    uint8_t* data = cubes->GetPixelData();
    std::memset(data, 0, 256);
    for (int i = 0; i < 64; ++i)
    {
        // Faces lie one after another, each with its full chain of 340 bytes. Face 5 of cube 1 has
        // index 1 * 6 + 5 = 11 and starts at byte 3740.
        uint8_t* pixel = data + 11 * 340 + i * 4;
        pixel[0] = 255;
        pixel[1] = pixel[2] = 0;
        pixel[3] = 255;
    }
    device->ClearCalls();
    cubes->Apply(true);
    // The creation fill is 0xFF, so a zero here or in the last face's green channel can only come
    // from the rebuild. Level 1 starts 256 bytes into a face, and byte 339 is the last one of its
    // chain. The pointer taken before Apply is still used, so the rebuild has to work in place.
    EXPECT_EQ(data[256], 0) << "face 0's level 1 rebuilt from its black level 0";
    EXPECT_EQ(data[11 * 340 + 256 + 1], 0) << "the last face's level 1 rebuilt red";
    EXPECT_EQ(data[11 * 340 + 339], 255);
    EXPECT_EQ(data[340 + 256], 0xFF);
    const std::vector<MockGfxCall> uploads = Calls("UploadTextureCubeArray");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].arguments.find(", 340, 8, 2, 4, 4, 0,"), std::string::npos) << uploads[0].arguments;
    EXPECT_TRUE(cubes->IsUploaded());

    // Extraction copies face 0 of cube 0 only.
    Image image(8, 8, kTexFormatRGBA32);
    // A filler that occurs nowhere in the array, so zeros in the first and last byte prove that
    // the copy reached both ends.
    std::memset(image.GetImageData(), 0x55, 8 * 8 * 4);
    ASSERT_TRUE(cubes->ExtractImage(image, kBlitPointScale, false, 0));
    EXPECT_EQ(image.GetImageData()[0], 0);
    EXPECT_EQ(image.GetImageData()[8 * 8 * 4 - 1], 0);

    device->ClearCalls();
    cubes->UnloadFromGfxDevice(false);
    EXPECT_FALSE(cubes->IsUploaded());
    EXPECT_EQ(Calls("DeleteTexture").size(), 1u);
    // Works without setting the pixels again, because unloading removed the device texture but
    // left the data in memory.
    cubes->UploadToGfxDevice();
    EXPECT_TRUE(cubes->IsUploaded());

    // A compressed chain can be created, but asking to rebuild it is answered with a log message.
    ASSERT_TRUE(cubes->InitTexture(8, 8, 1, kTexFormatDXT1, true));
    LogCapture log;
    cubes->RebuildMipMap();
    EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed CubemapArray textures is not supported"));
}

// Runs one array through the binary, converting and JSON readers and expects the same result from
// each. The field list is compared as text too, so a renamed, reordered or added field fails here
// before it changes the stored form unnoticed.
TEST_F(TextureKindsTest, CubemapArrayStoredFormInEveryBackEnd)
{
    CubemapArray* cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    // Multiplying by 7 makes neighbouring bytes differ and the pattern repeat after 256 bytes. As
    // a face is 64 + 16 + 4 = 84 bytes, adjacent faces start with different values, and a shifted
    // or swapped face would be noticed.
    for (uint32_t i = 0; i < cubes->GetDataSize(); ++i)
        cubes->GetPixelData()[i] = uint8_t(i * 7);
    cubes->SetStoredColorSpaceNoApply(1);

    TypeTree tree;
    GenerateTypeTree(*cubes, tree, 0);
    EXPECT_STREQ(tree.Root().Type(), "CubemapArray");
    std::string fields;
    // A star marks fields whose meta flags have bit 16 set, so the expected string covers that
    // flag along with names and order.
    for (TypeTreeIterator field = tree.Root().Children(); field; field = field.Next())
        fields += std::string(field.Name()) + ((field.GetNode().metaFlags & 16) != 0 ? "*" : "") + " ";
    EXPECT_EQ(fields, "m_Name m_Width* m_CubemapCount* m_Format m_MipCount* m_DataSize* m_TextureSettings m_ColorSpace m_IsReadable image data ");

    const Bytes bytes = WriteStored(*cubes);
    // The size check is an ASSERT because the comparison after it reads that many bytes from both
    // buffers. A failed ASSERT leaves just this lambda; the test then goes on with the next
    // reader.
    auto expectSame = [&](CubemapArray& back, const char* backEnd) {
        EXPECT_EQ(back.GetDataWidth(), 4) << backEnd;
        EXPECT_EQ(back.GetCubemapCount(), 2) << backEnd;
        EXPECT_EQ(back.GetMipmapCount(), 3) << backEnd;
        EXPECT_EQ(back.GetFaceSize(), 84u) << backEnd;
        EXPECT_EQ(back.GetStoredColorSpace(), 1) << backEnd;
        // Neither the texel size nor the face size is among the stored fields, so reading has to
        // work them out again: 1 / 4 = 0.25.
        EXPECT_EQ(back.GetTexelSizeX(), 0.25f) << backEnd;
        ASSERT_EQ(back.GetDataSize(), cubes->GetDataSize()) << backEnd;
        EXPECT_EQ(std::memcmp(back.GetPixelData(), cubes->GetPixelData(), back.GetDataSize()), 0) << backEnd;
        EXPECT_FALSE(back.IsUploaded()) << "reading does not upload";
    };
    // Cleared once before the three reads, so the later check for uploads covers all of them.
    device->ClearCalls();
    CubemapArray* binary = Make<CubemapArray>();
    ReadStored<BinaryReadTransfer>(bytes, *binary);
    expectSame(*binary, "binary");
    CubemapArray* converted = Make<CubemapArray>();
    ConvertStored(bytes, tree, *converted);
    expectSame(*converted, "converting");

    JsonWriteTransfer writer;
    cubes->TransferJsonWrite(writer);
    LabelledString text;
    writer.WriteToString(text, false);
    JsonReadTransfer reader(text.c_str(), 0, kMemBaseObject, false);
    CubemapArray* json = Make<CubemapArray>();
    json->TransferJsonRead(reader);
    expectSame(*json, "json");
    EXPECT_TRUE(Calls("UploadTextureCubeArray").empty());

    // A stored array without cube maps has face size 0 and is never uploaded.
    JsonReadTransfer empty(R"({"m_Width": 4, "m_CubemapCount": 0, "m_Format": 4, "m_MipCount": 1, "image data": [1,2,3,4]})", 0, kMemBaseObject,
                           false);
    CubemapArray* none = Make<CubemapArray>();
    none->TransferJsonRead(empty);
    EXPECT_EQ(none->GetDataSize(), 4u);
    EXPECT_EQ(none->GetFaceSize(), 0u);
    // Runs the step after loading by hand, since reading alone doesn't upload. Four bytes of data
    // are present, so neither this step nor the extraction may take existing pixels as proof that
    // there is a face.
    none->AwakeAfterLoad(0);
    Image image(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(none->ExtractImage(image, kBlitPointScale, false, 0));
    EXPECT_TRUE(Calls("UploadTextureCubeArray").empty());
}

TEST_F(TextureKindsTest, StoredCubemapArraysAreCheckedBeforeAllocation)
{
    // 16 bytes are present; each header claims more, or sizes that cannot be.
    const char* headers[] = {
        R"("m_Width": 2, "m_CubemapCount": 1, "m_Format": 4, "m_MipCount": 1)",
        R"("m_Width": 16384, "m_CubemapCount": 10000, "m_Format": 4, "m_MipCount": 1)",
        R"("m_Width": 2, "m_CubemapCount": -1, "m_Format": 1, "m_MipCount": 1)",
        R"("m_Width": 1, "m_CubemapCount": 1, "m_Format": 77, "m_MipCount": 1)",
        R"("m_Width": 2, "m_CubemapCount": 1, "m_Format": 1, "m_MipCount": 3)",
        R"("m_Width": -2, "m_CubemapCount": 1, "m_Format": 1, "m_MipCount": 1)",
    };
    // The first header needs 2 * 2 * 6 * 4 = 96 bytes. The second one's total is a multiple of
    // 2^32, so a 32-bit product would be 0 and seem to fit. A width of -2 must be refused by its
    // sign, because squaring it gives a plausible 4 pixels per face.
    for (const char* header : headers)
    {
        const std::string json = std::string("{") + header + R"(, "image data": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]})";
        LogCapture log;
        JsonReadTransfer reader(json.c_str(), 0, kMemBaseObject, false);
        CubemapArray* cubes = Make<CubemapArray>();
        cubes->TransferJsonRead(reader);
        EXPECT_EQ(cubes->GetPixelData(), nullptr) << json;
        EXPECT_EQ(cubes->GetFaceSize(), 0u) << json;
        EXPECT_EQ(cubes->GetDataWidth(), 0) << json;
        EXPECT_TRUE(log.Contains("the pixels are dropped")) << json;
    }
}

// The class takes part in the type hierarchy but can't be found by name. Writing such an object
// succeeds, while resolving its id afterwards yields null, so code that stores one must not expect
// it back from the manager.
TEST_F(TextureKindsTest, CubemapArrayIsNeverProducedFromAFile)
{
    EXPECT_EQ(ClassNameToClassID("CubemapArray"), -1);
    EXPECT_EQ(TypeRegistry::FindByName("CubemapArray"), nullptr);
    EXPECT_TRUE(TypeOf<CubemapArray>()->IsDerivedFrom(TypeOf<Texture>()));

    CubemapArray* cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*cubes, 1));
    ASSERT_TRUE(writer.WriteToFile(Path("cubes").c_str()));
    LogCapture log;
    const InstanceID id = m_Manager->GetInstanceIDFromPathAndLocalID("cubes", 1);
    DestroyAfterTest(id);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(id)), nullptr);
}

TEST_F(TextureKindsTest, StoredChainsShorterThanFullRebuildOnlyTheirLevels)
{
    // 8x8 RGBA32 images that keep two of their four levels: 256 bytes of
    // level 0, then 64 of level 1, per image; the buffer ends there.
    struct Case
    {
        const char* kind;
        const char* fields;
        // How many images of 320 bytes the buffer holds: layers for the 2D array, faces for the
        // cube kinds.
        int images;
    };
    const Case cases[] = {
        {"3D", R"("m_Width": 8, "m_Height": 8, "m_Depth": 1, "m_Format": 4, "m_MipCount": 2)", 1},
        {"2DArray", R"("m_Width": 8, "m_Height": 8, "m_Depth": 2, "m_Format": 4, "m_MipCount": 2)", 2},
        {"CubemapArray", R"("m_Width": 8, "m_CubemapCount": 1, "m_Format": 4, "m_MipCount": 2)", 6},
        {"2D", R"("m_Width": 8, "m_Height": 8, "m_CompleteImageSize": 320, "m_TextureFormat": 4, "m_MipCount": 2, "m_ImageCount": 1)", 1},
        {"Cube", R"("m_Width": 8, "m_Height": 8, "m_CompleteImageSize": 320, "m_TextureFormat": 4, "m_MipCount": 2, "m_ImageCount": 6)", 6},
    };
    // A full 8x8 chain is 340 bytes, 20 more than is stored per image. A rebuild that ignored the
    // stored level count would run into the next image, or past the end of the buffer after the
    // last one.
    for (const Case& c : cases)
    {
        std::string bytes;
        // Level 0 is a uniform 200 and level 1 is 0. Averaging equal values gives 200 again, so a
        // level 1 that was skipped stays recognizable by its zeros. The comma goes before each
        // number but the first.
        for (int image = 0; image < c.images; ++image)
            for (int i = 0; i < 320; ++i)
                bytes += (bytes.empty() ? "" : ",") + std::to_string(i < 256 ? 200 : 0);
        const std::string json = std::string("{") + c.fields + R"(, "image data": [)" + bytes + "]}";
        JsonReadTransfer reader(json.c_str(), 0, kMemBaseObject, false);
        uint8_t* pixels = nullptr;
        uint32_t size = 0;
        if (std::strcmp(c.kind, "3D") == 0)
        {
            Texture3D* volume = Make<Texture3D>();
            volume->TransferJsonRead(reader);
            volume->RebuildMipMap();
            pixels = volume->GetPixelData();
            size = volume->GetDataSize();
        }
        else if (std::strcmp(c.kind, "2DArray") == 0)
        {
            Texture2DArray* array = Make<Texture2DArray>();
            array->TransferJsonRead(reader);
            array->RebuildMipMap();
            pixels = array->GetPixelData();
            size = array->GetDataSize();
        }
        else if (std::strcmp(c.kind, "CubemapArray") == 0)
        {
            CubemapArray* cubes = Make<CubemapArray>();
            cubes->TransferJsonRead(reader);
            cubes->RebuildMipMap();
            pixels = cubes->GetPixelData();
            size = cubes->GetDataSize();
        }
        else
        {
            // Both kinds are handled through Texture2D, since a Cubemap converts to it and keeps
            // its faces as images of the same texture data.
            Texture2D* texture = std::strcmp(c.kind, "2D") == 0 ? Make<Texture2D>() : Make<Cubemap>();
            texture->TransferJsonRead(reader);
            texture->RebuildMipMap();
            ASSERT_NE(texture->GetTextureData(), nullptr) << c.kind;
            pixels = texture->GetTextureData()->GetData();
            size = uint32_t(texture->GetTextureData()->GetImageSize() * uint64_t(texture->GetTextureData()->GetImageCount()));
        }
        ASSERT_NE(pixels, nullptr) << c.kind;
        // Must hold before the loop below, whose highest index is 320 * images - 1.
        ASSERT_EQ(size, uint32_t(320 * c.images)) << c.kind;
        for (int image = 0; image < c.images; ++image)
            for (int i = 256; i < 320; ++i)
                EXPECT_EQ(pixels[image * 320 + i], 200) << c.kind << " image " << image << " byte " << i;
    }
}
