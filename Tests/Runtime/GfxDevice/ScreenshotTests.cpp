/*
 * Takes screenshots on a null device whose pixels tell their own position and the shift of the
 * render they came from, then checks the PNG files decoded with libpng. RequestScreenshot stores a
 * request, CaptureScreenshotNow reads the screen once or after each of a series of shifted
 * renders, and an encoder writes the file, so a test waits for it before looking. The screenshot
 * services and TileDevice share s_Scene, which the fixture resets before each of its tests. A
 * separate test calls the interleave step directly.
 */
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Screenshot.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The render a readback sees: which sub-pixel shift drew it.
struct SceneState
{
    int width = 4;
    int height = 3;
    // Set by BeginSuperSize; RenderShifted needs it to turn shifts back into tile indices.
    int superSize = 0;
    int column = 0;
    int row = 0;
    int renders = 0;
    int begins = 0;
    int ends = 0;
    bool readable = true;
};
SceneState s_Scene;

// Pixel (x, y) of the render shifted by (column, row) reads {x, y, column, row}.
class TileDevice : public NullGfxDevice
{
public:
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override
    {
        // Any rectangle other than the whole screen fails too, so a wrong region shows up as a
        // failed capture.
        if (!s_Scene.readable || left != 0 || bottom != 0 || width != s_Scene.width || height != s_Scene.height)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* pixel = rgba32 + (size_t(y) * width + x) * 4;
                pixel[0] = uint8_t(x);
                pixel[1] = uint8_t(y);
                pixel[2] = uint8_t(s_Scene.column);
                pixel[3] = uint8_t(s_Scene.row);
            }
        return true;
    }
};

bool SceneSize(int& width, int& height)
{
    width = s_Scene.width;
    height = s_Scene.height;
    return true;
}

void BeginSuperSize(int superSize)
{
    s_Scene.superSize = superSize;
    ++s_Scene.begins;
}

void EndSuperSize()
{
    ++s_Scene.ends;
}

void RenderShifted(float dx, float dy, const RectInt& screen)
{
    // Shifts run from -0.5 by steps of 1/n, rows outside columns.
    const int n = s_Scene.superSize;
    // Undoes the shift: with n = 2, dx = -0.5 gives column 0 and dx = 0 gives column 1. Rounding
    // is needed because steps such as 1/3 are not exact in float.
    s_Scene.column = int(std::lround((dx + 0.5f) * float(n)));
    s_Scene.row = int(std::lround((dy + 0.5f) * float(n)));
    EXPECT_EQ(screen.width, s_Scene.width);
    ++s_Scene.renders;
}

struct DecodedPng
{
    bool read = false;
    uint32_t width = 0, height = 0, format = 0;
    std::vector<uint8_t> rgba;
};

DecodedPng DecodePng(const std::string& path)
{
    DecodedPng decoded;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    // Has to be read before the next line overwrites it: this is the file's own format, while the
    // decoded pixels get an alpha channel in any case.
    decoded.format = image.format;
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on image.format, so the RGBA choice comes first.
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    decoded.read = png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr) != 0;
    return decoded;
}

class ScreenshotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Scene = SceneState{};
        CreateFileSystem();
        // The API choice and the factories have to be in place before InitializeGfxDevice creates
        // the device.
        SetSelectedGraphicsAPIProvider([]() { return 5; });
        SetGfxDeviceFactory(kGfxRendererNull, []() -> GfxDevice* { return new TileDevice(); });
        SetGfxDeviceClientFactory(nullptr);
        ASSERT_NE(InitializeGfxDevice(0), nullptr);
        const ScreenshotServices services = {&SceneSize, &BeginSuperSize, &EndSuperSize, &RenderShifted};
        SetScreenshotServices(&services);
        // A writable array, because mkdtemp replaces the Xs in place.
        char pattern[] = "/tmp/norva-screenshot-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        // The encoder may still be writing, so it is waited for before the file system and the
        // folder go.
        WaitForScreenshotEncoder();
        // A request left over from a test that ended early must not reach the next one.
        DropPendingScreenshot();
        SetScreenshotServices(nullptr);
        DestroyGfxDevice();
        SetPlayerLoopSlot(60, nullptr);
        SetGfxDeviceFactory(kGfxRendererNull, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
        DestroyFileSystem();
        std::error_code ignored;
        // The error_code form reports a failure through its argument instead of throwing, so a
        // failed clean-up does not fail the test.
        std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string Path(const char* name) const { return m_Folder + "/" + name; }

    std::string m_Folder;
};

TEST_F(ScreenshotTest, SuperSizesBelowTwoReadTheScreenOnceIntoAnRgbPng)
{
    for (int superSize : {0, 1})
    {
        s_Scene.renders = 0;
        const std::string path = Path(superSize == 0 ? "zero.png" : "one.png");
        RequestScreenshot(path, superSize);
        ASSERT_TRUE(IsScreenshotPending());
        CaptureScreenshotNow();
        EXPECT_FALSE(IsScreenshotPending());
        WaitForScreenshotEncoder();
        const DecodedPng png = DecodePng(path);
        ASSERT_TRUE(png.read) << path;
        EXPECT_EQ(png.width, 4u);
        EXPECT_EQ(png.height, 3u);
        EXPECT_EQ(png.format & PNG_FORMAT_FLAG_ALPHA, 0u);
        EXPECT_EQ(png.format & PNG_FORMAT_FLAG_COLOR, uint32_t(PNG_FORMAT_FLAG_COLOR));
        // No shifted render and no begin call: the pixels come from the screen as it is.
        EXPECT_EQ(s_Scene.renders, 0);
        EXPECT_EQ(s_Scene.begins, 0);
    }
}

