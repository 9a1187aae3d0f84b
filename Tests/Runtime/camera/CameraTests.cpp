#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Runtime/camera/settings/GraphicsSettings.h"
#include "Runtime/camera/settings/RenderingPropertyNames.h"
#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Runtime/camera/TypeTreeListing.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"

namespace
{
// Copies the bytes because a float in the stored form may start at an unaligned offset. The caller
// must make sure four bytes remain at that offset.
float ReadF32(const Bytes& bytes, size_t at)
{
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A camera on its own game object, at a position, looking along +z.
struct CameraObject
{
    GameObject* go;
    Camera* camera;

    explicit CameraObject(const Vector3f& position, bool orthographic)
    {
        go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = go->QueryComponent<Camera>();
        go->GetTransform()->SetPosition(position);
        // A fixed target of 1000 by 500 makes the pixel results independent of any window: the
        // middle of the screen is at 500, 250.
        camera->SetTargetSizeOverride(1000, 500);
        camera->SetOrthographic(orthographic);
    }
    // Both pointers are good only as long as this object lives.
    ~CameraObject() { DestroyObjectChecked(go); }
};
} // namespace

TEST(Camera, DefaultsAndValidity)
{
    ScopedManager<Camera> camera;
    const ColorRGBAf& bg = camera->GetBackgroundColor();
    // The three colour values are 49, 77 and 121 divided by 255. They are compared exactly because
    // a default is stored and returned without arithmetic.
    EXPECT_EQ(bg.r, 0.19215687f);
    EXPECT_EQ(bg.g, 0.3019608f);
    EXPECT_EQ(bg.b, 0.4745098f);
    EXPECT_EQ(bg.a, 0.0f);
    EXPECT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
    EXPECT_EQ(camera->GetClearFlags(), 1u);
    EXPECT_EQ(camera->GetTargetEye(), 3);
    EXPECT_EQ(camera->GetRenderingPathSetting(), -1);
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_TRUE(camera->GetOcclusionCulling());
    EXPECT_TRUE(camera->IsValidToRender());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row spoils one aspect of an otherwise usable camera. The NaN rows matter because every
    // ordered comparison with NaN is false, so a check written as "reject if too small" would let
    // them through.
    struct Case
    {
        const char* label;
        Rectf viewport;
        float nearPlane, farPlane, size;
        bool orthographic;
    } invalid[] = {
        {"zero-height viewport", Rectf(0, 0, 1, 0), 0.3f, 1000, 5, false},
        {"viewport right of the target", Rectf(1, 0, 1, 1), 0.3f, 1000, 5, false},
        {"near = far", Rectf(0, 0, 1, 1), 5, 5, 5, false},
        {"inverted planes", Rectf(0, 0, 1, 1), 10, 5, 5, true},
        {"orthographic size 0", Rectf(0, 0, 1, 1), 0.3f, 1000, 0, true},
        {"NaN viewport", Rectf(0, 0, nan, 1), 0.3f, 1000, 5, false},
        {"NaN near", Rectf(0, 0, 1, 1), nan, 1000, 5, false},
        {"NaN size", Rectf(0, 0, 1, 1), 0.3f, 1000, nan, true},
    };
    for (const Case& c : invalid)
    {
        SCOPED_TRACE(c.label);
        // A new camera for each row, so that a bad value from one row cannot make the next one
        // fail validation.
        ScopedManager<Camera> cam;
        cam->SetNormalizedViewportRect(c.viewport);
        cam->SetNear(c.nearPlane);
        cam->SetFar(c.farPlane);
        cam->SetOrthographic(c.orthographic);
        cam->SetOrthographicSize(c.size);
        EXPECT_FALSE(cam->IsValidToRender());
    }
}

TEST(Camera, CheckConsistencyMakesStoredValuesUsable)
{
    ScopedManager<Camera> perspective;
    perspective->SetNear(0.001f);
    perspective->SetFar(0.001f);
    perspective->CheckConsistency();
    // A perspective near plane is raised to 0.01. The far plane then ends at 0.02, beyond the
    // corrected near plane and not merely beyond the stored 0.001.
    EXPECT_EQ(perspective->GetNear(), 0.01f);
    EXPECT_FLOAT_EQ(perspective->GetFar(), 0.02f);

    ScopedManager<Camera> orthographic;
    orthographic->SetOrthographic(true);
    orthographic->SetNear(0.001f);
    orthographic->CheckConsistency();
    // The lower limit of 0.01 is for perspective only. An orthographic camera keeps its near plane
    // of 0.001.
    EXPECT_EQ(orthographic->GetNear(), 0.001f);

    ScopedManager<Camera> broken;
    broken->SetOrthographicSize(std::numeric_limits<float>::quiet_NaN());
    broken->SetFar(std::numeric_limits<float>::infinity());
    broken->SetRenderingPathSetting(9);
    broken->CheckConsistency();
    // Values that are not finite go back to their defaults, 5 for the size and 1000 for the far
    // plane, while the rendering path 9 is clamped to 3.
    EXPECT_EQ(broken->GetOrthographicSize(), 5.0f);
    EXPECT_EQ(broken->GetFar(), 1000.0f);
    EXPECT_EQ(broken->GetRenderingPathSetting(), 3);
    EXPECT_TRUE(broken->IsValidToRender());
}

TEST(Camera, PixelRectRoundingAndZBufferParams)
{
    // The viewport would run from 0.5 to 1.5 of the width. It is cut at the target's edge, which
    // leaves 0.5 of 1000 pixels, so 500.
    const Rectf rect = CalculatePixelRect(Rectf(0.5f, 0, 1, 1), 1000, 500);
    EXPECT_EQ(rect, Rectf(500, 0, 500, 500));

    // Right is the truncation of 20.4: 20 - 11 = 9.
    const RectInt rounded = RoundRectToInt(Rectf(10.5f, 0, 9.4f, 1));
    // The left edge 10.5 rounds up to 11. The right edge is 10.5 + 9.4 = 19.9, and adding a half
    // gives the 20.4. The width comes from the two rounded edges, not from rounding 9.4.
    EXPECT_EQ(rounded, RectInt(11, 0, 9, 1));
    // -2.7 plus a half is -2.2, which has to be floored to -3; truncation would give -2. The y
    // value lies far outside the integer range, and only x is checked.
    EXPECT_EQ(RoundRectToInt(Rectf(-2.7f, -1e30f, 1, 1e30f)).x, -3);

    const Vector4f z = CalculateZBufferParams(0.3f, 1000, false);
    // With far / near = 3333.33, x is 1 minus that ratio and y is the ratio itself; z and w are x
    // and y divided by the far plane of 1000.
    EXPECT_NEAR(z.x, -3332.3333f, 1e-3f);
    EXPECT_NEAR(z.y, 3333.3333f, 1e-3f);
    EXPECT_NEAR(z.z, -3.3323333f, 1e-5f);
    EXPECT_NEAR(z.w, 3.3333333f, 1e-5f);

    ScopedManager<Camera> camera;
    camera->SetTargetSizeOverride(1000, 500);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 1, 1));
    EXPECT_EQ(camera->GetPixelRect(), Rectf(500, 0, 500, 500));
    // The aspect follows the clipped pixel rectangle, 500 by 500, and not the 1000 by 500 target.
    EXPECT_EQ(camera->GetAspect(), 1.0f);
    CameraShaderParameters params;
    camera->CalculateShaderParameters(false, false, params);
    // The shader gets the width of the viewport, 500, not that of the whole target.
    EXPECT_EQ(params.screenParams.x, 500.0f);
    EXPECT_NEAR(params.zBufferParams.x, -3332.3333f, 1e-3f);
}

