// The built-in cube shaders of the bundle norva-content builds, drawn on the
// real OpenGL ES device: a blend, a copy and a convolution of cube render
// textures, with every face's pixels read back.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/probes/CubemapOperations.h"
#include "Runtime/camera/probes/ReflectionProbeUpdates.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/object/PPtr.h"
#include "Runtime/serialize/persistent/PersistentManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/RenderTexture.h"
#include "Tests/Tools/common/ContentSceneDrawTest.h"
#include "Tests/common/LogCapture.h"

namespace
{
struct BuiltinShader
{
    int pathID;
    const char* name;
};
// The probe captures blit each face through "Hidden/BlitCopy".
const BuiltinShader kCubeShaders[] = {{10780, "Hidden/CubeBlend"}, {10781, "Hidden/CubeCopy"}, {10782, "Hidden/CubeBlur"}, {10753, "Hidden/BlitCopy"}};

class CubemapDraw : public ContentSceneDrawTest
{
protected:
    // The bundle's built-in cube (and blit) shaders, found by name as the player's
    // script mapper finds them.
    void LoadCubeShaders()
    {
        ASSERT_NO_FATAL_FAILURE(BuildAndLoad("lit-mesh"));
        m_SavedMapper = GetGameManager(kScriptMapperIndex);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), 0, kMemManager, kCreateOnMainThread));
        SetGameManager(kScriptMapperIndex, m_Mapper);
        for (const BuiltinShader& builtin : kCubeShaders)
        {
            Shader* shader = PPtr<Shader>(m_Manager->GetInstanceIDFromPathAndLocalID("library/norva default resources", builtin.pathID));
            ASSERT_NE(shader, nullptr) << builtin.name;
            ASSERT_STREQ(shader->GetName(), builtin.name);
            m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = builtin.name;
            m_ToDestroy.push_back(shader->GetInstanceID());
        }
        m_Mapper->GetShaders().RebuildIndex();
    }

    void TearDown() override
    {
        if (m_Mapper != nullptr)
        {
            SetGameManager(kScriptMapperIndex, m_SavedMapper);
            DestroyObject(m_Mapper);
        }
        // The operations' cached materials go before their shaders.
        dynamic_array<Object*> materials(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Material>(), materials);
        for (Object* material : materials)
            DestroyObject(material);
        for (RenderTexture* texture : m_Textures)
            DestroyObject(texture);
        ContentSceneDrawTest::TearDown();
    }

    RenderTexture* MakeCube(int size, bool mipMaps)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        texture->Reset();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(kTexDimCube);
        texture->SetMipMap(mipMaps);
        texture->SetGenerateMips(false);
        texture->AwakeAfterLoad(4);
        EXPECT_TRUE(texture->Create());
        m_Textures.push_back(texture);
        return texture;
    }

    // Every face (and every level, with mip maps) cleared to its colour.
    void Fill(RenderTexture* texture, const std::array<ColorRGBAf, 6>& faces)
    {
        for (int mip = 0; (texture->GetDataWidth() >> mip) > 0 && mip < texture->GetMipmapCount(); ++mip)
            for (int face = 0; face < 6; ++face)
            {
                ASSERT_TRUE(RenderTexture::SetActive(texture, mip, face));
                Device().Clear(1, faces[size_t(face)], 1.0f, 0);
            }
        RenderTexture::SetActive(nullptr);
    }

    std::array<uint8_t, 4> FacePixel(RenderTexture* texture, int face, int mip = 0, int x = 0, int y = 0)
    {
        EXPECT_TRUE(RenderTexture::SetActive(texture, mip, face));
        const std::array<uint8_t, 4> pixel = Pixel(x, y);
        RenderTexture::SetActive(nullptr);
        return pixel;
    }

    Object* m_SavedMapper = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<RenderTexture*> m_Textures;
};

void ExpectColour(const std::array<uint8_t, 4>& pixel, int r, int g, int b, const char* what)
{
    EXPECT_NEAR(pixel[0], r, 3) << what;
    EXPECT_NEAR(pixel[1], g, 3) << what;
    EXPECT_NEAR(pixel[2], b, 3) << what;
}

const ColorRGBAf kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1);
} // namespace

