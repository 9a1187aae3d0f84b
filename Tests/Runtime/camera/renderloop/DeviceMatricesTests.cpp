// The device-matrix helpers of full-screen passes: what the scopes put back,
// the orthographic loads and the viewport of a rectangle.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/camera/renderloop/DeviceMatrices.h"
#include "Runtime/core/math/Rect.h"
#include "Tests/Runtime/camera/renderloop/RecordingDeviceScope.h"

namespace
{
// Runs the matrix scopes, the orthographic loads and the viewport helper on a recording device and
// reads the device's state back. Each scope is left before its result is checked. The clip planes
// are read as builtin vectors, found by name, to show that they follow the restored matrices.
Vector4f ClipPlane(int i)
{
    static const char* const kNames[6] = {"norva_CameraWorldClipPlanes0", "norva_CameraWorldClipPlanes1", "norva_CameraWorldClipPlanes2",
                                          "norva_CameraWorldClipPlanes3", "norva_CameraWorldClipPlanes4", "norva_CameraWorldClipPlanes5"};
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(kNames[i], &index));
    return index >= 0 ? GetGfxDevice().GetBuiltinVectors()[index] : Vector4f();
}

// Compares without tolerance, because a scope must put back the very values it found, not ones
// worked out anew.
bool SameDeviceMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}
} // namespace

TEST(DeviceMatrices, TheScopePutsTheMatricesBackWithTheClipPlanesOfTheRestoredView)
{
    RecordingDeviceScope scope;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetTranslate(Vector3f(0, 0, -5));
    projection.SetOrtho(-2, 2, -1, 1, 0.5f, 10);
    // A new view resets the world matrix: the view goes first.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
    {
        DeviceMatricesScope saved(device);
        // This sets the view to identity as well as the projection, so with the next line all
        // three matrices differ from the saved ones.
        LoadOrthoProjection(device, -1, 100);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }
    // The world matrix comes back only if the scope restores the view before it, since setting a
    // view resets the world.
    EXPECT_TRUE(SameDeviceMatrix(device.GetWorldMatrix(), world));
    EXPECT_TRUE(SameDeviceMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameDeviceMatrix(device.GetProjectionMatrix(), projection));
    // Left plane of x in [-2, 2]: x >= -2, so (1, 0, 0, 2); near plane at
    // view z = -0.5, world z = 4.5, looking down -z: (0, 0, -1, 4.5).
    const Vector4f left = ClipPlane(0);
    EXPECT_FLOAT_EQ(left.x, 1.0f);
    EXPECT_FLOAT_EQ(left.w, 2.0f);
    const Vector4f nearPlane = ClipPlane(4);
    EXPECT_FLOAT_EQ(nearPlane.z, -1.0f);
    // With the same projection an identity view would give -0.5 here, so 4.5 shows that the planes
    // were worked out from the restored view.
    EXPECT_FLOAT_EQ(nearPlane.w, 4.5f);

    // The view-projection scope puts back only view and projection (the
    // restored view resets the world matrix).
    {
        DeviceViewProjectionScope saved(device);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity);
    }
    EXPECT_TRUE(SameDeviceMatrix(device.GetViewMatrix(), view));
    EXPECT_TRUE(SameDeviceMatrix(device.GetWorldMatrix(), Matrix4x4f::identity));
}

TEST(DeviceMatrices, OrthographicLoadsMapTheirRectangleToClipSpace)
{
    RecordingDeviceScope scope;
    GfxDevice& device = GetGfxDevice();
    LoadOrthoProjection(device, -1, 100);
    EXPECT_TRUE(SameDeviceMatrix(device.GetViewMatrix(), Matrix4x4f::identity));
    const Matrix4x4f& unit = device.GetProjectionMatrix();
    // x 0..1 to -1..1.
    EXPECT_FLOAT_EQ(unit(0, 0), 2.0f);
    EXPECT_FLOAT_EQ(unit(0, 3), -1.0f);

    const Matrix4x4f rect = OrthoFromRect(Rectf(10, 20, 100, 50));
    // x runs from 10 to 110: 0.02 * 10 - 1.2 = -1 and 0.02 * 110 - 1.2 = 1. y runs from 20 to 70,
    // so its offset is -(20 + 70) / 50.
    EXPECT_FLOAT_EQ(rect(0, 0), 2.0f / 100.0f);
    EXPECT_FLOAT_EQ(rect(0, 3), -120.0f / 100.0f);
    EXPECT_FLOAT_EQ(rect(1, 1), 2.0f / 50.0f);
    EXPECT_FLOAT_EQ(rect(1, 3), -90.0f / 50.0f);
    EXPECT_FLOAT_EQ(rect(2, 2), -2.0f / 101.0f);
}

TEST(DeviceMatrices, AViewportRoundsTheRectanglesEdgesNotItsSize)
{
    RecordingDeviceScope scope;
    GfxDevice& device = GetGfxDevice();
    struct Row
    {
        Rectf rect;
        RectInt viewport;
    };
    // First row: the x edges 0.4 and 10.7 round to 0 and 11, so the width is 11, where rounding
    // 10.3 would give 10; the y edges 0.6 and 6.1 round to 1 and 6, height 5. Rounded edges let
    // rectangles that share an edge meet without a gap or an overlap.
    const Row rows[] = {
        {Rectf(0.4f, 0.6f, 10.3f, 5.5f), RectInt(0, 1, 11, 5)},
        {Rectf(1.6f, 2.4f, 2.8f, 2.2f), RectInt(2, 2, 2, 3)},
        {Rectf(0, 0, 64, 48), RectInt(0, 0, 64, 48)},
    };
    for (const Row& row : rows)
    {
        SetViewportFromRect(device, row.rect);
        EXPECT_EQ(device.GetViewport(), row.viewport) << row.rect.x << "," << row.rect.y;
    }
}