TEST(Camera, DepthTextureModeAddsDepthForMotionVectors)
{
    ScopedManager<Camera> camera;
    // Capturing has to begin before the setter runs, because the message is logged from inside it.
    testing::internal::CaptureStderr();
    camera->SetDepthTextureMode(4);
    const std::string log = testing::internal::GetCapturedStderr();
    // Motion vectors are bit 4 and depth is bit 1, so asking for 4 alone is stored as 5.
    EXPECT_EQ(camera->GetDepthTextureMode(), 5);
    EXPECT_NE(log.find("Motion vectors require depth texture. Adding this flag to depthTexureMode"), std::string::npos);
}

TEST(Camera, ObliqueProjectionKeepsTheImplicitSkybox)
{
    ScopedManager<Camera> camera;
    Matrix4x4f oblique;
    oblique.SetPerspective(60, 1, 0.3f, 1000);
    // Row 2 of a projection yields only the clip-space depth, so changing it tilts the near plane
    // but leaves x and y as they were. That is why the skybox can still use the implicit
    // projection although the camera no longer does.
    oblique(2, 0) = 0.25f;
    camera->SetProjectionMatrix(oblique);
    EXPECT_FALSE(camera->IsImplicitProjection());
    EXPECT_TRUE(camera->IsImplicitSkyboxProjection());
    Matrix4x4f plain;
    plain.SetOrtho(-1, 1, -1, 1, 2, 50);
    camera->SetProjectionMatrix(plain);
    EXPECT_FALSE(camera->IsImplicitSkyboxProjection());
    // Near and far are recovered from the matrix that was set: 2 and 50, not the camera's own 0.3
    // and 1000.
    EXPECT_NEAR(camera->GetProjectionNear(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera->GetProjectionFar(), 50.0f, 1e-3f);
    camera->ResetProjectionMatrix();
    EXPECT_TRUE(camera->IsImplicitProjection());
    EXPECT_TRUE(camera->IsImplicitSkyboxProjection());
}

TEST(Camera, ScreenAndWorldPointsRoundTrip)
{
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        CameraObject object(Vector3f(1, 2, -10), orthographic);
        Camera& camera = *object.camera;
        const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1.5f, -0.5f, 3), Vector3f(-2, 2.5f, 20)};
        for (const Vector3f& p : points)
        {
            const Vector3f s = camera.WorldToScreenPoint(p);
            // Screen z is the distance along the view direction in world units, not a 0 to 1
            // depth. The camera stands at z = -10, so a point at z = 3 gives 13 in both
            // projections.
            EXPECT_NEAR(s.z, p.z + 10.0f, 1e-3f);
            // The way back relies on that z to choose the point along the pixel's ray.
            const Vector3f back = camera.ScreenToWorldPoint(s);
            EXPECT_NEAR(back.x, p.x, 2e-3f);
            EXPECT_NEAR(back.y, p.y, 2e-3f);
            EXPECT_NEAR(back.z, p.z, 2e-3f);
        }
        // The camera's own position lands in the middle of the screen.
        const Vector3f centre = camera.WorldToScreenPoint(Vector3f(1, 2, 0));
        EXPECT_NEAR(centre.x, 500.0f, 1e-3f);
        EXPECT_NEAR(centre.y, 250.0f, 1e-3f);
        const Ray ray = camera.ScreenPointToRay(Vector2f(500, 250));
        EXPECT_NEAR(ray.direction.z, 1.0f, 1e-5f);
    }
    // Nothing to unproject: the ray starts at the camera and looks along +z.
    CameraObject flat(Vector3f(4, 5, 6), true);
    // Zero target and zero viewport leave no pixels to divide by, so the ray must come from the
    // fallback and not from an inverted matrix.
    flat.camera->SetTargetSizeOverride(0, 0);
    flat.camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    const Ray ray = flat.camera->ScreenPointToRay(Vector2f(1, 1));
    EXPECT_EQ(ray.origin, Vector3f(4, 5, 6));
    EXPECT_EQ(ray.direction, Vector3f(0, 0, 1));
    ShutdownBatchDeleteThread();
}