// A red cube with a green +Z face blended a quarter of the way to a blue one:
// each face samples its own direction, so +Z keeps its green share.
TEST_F(CubemapDraw, ABlendDrawsEveryFaceAsTheMixOfBothCubemaps)
{
    ASSERT_NO_FATAL_FAILURE(LoadCubeShaders());
    LogCapture log;
    RenderTexture* a = MakeCube(4, false);
    RenderTexture* b = MakeCube(4, false);
    RenderTexture* blended = MakeCube(4, false);
    Fill(a, {kRed, kRed, kRed, kRed, kGreen, kRed});
    Fill(b, {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue});
    Fill(blended, {kRed, kRed, kRed, kRed, kRed, kRed});
    ASSERT_TRUE(BlendCubemaps(a, b, blended, 0.25f));
    for (int face = 0; face < 6; ++face)
        for (const std::array<int, 2>& at : {std::array<int, 2>{0, 0}, std::array<int, 2>{3, 3}})
        {
            const std::array<uint8_t, 4> pixel = FacePixel(blended, face, 0, at[0], at[1]);
            if (face == 4)
                ExpectColour(pixel, 0, 191, 64, "+Z");
            else
                ExpectColour(pixel, 191, 0, 64, "another face");
        }
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

TEST_F(CubemapDraw, ACopyDrawsEachFaceFromTheSameFace)
{
    ASSERT_NO_FATAL_FAILURE(LoadCubeShaders());
    RenderTexture* source = MakeCube(4, false);
    RenderTexture* copy = MakeCube(4, false);
    Fill(source, {kRed, kGreen, kBlue, kRed, kGreen, kBlue});
    Fill(copy, {ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1), ColorRGBAf(0, 0, 0, 1),
                ColorRGBAf(0, 0, 0, 1)});
    ASSERT_TRUE(CopyCubemap(source, copy));
    const int expected[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int face = 0; face < 6; ++face)
        ExpectColour(FacePixel(copy, face, 0, 2, 1), expected[face][0], expected[face][1], expected[face][2], "face");
}

