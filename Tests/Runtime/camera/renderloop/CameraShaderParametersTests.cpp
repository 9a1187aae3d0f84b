// What a camera's render leaves in the device for shaders: its built-in
// camera values and the billboard facing.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/camera/CameraShaderParameters.h"
#include "Runtime/camera/culling/CameraCullingData.h"
#include "Runtime/camera/culling/CullingParameters.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/core/math/VectorKernels.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"

namespace
{
// Resolves the name to a slot in the device's built-in vector array. It returns a value, so it
// cannot use ASSERT, which needs a void function; an unknown name records a failure and the test
// goes on with a default vector.
Vector4f BuiltinVector(const char* name)
{
    int index = -1;
    if (!FindBuiltinVectorParam(name, &index) || index < 0)
    {
        ADD_FAILURE() << name << " is not a built-in vector";
        return Vector4f();
    }
    return GetGfxDevice().GetBuiltinVectors()[index];
}

Matrix4x4f BuiltinMatrix(const char* name)
{
    int index = -1;
    if (!FindBuiltinMatrixParam(name, &index) || index < 0)
    {
        ADD_FAILURE() << name << " is not a built-in matrix";
        return Matrix4x4f();
    }
    return GetGfxDevice().GetBuiltinMatrices()[index];
}

// Compares component by component with gtest's float tolerance of 4 units in the last place, so
// values computed by another route, such as 1 / 32, need not match bit for bit.
void ExpectVector(const Vector4f& expected, const Vector4f& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
    EXPECT_FLOAT_EQ(expected.w, actual.w);
}

// A 64 x 32 camera at (1, 2, 3), with a global shader state for the test.
struct CameraScope
{
    CameraScope()
    {
        // ownsState is set by its member initializer before this body runs, so it tells whether a
        // state existed before Create.
        if (ownsState)
            GlobalShaderState::Create();
        go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = go->QueryComponent<Camera>();
        camera->SetTargetSizeOverride(64, 32);
        go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    }
    ~CameraScope()
    {
        // The camera object goes first, while the global state still exists; a state that was
        // there before the scope is left alone.
        DestroyObjectChecked(go);
        if (ownsState)
            GlobalShaderState::Destroy();
    }
    // A copy would destroy the same game object a second time.
    CameraScope(const CameraScope&) = delete;
    CameraScope& operator=(const CameraScope&) = delete;
    const bool ownsState = GetGlobalShaderState() == nullptr;
    GameObject* go = nullptr;
    Camera* camera = nullptr;
};
} // namespace

TEST(CameraShaderParameters, ARenderLeavesTheCameraValuesAndBillboardFacingInTheDevice)
{
    RecordingDeviceScope device;
    // Declared after the device, so it is destroyed before it, and the camera never outlives the
    // device scope.
    const CameraScope scope;
    Camera* camera = scope.camera;
    CameraCullingData culling;
    camera->Cull(culling);
    // Stops here on a failed cull, since RenderCamera takes these results.
    ASSERT_TRUE(culling.valid);
    RenderCamera(*camera, culling, kCameraRenderSetTarget);

    ExpectVector(Vector4f(1, 2, 3, 0), BuiltinVector("_WorldSpaceCameraPos"));
    // Near 0.3, far 1000: r = far / near.
    const float r = 1000.0f / 0.3f;
    // r is about 3333.33, giving about (-3332.33, 3333.33, -3.33233, 3.33333). For a depth d, 1 /
    // (x * d + y) is then 0.0003 (near / far) at d = 0 and 1 at d = 1.
    ExpectVector(Vector4f(1 - r, r, (1 - r) / 1000.0f, r / 1000.0f), BuiltinVector("_ZBufferParams"));
    ExpectVector(Vector4f(1, 0.3f, 1000.0f, 0.001f), BuiltinVector("_ProjectionParams"));
    // The size is the 64 x 32 override; z and w are 1.015625 and 1.03125.
    ExpectVector(Vector4f(64, 32, 1 + 1 / 64.0f, 1 + 1 / 32.0f), BuiltinVector("_ScreenParams"));
    // This matrix must equal the camera's own projection, without the device conversion that the
    // clip planes go through in the next test.
    const Matrix4x4f projection = BuiltinMatrix("norva_CameraProjection");
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->GetProjectionMatrix().m_Data[i], projection.m_Data[i]) << i;
    // An unrotated camera looks down -z in its view: the billboard tangent is
    // +x, the normal -z, the angle 3/2 pi.
    ExpectVector(Vector4f(1, 0, 0, 0), BuiltinVector("norva_BillboardTangent"));
    ExpectVector(Vector4f(0, 0, -1, 0), BuiltinVector("norva_BillboardNormal"));
    ExpectVector(Vector4f(1, 2, 3, 4.712389f), BuiltinVector("norva_BillboardCameraParams"));
}

