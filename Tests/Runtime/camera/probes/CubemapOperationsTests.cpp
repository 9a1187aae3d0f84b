// Cube textures worked on the device: which faces and mip levels a blend
// and a convolution draw into, the values they draw with, and their
// refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/camera/probes/CubemapOperations.h"
#include "Runtime/camera/renderloop/ImageFilters.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Runtime/textures/RenderTexture.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"

namespace
{
// Records each face drawn: the level and face made active, and the
// "_Level" value the face was drawn with.
class FaceRecordingDevice : public DrawingTestDevice
{
public:
    // A plain static function, because the device scope takes a pointer to the function that makes
    // its device.
    static GfxDevice* Make() { return new FaceRecordingDevice(); }
    struct Face
    {
        int mip, face;
        float level;
    };
    // The mip level and face are read from the device at the moment the shared properties are
    // applied, so a face is noted correctly only if the operation has made it active by then. The
    // tests count one entry per face drawn, which relies on the operations applying the properties
    // once per face.
    void ApplySharedShaderProperties(const ShaderPropertySheet& sheet) override
    {
        const int32_t index = sheet.FindPropertyIndex(MakeFastPropertyName("_Level"), kShaderPropFloat);
        // The value -1 marks a sheet without "_Level"; no expected level is negative, so a missing
        // property fails a comparison instead of passing as level 0.
        faces.push_back({GetActiveMipLevel(), GetActiveCubeFace(), index >= 0 ? sheet.GetFloat(index) : -1.0f});
        DrawingTestDevice::ApplySharedShaderProperties(sheet);
    }
    std::vector<Face> faces;
};

// The properties are set between Reset and AwakeAfterLoad, so that the texture wakes with its
// final size and dimension. With mipMaps a size of 8 gives the four levels 8, 4, 2 and 1;
// generateMips leaves the levels below the top to the device. The caller destroys the result.
RenderTexture* MakeCube(int size, bool mipMaps, bool generateMips)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    texture->Reset();
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetDimension(kTexDimCube);
    texture->SetMipMap(mipMaps);
    texture->SetGenerateMips(generateMips);
    texture->AwakeAfterLoad(4);
    return texture;
}

struct CubeOperationsFixture : public ::testing::Test
{
    // The global shader state is made only when none exists, and ownsGlobal remembers that, so
    // TearDown destroys just what this fixture created. The script mapper is swapped for an empty
    // one, which leaves an operation without its shaders until a test calls AddShader.
    void SetUp() override
    {
        ownsGlobal = GetGlobalShaderState() == nullptr;
        if (ownsGlobal)
            GlobalShaderState::Create();
        savedMapper = GetGameManager(kScriptMapperIndex);
        mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), 0, kMemManager, kCreateOnMainThread));
        SetGameManager(kScriptMapperIndex, mapper);
    }
    // The previous mapper goes back into the manager table before this fixture's own is destroyed,
    // so the table does not point at a dead object in between.
    void TearDown() override
    {
        SetGameManager(kScriptMapperIndex, savedMapper);
        DestroyObject(mapper);
        // The operations keep their materials; these tests' go with their shaders.
        for (Shader* shader : shaders)
        {
            // Materials go before their shader because MaterialOf finds them through the shader's
            // name. The search starts afresh after each destruction and ends when no material with
            // that name is left.
            while (Material* material = MaterialOf(shader->GetName()))
                DestroyObject(material);
            DestroyObject(shader);
        }
        if (ownsGlobal)
            GlobalShaderState::Destroy();
    }
    void AddShader(const char* name)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        shader->SetName(name);
        // The entry is written straight into the mapper's map, so the index has to be rebuilt
        // before a lookup by name can be expected to find the shader.
        mapper->GetShaders().m_ObjectToName[PPtr<Shader>(shader)] = name;
        mapper->GetShaders().RebuildIndex();
        shaders.push_back(shader);
    }
    // The cached material of the shader with that name.
    Material* MaterialOf(const char* name)
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Material>(), materials);
        for (Object* object : materials)
        {
            Material* material = static_cast<Material*>(object);
            // A material may have no shader, so that is checked before the name is read. The
            // std::string makes this a comparison of text and not of pointers.
            if (material->GetShader() != nullptr && std::string(material->GetShader()->GetName()) == name)
                return material;
        }
        return nullptr;
    }
    // The cast holds because the scope below builds its device with FaceRecordingDevice::Make.
    FaceRecordingDevice& Device() { return static_cast<FaceRecordingDevice&>(device.Device()); }

    // As a member it exists before SetUp and outlasts TearDown, so the textures, shaders and
    // materials are made and destroyed while the device is there.
    RecordingDeviceScope device{&FaceRecordingDevice::Make};
    bool ownsGlobal = false;
    Object* savedMapper = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<Shader*> shaders;
};
} // namespace

