// Rendering a camera into the faces of a cube texture: the faces picked by
// the mask, what the camera looks like during and after, and the refusals.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/probes/CubemapRendering.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/TemporaryRenderTexturePool.h"
#include "Runtime/textures/TextureFormat.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/common/LogCapture.h"

namespace
{
// What each cull of a cube render saw of the camera.
struct CullRecord
{
    // The camera's state is copied by value while a face is being rendered, since the camera has
    // its old settings back by the time a test can look. The target is a plain pointer that the
    // record does not own.
    Matrix4x4f worldToCamera;
    float fieldOfView;
    float aspect;
    int32_t renderingPath;
    RenderTexture* target;
};
// Global because the cull callback is a plain function without a user pointer; TearDown empties it
// so that records do not reach the next test.
std::vector<CullRecord> g_Culls;

// Runs once per cull, so the number of records is the number of faces rendered. The camera comes
// from the registry, as the culling data passed in is not used.
void RecordCull(CameraCullingData&)
{
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    g_Culls.push_back({camera->GetWorldToCameraMatrix(), camera->GetFieldOfView(), camera->GetAspect(), camera->GetRenderingPathSetting(),
                       camera->GetTargetTexture()});
}

// The dimension has to be set before AwakeAfterLoad; without the cube flag the texture stays flat,
// which serves the refusal test.
RenderTexture* MakeRenderTexture(int size, bool cube)
{
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    texture->Reset();
    texture->SetWidth(size);
    texture->SetHeight(size);
    if (cube)
        texture->SetDimension(kTexDimCube);
    texture->AwakeAfterLoad(4);
    return texture;
}

// Format and readability are separate arguments so that a test can break one requirement and keep
// the other.
Cubemap* MakeCubemap(int size, TextureFormat format, bool readable)
{
    Cubemap* cubemap = static_cast<Cubemap*>(Object::Produce(TypeOf<Cubemap>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    cubemap->Reset();
    cubemap->InitTexture(size, size, format, 0);
    cubemap->SetIsReadable(readable);
    return cubemap;
}

struct CubeFixture : public ::testing::Test
{
    // The camera is given state whose loss would show: a field of view of 40 where a cube face
    // uses 90, an implicit aspect, and a position away from the origin. It is disabled, so the
    // tests also hold that a cube render does not need an enabled camera.
    void SetUp() override
    {
        GetCameraRegistry().Clear();
        if (GetTemporaryRenderTexturePool() == nullptr)
        {
            CreateTemporaryRenderTexturePool();
            ownsPool = true;
        }
        go = CreateGameObject("Probe", "Transform", "Camera", nullptr);
        camera = go->QueryComponent<Camera>();
        go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
        camera->SetEnabled(false);
        camera->SetFieldOfView(40);
        camera->ResetAspect();
        RegisterPostCullCallback(RecordCull);
    }
    // The callback is unregistered first, so nothing is recorded while the camera goes away. The
    // pool is destroyed only if SetUp made it, and the device, being a member, is still there at
    // that point.
    void TearDown() override
    {
        UnregisterPostCullCallback(RecordCull);
        g_Culls.clear();
        DestroyObjectChecked(go);
        GetCameraRegistry().Clear();
        if (ownsPool)
            DestroyTemporaryRenderTexturePool();
    }
    bool ownsPool = false;
    RecordingDeviceScope device;
    GameObject* go = nullptr;
    Camera* camera = nullptr;
};
} // namespace

TEST(CubemapFaces, EachFaceLooksAlongItsAxisFromTheCamera)
{
    // The camera looks down its negated z axis: world direction d is straight
    // ahead when its camera-space form is (0, 0, -|d|).
    const Vector3f ahead[6] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1)};
    const Vector3f position(1, 2, 3);
    for (int face = 0; face < 6; ++face)
    {
        // For face 0 the point is (1,2,3) + (2,0,0) = (3,2,3), which has to land at (0,0,-2):
        // centred in the view and two units ahead.
        const Vector3f p = CubemapFaceWorldToCamera(face, position).MultiplyPoint3(position + ahead[face] * 2.0f);
        EXPECT_NEAR(p.x, 0.0f, 1e-6f) << face;
        EXPECT_NEAR(p.y, 0.0f, 1e-6f) << face;
        EXPECT_NEAR(p.z, -2.0f, 1e-6f) << face;
    }
}

