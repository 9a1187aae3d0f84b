/*
 * Runs grab passes against fake camera and render-texture services and checks which screen copies
 * reach the device. The service lambdas read their answers from one GrabWorld and write back what
 * was created, named and released, so a test changes the world, applies a pass, then reads both
 * the world and the device's call log. SetUp must install the services before a pass is applied,
 * and TearDown removes them while the world still exists. The tests cover reuse by name, the
 * copied rectangle, passes prepared ahead of time, and a grab with no services.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/shaders/lumicode/GrabPass.h"
#include "Runtime/textures/Texture.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"

using namespace Lumicode;
using namespace lumicode_test;

namespace
{
// Keeps what the services were told about it (name, filter mode, return to the pool) in plain
// fields the tests can read. Uploading and unloading do nothing, so no device texture stands
// behind the ID given here.
class FakeRenderTexture : public Texture
{
public:
    FakeRenderTexture(int width, int height, int format, uint32_t id)
        : Texture(kMemTexture, kCreateOnMainThread), width(width), height(height), format(format)
    {
        m_TexID = TextureID(id);
        surface.width = width;
        surface.height = height;
    }
    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageRef&, BlitMode, bool, int) override { return false; }

    int width, height, format;
    RenderSurfaceBase surface = {};
    std::string name;
    int filterMode = 0;
    bool inPool = false;
};

// The pool, the camera and the active render texture the services report.
struct GrabWorld
{
    // The lambdas hand out raw pointers into this list. Holding each texture by unique_ptr keeps
    // those pointers valid when the vector grows, and a released texture stays in it so that tests
    // can still inspect it.
    std::vector<std::unique_ptr<FakeRenderTexture>> textures;
    int released = 0;
    RectInt pixelRect{0, 0, 64, 32};
    bool hdr = false;
    bool hasCamera = true;
    FakeRenderTexture* active = nullptr;
};
// The service lambdas capture nothing, so they reach the running fixture's world through this
// pointer.
GrabWorld* gWorld = nullptr;
// Only its address matters: it is the non-null camera the services report.
int gCamera = 0;

class GrabPassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the services are installed, because the lambdas dereference gWorld without
        // checking it.
        gWorld = &world;
        GrabPassServices services;
        services.currentCamera = []() -> const void* { return gWorld->hasCamera ? &gCamera : nullptr; };
        services.cameraPixelRect = [](const void*) { return gWorld->pixelRect; };
        services.cameraRenderRect = [](const void*) { return gWorld->pixelRect; };
        services.cameraIsHDR = [](const void*) { return gWorld->hdr; };
        services.activeRenderTexture = []() -> Texture* { return gWorld->active; };
        services.getTemporary = [](int32_t w, int32_t h, int32_t, int32_t format) -> Texture* {
            // The ID is computed before the push, so the texture at index i gets 500 + i. The
            // first one made in a test is therefore 500.
            gWorld->textures.push_back(std::make_unique<FakeRenderTexture>(w, h, format, 500 + static_cast<uint32_t>(gWorld->textures.size())));
            return gWorld->textures.back().get();
        };
        services.releaseTemporary = [](Texture* t) {
            // Marks the texture and counts the release instead of destroying it.
            static_cast<FakeRenderTexture*>(t)->inPool = true;
            ++gWorld->released;
        };
        services.setName = [](Texture* t, const char* name) { static_cast<FakeRenderTexture*>(t)->name = name; };
        services.create = [](Texture*) {};
        services.fixTexelSizeYSign = [](Texture*, bool) {};
        services.setFilterMode = [](Texture* t, int32_t mode) { static_cast<FakeRenderTexture*>(t)->filterMode = mode; };
        services.colorSurface = [](Texture* t) -> RenderSurfaceHandle { return &static_cast<FakeRenderTexture*>(t)->surface; };
        SetGrabPassServices(&services);
        ResetGrabTextures();
        // Cleared last, so that calls made during setup do not show up in Grabs().
        device->ClearCalls();
    }
    void TearDown() override
    {
        // Runs while the services and gWorld are still in place, because the release lambda writes
        // to the world.
        ResetGrabTextures();
        SetGrabPassServices(nullptr);
        gWorld = nullptr;
    }

    // Picks the copies out of the device log in call order. rfind with position 0 can match only
    // at the start of the string, so it works as a prefix test.
    std::vector<std::string> Grabs() const
    {
        std::vector<std::string> grabs;
        for (const std::string& call : device->CallLog())
            if (call.rfind("GrabIntoRenderTexture", 0) == 0)
                grabs.push_back(call);
        return grabs;
    }

    // Declared first, so the device is up before the other members are built and outlives them on
    // destruction.
    ScopedTestDevice device;
    GrabWorld world;
    GlobalShaderState state;
};

// A null name leaves m_GrabTextureName at its default, which makes the grab unnamed. The caller
// must Release the pass.
Pass* GrabPass(const char* name)
{
    Pass* pass = NewPass(nullptr, kPassKindGrab);
    if (name != nullptr)
        pass->m_GrabTextureName = MakeFastPropertyName(name);
    return pass;
}
} // namespace

TEST_F(GrabPassTest, NamedGrabsCopyOncePerFrameUnnamedOnesEveryTime)
{
    Pass* named = GrabPass("_GrabTestBackground");
    Pass* sameName = GrabPass("_GrabTestBackground");
    Pass* unnamed = GrabPass(nullptr);
    SubProgram* out[kProgramStageCount];
    named->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, out);
    // A different pass object with the same texture name still finds the copy made by the first,
    // so the log holds one grab and one texture exists.
    sameName->ApplyPass(0, nullptr, state, nullptr, 1, nullptr, out);
    EXPECT_EQ(Grabs(), std::vector<std::string>{"GrabIntoRenderTexture(ptr, null, 0, 0, 64, 32)"});
    ASSERT_EQ(world.textures.size(), 1u);
    EXPECT_EQ(world.textures[0]->name, "GrabPass Temp");
    EXPECT_EQ(world.textures[0]->filterMode, 1);
    // 7 is the format requested while the world's hdr flag is false; the rectangle test turns it
    // on and expects 9.
    EXPECT_EQ(world.textures[0]->format, 7);
    const int32_t index = state.GetProperties().FindPropertyIndex(MakeFastPropertyName("_GrabTestBackground"), kShaderPropTexture);
    ASSERT_GE(index, 0);
    EXPECT_EQ(state.GetProperties().GetTextureValue(index)->textureID, TextureID(500));

    unnamed->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, out);
    unnamed->ApplyPass(0, nullptr, state, nullptr, 0, nullptr, out);
    EXPECT_EQ(Grabs().size(), 3u);
    // The second unnamed grab gives back the texture of the first, which is textures[1] because
    // textures[0] belongs to the named grab.
    EXPECT_EQ(world.released, 1);
    EXPECT_TRUE(world.textures[1]->inPool);
    // An unnamed grab is published under the property name _GrabTexture.
    EXPECT_GE(state.GetProperties().FindPropertyIndex(MakeFastPropertyName("_GrabTexture"), kShaderPropTexture), 0);

    ReleaseGrabTextures();
    // One was released earlier; the named texture and the latest unnamed one follow, 1 + 2 = 3.
    EXPECT_EQ(world.released, 3);
    named->Release();
    sameName->Release();
    unnamed->Release();
}

TEST_F(GrabPassTest, TheRectangleIsTheRenderTextureOrTheClippedCameraRectangle)
{
    FakeRenderTexture target(128, 96, 0, 99);
    world.active = &target;
    // With a render texture active, its full size wins over the camera's 64 x 32 rectangle.
    EXPECT_EQ(GetGrabRect(&gCamera), RectInt(0, 0, 128, 96));
    world.active = nullptr;

    // Spans x from -10 to 90. Clipping at 0 leaves a width of 90, and the height of 40 is
    // untouched.
    world.pixelRect = RectInt(-10, 0, 100, 40);
    world.hdr = true;
    ApplyGrabPass(FastPropertyName(), state);
    ASSERT_EQ(world.textures.size(), 1u);
    EXPECT_EQ(world.textures[0]->format, 9);
    EXPECT_EQ(Grabs(), std::vector<std::string>{"GrabIntoRenderTexture(ptr, null, 0, 0, 90, 40)"});

    // No camera: nothing happens.
    world.hasCamera = false;
    ApplyGrabPass(FastPropertyName(), state);
    EXPECT_EQ(world.textures.size(), 1u);
}

TEST_F(GrabPassTest, PreparedGrabsCopyWhenReached)
{
    Pass* named = GrabPass("_GrabTestPrepared");
    Pass* unnamed = GrabPass(nullptr);
    {
        PreparedGrabPasses prepared(kMemShader);
        EXPECT_TRUE(PrepareGrabPass(prepared, *named, &gCamera, state));
        // Preparing the same name again still answers true but adds no entry, so the size below is
        // 2 for three calls.
        EXPECT_TRUE(PrepareGrabPass(prepared, *named, &gCamera, state));
        EXPECT_TRUE(PrepareGrabPass(prepared, *unnamed, &gCamera, state));
        EXPECT_EQ(prepared.Size(), 2u);
        // Preparing copies nothing; the copy waits until the pass is applied with the prepared
        // list.
        EXPECT_TRUE(Grabs().empty());

        SubProgram* out[kProgramStageCount];
        for (int i = 0; i < 2; ++i)
        {
            named->ApplyPass(0, nullptr, state, nullptr, 0, &prepared, out);
            unnamed->ApplyPass(0, nullptr, state, nullptr, 0, &prepared, out);
        }
        // Over two rounds the named grab copies once and the unnamed one twice, 1 + 2 = 3.
        EXPECT_EQ(Grabs().size(), 3u);
        EXPECT_GE(state.GetProperties().FindPropertyIndex(MakeFastPropertyName("_GrabTestPrepared"), kShaderPropTexture), 0);
    }
    named->Release();
    unnamed->Release();
}

TEST_F(GrabPassTest, WithoutServicesAGrabIsReportedAndCopiesNothing)
{
    SetGrabPassServices(nullptr);
    // The message is reported once per process unless this set is cleared, so an earlier report
    // could otherwise hide it from the capture.
    ClearLogOnceSet();
    LogCapture capture;
    ApplyGrabPass(FastPropertyName(), state);
    EXPECT_TRUE(Grabs().empty());
    EXPECT_TRUE(capture.Contains("Grab pass skipped: no camera and render-texture services are installed"));
}