TEST_F(ScreenshotTest, SuperSizeTwoInterleavesFourShiftedRenders)
{
    const std::string path = Path("super.png");
    RequestScreenshot(path, 2);
    CaptureScreenshotNow();
    WaitForScreenshotEncoder();
    // 2 x 2 shifts, all within a single begin and end.
    EXPECT_EQ(s_Scene.renders, 4);
    EXPECT_EQ(s_Scene.begins, 1);
    EXPECT_EQ(s_Scene.ends, 1);
    const DecodedPng png = DecodePng(path);
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.width, 8u);
    ASSERT_EQ(png.height, 6u);
    // The PNG's top row is the image's last row; alpha is dropped, so the
    // row offset cannot be read back from the file: the interleave itself
    // is checked below.
    for (uint32_t top = 0; top < png.height; ++top)
        for (uint32_t x = 0; x < png.width; ++x)
        {
            // Image rows count from the bottom, so top 0 is y = 5.
            const uint32_t y = png.height - 1 - top;
            const uint8_t* pixel = png.rgba.data() + (size_t(top) * png.width + x) * 4;
            // At x = 5 the pixel comes from screen column 2 of the render with column shift 1,
            // since 2 * 2 + 1 = 5.
            EXPECT_EQ(pixel[0], x / 2) << x << "," << y;
            EXPECT_EQ(pixel[1], y / 2) << x << "," << y;
            EXPECT_EQ(pixel[2], x % 2) << x << "," << y;
            // The file has no alpha, so the decoder fills in 255.
            EXPECT_EQ(pixel[3], 255);
        }
}

TEST(ScreenshotInterleave, TilePixelsLandAtTheirSubPixelPlace)
{
    // The result is 9 x 6 pixels. Unequal sides let a mix-up of width and height show.
    const int width = 3, height = 2, n = 3;
    std::vector<uint8_t> result(size_t(width) * n * height * n * 4, 0);
    for (int l = 0; l < n; ++l)
        for (int i = 0; i < n; ++i)
        {
            std::vector<uint8_t> tile(size_t(width) * height * 4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    uint8_t* pixel = tile.data() + (size_t(y) * width + x) * 4;
                    pixel[0] = uint8_t(x), pixel[1] = uint8_t(y), pixel[2] = uint8_t(i), pixel[3] = uint8_t(l);
                }
            // i is the column shift and l the row shift, matching the bytes 2 and 3 written above.
            InterleaveScreenshotTile(tile.data(), width, height, i, l, n, result.data());
        }
    for (int Y = 0; Y < height * n; ++Y)
        for (int X = 0; X < width * n; ++X)
        {
            const uint8_t* pixel = result.data() + (size_t(Y) * width * n + X) * 4;
            // For X = 7, Y = 4 the pixel is (2, 1) of the tile with column 1 and row 1.
            EXPECT_EQ(pixel[0], X / n);
            EXPECT_EQ(pixel[1], Y / n);
            EXPECT_EQ(pixel[2], X % n);
            EXPECT_EQ(pixel[3], Y % n);
        }
}

TEST_F(ScreenshotTest, SuperSizesAreClampedAndTheLastRequestOfAFrameWins)
{
    RequestScreenshot(Path("first.png"), 17);
    std::string path;
    int superSize = 0;
    // Only looks at the request, which stays pending.
    ASSERT_TRUE(GetPendingScreenshot(path, superSize));
    EXPECT_EQ(superSize, 16);
    // Replaces the request above. -3 is raised to 0, just as 17 was lowered to 16.
    RequestScreenshot(Path("second.png"), -3);
    ASSERT_TRUE(GetPendingScreenshot(path, superSize));
    EXPECT_EQ(superSize, 0);
    CaptureScreenshotNow();
    WaitForScreenshotEncoder();
    EXPECT_FALSE(std::filesystem::exists(Path("first.png")));
    EXPECT_TRUE(std::filesystem::exists(Path("second.png")));
}

TEST_F(ScreenshotTest, FailuresAreLoggedAndLeaveNoFile)
{
    {
        s_Scene.readable = false;
        // Each block has its own LogCapture, so messages of an earlier case do not count in a
        // later one.
        LogCapture log;
        RequestScreenshot(Path("unread.png"), 2);
        CaptureScreenshotNow();
        WaitForScreenshotEncoder();
        EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
        EXPECT_FALSE(IsScreenshotPending());
        EXPECT_FALSE(std::filesystem::exists(Path("unread.png")));
        // The scene's state comes back after a failed super-sized capture too.
        EXPECT_EQ(s_Scene.ends, 1);
    }
    {
        s_Scene.readable = true;
        LogCapture log;
        // The folder does not exist, so the capture works and only storing the file fails.
        RequestScreenshot(Path("missing/folder.png"), 1);
        CaptureScreenshotNow();
        WaitForScreenshotEncoder();
        EXPECT_TRUE(log.Contains("Failed to store screen shot"));
        EXPECT_FALSE(log.Contains("Failed to capture screen shot"));
    }
    {
        // An image past a gigabyte is not attempted.
        s_Scene.width = 4096;
        // With super size 16 each side becomes 65536 pixels, which at four bytes a pixel makes 16
        // GiB.
        s_Scene.height = 4096;
        s_Scene.renders = 0;
        LogCapture log;
        RequestScreenshot(Path("huge.png"), 16);
        CaptureScreenshotNow();
        EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
        // The size is refused before the first of the 16 x 16 shifted renders.
        EXPECT_EQ(s_Scene.renders, 0);
    }
}
} // namespace
