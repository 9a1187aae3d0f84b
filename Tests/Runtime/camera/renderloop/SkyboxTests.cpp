// The skybox's geometry and projection: the refined direction sphere closes
// around the camera, and the projection puts every distance at the far end
// of the depth range. The Skybox component's material and stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/BuiltinValues.h"
#include "Runtime/camera/renderloop/RenderLoopContext.h"
#include "Runtime/camera/renderloop/Skybox.h"
#include "Runtime/camera/renderloop/SkyboxComponent.h"
#include "Runtime/camera/settings/RenderSettings.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/SerializedShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/lumicode/ShaderTags.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/Runtime/shaders/lumicode/LumicodeTestSupport.h"
#include "Tests/Runtime/camera/TypeTreeListing.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"

namespace
{
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Whether the ray from the origin along d passes through the triangle.
bool RayHits(const Vector3f& d, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f e1 = b - a, e2 = c - a;
    const Vector3f p = Cross(d, e2);
    const float det = Dot(e1, p);
    if (std::fabs(det) < 1e-12f)
        return false;
    const Vector3f t = -a;
    const float u = Dot(t, p) / det;
    const Vector3f q = Cross(t, e1);
    const float v = Dot(d, q) / det;
    const float along = Dot(e2, q) / det;
    const float eps = 1e-5f;
    return u >= -eps && v >= -eps && u + v <= 1 + eps && along > 0;
}
} // namespace

