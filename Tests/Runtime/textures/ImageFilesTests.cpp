/*
 * Makes PNG and JPEG files in memory with libpng and libjpeg, loads them into textures and checks
 * format, pixels and refusals; the last test goes the other way and decodes what the PNG encoder
 * wrote. File rows run top first while images hold the bottom row first, so expected rows appear
 * flipped throughout. Some files are then cut short or given a false size in the header, to show
 * that bad data leaves the placeholder picture and a false answer. No picture files are needed on
 * disk.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <stdio.h>

#include <jpeglib.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/image/Image.h"
#include "Runtime/textures/image/ImageFiles.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Write callback for libpng, which calls it many times with pieces of the file, so each piece is
// appended. The vector is the one MakePng passed to png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A PNG made with libpng: rows given top first, already packed.
// Optional parts of a made PNG: a transparent colour key, interlacing, a gamma chunk.
struct PngExtras
{
    // Not owned: the colour must outlive the MakePng call. Null leaves the key out.
    const png_color_16* key = nullptr;
    bool interlaced = false;
    // Zero or less writes no gamma chunk.
    double gamma = 0.0;
};

// Writes a whole PNG to memory. Rows must already be packed as the format wants, with the leftmost
// pixel in the high bits: one 4-bit pixel of value 15 is the byte 0xF0.
std::vector<uint8_t> MakePng(int width, int height, int bitDepth, int colorType, const std::vector<std::vector<uint8_t>>& rows,
                             const std::vector<png_color>& palette = {}, const std::vector<png_byte>& transparency = {},
                             const PngExtras& extras = PngExtras())
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendPng, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType, extras.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    // The same chunk has two forms: a palette picture lists an alpha for each entry, while a grey
    // or RGB picture names one colour that is transparent.
    if (extras.key != nullptr)
        png_set_tRNS(png, info, nullptr, 0, extras.key);
    if (extras.gamma > 0.0)
        png_set_gAMA(png, info, extras.gamma);
    // Writes the header and the optional chunks set so far, so all of them have to be set before
    // this call.
    png_write_info(png, info);
    // For Adam7 libpng answers 7 passes. The full set of rows is given in each pass, and libpng
    // picks out the pixels that belong to it.
    const int passes = extras.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& row : rows)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Compresses a nearly flat RGB picture in memory. The grain below takes up to 4 from red and adds
// up to 4 to green and blue, so r must be at least 4 and g and b at most 251, or the bytes wrap
// round.
std::vector<uint8_t> MakeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory itself. The pointer and size are
    // final only after jpeg_finish_compress, so they are read after it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    while (info.next_scanline < info.image_height)
    {
        // A little texture in the picture, so most of the file is scan data.
        for (int x = 0; x < width; ++x)
        {
            const int grain = int((x * 7 + int(info.next_scanline) * 13) % 5);
            row[size_t(x) * 3] = uint8_t(r - grain);
            row[size_t(x) * 3 + 1] = uint8_t(g + grain);
            row[size_t(x) * 3 + 2] = uint8_t(b + grain);
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the output buffer; that is left to the caller,
    // once the bytes have been copied.
    free(buffer);
    return out;
}

// Decodes PNG data with libpng: colour type and rows top first as RGBA bytes.
struct DecodedPng
{
    int colorType = -1;
    std::vector<std::vector<uint8_t>> rows;
};

// Decodes through libpng's simplified API. Data whose header cannot be read gives colour type -1
// and no rows. Only the presence of alpha is told apart, so a grey file without alpha would be
// reported as RGB too.
DecodedPng ReadPng(const std::vector<uint8_t>& data)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    DecodedPng out;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return out;
    // Taken before the next line replaces the file's own format with the one asked for.
    out.colorType = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top first, which the slicing below relies on.
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    for (uint32_t y = 0; y < image.height; ++y)
        out.rows.emplace_back(pixels.begin() + y * image.width * 4, pixels.begin() + (y + 1) * image.width * 4);
    return out;
}

// Overwrites bytes in place, highest byte first, and does not grow the data, so at + bytes must
// lie within it. 16384 in two bytes is written as 0x40, 0x00.
void PutBigEndian(std::vector<uint8_t>& data, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data[at + size_t(i)] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

// The file with its header claiming another size (the IHDR's check sum kept right).
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    // An 8-byte signature, a 4-byte length and the 4-byte chunk type put the width at 16 and the
    // height at 20. The check sum at 29 covers the type and the 13 data bytes, 17 bytes from
    // offset 12, so it is computed after both sizes are written.
    PutBigEndian(png, 16, width, 4);
    PutBigEndian(png, 20, height, 4);
    PutBigEndian(png, 29, uint32_t(crc32(0, png.data() + 12, 17)), 4);
    return png;
}

// Claims another size in the baseline frame header. After the two marker bytes come a 2-byte
// length and a 1-byte precision, so the height is at 5 and the width at 7, each two bytes. The
// search starts behind the file's 2-byte start marker; without a frame header the test fails and
// the data comes back unchanged.
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpeg, uint32_t width, uint32_t height)
{
    for (size_t at = 2; at + 9 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0)
        {
            PutBigEndian(jpeg, at + 5, height, 2);
            PutBigEndian(jpeg, at + 7, width, 2);
            return jpeg;
        }
    ADD_FAILURE() << "no SOF0 marker";
    return jpeg;
}

// The raw bytes of one pixel in the texture's own order: alpha first for ARGB32, three bytes for
// RGB24. Row 0 is the bottom of the picture.
std::vector<uint8_t> Pixel(Texture2D& texture, int x, int y)
{
    ImageRef image;
    EXPECT_TRUE(texture.GetImageReference(image, 0, 0));
    const int bpp = GetBytesPerPixel(image.GetFormat());
    const uint8_t* p = image.GetRowPtr(y) + x * bpp;
    return std::vector<uint8_t>(p, p + bpp);
}

class ImageFilesTest : public TextureTest
{
};
} // namespace

TEST_F(ImageFilesTest, PngPictures)
{
    // Grey, 4 bits: rows (top first) 0 and 15; the texture holds the bottom row first.
    Texture2D* grey = NewTexture();
    // Each row is one byte whose high half is the pixel. The largest 4-bit value, 15, must widen
    // to 255.
    const std::vector<uint8_t> greyPng = MakePng(1, 2, 4, PNG_COLOR_TYPE_GRAY, {{0x00}, {0xF0}});
    ASSERT_TRUE(LoadImageIntoTexture(*grey, greyPng.data(), greyPng.size(), false, false));
    EXPECT_EQ(grey->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(Pixel(*grey, 0, 0), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(*grey, 0, 1), (std::vector<uint8_t>{255, 0, 0, 0}));

    // A palette whose entry 0 is transparent.
    Texture2D* palette = NewTexture();
    // Only entry 0 is given an alpha; entry 1 has none listed and stays opaque, hence the 255
    // below.
    const std::vector<uint8_t> palettePng =
        MakePng(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1}}, {{10, 20, 30}, {40, 50, 60}}, {0});
    ASSERT_TRUE(LoadImageIntoTexture(*palette, palettePng.data(), palettePng.size(), false, true));
    EXPECT_EQ(Pixel(*palette, 0, 0), (std::vector<uint8_t>{0, 10, 20, 30}));
    EXPECT_EQ(Pixel(*palette, 1, 0), (std::vector<uint8_t>{255, 40, 50, 60}));
    // This load passed true as its last argument, and the texture has given up its readable
    // pixels.
    EXPECT_FALSE(palette->IsReadable());
    EXPECT_TRUE(palette->IsNoReload());
}

TEST_F(ImageFilesTest, EveryPngKindLoadsAsARGB32)
{
    // One row of two pixels each (top row first); the expected ARGB bytes of pixel 0 and 1.
    png_color_16 rgbKey{};
    rgbKey.red = 10;
    rgbKey.green = 20;
    rgbKey.blue = 30;
    png_color_16 greyKey{};
    greyKey.gray = 7;
    PngExtras rgbKeyed, greyKeyed, interlaced, gamma;
    // The extras hold plain pointers to the two keys above. Copying them into the cases copies
    // only the pointers, which stay valid because the keys live until the test ends.
    rgbKeyed.key = &rgbKey;
    greyKeyed.key = &greyKey;
    interlaced.interlaced = true;
    // The decoding exponent is 1 / (2 * (1 / 2.2)) = 1.1, which takes 128 to about 119.5. With the
    // tolerance of one, 119 to 121 pass and an unconverted 128 does not.
    gamma.gamma = 1.0 / 2.2;
    struct Case
    {
        const char* name;
        int bitDepth, colorType;
        std::vector<uint8_t> row;
        PngExtras extras;
        std::vector<uint8_t> first, second;
    };
    // Rows are in file order and expectations in ARGB order, so the RGBA bytes 1, 2, 3, 4 become
    // 4, 1, 2, 3. In both key cases the second pixel is one step off the key, which shows that
    // only an exact match turns transparent.
    const Case cases[] = {
        {"16-bit RGB keeps the high bytes", 16, PNG_COLOR_TYPE_RGB, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0x80, 0x01}, {},
         {255, 0x12, 0x56, 0x9A}, {255, 0xFF, 0, 0x80}},
        {"grey with alpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA, {40, 200, 90, 0}, {}, {200, 40, 40, 40}, {0, 90, 90, 90}},
        {"an RGB colour key", 8, PNG_COLOR_TYPE_RGB, {10, 20, 30, 10, 20, 31}, rgbKeyed, {0, 10, 20, 30}, {255, 10, 20, 31}},
        {"a grey key", 8, PNG_COLOR_TYPE_GRAY, {7, 8}, greyKeyed, {0, 7, 7, 7}, {255, 8, 8, 8}},
        {"Adam7 interlacing", 8, PNG_COLOR_TYPE_RGB_ALPHA, {1, 2, 3, 4, 5, 6, 7, 8}, interlaced, {4, 1, 2, 3}, {8, 5, 6, 7}},
        // Screen gamma 2 over a file gamma of 1/2.2: 255 * (128 / 255) ^ 1.1.
        {"a gamma chunk", 8, PNG_COLOR_TYPE_GRAY, {128, 255}, gamma, {255, 120, 120, 120}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture();
        const std::vector<uint8_t> png = MakePng(2, 1, c.bitDepth, c.colorType, {c.row}, {}, {}, c.extras);
        ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false, false)) << c.name;
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32) << c.name;
        // The gamma table rounds: one step either way.
        const int tolerance = c.extras.gamma > 0.0 ? 1 : 0;
        for (const auto& [x, expected] : {std::pair{0, c.first}, std::pair{1, c.second}})
        {
            const std::vector<uint8_t> got = Pixel(*texture, x, 0);
            ASSERT_EQ(got.size(), 4u);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(int(got[i]), int(expected[i]), tolerance) << c.name << " pixel " << x << " byte " << i;
        }
    }
}

TEST_F(ImageFilesTest, UnreadableDataLeavesThePlaceholderAndAnswersFalse)
{
    const std::vector<uint8_t> garbage = {0xFF, 0x12, 0x34, 0x56, 0x78};
    const std::vector<uint8_t> oneByte = {0x89};
    const std::vector<uint8_t> other = {'G', 'I', 'F', '8'};
    std::vector<uint8_t> cut = MakePng(4, 4, 8, PNG_COLOR_TYPE_RGB, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(12, 7)));
    // Half a PNG still has its signature, so unlike the other three it is recognised and fails
    // only further on.
    cut.resize(cut.size() / 2);
    for (const std::vector<uint8_t>* data : std::vector<const std::vector<uint8_t>*>{&garbage, &oneByte, &other, &cut})
    {
        Texture2D* texture = NewTexture();
        EXPECT_FALSE(LoadImageIntoTexture(*texture, data->data(), data->size(), false, false));
        ASSERT_NE(texture->GetTextureData(), nullptr);
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
        // 8 * 8 pixels of 3 bytes are 192 bytes, the whole placeholder.
        EXPECT_EQ(std::memcmp(texture->GetTextureData()->GetData(), kPlaceholderImage, 192), 0);
    }
    // Byte 9 starts the fourth pixel of the first stored row, which is pure red.
    EXPECT_EQ(std::vector<uint8_t>(kPlaceholderImage + 3 * 3, kPlaceholderImage + 3 * 3 + 3), (std::vector<uint8_t>{255, 0, 0}));
}

TEST_F(ImageFilesTest, HeadersClaimingMorePixelsThanTheDataOrTheCapAreRefused)
{
    const std::vector<uint8_t> png = MakePng(1, 1, 8, PNG_COLOR_TYPE_RGBA, {{1, 2, 3, 4}});
    const std::vector<uint8_t> jpeg = MakeJpeg(16, 16, 200, 100, 50);
    // A large picture of one-bit grey needs 32 MiB of rows: 40 KB of data
    // could hold it, so only the pixel cap refuses it.
    std::vector<uint8_t> padded = WithPngSize(MakePng(1, 1, 1, PNG_COLOR_TYPE_GRAY, {{0}}), 16384, 16384);
    // Deflate expands by at most about 1032 to 1, so 40000 bytes could stand for some 41 million,
    // more than the 33554432 that the rows need. The zeros follow the end of the PNG and do not
    // disturb its chunks.
    padded.resize(padded.size() + 40000, 0);
    struct Case
    {
        std::vector<uint8_t> data;
        const char* message;
    };
    // 4096 * 4096 is 16777216 pixels, below the cap of 67108864, so there only the comparison with
    // the data size can refuse. The 16384 sizes break both limits and are expected to report the
    // data size, so that check speaks first.
    const Case cases[] = {
        {WithPngSize(png, 16384, 16384), "bytes of data cannot hold that many pixels"},
        {WithPngSize(png, 4096, 4096), "bytes of data cannot hold that many pixels"},
        {WithJpegSize(jpeg, 16384, 16384), "bytes of data cannot hold that many pixels"},
        {WithJpegSize(jpeg, 4096, 4096), "bytes of data cannot hold that many pixels"},
        {padded, "an image may have at most 67108864 pixels"},
    };
    EXPECT_LT(png.size(), 100u);
    EXPECT_LT(jpeg.size(), 1000u);
    for (const Case& c : cases)
    {
        Texture2D* texture = NewTexture();
        LogCapture log;
        EXPECT_FALSE(LoadImageIntoTexture(*texture, c.data.data(), c.data.size(), false, false));
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        // The refused texture shows the 8 by 8 placeholder, not the claimed size.
        EXPECT_EQ(texture->GetDataWidth(), 8);
        EXPECT_EQ(texture->GetDataHeight(), 8);
    }

    // The same files at their own sizes load.
    for (const std::vector<uint8_t>* data : {&png, &jpeg})
    {
        Texture2D* texture = NewTexture();
        LogCapture log;
        EXPECT_TRUE(LoadImageIntoTexture(*texture, data->data(), data->size(), false, false));
        // Loading without a message shows that the false size alone caused the refusals above.
        EXPECT_TRUE(log.Messages().empty());
    }
}

// The shell's launch image decodes without a texture: RGBA, bottom row
// first, with the texture's limits; anything that is no whole PNG is refused.
TEST_F(ImageFilesTest, PngPixelsDecodeBottomRowFirstWithTheTexturesLimits)
{
    const std::vector<uint8_t> png = MakePng(1, 2, 8, PNG_COLOR_TYPE_RGB, {{10, 20, 30}, {40, 50, 60}});
    dynamic_array<uint8_t> rgba(kMemTempAlloc);
    int width = 0, height = 0;
    ASSERT_TRUE(DecodePNGImage(png.data(), png.size(), rgba, width, height));
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 2);
    // The file's second row comes out first, and each RGB pixel gains an alpha of 255.
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.end()), (std::vector<uint8_t>{40, 50, 60, 255, 10, 20, 30, 255}));

    std::vector<uint8_t> cut = png;
    cut.resize(cut.size() / 2);
    const std::vector<uint8_t> jpeg = MakeJpeg(16, 16, 200, 100, 50);
    const std::vector<uint8_t> huge = WithPngSize(png, 16384, 16384);
    for (const std::vector<uint8_t>* data : std::vector<const std::vector<uint8_t>*>{&cut, &jpeg, &huge})
    {
        LogCapture log;
        EXPECT_FALSE(DecodePNGImage(data->data(), data->size(), rgba, width, height));
        // The successful decode above left 1 here, so the 0 shows that a failed one resets the
        // size.
        EXPECT_EQ(width, 0);
        // Compares addresses to pick out the case: only the picture with the false size may give
        // this message.
        EXPECT_EQ(log.Contains("cannot hold it"), data == &huge);
    }
}

TEST_F(ImageFilesTest, JpegPictures)
{
    Texture2D* texture = NewTexture();
    const std::vector<uint8_t> jpeg = MakeJpeg(64, 64, 250, 10, 10);
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), false, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 64);
    // Compression is lossy and the grain takes up to 4 from the red of 250, so the check leaves a
    // margin instead of asking for an exact value.
    EXPECT_GT(Pixel(*texture, 5, 5)[0], 235);
    const uint8_t* storage = texture->GetTextureData()->GetData();

    // A truncated file still completes; the same size and format reuse the storage.
    size_t scan = 0;
    // Finds the start-of-scan marker, so that the cut falls in the picture data and the headers
    // stay whole.
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA))
        ++scan;
    ASSERT_LT(scan + 1, jpeg.size());
    // Cut half way through the scan data.
    std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(scan + (jpeg.size() - scan) / 2));
    // A cut JPEG is accepted, unlike a cut PNG.
    EXPECT_TRUE(LoadImageIntoTexture(*texture, truncated.data(), truncated.size(), false, false));
    EXPECT_EQ(texture->GetTextureData()->GetData(), storage);

    device->ClearCalls();
    EXPECT_TRUE(LoadImageAndUpload(*texture, jpeg.data(), jpeg.size(), false, false));
    // The calls were cleared just before, so this counts the uploads of LoadImageAndUpload alone.
    EXPECT_EQ(device->CountCalls("UploadTexture2D"), 1u);
}

TEST_F(ImageFilesTest, PngEncoding)
{
    // RGB565 gives an RGB file whose first row is the image's last.
    std::vector<uint16_t> rgb565 = {0xF800, 0xF800, 0x001F, 0x001F};
    const DecodedPng rgb = [&] {
        dynamic_array<uint8_t> out(kMemTempAlloc);
        // Each row is 2 pixels of 2 bytes, hence the 4. Row 0 is red (0xF800) and row 1 blue
        // (0x001F), so the blue row must come first in the file.
        EXPECT_TRUE(ConvertImageToPNGBuffer(ImageRef(2, 2, 4, kTexFormatRGB565, rgb565.data()), out));
        return ReadPng(std::vector<uint8_t>(out.begin(), out.end()));
    }();
    EXPECT_EQ(rgb.colorType, PNG_COLOR_TYPE_RGB);
    ASSERT_EQ(rgb.rows.size(), 2u);
    EXPECT_EQ(rgb.rows[0], (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 255, 255}));

    std::vector<uint16_t> argb4444 = {0x8F00};
    dynamic_array<uint8_t> out(kMemTempAlloc);
    // 0x8F00 is alpha 8, red 15, green 0 and blue 0. Each 4-bit value is widened by 17, giving 136
    // and 255, and the PNG stores alpha last.
    ASSERT_TRUE(ConvertImageToPNGBuffer(ImageRef(1, 1, 2, kTexFormatARGB4444, argb4444.data()), out));
    const DecodedPng rgba = ReadPng(std::vector<uint8_t>(out.begin(), out.end()));
    EXPECT_EQ(rgba.colorType, PNG_COLOR_TYPE_RGBA);
    EXPECT_EQ(rgba.rows.at(0), (std::vector<uint8_t>{255, 0, 0, 136}));

    // An empty image is answered with false.
    EXPECT_FALSE(ConvertImageToPNGBuffer(ImageRef(), out));
    const std::string path = Path("shot.png");
    ASSERT_TRUE(ConvertImageToPNGFile(ImageRef(1, 1, 2, kTexFormatARGB4444, argb4444.data()), path));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
}