// The clip planes shaders read are those of the projection as the device
// takes it: a flipped projection swaps the bottom and top planes.
TEST(CameraShaderParameters, ClipPlanesFollowTheDevicesProjection)
{
    RecordingDeviceScope device;
    GameObject* go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera* camera = go->QueryComponent<Camera>();
    camera->SetTargetSizeOverride(64, 32);
    go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    CameraShaderParameters upright, flipped;
    camera->CalculateShaderParameters(false, false, upright);
    camera->CalculateShaderParameters(true, false, flipped);
    for (bool flip : {false, true})
    {
        // A fresh copy for each pass, because the device conversion rewrites the matrix in place.
        Matrix4x4f projection = camera->GetProjectionMatrix();
        GetGfxDevice().CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLClipSpace, flip);
        Matrix4x4f viewProjection;
        // Projection times world-to-camera, so the extracted planes are in world space.
        MultiplyMatrices4x4(projection, camera->GetWorldToCameraMatrix(), viewProjection);
        Plane expected[6];
        ExtractFrustumPlanes(viewProjection, expected);
        const CameraShaderParameters& values = flip ? flipped : upright;
        for (int i = 0; i < 6; ++i)
            ExpectVector(Vector4f(expected[i].normal.x, expected[i].normal.y, expected[i].normal.z, expected[i].d), values.clipPlanes[i]);
    }
    // The loop takes its expected planes from the same device conversion, so it would also pass if
    // flip had no effect. These two checks require planes 2 and 3 to really trade places.
    ExpectVector(upright.clipPlanes[3], flipped.clipPlanes[2]);
    ExpectVector(upright.clipPlanes[2], flipped.clipPlanes[3]);
    DestroyObjectChecked(go);
}

// A render loop whose pass drew with other values (a shadow map's light, a
// depth texture's pass) sets the camera up again: its matrices, built-in
// values and billboard facing, not its matrices alone.
TEST(CameraShaderParameters, TheStandaloneSetUpPutsBackTheCamerasValuesAfterAnotherPass)
{
    RecordingDeviceScope device;
    const CameraScope scope;
    Camera* camera = scope.camera;
    GameObject* otherGo = CreateGameObject("Other", "Transform", "Camera", nullptr);
    Camera* other = otherGo->QueryComponent<Camera>();
    other->SetTargetSizeOverride(16, 16);
    // Size, near plane, position and rotation all differ from the first camera's, so a value left
    // over from this one fails the checks below.
    other->SetNear(2.0f);
    otherGo->QueryComponent<Transform>()->SetPosition(Vector3f(7, 8, 9));
    // A 90 degree turn about y (0.7071068 is the sine and cosine of the 45 degree half angle),
    // which takes the billboard normal off the z axis.
    otherGo->QueryComponent<Transform>()->SetRotation(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
    SetupCameraShaderParameters(*other);
    SetupCameraBillboardParameters(*other);
    GetGfxDevice().SetViewMatrix(other->GetWorldToCameraMatrix());
    // Confirms the other camera's values are in the device first; otherwise the checks after
    // StandaloneSetup could pass without it restoring anything.
    ExpectVector(Vector4f(7, 8, 9, 0), BuiltinVector("_WorldSpaceCameraPos"));

    StandaloneSetup(*camera, 0);
    ExpectVector(Vector4f(1, 2, 3, 0), BuiltinVector("_WorldSpaceCameraPos"));
    ExpectVector(Vector4f(1, 0.3f, 1000.0f, 0.001f), BuiltinVector("_ProjectionParams"));
    ExpectVector(Vector4f(64, 32, 1 + 1 / 64.0f, 1 + 1 / 32.0f), BuiltinVector("_ScreenParams"));
    ExpectVector(Vector4f(0, 0, -1, 0), BuiltinVector("norva_BillboardNormal"));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->GetWorldToCameraMatrix().m_Data[i], GetGfxDevice().GetViewMatrix().m_Data[i]) << i;

    // CameraScope owns only its own object, so this one is destroyed by hand.
    DestroyObjectChecked(otherGo);
}