TEST(CubemapFaceCorners, EachCornerPointsThroughItsFace)
{
    // The faces run +X, -X, +Y, -Y, +Z, -Z. Face 3, for example, has axis 1 and sign -1, so all
    // four of its corners have y = -1. The comparison is exact: the corners lie on a cube reaching
    // from -1 to 1 and are not normalised.
    const int axis[6] = {0, 0, 1, 1, 2, 2};
    const float sign[6] = {1, -1, 1, -1, 1, -1};
    for (int face = 0; face < 6; ++face)
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(sign[face], CubemapFaceCornerDirection(face, corner)[axis[face]]) << face << " " << corner;
    // Corner (0,0) of +X is its top-left seen from inside.
    EXPECT_EQ(Vector3f(1, 1, 1), CubemapFaceCornerDirection(0, 0));
    EXPECT_EQ(Vector3f(1, -1, -1), CubemapFaceCornerDirection(5, 3));
}

TEST_F(CubeOperationsFixture, ABlendClampsItsValueAndDrawsTheLevelsTheDeviceDoesNotMake)
{
    RenderTexture* a = MakeCube(8, false, false);
    // Without its shader the blend reports failure and leaves no face drawn, which the next check
    // confirms.
    EXPECT_FALSE(BlendCubemaps(a, a, a, 0.5f)) << "no blend shader";
    EXPECT_TRUE(Device().faces.empty());
    AddShader("Hidden/CubeBlend");
    RenderTexture* generated = MakeCube(8, true, true);
    RenderTexture* chain = MakeCube(8, true, false);
    const struct
    {
        RenderTexture* destination;
        float t, value;
        // A t of 1.7 is clamped to 1 and -0.2 to 0, while 0.25 passes unchanged. The generated
        // cube has mips but gets only its top level drawn, 6 faces; the chain without generation
        // gets all four levels, 24 faces; the cube without mips has just its 6.
        size_t faces;
    } cases[] = {{generated, 1.7f, 1.0f, 6}, {chain, -0.2f, 0.0f, 6 * 4}, {a, 0.25f, 0.25f, 6}};
    for (const auto& c : cases)
    {
        Device().faces.clear();
        ASSERT_TRUE(BlendCubemaps(a, a, c.destination, c.t));
        ASSERT_EQ(c.faces, Device().faces.size()) << c.t;
        // Levels are the outer order and faces the inner one: entry 13 is level 13 / 6 = 2, face
        // 13 % 6 = 1. The "_Level" value equals the level being drawn, so each level is blended
        // from the same level of the sources.
        for (size_t i = 0; i < c.faces; ++i)
        {
            EXPECT_EQ(int(i / 6), Device().faces[i].mip) << i;
            EXPECT_EQ(int(i % 6), Device().faces[i].face) << i;
            EXPECT_EQ(float(i / 6), Device().faces[i].level) << i;
        }
        // The material is kept between blends, so "_value" still holds the previous case's number
        // until the blend overwrites it.
        Material* material = MaterialOf("Hidden/CubeBlend");
        ASSERT_NE(nullptr, material);
        EXPECT_EQ(c.value, material->GetFloat(MakeFastPropertyName("_value"))) << c.t;
    }
    EXPECT_EQ(nullptr, RenderTexture::GetActive()) << "the back buffer again";
    for (RenderTexture* texture : {a, generated, chain})
        DestroyObject(texture);
}