// The convolution writes the source's whole mip chain: a cube of one colour
// keeps it at every level, while one lit only on +X spreads that light over
// the whole cube by the smallest level.
TEST_F(CubemapDraw, AConvolutionBlursEachLevelFromTheOneAbove)
{
    ASSERT_NO_FATAL_FAILURE(LoadCubeShaders());
    LogCapture log;
    const ColorRGBAf teal(0.2f, 0.6f, 0.8f, 1.0f);
    RenderTexture* uniform = MakeCube(8, true);
    RenderTexture* scratch = MakeCube(8, true);
    Fill(uniform, {teal, teal, teal, teal, teal, teal});
    // The lower levels start black, so a level left undrawn shows.
    for (int mip = 1; mip < 4; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            ASSERT_TRUE(RenderTexture::SetActive(uniform, mip, face));
            Device().Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        }
    RenderTexture::SetActive(nullptr);
    ASSERT_EQ(1u, ConvolveCubemap(uniform, scratch, 1, 63, 1, -1, true));
    for (int mip = 1; mip < 4; ++mip)
        for (int face = 0; face < 6; ++face)
            ExpectColour(FacePixel(uniform, face, mip), 51, 153, 204, "uniform level");

    const ColorRGBAf black(0, 0, 0, 1);
    RenderTexture* lit = MakeCube(8, true);
    Fill(lit, {kRed, black, black, black, black, black});
    ASSERT_EQ(1u, ConvolveCubemap(lit, scratch, 1, 63, 1, -1, true));
    // The low levels resample the sharp top of the chain; the 1x1 level is
    // the blur of them all: +X brightest, -X darkest but reached too, the
    // faces beside +X in between.
    EXPECT_EQ(FacePixel(lit, 0, 1)[0], 255);
    EXPECT_EQ(FacePixel(lit, 1, 1)[0], 0);
    const int plusX = FacePixel(lit, 0, 3)[0];
    const int minusX = FacePixel(lit, 1, 3)[0];
    EXPECT_LT(plusX, 255);
    EXPECT_GT(minusX, 0);
    for (int face = 2; face < 6; ++face)
    {
        const int side = FacePixel(lit, face, 3)[0];
        EXPECT_LT(side, plusX) << face;
        EXPECT_GT(side, minusX) << face;
    }
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

namespace
{
class ProbeCaptureDraw : public CubemapDraw
{
protected:
    ProbeCaptureDraw() { m_WantsTemporaryPool = true; }
    void TearDown() override
    {
        DestroyReflectionProbeUpdates();
        CubemapDraw::TearDown();
    }
};
} // namespace

// A probe at the origin sees the lit-mesh wall (cull back, in the scene's
// ambient) in the middle of its +Z face, behind the faces rendered before
// it, on its green background; the default reflection from the same place
// draws the sky alone: no renderer, only the copies into the faces.
TEST_F(ProbeCaptureDraw, AProbeSeesTheWallAndTheDefaultReflectionOnlyTheSky)
{
    ASSERT_NO_FATAL_FAILURE(LoadCubeShaders());
    LogCapture log;
    // The scene's renderers join the registry with the player's first frame.
    RenderFrameOnce();
    ReflectionProbeUpdates& updates = GetReflectionProbeUpdates();
    const InstanceID probe = 91001;
    ReflectionProbeUpdateRecord record;
    record.probe = probe;
    record.name = "Probe";
    record.resolution = 16;
    record.clearFlags = 2;
    record.backgroundColor = ColorRGBAf(0, 1, 0, 1);
    updates.AddProbe(record);
    RenderTexture* seen = MakeCube(16, false);
    updates.RequestUpdate(probe, kProbeSliceNoTimeSlicing, seen, false);
    Device().GetFrameStats().ResetFrame();
    updates.TimeSlicedUpdate();
    ASSERT_EQ(updates.GetProbeTexture(probe), seen);
    ExpectColour(FacePixel(seen, 4, 0, 8, 8), 9, 11, 14, "the wall");
    ExpectColour(FacePixel(seen, 4, 0, 0, 0), 0, 255, 0, "beside the wall");
    for (int face = 0; face < 6; ++face)
        if (face != 4)
            ExpectColour(FacePixel(seen, face, 0, 8, 8), 0, 255, 0, "no wall there");
    updates.RemoveProbe(probe);

    RenderTexture* sky = MakeCube(16, false);
    Device().GetFrameStats().ResetFrame();
    ASSERT_TRUE(updates.CaptureDefaultReflection(sky));
    EXPECT_EQ(Device().GetFrameStats().m_Draw.drawCalls, 6u) << "the six faces' copies alone";
    EXPECT_EQ(0, GetReflectionProbeCaptureCount());
    // No skybox here: the sky is the capture camera's background.
    for (int face = 0; face < 6; ++face)
        ExpectColour(FacePixel(sky, face, 0, 8, 8), 0, 255, 0, "sky");
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
}

// A card probe turned to face the wall, as wide as it is high and twice the
// wall's size: the wall fills the middle half of its flat texture.
TEST_F(ProbeCaptureDraw, ACardProbeSeesTheWallFromItsPlane)
{
    ASSERT_NO_FATAL_FAILURE(LoadCubeShaders());
    LogCapture log;
    RenderFrameOnce();
    ReflectionProbeUpdates& updates = GetReflectionProbeUpdates();
    const InstanceID probe = 91002;
    ReflectionProbeUpdateRecord record;
    record.probe = probe;
    record.name = "Card";
    record.type = kProbeTypeCard;
    record.resolution = 16;
    record.rotation = Quaternionf(0.0f, 1.0f, 0.0f, 0.0f);
    record.scale = Vector3f(4.0f, 4.0f, 1.0f);
    record.clearFlags = 2;
    record.backgroundColor = ColorRGBAf(0, 1, 0, 1);
    updates.AddProbe(record);
    RenderTexture* card = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    card->Reset();
    card->SetWidth(16);
    card->SetHeight(16);
    card->AwakeAfterLoad(4);
    ASSERT_TRUE(card->Create());
    m_Textures.push_back(card);
    updates.RequestUpdate(probe, kProbeSliceNoTimeSlicing, card, false);
    updates.TimeSlicedUpdate();
    ASSERT_EQ(updates.GetProbeTexture(probe), card);
    ASSERT_TRUE(RenderTexture::SetActive(card));
    ExpectColour(Pixel(8, 8), 9, 11, 14, "the wall");
    ExpectColour(Pixel(1, 1), 0, 255, 0, "beside it");
    ExpectColour(Pixel(14, 8), 0, 255, 0, "beside it");
    RenderTexture::SetActive(nullptr);
    for (const auto& message : log.Messages())
        ADD_FAILURE() << "unexpected message: " << message.message;
    updates.RemoveProbe(probe);
}