TEST_F(CubeFixture, TheMaskPicksTheFacesAndTheCameraComesBackAsItWas)
{
    RenderTexture* cube = MakeRenderTexture(32, true);
    camera->SetRenderingPathSetting(3);
    Matrix4x4f scripted;
    // A scripted view that matches no face. It must neither reach the face matrices nor survive
    // the render.
    scripted.SetTranslate(Vector3f(7, 7, 7));
    camera->SetWorldToCameraMatrix(scripted);

    // Bits 0, 2 and 5 are set, a mask of 37, so three culls follow in ascending face order.
    ASSERT_TRUE(camera->RenderToCubemap(cube, (1 << 0) | (1 << 2) | (1 << 5)));
    ASSERT_EQ(3u, g_Culls.size());
    const int faces[3] = {0, 2, 5};
    for (int i = 0; i < 3; ++i)
    {
        // The expected view is built from the transform's position (1,2,3) and not from the
        // scripted (7,7,7), so the eye of a cube render is the transform.
        const Matrix4x4f expected = CubemapFaceWorldToCamera(faces[i], Vector3f(1, 2, 3));
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(g_Culls[i].worldToCamera(row, column), expected(row, column), 1e-6f) << "face " << faces[i];
        // A square view of 90 degrees covers exactly one side of a cube, so neighbouring faces
        // meet without gap or overlap.
        EXPECT_EQ(90.0f, g_Culls[i].fieldOfView);
        EXPECT_EQ(1.0f, g_Culls[i].aspect);
        ASSERT_NE(nullptr, g_Culls[i].target);
        EXPECT_EQ(32, g_Culls[i].target->GetDataWidth());
    }
    EXPECT_EQ(40.0f, camera->GetFieldOfView());
    EXPECT_TRUE(camera->IsImplicitAspect());
    EXPECT_EQ(3, camera->GetRenderingPathSetting()) << "the camera keeps its own path";
    EXPECT_EQ(nullptr, camera->GetTargetTexture());
    EXPECT_TRUE(camera->IsImplicitWorldToCamera()) << "a script-set view goes back to the transform's";
    EXPECT_FALSE(GetGfxDevice().GetUserBackfaceMode());
    // The temporary textures taken for the render have all been handed back to the pool.
    EXPECT_EQ(0u, GetTemporaryRenderTexturePool()->GetInUseCount());

    g_Culls.clear();
    // An empty mask is a success that renders nothing, unlike the refusals, which return false.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 0));
    EXPECT_TRUE(g_Culls.empty());
    DestroyObjectChecked(cube);
}

TEST_F(CubeFixture, AReadableCubemapIsUploadedAsSRGBEvenWithNoFace)
{
    Cubemap* cubemap = MakeCubemap(16, kTexFormatRGBA32, true);
    // With the mask 0 no face is rendered, yet the upload and the change of the stored colour
    // space still happen, so neither depends on a face having been drawn.
    ASSERT_TRUE(camera->RenderToCubemap(cubemap, 0));
    EXPECT_TRUE(g_Culls.empty());
    EXPECT_TRUE(cubemap->IsUploaded());
    EXPECT_EQ(1, cubemap->GetStoredColorSpace());
    EXPECT_EQ(40.0f, camera->GetFieldOfView());
    DestroyObjectChecked(cubemap);
}

TEST_F(CubeFixture, TexturesOfOtherKindsAreRefusedWithTheirMessage)
{
    RenderTexture* flat = MakeRenderTexture(32, false);
    // This one has an accepted format and fails only for not being readable; the alpha one is
    // readable and fails only for its format. Each thus reaches its own message.
    Cubemap* locked = MakeCubemap(16, kTexFormatRGBA32, false);
    Cubemap* alpha = MakeCubemap(16, kTexFormatAlpha8, true);
    struct Case
    {
        Texture* texture;
        const char* message;
    } cases[] = {
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
        {flat, "Render texture must be a cubemap"},
        {locked, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {alpha, "Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24"},
    };
    for (const Case& c : cases)
    {
        // A new capture per case, so that a message from an earlier case cannot satisfy a later
        // one.
        LogCapture log;
        // All six faces are asked for, so the empty cull list is due to the refusal and not to an
        // empty mask.
        EXPECT_FALSE(camera->RenderToCubemap(c.texture, 63)) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_TRUE(g_Culls.empty());
        EXPECT_EQ(40.0f, camera->GetFieldOfView());
    }
    DestroyObjectChecked(flat);
    DestroyObjectChecked(locked);
    DestroyObjectChecked(alpha);
}