TEST(Skybox, SphereIsRefinedAtTheHorizonAndClosesAroundTheCamera)
{
    const std::vector<Vector3f>& sphere = GetSkyboxSphereTriangles();
    // 512 triangles from three subdivisions of the octahedron, and the
    // triangles near the horizon split in two more rounds (960, then 1680).
    ASSERT_EQ(sphere.size() % 3, 0u);
    EXPECT_EQ(sphere.size() / 3, 1680u);
    int nearHorizon = 0;
    for (const Vector3f& v : sphere)
    {
        EXPECT_NEAR(Magnitude(v), 1.0f, 1e-5f);
        nearHorizon += std::fabs(v.y) < 0.25f ? 1 : 0;
    }
    EXPECT_GT(nearHorizon, int(sphere.size() / 4));
    // Every direction of a grid meets a triangle.
    for (int i = 0; i < 24; ++i)
        for (int j = 1; j < 24; ++j)
        {
            const float theta = float(i) / 24 * 6.2831853f, phi = float(j) / 24 * 3.1415926f;
            const Vector3f d(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            bool hit = false;
            for (size_t t = 0; t < sphere.size() && !hit; t += 3)
                hit = RayHits(d, sphere[t], sphere[t + 1], sphere[t + 2]);
            EXPECT_TRUE(hit) << d.x << ", " << d.y << ", " << d.z;
        }
}

TEST(Skybox, ProjectionPutsEveryDistanceAtTheFarEnd)
{
    const Matrix4x4f projection = MakeSkyboxProjection(Matrix4x4f::identity, 0.003f);
    EXPECT_EQ(Bits(projection.Get(2, 2)), 0xBF7FFFEFu);
    EXPECT_EQ(projection.Get(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(projection.Get(2, 3), 0.003f * -1.999999046f);
    EXPECT_EQ(projection.Get(0, 0), 1.0f);
    // An orthographic camera's skybox (drawn at ten times the far plane)
    // lands past 0.99 of the depth range and inside it.
    for (float distance : {200.0f, 10000.0f})
    {
        float clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = projection.Get(row, 2) * -distance + projection.Get(row, 3);
        EXPECT_GT(clip[2] / clip[3], 0.99f) << distance;
        EXPECT_LT(clip[2] / clip[3], 1.0f) << distance;
    }
}

namespace
{
Material* MakeMaterial()
{
    return static_cast<Material*>(Object::Produce(TypeOf<Material>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
}

// The scene's render settings for the test's length.
struct RenderSettingsScope
{
    RenderSettingsScope() : saved(GetGameManager(kRenderSettingsIndex)) { SetGameManager(kRenderSettingsIndex, settings.Get()); }
    ~RenderSettingsScope() { SetGameManager(kRenderSettingsIndex, saved); }
    Object* saved;
    ScopedManager<RenderSettings> settings;
};
} // namespace

TEST(SkyboxComponent, StoredFormIsTheBehaviourAndItsMaterial)
{
    GameObject* go = CreateGameObject("Sky", "Transform", "Skybox", nullptr);
    Skybox* skybox = go->QueryComponent<Skybox>();
    ASSERT_NE(skybox, nullptr);
    TypeTree tree;
    GenerateTypeTree(*skybox, tree, 0);
    // The 3 padding bytes after m_Enabled are not counted.
    const std::vector<std::string> expected = {"0 Base Skybox 25 8000",
                                               "1 m_GameObject PPtr<GameObject> 12 41",
                                               "2 m_FileID int 4 41",
                                               "2 m_PathID SInt64 8 41",
                                               "1 m_Enabled UInt8 1 4101",
                                               "1 m_CustomSkybox PPtr<Material> 12 0",
                                               "2 m_FileID int 4 1",
                                               "2 m_PathID SInt64 8 1"};
    EXPECT_EQ(ListTypeTree(tree), expected);
    DestroyObjectChecked(go);
}

// An enabled Skybox component with a material overrides the scene's; a
// disabled one, or one without a material, leaves the scene's in place.
TEST(SkyboxComponent, CameraDrawsTheComponentsMaterialOverTheScenes)
{
    RenderSettingsScope scope;
    Material* scene = MakeMaterial();
    Material* own = MakeMaterial();
    GameObject* go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    const Camera& camera = *go->QueryComponent<Camera>();
    EXPECT_EQ(GetSkyboxMaterial(camera), nullptr);
    scope.settings->m_SkyboxMaterial.instanceID = scene->GetInstanceID();
    EXPECT_EQ(GetSkyboxMaterial(camera), scene);

    Skybox* skybox = static_cast<Skybox*>(AddComponent(*go, "Skybox", nullptr));
    ASSERT_NE(skybox, nullptr);
    EXPECT_EQ(GetSkyboxMaterial(camera), scene) << "no material of its own";
    skybox->SetMaterial(own);
    EXPECT_EQ(GetSkyboxMaterial(camera), own);
    skybox->SetEnabled(false);
    EXPECT_EQ(GetSkyboxMaterial(camera), scene);
    skybox->SetEnabled(true);
    DestroyObjectChecked(own);
    EXPECT_EQ(GetSkyboxMaterial(camera), scene) << "its material destroyed";
    scope.settings->m_SkyboxMaterial.instanceID = kInstanceIDNone;
    EXPECT_EQ(GetSkyboxMaterial(camera), nullptr);
    DestroyObjectChecked(go);
    DestroyObjectChecked(scene);
}

// A six-pass skybox draws one face per pass, six vertices each, except a
// face whose pass asks for soft vegetation while the quality level has none;
// the cube is uploaded once and drawn from its buffer.
TEST(Skybox, SixPassesDrawSixFacesLeavingOutDisabledPasses)
{
    RecordingDeviceScope device;
    lumicode_test::ScopedCaps caps;
    caps->glslProgramKindCount = 1;
    caps->glslProgramKinds[0] = 4;
    const bool ownsState = GetGlobalShaderState() == nullptr;
    if (ownsState)
        GlobalShaderState::Create();
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateOnMainThread));
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = "Test/Six Faces";
    SerializedSubShader subShader;
    for (int face = 0; face < 6; ++face)
    {
        SerializedPass pass = lumicode_test::UsableSerializedPass();
        if (face == 2)
            pass.m_State.m_Tags.tags.Set(Lumicode::GetShaderTagID("RequireOptions"), Lumicode::GetShaderTagID("SoftVegetation"));
        subShader.m_Passes.push_back(pass);
    }
    parsed.m_SubShaders.push_back(subShader);
    shader->AwakeAfterLoad(0);
    ASSERT_FALSE(shader->IsOnDefaultRuntimeShader());
    Material* material = MakeMaterial();
    material->SetShader(shader);

    RenderLoopCameraState camera;
    camera.farClip = 100.0f;
    camera.nearClip = 0.3f;
    DrawSkybox(*material, camera, *GetGlobalShaderState());
    // Drawn from one buffer of the cube's 36 vertices, a face at a time.
    const auto& draws = device.Device().bufferDraws;
    ASSERT_EQ(5u, draws.size());
    const uint32_t firsts[5] = {0, 6, 18, 24, 30};
    for (size_t i = 0; i < draws.size(); ++i)
    {
        ASSERT_EQ(1u, draws[i].ranges.size());
        EXPECT_EQ(firsts[i], draws[i].ranges[0].firstVertex);
        EXPECT_EQ(6u, draws[i].ranges[0].vertexCount);
    }
    EXPECT_TRUE(device.Device().Vbo().draws.empty()) << "nothing streamed";
    const size_t buffers = device.Device().CountLiveBuffers(0);
    DrawSkybox(*material, camera, *GetGlobalShaderState());
    EXPECT_EQ(buffers, device.Device().CountLiveBuffers(0)) << "the cube is uploaded once";

    // The sky's light: (0, 0, -1) without a sun; while realtime GI renders
    // its environment, the direction it gave the device.
    static constinit const BuiltinVectorName kLightPos("_WorldSpaceLightPos0");
    device.Device().SetMainLightDirection(Vector3f(1, 0, 0));
    DrawSkybox(*material, camera, *GetGlobalShaderState());
    EXPECT_EQ(Vector4f(0, 0, -1, 0), *GetBuiltinVectorSlot(kLightPos));
    device.Device().SetRenderingEnvironment(true);
    DrawSkybox(*material, camera, *GetGlobalShaderState());
    EXPECT_EQ(Vector4f(1, 0, 0, 0), *GetBuiltinVectorSlot(kLightPos));
    device.Device().SetRenderingEnvironment(false);

    DestroyObjectChecked(material);
    DestroyObjectChecked(shader);
    if (ownsState)
        GlobalShaderState::Destroy();
}
