// Reading render targets back and grabbing them into textures: multisampled
// targets are resolved first, float and half-float targets keep their values,
// and what cannot be read is refused.
#include <array>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCallRecorderGLES.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/image/Image.h"
#include "Tests/common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

namespace
{
// Clears small offscreen targets to known colours, brings the pixels back through image readback,
// screenshots or grabs into another target, and compares them with exact values. The fixture
// creates the targets, binds them and keeps them in a list that teardown destroys. Clears and
// reads name no target and work on the one bound last, so the order of MakeActive calls decides
// what each step touches. GL errors are collected after the reads, so a right pixel reached
// through a GL error still fails.
constexpr int kSize = 8;
// Render-texture formats.
constexpr int kRTColor = 0, kRTHalf = 2, kRTFloat = 11, kRTInteger = 17;

class GLESReadbackTest : public GLESDeviceTest
{
protected:
    void TearDown() override
    {
        // The back buffer is bound first so that no surface is destroyed while it is still the
        // active render target.
        Device().SetRenderTargets(BackBufferSetup());
        for (RenderSurfaceBase* surface : m_Surfaces)
            Device().DestroyRenderSurface(surface);
        GLESDeviceTest::TearDown();
    }
    // A multisampled target is a renderbuffer, a single-sample one a texture.
    RenderSurfaceBase* MakeTarget(int samples, int format)
    {
        const TextureID texture = samples > 1 ? TextureID() : Device().CreateTextureID();
        RenderSurfaceBase* surface = Device().CreateRenderColorSurface(texture, kSize, kSize, samples, 1, kTexDim2D, format, 0);
        // Recorded before the caller can assert anything, so a fatal assertion that ends the test
        // early still leaves the surface to TearDown.
        m_Surfaces.push_back(surface);
        return surface;
    }
    void MakeActive(RenderSurfaceBase* surface)
    {
        RenderSurfaceSetup setup;
        setup.color[0] = surface;
        setup.colorCount = 1;
        setup.cubeFace = -1;
        Device().SetRenderTargets(setup);
    }
    std::vector<RenderSurfaceBase*> m_Surfaces;
};

TEST_F(GLESReadbackTest, MultisampledFloatAndHalfTargetsReadBackKnownColours)
{
    ASSERT_GE(Device().Api().CapsGL().maxSamples, 4);
    struct Case
    {
        int samples, format;
        TextureFormat imageFormat;
        ColorRGBAf clear;
        // Its length also serves as the pixel size when the pixel is located, so it must hold
        // exactly one pixel in imageFormat: 3 bytes for RGB24, 16 for RGBAFloat.
        std::vector<uint8_t> expected; // the bytes of pixel (3, 3)
    };
    const auto floats = [](std::initializer_list<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // Takes bit patterns that are already half floats, since no conversion is done here: 0x3800 is
    // 0.5, 0x3E00 is 1.5, 0x3400 is 0.25 and 0x3C00 is 1.0.
    const auto halves = [](std::initializer_list<uint16_t> values) {
        std::vector<uint8_t> bytes(values.size() * 2);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // The float and half clear values are exactly representable, so bytes can be compared without
    // a tolerance. Reading floats into RGBA32 clamps and rounds: 0.25 * 255 = 63.75 gives 64, 2.0
    // gives 255, -1.0 gives 0, and 0.5 * 255 = 127.5 gives 128.
    const Case cases[] = {
        {4, kRTColor, kTexFormatRGBA32, ColorRGBAf(1, 0, 0, 1), {255, 0, 0, 255}},
        {4, kRTColor, kTexFormatRGB24, ColorRGBAf(0, 1, 0, 1), {0, 255, 0}},
        {1, kRTFloat, kTexFormatRGBAFloat, ColorRGBAf(0.25f, 2.0f, -1.0f, 0.5f), floats({0.25f, 2.0f, -1.0f, 0.5f})},
        {1, kRTFloat, kTexFormatRGBA32, ColorRGBAf(0.25f, 2.0f, -1.0f, 0.5f), {64, 255, 0, 128}},
        {1, kRTHalf, kTexFormatRGBAHalf, ColorRGBAf(0.5f, 1.5f, 0.25f, 1.0f), halves({0x3800, 0x3E00, 0x3400, 0x3C00})},
        {4, kRTHalf, kTexFormatRGBAFloat, ColorRGBAf(0.5f, 1.5f, 0.25f, 1.0f), floats({0.5f, 1.5f, 0.25f, 1.0f})},
    };
    for (const Case& c : cases)
    {
        RenderSurfaceBase* target = MakeTarget(c.samples, c.format);
        ASSERT_NE(nullptr, target);
        EXPECT_EQ(c.samples, target->samples);
        MakeActive(target);
        Device().Clear(kGfxClearColor, c.clear, 1.0f, 0);
        Image image(kSize, kSize, c.imageFormat);
        // No expected pixel consists of 0x5a bytes, so a readback that reports success without
        // writing the image fails the comparison.
        std::memset(image.GetRowPtr(0), 0x5a, size_t(image.GetRowBytes()) * kSize);
        EXPECT_TRUE(Device().ReadbackImage(image, 0, 0, kSize, kSize, 0, 0)) << c.samples << " samples, format " << c.format;
        // Row 3, then three pixels along: for RGB24 that is byte 9 of the row, for RGBAFloat byte
        // 48.
        const uint8_t* pixel = image.GetRowPtr(3) + 3 * c.expected.size();
        EXPECT_EQ(c.expected, std::vector<uint8_t>(pixel, pixel + c.expected.size()))
            << c.samples << " samples, format " << c.format << " into image format " << c.imageFormat;
        EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
    }
}

TEST_F(GLESReadbackTest, AScreenshotOfAMultisampledTargetIsResolved)
{
    MakeActive(MakeTarget(4, kRTColor));
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    std::array<uint8_t, 4> pixel = {};
    EXPECT_TRUE(Device().CaptureScreenshot(2, 2, 1, 1, pixel.data()));
    EXPECT_EQ((std::array<uint8_t, 4>{0, 0, 255, 255}), pixel);
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}

TEST_F(GLESReadbackTest, AnIntegerTargetIsRefusedWithItsFormat)
{
    RenderSurfaceBase* target = MakeTarget(1, kRTInteger);
    ASSERT_NE(nullptr, target);
    MakeActive(target);
    Image image(kSize, kSize, kTexFormatRGBA32);
    // Capturing starts once the target is made and bound, so the single message counted below
    // comes from the readback itself.
    LogCapture log;
    EXPECT_FALSE(Device().ReadbackImage(image, 0, 0, kSize, kSize, 0, 0));
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_TRUE(log.Contains("Unsupported render texture format :"));
    EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
}

// A multisampled source grabbed whole is resolved into the texture; a
// rectangle partly off the source copies only its part on it, to the
// matching place of the texture.
TEST_F(GLESReadbackTest, GrabsOfAMultisampledTargetAreResolvedAndClipped)
{
    RenderSurfaceBase* source = MakeTarget(4, kRTColor);
    RenderSurfaceBase* grabbed = MakeTarget(1, kRTColor);
    struct Case
    {
        int x, y;
        std::array<uint8_t, 4> inside, outside; // at (5, 5) and (1, 1)
    };
    const std::array<uint8_t, 4> red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    // With the grab at (-4, -4), source pixels 0 to 3 land on texture pixels 4 to 7. So (5, 5)
    // takes source (1, 1) and turns red, while (1, 1) would need source (-3, -3) and keeps the
    // blue it was cleared to.
    const Case cases[] = {{0, 0, red, red}, {-4, -4, red, blue}};
    for (const Case& c : cases)
    {
        // The same texture serves both cases, so it goes back to blue each time; otherwise red
        // left by the first grab would hide a missed clip in the second. The source is bound last
        // because the grab reads the active target.
        MakeActive(grabbed);
        Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        MakeActive(source);
        Device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
        Device().GrabIntoRenderTexture(grabbed, nullptr, c.x, c.y, kSize, kSize);
        MakeActive(grabbed);
        std::array<uint8_t, 4> inside = {}, outside = {};
        EXPECT_TRUE(Device().CaptureScreenshot(5, 5, 1, 1, inside.data()));
        EXPECT_TRUE(Device().CaptureScreenshot(1, 1, 1, 1, outside.data()));
        EXPECT_EQ(c.inside, inside) << "grab at " << c.x << ", " << c.y;
        EXPECT_EQ(c.outside, outside) << "grab at " << c.x << ", " << c.y;
        EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
    }
}

// A texture target is drawn into the destination, by one draw and no copy,
// whole or from a rectangle partly off it; a half-float one is first
// resolved into the destination's format.
TEST_F(GLESReadbackTest, GrabsOfATextureTargetAreDrawnIntoTheTexture)
{
    const std::array<uint8_t, 4> green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    struct Case
    {
        int format, x, y;
        std::array<uint8_t, 4> inside, outside; // at (5, 5) and (1, 1)
        size_t blits, draws;
    };
    // For the half-float source the whole grab is finished by the blit alone, while the offset one
    // needs a draw after it to place the clipped part. The colour source needs just the draw in
    // both cases.
    const Case cases[] = {
        {kRTColor, 0, 0, green, green, 0, 1},
        {kRTColor, -4, -4, green, blue, 0, 1},
        {kRTHalf, 0, 0, green, green, 1, 0},
        {kRTHalf, -4, -4, green, blue, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " grab at " << c.x << ", " << c.y);
        RenderSurfaceBase* source = MakeTarget(1, c.format);
        RenderSurfaceBase* grabbed = MakeTarget(1, kRTColor);
        MakeActive(grabbed);
        Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        MakeActive(source);
        Device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
        // Attached after the clears and detached before the screenshots, so the counts cover the
        // grab's own GL calls and nothing from the setup or the checks.
        GLCallRecorder recorder;
        recorder.Attach(Device().Api());
        Device().GrabIntoRenderTexture(grabbed, nullptr, c.x, c.y, kSize, kSize);
        recorder.Detach();
        EXPECT_EQ(0u, recorder.Count("glCopyTexSubImage2D")) << recorder.Describe();
        EXPECT_EQ(c.blits, recorder.Count("glBlitFramebuffer")) << recorder.Describe();
        EXPECT_EQ(c.draws, recorder.Count("glDrawElements")) << recorder.Describe();
        // Screenshots read the active target, so the destination has to replace the source before
        // its pixels are checked.
        MakeActive(grabbed);
        std::array<uint8_t, 4> inside = {}, outside = {};
        EXPECT_TRUE(Device().CaptureScreenshot(5, 5, 1, 1, inside.data()));
        EXPECT_TRUE(Device().CaptureScreenshot(1, 1, 1, 1, outside.data()));
        EXPECT_EQ(c.inside, inside);
        EXPECT_EQ(c.outside, outside);
        EXPECT_TRUE(TakeGLErrors(Device().Api()).empty());
    }
}
} // namespace
