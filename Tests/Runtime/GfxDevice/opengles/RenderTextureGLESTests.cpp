// Render textures made, activated and resolved through the OpenGL ES device
// as the main device, read back.
#include <array>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/textures/RenderTexture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESTestSupport.h"

class RenderTextureGLESTest : public GLESMainDeviceTest
{
protected:
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        if (m_Texture != nullptr)
            DestroyObject(m_Texture);
        GLESMainDeviceTest::TearDown();
    }
    RenderTexture* Make(int width, int height, int antiAliasing)
    {
        m_Texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        m_Texture->Reset();
        m_Texture->SetWidth(width);
        m_Texture->SetHeight(height);
        m_Texture->SetAntiAliasing(antiAliasing);
        m_Texture->AwakeAfterLoad(4);
        return m_Texture;
    }
    RenderTexture* m_Texture = nullptr;
};

// What is drawn into a multi-sampled target reaches its texture when another
// target becomes current.
TEST_F(RenderTextureGLESTest, SwitchingAwayFromAMultisampledTargetResolvesIt)
{
    if (!GetGraphicsCaps().hasMultisampledRenderTargets)
        GTEST_SKIP() << "the driver has no multi-sampled render targets";
    RenderTexture* target = Make(8, 8, 4);
    ASSERT_TRUE(RenderTexture::SetActive(target));
    ASSERT_TRUE(target->IsCreated());
    EXPECT_GE(target->GetColorSurface()->samples, 2);
    ASSERT_NE(target->GetResolveSurface(), nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), target);
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);

    // No screen runs here: the back buffer's viewport is the test's.
    RenderTexture::SetActive(nullptr, 0, 0, 0, RenderTexture::kFlagDontSetViewport);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    Device().SetViewport(RectInt(0, 0, kWidth, kHeight));
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    DrawTexture(target->GetTextureID());
    const std::array<uint8_t, 4> red = {255, 0, 0, 255};
    EXPECT_EQ(red, Pixel(3, 3));
    EXPECT_EQ(red, Pixel(kWidth - 1, kHeight - 1));
}

// A copy of the back buffer lands in a multi-sampled texture's resolved
// surface, the one it is sampled through, clipped to the texture; the
// device counts it once.
TEST_F(RenderTextureGLESTest, FramebufferCopyReachesTheSampledSurfaceAndIsCounted)
{
    RenderTexture* target = Make(8, 8, GetGraphicsCaps().hasMultisampledRenderTargets ? 4 : 1);
    Device().SetRenderTargets(BackBufferSetup());
    Device().SetViewport(RectInt(0, 0, kWidth, kHeight));
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    const uint32_t before = Device().GetFrameStats().GetFramebufferCopyCount();
    RenderTexture::CopyFramebufferToRenderTexture(target, -4, 0, 40, 40);
    ASSERT_TRUE(target->IsCreated());
    EXPECT_EQ(Device().GetFrameStats().GetFramebufferCopyCount(), before + 1);

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    DrawTexture(target->GetTextureID());
    const std::array<uint8_t, 4> green = {0, 255, 0, 255};
    EXPECT_EQ(green, Pixel(0, 0));
    EXPECT_EQ(green, Pixel(kWidth - 1, kHeight - 1));
}
