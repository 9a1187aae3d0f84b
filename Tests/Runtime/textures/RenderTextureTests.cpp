/*
 * Checks render textures and their temporary pool against a mock graphics device: what a texture
 * asks for, what it ends up with, which device calls it makes and what it logs. The fixture first
 * fixes the device limits, so expected sizes and sample counts do not depend on the machine. Tests
 * build textures through Make, act on them, then read the recorded calls or a LogCapture. The
 * active target, the capabilities, the camera hooks and the memory total are shared by the whole
 * process, so whatever a test changes there has to be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/TextureServices.h"
#include "Tests/Runtime/textures/TextureTestFixture.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Order is x, y, width, height; the viewport and the pool's camera-relative sizes below are both
// derived from these values.
float gCameraRect[4] = {0, 0, 1024, 768};
bool gCameraRendering = false;

// Stands in for the camera hook. Returning true reports that a camera exists; whether it is
// rendering travels separately through the second argument, so a test can have a camera rectangle
// without a rendering camera.
bool FakeCamera(float rect[4], bool* rendering)
{
    for (int i = 0; i < 4; ++i)
        rect[i] = gCameraRect[i];
    *rendering = gCameraRendering;
    return true;
}
} // namespace

class RenderTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // A full copy taken before any limit is changed, so tests may also alter capabilities
        // midway and TearDown still restores everything.
        m_Saved = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTargetSize = 2048;
        caps.hasMultisampledRenderTargets = true;
        // Bit n of a mask stands for n samples, so this value (4 + 16 = 20) offers 2 and 4 samples
        // but not 8. That gap is what makes the fallback from 8 to 4 testable.
        const uint16_t fourAndTwo = (1u << 2) | (1u << 4);
        for (uint16_t& mask : caps.renderTargetSampleMask)
            mask = fourAndTwo;
        for (uint16_t& mask : caps.depthTargetSampleMask)
            mask = fourAndTwo;
        // A global outlives the fixture object, so a value of true left by one test would
        // otherwise leak into the next.
        gCameraRendering = false;
    }
    void TearDown() override
    {
        // Has to come before the destruction loop: releasing a texture that is still active logs a
        // complaint and changes the active target.
        RenderTexture::SetActive(nullptr);
        // Goes through IDs rather than pointers, so a texture that was already destroyed is simply
        // not found and is skipped.
        for (InstanceID id : m_Made)
            if (Object* object = FindObjectByInstanceID(id, true))
                DestroyObject(object);
        SetCameraTargetHooks(CameraTargetHooks());
        GetGraphicsCaps() = m_Saved;
        TextureTest::TearDown();
    }

    // Returns a texture that is set up but has no surfaces yet; tests call Create or SetActive for
    // that. Size is set between Reset and AwakeAfterLoad, so the defaults cannot overwrite it. The
    // ID is remembered for TearDown, so callers do not destroy the result.
    RenderTexture* Make(int width, int height)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->AwakeAfterLoad(4);
        m_Made.push_back(texture->GetInstanceID());
        return texture;
    }

    // Gives the arguments of the most recent call with this name, or an empty string if there was
    // none. A missing call therefore shows up as a failed comparison instead of a read from an
    // empty vector.
    std::string LastCall(const std::string& name) const
    {
        const std::vector<MockGfxCall> calls = Calls(name);
        return calls.empty() ? std::string() : calls.back().arguments;
    }

    GraphicsCaps m_Saved;
    std::vector<InstanceID> m_Made;
};

TEST_F(RenderTextureTest, CreationAdjustsToTheDevice)
{
    // A 4096 square is brought down to the 2048 limit and still created, while the 3000 square
    // below is refused outright and stays without surfaces.
    RenderTexture* large = Make(4096, 4096);
    ASSERT_TRUE(large->Create());
    EXPECT_EQ(large->GetDataWidth(), 2048);
    EXPECT_EQ(large->GetDataHeight(), 2048);

    LogCapture log;
    RenderTexture* odd = Make(3000, 3000);
    EXPECT_FALSE(odd->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create failed: requested size is too large."));
    EXPECT_FALSE(odd->IsCreated());

    // 8 samples asked for where the device makes 4 and 2; a resolve surface takes the texture.
    RenderTexture* antiAliased = Make(64, 64);
    antiAliased->SetAntiAliasing(8);
    ASSERT_TRUE(antiAliased->Create());
    EXPECT_EQ(antiAliased->GetColorSurface()->samples, 4);
    ASSERT_NE(antiAliased->GetResolveSurface(), nullptr);
    EXPECT_EQ(antiAliased->GetResolveSurface()->textureID.m_ID, antiAliased->GetTextureID().m_ID);
    EXPECT_EQ(RenderTexture::FindBySurface(antiAliased->GetColorSurface()), antiAliased);

    // Same request for 8 samples as above, but a cube ends up with 1 sample and so needs no
    // resolve surface.
    RenderTexture* cube = Make(64, 64);
    cube->SetDimension(kTexDimCube);
    cube->SetAntiAliasing(8);
    ASSERT_TRUE(cube->Create());
    EXPECT_EQ(cube->GetColorSurface()->samples, 1);
    EXPECT_EQ(cube->GetResolveSurface(), nullptr);

    // A depth target without a depth buffer gets 16 bits, and counts no colour bytes.
    GetGraphicsCaps().depthTargetsAreDepthTextures = true;
    RenderTexture* depth = Make(32, 32);
    depth->SetColorFormat(1);
    depth->SetDepthFormat(0);
    ASSERT_TRUE(depth->Create());
    EXPECT_TRUE(log.Contains("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer."));
    EXPECT_EQ(depth->GetDepthFormat(), 1);
    // 32 * 32 pixels at 2 bytes of depth give 2048 bytes; a colour share would make this larger.
    EXPECT_EQ(depth->GetRuntimeMemorySize(), 32 * 32 * 2);
    EXPECT_EQ(depth->GetDepthSurface()->textureID.m_ID, depth->GetTextureID().m_ID);

    // Memory counts 64 bits: 8 samples of a 16384 square of 16-byte pixels.
    RenderTexture* huge = Make(16384, 16384);
    huge->SetColorFormat(11);
    huge->SetDepthFormat(0);
    huge->SetAntiAliasing(8);
    EXPECT_EQ(huge->GetRuntimeMemorySize(), int64_t(8) * 16384 * 16384 * 16);

    // Other textures of this test are still alive, so the change is compared and not the total.
    // The release gives back 2048 * 2048 * 8 = 33554432 bytes, 4 for colour and 4 for depth per
    // pixel, based on the reduced size and not on the 4096 requested.
    const int64_t before = RenderTexture::GetTotalMemoryBytes();
    large->Release();
    EXPECT_EQ(RenderTexture::GetTotalMemoryBytes(), before - int64_t(2048) * 2048 * (4 + 4));
}

TEST_F(RenderTextureTest, SettersRefuseWhileCreated)
{
    RenderTexture* texture = Make(16, 16);
    texture->SetAntiAliasing(4);
    ASSERT_TRUE(texture->Create());
    LogCapture log;
    texture->SetAntiAliasing(3);
    EXPECT_TRUE(log.Contains("Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
    // Without clearing, the message about the value 3 would still be in the log and the check for
    // silence would fail.
    log.Clear();
    // Setting the value the texture already has passes silently even though it is created.
    texture->SetAntiAliasing(4);
    EXPECT_TRUE(log.Messages().empty());
    texture->SetWidth(32);
    EXPECT_TRUE(log.Contains("Setting width of already created render texture is not supported!"));
    EXPECT_EQ(texture->GetDataWidth(), 16);
    texture->SetMipMap(false);
    EXPECT_TRUE(log.Contains("Setting mipmap mode of already created render texture is not supported!"));
    texture->SetColorFormat(40);
    EXPECT_TRUE(log.Contains("Invalid RenderTextureFormat!"));

    RenderTexture* described = Make(16, 16);
    // Not created, so the setter is free to act, yet format 7 is not kept as given: it reads back
    // as 0.
    described->SetColorFormat(7);
    EXPECT_EQ(described->GetColorFormat(), 0);
    described->SetDimension(9);
    EXPECT_TRUE(log.Contains("Setting unsupported RenderTexture dimension 9 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)"));

    // Releasing the active target leaves the back buffer active.
    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    texture->Release();
    EXPECT_TRUE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture->IsCreated());
}

TEST_F(RenderTextureTest, ActivationClampsMipsAndResolvesWhatStopsBeingRendered)
{
    RenderTexture* mipped = Make(16, 16);
    mipped->SetMipMap(true);
    device->ClearCalls();
    // A 16x16 texture has mips of 16, 8, 4, 2 and 1 pixels, numbered 0 to 4. Asking for 5 lands on
    // mip 4, and the viewport shrinks to that level's single pixel.
    ASSERT_TRUE(RenderTexture::SetActive(mipped, 5));
    EXPECT_TRUE(mipped->IsCreated()) << "activation creates the surfaces";
    EXPECT_NE(LastCall("SetRenderTargetsImpl").find("mip 4,"), std::string::npos) << LastCall("SetRenderTargetsImpl");
    EXPECT_EQ(LastCall("SetViewport"), "{0,0,1,1}");
    EXPECT_EQ(LastCall("SetInvertProjectionMatrix"), "false");

    RenderTexture* plain = Make(16, 16);
    // Without mipmaps level 0 is the only choice, so the request for 3 falls back to it and the
    // viewport covers the full 16x16.
    RenderTexture::SetActive(plain, 3);
    EXPECT_NE(LastCall("SetRenderTargetsImpl").find("mip 0,"), std::string::npos);
    EXPECT_EQ(LastCall("SetViewport"), "{0,0,16,16}");

    RenderTexture* antiAliased = Make(32, 32);
    antiAliased->SetAntiAliasing(4);
    RenderTexture::SetActive(antiAliased);
    device->ClearCalls();
    RenderTexture::SetActive(antiAliased);
    EXPECT_TRUE(Calls("ResolveColorSurface").empty()) << "staying active resolves nothing";
    // The flag forces a resolve even though the target does not change, which the plain repeat
    // above does not do.
    RenderTexture::SetActive(antiAliased, 0, 0, 0, RenderTexture::kFlagResolveActive);
    EXPECT_EQ(Calls("ResolveColorSurface").size(), 1u);
    device->ClearCalls();
    RenderTexture::SetActive(plain);
    EXPECT_EQ(Calls("ResolveColorSurface").size(), 1u) << "switching away resolves";

    // A pending "don't load" applies to one activation only.
    plain->GetDepthSurface()->loadAction = kGfxRTLoadActionDontCare;
    RenderTexture::SetActive(plain);
    EXPECT_NE(LastCall("SetRenderTargetsImpl").find("depth load 2}"), std::string::npos);
    RenderTexture::SetActive(plain);
    EXPECT_NE(LastCall("SetRenderTargetsImpl").find("depth load 0}"), std::string::npos);

    // The back buffer takes the rendering camera's rectangle.
    SetCameraTargetHooks(CameraTargetHooks{&FakeCamera, nullptr, nullptr});
    // Set before the switch, since the hook is asked for the rectangle and the rendering state
    // during the activation.
    gCameraRendering = true;
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(LastCall("SetViewport"), "{0,0,1024,768}");
}

TEST_F(RenderTextureTest, PoolReusesByDescriptionAndExpires)
{
    CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = *GetTemporaryRenderTexturePool();
    // Names carry a running number, so the expected ones are built from the count at this point
    // rather than from a fixed start.
    const int createdBefore = pool.GetCreatedCount();
    RenderTexture* first = pool.GetTemporary(256, 256, 2, 0, 0, 1, 0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->GetName()), "TempBuffer " + std::to_string(createdBefore + 1) + " 256x256");
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->GetHideFlags(), 61u);
    RenderTexture* second = pool.GetTemporary(128, 64, 2, 0, 0, 1, 0, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second->GetName()), "TempBuffer " + std::to_string(createdBefore + 2) + " 128x64");
    // The last argument is the anti-aliasing level; 3 is not a valid one, so no texture is handed
    // out.
    EXPECT_EQ(pool.GetTemporary(256, 256, 2, 0, 0, 1, 0, 3), nullptr);
    EXPECT_EQ(pool.GetTemporary(0, 256, 2, 0, 0, 1, 0, 1), nullptr) << "no camera";

    // Kept because the texture is destroyed further down, after which the pointer must not be used
    // but the ID can still be looked up.
    const InstanceID id = first->GetInstanceID();
    pool.ReleaseTemporary(first);
    {
        LogCapture log;
        pool.ReleaseTemporary(first);
        EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"));
    }
    // Differing only in anti-aliasing: never shared.
    RenderTexture* other = pool.GetTemporary(256, 256, 2, 0, 0, 1, 0, 2);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->GetInstanceID(), id);
    pool.ReleaseTemporary(other);

    for (int frame = 0; frame < 15; ++frame)
        pool.ExpireTemporaries(TemporaryRenderTexturePool::kFrameExpiry);
    EXPECT_NE(FindObjectByInstanceID(id, true), nullptr) << "still there after 15 frames";
    // Asking with deferred surfaces still matches the texture first requested without that option.
    // Being handed out also restarts its age: it survives 15 more frames after its return, 30 in
    // total, and goes on the 16th of the new count.
    RenderTexture* reused = pool.GetTemporary(256, 256, 2, 0, TemporaryRenderTexturePool::kOptionDeferSurfaces, 1, 0, 1);
    EXPECT_EQ(reused->GetInstanceID(), id);
    EXPECT_TRUE(reused->IsScriptCreated());
    pool.ReleaseTemporary(reused);
    for (int frame = 0; frame < 15; ++frame)
        pool.ExpireTemporaries(TemporaryRenderTexturePool::kFrameExpiry);
    EXPECT_NE(FindObjectByInstanceID(id, true), nullptr);
    pool.ExpireTemporaries(TemporaryRenderTexturePool::kFrameExpiry);
    EXPECT_EQ(FindObjectByInstanceID(id, true), nullptr) << "destroyed at the 16th frame";

    // Sizes from the camera; a scene load frees every returned texture.
    SetCameraTargetHooks(CameraTargetHooks{&FakeCamera, nullptr, nullptr});
    // Negative sizes divide the camera's: 1024 / 2 = 512 and 768 / 1 = 768. The camera is not
    // rendering here, so its rectangle is enough.
    RenderTexture* half = pool.GetTemporary(-2, -1, 0, 0, TemporaryRenderTexturePool::kOptionDeferSurfaces, 1, 0, 1);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetDataWidth(), 512);
    EXPECT_EQ(half->GetDataHeight(), 768);
    EXPECT_FALSE(half->IsCreated());
    // A height of 0 makes the camera decide the width too, so the 300 is ignored and 1024 results.
    RenderTexture* whole = pool.GetTemporary(300, 0, 0, 0, TemporaryRenderTexturePool::kOptionDeferSurfaces, 1, 0, 1);
    EXPECT_EQ(whole->GetDataWidth(), 1024);
    const InstanceID halfID = half->GetInstanceID();
    pool.ReleaseTemporary(half);
    // One call with 0 is enough, with no waiting period, even for a texture returned just before.
    pool.ExpireTemporaries(0);
    EXPECT_EQ(FindObjectByInstanceID(halfID, true), nullptr);
    DestroyTemporaryRenderTexturePool();
    EXPECT_EQ(GetTemporaryRenderTexturePool(), nullptr);
}

// Copies of the current target land in the texture's resolved surface when
// it is anti-aliased, clipped to the texture; the restore mark reaches every
// surface; the vertical texel size follows the device's flip.
TEST_F(RenderTextureTest, FramebufferCopiesClipToTheTextureAndTexelSizesFollowTheFlip)
{
    RenderTexture* plain = Make(64, 32);
    device->ClearCalls();
    RenderTexture::CopyFramebufferToRenderTexture(plain, -10, -4, 100, 50);
    ASSERT_TRUE(plain->IsCreated()) << "made for the copy";
    std::vector<MockGfxCall> grabs = Calls("GrabIntoRenderTexture");
    ASSERT_EQ(grabs.size(), 1u);
    // The 13 is the length of the expected tail, which holds the clipped rectangle; change both
    // together.
    EXPECT_EQ(grabs[0].arguments.substr(grabs[0].arguments.size() - 13), " 0, 0, 64, 32") << grabs[0].arguments;

    RenderTexture* antiAliased = Make(32, 32);
    antiAliased->SetAntiAliasing(4);
    ASSERT_TRUE(antiAliased->Create());
    ASSERT_NE(antiAliased->GetResolveSurface(), nullptr);
    device->ClearCalls();
    RenderTexture::CopyFramebufferToRenderTexture(antiAliased, 3, 5, 8, 40);
    grabs = Calls("GrabIntoRenderTexture");
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_EQ(grabs[0].arguments.substr(grabs[0].arguments.size() - 12), " 3, 5, 8, 32") << grabs[0].arguments;
    // A null texture is ignored: the count stays at the one copy recorded since the last clear.
    RenderTexture::CopyFramebufferToRenderTexture(nullptr, 0, 0, 1, 1);
    EXPECT_EQ(Calls("GrabIntoRenderTexture").size(), 1u);

    // Inputs and results for the 64x32 texture. A negative origin moves to 0 and the distance
    // comes off the size, then the size is capped at the texture's own. For x = -70 and width 100
    // that leaves a width of 30, and the height of 100 becomes 32.
    struct Case
    {
        int x, y, width, height;
        int clipped[4];
    } cases[] = {
        {5, -3, 10, 10, {5, 0, 10, 7}},
        {-70, 0, 100, 100, {0, 0, 30, 32}},
        {0, 0, 200, 20, {0, 0, 64, 20}},
    };
    for (const Case& c : cases)
    {
        int x = c.x, y = c.y, width = c.width, height = c.height;
        RenderTexture::ClampRectToRenderTexture(*plain, x, y, width, height);
        EXPECT_EQ((std::vector<int>{x, y, width, height}), std::vector<int>(c.clipped, c.clipped + 4)) << c.x << ", " << c.y;
    }

    device->ClearCalls();
    antiAliased->MarkRestoreExpected();
    EXPECT_EQ(Calls("MarkRestoreExpected").size(), 3u) << "colour, depth and resolve surfaces";
    plain->MarkRestoreExpected();
    // Calls were not cleared in between: 3 from the first texture plus colour and depth of this
    // one, which has no resolve surface.
    EXPECT_EQ(Calls("MarkRestoreExpected").size(), 5u);

    GetGraphicsCaps().renderTargetsNeedNoFlip = false;
    RenderTexture::FixTexelSizeYSign(*plain, true);
    EXPECT_EQ(plain->GetTexelSizeY(), -1.0f / 32.0f);
    // Passing false sets the sign back to positive, so the sign is assigned from the argument and
    // calls need not be paired.
    RenderTexture::FixTexelSizeYSign(*plain, false);
    EXPECT_EQ(plain->GetTexelSizeY(), 1.0f / 32.0f);
    GetGraphicsCaps().renderTargetsNeedNoFlip = true;
    RenderTexture::FixTexelSizeYSign(*plain, true);
    EXPECT_EQ(plain->GetTexelSizeY(), 1.0f / 32.0f) << "no flip on this device";
}

// A render texture on a sheet gets scale (1, 1) and offset (0, 0), whatever
// the sheet held before.
TEST_F(RenderTextureTest, AsATexturePropertyItHasUnitScaleAndNoOffset)
{
    RenderTexture* texture = Make(16, 8);
    ShaderPropertySheet& sheet = *NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    FastPropertyName name, scaleOffset;
    name.Init("_RenderTextureProperty");
    scaleOffset.Init("_RenderTextureProperty_ST");
    // Seeds values that differ from the expected ones in all four components, so a leftover scale
    // or offset would be noticed.
    sheet.SetTextureWithScaleOffset(name, nullptr, Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    RenderTexture::SetAsTextureProperty(texture, sheet, name);
    ShaderPropertyHit hit;
    ASSERT_TRUE(sheet.FindHit(kShaderPropTexture, name.index, kTexDimAny, hit));
    const int32_t st = sheet.FindPropertyIndex(scaleOffset, kShaderPropVector);
    // Guards the read below, which needs a valid index. The vector holds the scale in its first
    // two components and the offset in the last two.
    ASSERT_GE(st, 0);
    EXPECT_EQ(sheet.GetVector(st), Vector4f(1, 1, 0, 0));
    sheet.Release(kMemShader);
}

// The device's resource reload (flag 1) makes the back buffer current and
// releases every render texture; each is made again when next made active.
TEST_F(RenderTextureTest, DeviceReloadReleasesRenderTexturesWhichComeBackOnUse)
{
    // Taken by value before the texture services are installed, so the last line can put the
    // earlier set back.
    const GfxDeviceServices saved = GetGfxDeviceServices();
    InstallTextureServices();
    RenderTexture* texture = Make(16, 16);
    // Created but never made active, to show that the reload reaches textures other than the
    // current target.
    RenderTexture* idle = Make(8, 8);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    ASSERT_TRUE(idle->Create());
    const int64_t bytes = RenderTexture::GetTotalMemoryBytes();
    EXPECT_GT(bytes, 0);
    LogCapture log;
    device->ReloadDeviceResources(1);
    EXPECT_TRUE(log.Messages().empty()) << "the back buffer was made current first";
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_FALSE(idle->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    // Exactly zero means that releasing takes back the full amount creation had added, for both
    // textures.
    EXPECT_EQ(RenderTexture::GetTotalMemoryBytes(), 0);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    SetGfxDeviceServices(saved);
}