TEST(Camera, StoredFormLayoutAndRoundTrip)
{
    ScopedManager<Camera> source;
    source->SetClearFlags(2);
    source->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetNormalizedViewportRect(Rectf(0.25f, 0, 0.5f, 1));
    source->SetOrthographic(true);
    source->SetOrthographicSize(7.5f);
    source->SetDepth(-1);
    source->SetCullingMask(0x13);
    source->SetHDR(true);
    source->SetOcclusionCulling(false);
    const Bytes written = WriteValue(*source);
    // The Behaviour part (reference, enabled flag, padding) comes first.
    const size_t base = written.size() - 101;
    ASSERT_EQ(written.size(), base + 101);
    EXPECT_EQ(ReadU32(written, base), 2u);
    EXPECT_EQ(ReadF32(written, base + 4), 0.1f);
    EXPECT_EQ(ReadF32(written, base + 20), 0.25f);
    // The flag takes one byte and three zero bytes follow it, so that the orthographic size starts
    // on a multiple of four at offset 52.
    EXPECT_EQ(written[base + 48], 1);
    EXPECT_EQ(written[base + 49] | written[base + 50] | written[base + 51], 0);
    EXPECT_EQ(ReadF32(written, base + 52), 7.5f);
    EXPECT_EQ(ReadU32(written, base + 60), 0x13u);
    EXPECT_EQ(written[base + 88], 1);
    EXPECT_EQ(written[base + 89], 0);
    // The convergence and separation were never set, so their defaults are written. With the
    // floats at 92 and 96, one last byte for the mirror mode brings the part to 101 without
    // padding.
    EXPECT_EQ(ReadF32(written, base + 92), 10.0f);
    EXPECT_EQ(ReadF32(written, base + 96), 0.022f);

    ScopedManager<Camera> copy;
    ReadValueWith<BinaryReadTransfer>(written, *copy);
    EXPECT_EQ(copy->GetClearFlags(), 2u);
    EXPECT_EQ(copy->GetBackgroundColor().a, 0.4f);
    EXPECT_EQ(copy->GetNormalizedViewportRect(), Rectf(0.25f, 0, 0.5f, 1));
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_EQ(copy->GetOrthographicSize(), 7.5f);
    EXPECT_EQ(copy->GetDepth(), -1.0f);
    EXPECT_EQ(copy->GetCullingMask(), 0x13u);
    EXPECT_TRUE(copy->GetHDR());
    EXPECT_FALSE(copy->GetOcclusionCulling());

    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    EXPECT_EQ(tree.Root().GetNode().version, 2);
    const std::vector<std::string> listed = ListTypeTree(tree);
    // Compares whole lines, so a change in a field's depth, name, type, size or flags makes the
    // lookup fail.
    auto has = [&](const char* line) { return std::find(listed.begin(), listed.end(), line) != listed.end(); };
    EXPECT_TRUE(has("1 m_BackGroundColor ColorRGBA 16 200000"));
    EXPECT_TRUE(has("2 r float 4 200001"));
    EXPECT_TRUE(has("1 orthographic bool 1 4000"));
    EXPECT_TRUE(has("1 m_OcclusionCulling bool 1 4000"));
    EXPECT_TRUE(has("2 m_Bits unsigned int 4 400001"));
    EXPECT_TRUE(has("1 m_StereoMirrorMode bool 1 0"));
}