TEST_F(CubeOperationsFixture, AConvolutionOfAllLevelsWritesEachLevelAndCompletesOnlyWithFace5)
{
    RenderTexture* source = MakeCube(128, true, false);
    RenderTexture* scratch = MakeCube(128, true, false);
    // The mask 63 has the bits of all six faces and -1 asks for all levels. Both this call and the
    // one with a null source must answer kConvolveFailed, which is distinct from the 0 for "not
    // complete yet".
    EXPECT_EQ(kConvolveFailed, ConvolveCubemap(source, scratch, 1, 63, 1, -1, true)) << "no shaders";
    AddShader("Hidden/CubeCopy");
    AddShader("Hidden/CubeBlur");
    EXPECT_EQ(kConvolveFailed, ConvolveCubemap(nullptr, scratch, 1, 63, 1, -1, true));

    Device().faces.clear();
    EXPECT_EQ(1u, ConvolveCubemap(source, scratch, 1, 63, 1, -1, true));
    // Blur: levels 1..7 from the level above; then copies of levels 0, 2, 4, 6
    // into the scratch; then levels 1..7 resampled from the scratch chain.
    const std::vector<FaceRecordingDevice::Face>& faces = Device().faces;
    // A size of 128 has levels 0 to 7, so there are 7 blurred, 4 copied and 7 resampled levels of
    // six faces each: 108 entries.
    ASSERT_EQ(size_t(6 * (7 + 4 + 7)), faces.size());
    for (int i = 1; i <= 7; ++i)
    {
        // Entry 6 * (i - 1) is the first face of the pass for level i; for i = 3 that is entry 12,
        // drawn into level 3 while sampling level 2.
        EXPECT_EQ(i, faces[size_t(6 * (i - 1))].mip);
        EXPECT_EQ(float(i - 1), faces[size_t(6 * (i - 1))].level);
    }
    // Skips the 11 passes before the resampling, 66 faces, so entry 66 is the first face of level
    // 1 and entry 102 the first face of level 7.
    const size_t resampled = 6 * (7 + 4);
    // Level 1: (1/6)^1.9 x 256 = 8.51, past 2^3: sample level 2 + 0.51 / 8.
    EXPECT_EQ(1, faces[resampled].mip);
    EXPECT_NEAR(2.063f, faces[resampled].level, 0.002f);
    // The 1x1 level samples level 7.
    EXPECT_EQ(7, faces[resampled + 6 * 6].mip);
    EXPECT_EQ(7.0f, faces[resampled + 6 * 6].level);

    // Without face 5 it never reports completion.
    EXPECT_EQ(0u, ConvolveCubemap(source, scratch, 1, 31, 1, -1, true));
    // One level at a time, the probes' sliced form.
    EXPECT_EQ(0u, ConvolveCubemap(source, scratch, 1, 63, 1, 1, false));
    // Both calls above answer 0 and not failure: the mask 31 lacks bit 5, and the sliced call has
    // all six faces but does only level 1.
    DestroyObject(source);
    DestroyObject(scratch);
}

TEST_F(CubeOperationsFixture, ACopyDrawsEveryLevelBothTexturesHave)
{
    RenderTexture* source = MakeCube(8, true, false);
    RenderTexture* flat = MakeCube(8, false, false);
    // The refusals are tried one at a time: first valid textures without a shader, then a null
    // source with the shader in place.
    EXPECT_FALSE(CopyCubemap(source, flat)) << "no copy shader";
    AddShader("Hidden/CubeCopy");
    EXPECT_FALSE(CopyCubemap(nullptr, flat));
    Device().faces.clear();
    ASSERT_TRUE(CopyCubemap(source, flat));
    EXPECT_EQ(6u, Device().faces.size()) << "the destination has one level";
    RenderTexture* chain = MakeCube(8, true, false);
    Device().faces.clear();
    ASSERT_TRUE(CopyCubemap(source, chain));
    // Both cubes have four levels, so 24 faces are drawn, and the last entry, level 3 and face 5,
    // confirms that the copy runs to the smallest level.
    ASSERT_EQ(size_t(6 * 4), Device().faces.size());
    EXPECT_EQ(3, Device().faces.back().mip);
    EXPECT_EQ(5, Device().faces.back().face);
    for (RenderTexture* texture : {source, flat, chain})
        DestroyObject(texture);
}

// A depth render texture is copied by the depth-copy shader, any other
// texture by the colour copy shader; each material is made on first use.
TEST_F(CubeOperationsFixture, ADepthRenderTextureIsCopiedWithTheDepthCopyShader)
{
    AddShader("Hidden/BlitCopy");
    AddShader("Hidden/BlitCopyDepth");
    // Format 1 makes a depth texture, which the assertion below confirms before the test relies on
    // it; format 0 serves as the colour case and the destination.
    auto make = [](int format) {
        RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
        texture->Reset();
        texture->SetWidth(8);
        texture->SetHeight(8);
        texture->SetColorFormat(format);
        texture->AwakeAfterLoad(4);
        return texture;
    };
    RenderTexture* depth = make(1);
    RenderTexture* colour = make(0);
    RenderTexture* destination = make(0);
    ASSERT_TRUE(depth->IsDepthTexture());
    // Both shaders are registered beforehand, so the material that exists after a copy tells which
    // shader was picked. The depth copy must come first: the check that no "Hidden/BlitCopy"
    // material exists would fail after a colour copy.
    BlitCopy(depth, destination);
    EXPECT_NE(MaterialOf("Hidden/BlitCopyDepth"), nullptr);
    EXPECT_EQ(MaterialOf("Hidden/BlitCopy"), nullptr);
    BlitCopy(colour, destination);
    EXPECT_NE(MaterialOf("Hidden/BlitCopy"), nullptr);
    for (RenderTexture* texture : {depth, colour, destination})
        DestroyObject(texture);
}
