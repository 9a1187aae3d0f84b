// The camera registry: depth order, changes made during a pass, the current
// camera, and the render's refusals.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/GameObjectUtility.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"
#include "Tests/common/LogCapture.h"

namespace
{
struct CameraObject
{
    explicit CameraObject(float depth)
    {
        go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = go->QueryComponent<Camera>();
        camera->SetTargetSizeOverride(64, 64);
        camera->SetDepth(depth);
    }
    ~CameraObject()
    {
        GetCameraRegistry().RemoveCamera(*camera);
        DestroyObjectChecked(go);
    }
    GameObject* go;
    Camera* camera;
};

struct RegistryFixture : public ::testing::Test
{
    void SetUp() override { GetCameraRegistry().Clear(); }
    void TearDown() override
    {
        UnregisterPostCullCallback(RecordCull);
        GetCameraRegistry().Clear();
        s_Culled.clear();
        s_AddDuringRender = nullptr;
    }
    static void RecordCull(CameraCullingData&)
    {
        s_Culled.push_back(GetCameraRegistry().GetCurrentCamera());
        if (s_AddDuringRender != nullptr)
        {
            GetCameraRegistry().AddCamera(*s_AddDuringRender);
            s_AddDuringRender = nullptr;
        }
    }
    static std::vector<Camera*> s_Culled;
    static Camera* s_AddDuringRender;
};
std::vector<Camera*> RegistryFixture::s_Culled;
Camera* RegistryFixture::s_AddDuringRender = nullptr;
} // namespace

TEST_F(RegistryFixture, CamerasRenderInDepthOrderAndEqualDepthsInOrderOfAddition)
{
    CameraObject a(0), b(-1), c(0);
    for (CameraObject* o : {&a, &b, &c})
        GetCameraRegistry().AddCamera(*o->camera);
    // Added twice: still listed once.
    GetCameraRegistry().AddCamera(*a.camera);
    dynamic_array<Camera*> cameras;
    GetCameraRegistry().GetCameras(cameras);
    ASSERT_EQ(3u, cameras.size());
    EXPECT_EQ(b.camera, cameras[0]);
    EXPECT_EQ(c.camera, cameras[1]);
    EXPECT_EQ(a.camera, cameras[2]);

    RegisterPostCullCallback(RecordCull);
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{b.camera, c.camera, a.camera}), s_Culled);
    // A camera that targets another display is not rendered on display 0.
    s_Culled.clear();
    c.camera->SetTargetDisplay(1);
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{b.camera, a.camera}), s_Culled);
}

TEST_F(RegistryFixture, ACameraAddedDuringAPassRendersFromTheNextPass)
{
    CameraObject first(0), late(1);
    GetCameraRegistry().AddCamera(*first.camera);
    RegisterPostCullCallback(RecordCull);
    s_AddDuringRender = late.camera;
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{first.camera}), s_Culled);
    s_Culled.clear();
    GetCameraRegistry().RenderDisplay(0);
    EXPECT_EQ((std::vector<Camera*>{first.camera, late.camera}), s_Culled);
}

TEST_F(RegistryFixture, RemovingTheCurrentCameraMakesTheFirstScreenCameraCurrent)
{
    CameraObject a(0), b(1);
    GetCameraRegistry().AddCamera(*a.camera);
    GetCameraRegistry().AddCamera(*b.camera);
    GetCameraRegistry().SetCurrentCamera(b.camera);
    GetCameraRegistry().RemoveCamera(*b.camera);
    EXPECT_EQ(a.camera, GetCameraRegistry().GetCurrentCamera());
}

TEST_F(RegistryFixture, ARenderFromACameraThatIsRenderingIsRefused)
{
    RecordingDeviceScope device;
    CameraObject a(0);
    CameraCullingData culling;
    a.camera->Cull(culling);
    ASSERT_TRUE(culling.valid);
    a.camera->SetIsRendering(true);
    LogCapture log;
    RenderCamera(*a.camera, culling, kCameraRenderSetTarget);
    a.camera->SetIsRendering(false);
    EXPECT_TRUE(log.Contains("Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camera.CopyFrom) if "
                             "you wish to do this."));
    // Not rendering any more: the render runs and clears with the camera's colour.
    log.Clear();
    RenderCamera(*a.camera, culling, kCameraRenderSetTarget);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(a.camera->IsRendering());
    EXPECT_EQ(a.camera, GetCameraRegistry().GetCurrentCamera());
}