// Older data: a version-1 layer mask and no stereo fields.
namespace
{
// Writes just two of the camera's fields. A converting read finds fields by name, so the names
// here must match the camera's own, and every field left out tests what happens to missing data.
struct OlderCamera
{
    uint32_t mask = 0x20;
    float nearPlane = 0.5f;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The camera itself is marked as version 2, the current one. Only the nested mask is
        // older.
        transfer.SetVersion(2);
        transfer.Transfer(nearPlane, "near clip plane");
        BitFieldV1 stored{mask};
        transfer.Transfer(stored, "m_CullingMask");
    }
    struct BitFieldV1
    {
        // Refers to the owner's mask, so this wrapper must not outlive the OlderCamera it was made
        // from.
        uint32_t& bits;
        static const char* GetTypeString() { return "BitField"; }
        template<class T>
        void Transfer(T& transfer)
        {
            // This version number is what makes the reader treat the mask as an old one and widen
            // it.
            transfer.SetVersion(1);
            transfer.Transfer(bits, "m_Bits");
        }
    };
};
} // namespace

TEST(Camera, ConvertingReadWidensVersion1MasksAndKeepsMissingDefaults)
{
    for (uint32_t mask : {0x20u, 0x1Fu})
    {
        OlderCamera old;
        old.mask = mask;
        ScopedManager<Camera> camera;
        ConvertValue(WriteValue(old), BuildTypeTree(old, "Camera"), *camera, "Camera");
        // The old mask 0x20 gains all sixteen upper bits and becomes 0xFFFF0020, while 0x1F, which
        // uses only the five lowest bits, stays as stored.
        EXPECT_EQ(camera->GetCullingMask(), mask == 0x20u ? 0xFFFF0020u : 0x1Fu);
        EXPECT_EQ(camera->GetNear(), 0.5f);
        // The older data has no stereo fields, so the values from construction must survive the
        // read.
        EXPECT_EQ(camera->GetStereoSeparation(), 0.022f);
        EXPECT_EQ(camera->GetStereoConvergence(), 10.0f);
        EXPECT_FALSE(camera->GetStereoMirrorMode());
    }
}

