// The copy of a display's reduced-resolution image to the screen on a real
// OpenGL ES device: it is drawn through the screen manager's blit texture,
// which takes the image's size and the image's GL texture.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/player/application/ScreenManager.h"
#include "Runtime/shell/DisplaySurfaces.h"
#include "Runtime/textures/LowerResBlitTexture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

namespace
{
class DisplayBlitGLES : public GLESMainDeviceTest
{
protected:
    void SetUp() override
    {
        GLESMainDeviceTest::SetUp();
        InitScreenManager();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        GLESMainDeviceTest::TearDown();
    }

    // A GL texture of one colour, as the shell makes its off-screen target.
    GLuint MakeImage(int width, int height, const std::array<uint8_t, 4>& color)
    {
        std::vector<uint8_t> texels;
        for (int i = 0; i < width * height; ++i)
            texels.insert(texels.end(), color.begin(), color.end());
        GLuint name = 0;
        GL().glGenTextures(1, &name);
        GL().glBindTexture(GL_TEXTURE_2D, name);
        GL().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        GL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        GL().glBindTexture(GL_TEXTURE_2D, 0);
        return name;
    }
};
} // namespace

TEST_F(DisplayBlitGLES, TheImageReachesTheScreenThroughTheScreensBlitTexture)
{
    const std::array<uint8_t, 4> green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    const GLuint first = MakeImage(8, 4, green);
    const GLuint second = MakeImage(4, 2, blue);
    const DisplaySurfaceDescription firstSize = {8, 4, 1, 1, 1}, secondSize = {4, 2, 1, 1, 1};
    RenderSurfaceBase* source = CreateRenderSurfaceGLES(nullptr, true, first, 0, GL_RGBA8, firstSize);
    ASSERT_NE(source, nullptr);

    ASSERT_TRUE(BlitToSystemSurface(source, m_Color, m_Depth));
    EXPECT_EQ(green, Pixel(0, 0));
    EXPECT_EQ(green, Pixel(kWidth - 1, kHeight - 1));
    LowerResBlitTexture* blit = GetScreenManager().GetLowerResBlitTexture();
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->GetDataWidth(), 8);
    EXPECT_EQ(blit->GetDataHeight(), 4);
    const TextureID id = blit->GetTextureID();
    EXPECT_NE(id, source->textureID);
    EXPECT_NE(TextureIdMap::Find(id), nullptr);

    // A rebuilt surface brings another texture and size: the next copy follows.
    source = CreateRenderSurfaceGLES(source, true, second, 0, GL_RGBA8, secondSize);
    ASSERT_TRUE(BlitToSystemSurface(source, m_Color, m_Depth));
    EXPECT_EQ(blue, Pixel(kWidth / 2, kHeight / 2));
    EXPECT_EQ(blit->GetDataWidth(), 4);
    EXPECT_EQ(blit->GetDataHeight(), 2);

    // The screen manager goes at shutdown with its texture, and the texture's
    // entry with it.
    ReleaseScreenManager();
    EXPECT_EQ(TextureIdMap::Find(id), nullptr);

    RenderSurfaceHandle handle = source;
    Device().DestroyRenderSurface(handle);
    GL().glDeleteTextures(1, &first);
    GL().glDeleteTextures(1, &second);
}