TEST(Camera, PropertyNamesAreRegisteredWithTheClass)
{
    // The names are looked up after this call because it is what registers them.
    Camera::InitializeClass();
    EXPECT_TRUE(CameraPropertyNames::kCameraDepthTexture.IsValid());
    // Different constants made from the same property name compare equal, so either may be used to
    // set the value.
    EXPECT_EQ(LightingPropertyNames::kLightmapHDR, LightingPropertyNames::kLoopLightmapHDR);
    EXPECT_EQ(CameraPropertyNames::kCubemapMainTex, CameraPropertyNames::kBlitMainTex);
    EXPECT_NE(LightingPropertyNames::kLightPos, LightingPropertyNames::kLightDir);
    EXPECT_EQ(CameraPropertyNames::kReflection, MakeFastPropertyName("_Reflection"));
}

TEST(Camera, ViewMatrixFollowsTransformChanges)
{
    CameraObject parent(Vector3f(0, 0, 0), false);
    CameraObject object(Vector3f(1, 2, -10), false);
    Camera& camera = *object.camera;
    // View space looks along -z. The camera at (1, 2, -10) moves the world by (-1, -2, 10), and
    // flipping z then gives -10.
    EXPECT_EQ(camera.GetWorldToCameraMatrix().GetPosition(), Vector3f(-1, -2, -10));
    // Reading the matrices before the move gives the camera a chance to cache them, so the checks
    // after it would catch a cache that is not refreshed.
    const Matrix4x4f clipBefore = camera.GetWorldToClipMatrix();

    object.go->GetTransform()->SetPosition(Vector3f(3, 2, -10));
    EXPECT_EQ(camera.GetWorldToCameraMatrix().GetPosition(), Vector3f(-3, -2, -10));
    EXPECT_NE(camera.GetWorldToClipMatrix().GetPosition(), clipBefore.GetPosition());
    EXPECT_NEAR(camera.WorldToScreenPoint(Vector3f(3, 2, 0)).x, 500.0f, 1e-3f);

    // A moving parent moves the camera too.
    object.go->GetTransform()->SetParent(parent.go->GetTransform(), 1);
    parent.go->GetTransform()->SetPosition(Vector3f(0, 5, 0));
    EXPECT_EQ(camera.GetPosition(), Vector3f(3, 7, -10));
    EXPECT_EQ(camera.GetWorldToCameraMatrix().GetPosition(), Vector3f(-3, -7, -10));
    EXPECT_NEAR(camera.WorldToScreenPoint(Vector3f(3, 7, 0)).y, 250.0f, 1e-3f);

    // An explicit view matrix stays until it is reset.
    Matrix4x4f fixed;
    fixed.SetTranslate(Vector3f(9, 9, 9));
    camera.SetWorldToCameraMatrix(fixed);
    object.go->GetTransform()->SetPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(camera.GetWorldToCameraMatrix().GetPosition(), Vector3f(9, 9, 9));
    camera.ResetWorldToCameraMatrix();
    // The reset picks up the move made while the fixed matrix was active. SetPosition takes a
    // world position, so the parent's offset of 5 does not appear, and z = 1 gives a translation
    // of 1 after the flip.
    EXPECT_EQ(camera.GetWorldToCameraMatrix().GetPosition(), Vector3f(-1, -1, 1));
    ShutdownBatchDeleteThread();
}

TEST(Camera, LoadingARegisteredCameraResortsTheRegistryByDepth)
{
    CameraObject first(Vector3f(0, 0, 0), true);
    CameraObject second(Vector3f(0, 0, 0), true);
    first.camera->SetDepth(0);
    second.camera->SetDepth(1);
    // Keeps only the two cameras of this test, in registry order, since the registry may hold
    // others.
    auto order = [&] {
        dynamic_array<Camera*> cameras(kMemTempAlloc);
        GetCameraRegistry().GetCameras(cameras);
        std::vector<Camera*> out;
        for (Camera* c : cameras)
            if (c == first.camera || c == second.camera)
                out.push_back(c);
        return out;
    };
    ASSERT_EQ(order(), (std::vector<Camera*>{first.camera, second.camera}));

    // The stored form of the same camera with another depth.
    Bytes stored = WriteValue(*second.camera);
    const float depth = -5.0f;
    // The depth lies 56 bytes into the camera's 101, between the orthographic size at 52 and the
    // culling mask at 60.
    std::memcpy(stored.data() + stored.size() - 101 + 56, &depth, 4);
    // Reading puts the depth straight into the field without SetDepth, so the registry still has
    // its old order until the camera is awoken.
    ReadValueWith<BinaryReadTransfer>(stored, *second.camera);
    EXPECT_EQ(second.camera->GetDepth(), -5.0f);
    // Mode bit 0 set: the registry is left as it is.
    second.camera->AwakeAfterLoad(1);
    EXPECT_EQ(order(), (std::vector<Camera*>{first.camera, second.camera}));
    second.camera->AwakeAfterLoad(0);
    // Lower depths come first, so -5 now precedes 0.
    EXPECT_EQ(order(), (std::vector<Camera*>{second.camera, first.camera}));
    ShutdownBatchDeleteThread();
}

// Deferred shading needs the device's deferred support and four colour
// targets; orthographic and oblique projections light forward, and so does
// the legacy deferred path on a device that does not allow it.
TEST(Camera, TheRenderingPathFallsBackToForwardWhereDeferredCannotRun)
{
    // These caps are global. The old values are saved here and written back at the end, or later
    // tests would run with this made-up device.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool allowed = caps.allowsRenderingPathDeferred, legacy = caps.allowsRenderingPathLegacy;
    const int32_t targets = caps.maxMRTs;
    caps.allowsRenderingPathDeferred = true;
    caps.allowsRenderingPathLegacy = false;
    caps.maxMRTs = 4;
    {
        CameraObject perspective(Vector3f(0, 0, 0), false);
        Camera& camera = *perspective.camera;
        camera.SetRenderingPathSetting(3);
        // No deferred light shader: the camera lights forward.
        EXPECT_EQ(camera.GetRenderingPath(), 1);
        ScopedManager<GraphicsSettings> settings;
        Object* previous = GetGameManagerPtr(kGraphicsSettingsIndex);
        SetGameManager(kGraphicsSettingsIndex, settings.Get());
        // Having a settings manager is not enough: its deferred shading entry has no shader yet,
        // so the camera still lights forward.
        EXPECT_EQ(camera.GetRenderingPath(), 1);
        // Any live object stands for the shader here.
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading).m_Shader.instanceID = settings->GetInstanceID();
        EXPECT_EQ(camera.GetRenderingPath(), 3);
        camera.SetRenderingPathSetting(2);
        // Path 2 is the legacy deferred one, which the caps above do not allow.
        EXPECT_EQ(camera.GetRenderingPath(), 1);
        camera.SetRenderingPathSetting(0);
        // Path 0 needs nothing from the device and is returned as set.
        EXPECT_EQ(camera.GetRenderingPath(), 0);

        // Back to deferred, so that each of the following checks has a single reason to fall back:
        // first two targets where four are needed, then missing device support.
        camera.SetRenderingPathSetting(3);
        caps.maxMRTs = 2;
        EXPECT_EQ(camera.GetRenderingPath(), 1);
        caps.maxMRTs = 4;
        caps.allowsRenderingPathDeferred = false;
        EXPECT_EQ(camera.GetRenderingPath(), 1);
        // Deferred support is put back so that the oblique matrix alone causes the next fallback.
        caps.allowsRenderingPathDeferred = true;

        // An oblique near plane moves row 2, columns 0 and 1.
        Matrix4x4f oblique = camera.GetProjectionMatrix();
        // The matrix is stored column by column, so index 2 is row 2 of column 0.
        oblique.m_Data[2] = 0.25f;
        camera.SetProjectionMatrix(oblique);
        EXPECT_EQ(camera.GetRenderingPath(), 1);
        // Must happen before the block ends: settings is destroyed there, and the manager table
        // would keep a pointer to it.
        SetGameManager(kGraphicsSettingsIndex, previous);
    }
    {
        CameraObject orthographic(Vector3f(0, 0, 0), true);
        orthographic.camera->SetRenderingPathSetting(3);
        EXPECT_EQ(orthographic.camera->GetRenderingPath(), 1);
    }
    caps.allowsRenderingPathDeferred = allowed;
    caps.allowsRenderingPathLegacy = legacy;
    caps.maxMRTs = targets;
}
