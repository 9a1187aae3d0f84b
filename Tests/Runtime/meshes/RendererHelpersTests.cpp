// The renderers' smaller services: barycentric weights, transform kinds,
// billboard parameters, LOD bookkeeping, batching transforms, trail
// geometry and shared device buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/meshes/GeometryHelpers.h"
#include "Runtime/meshes/SharedGfxBuffer.h"
#include "Runtime/meshes/renderers/BatchingTransform.h"
#include "Runtime/meshes/renderers/BillboardParameters.h"
#include "Runtime/meshes/renderers/LODGroupManager.h"
#include "Runtime/meshes/renderers/TrailGeometry.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/shaders/ShaderKeywordSet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Tests/Runtime/meshes/MeshTestDevice.h"

namespace
{
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// LODGroupManager takes its clock as a plain function, so the time it returns lives here, in
// seconds; the test sets it before each step.
double s_Now = 0.0;
double TestClock()
{
    return s_Now;
}
}

TEST(GeometryHelpers, BarycentricWeights)
{
    const Vector3f unit[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    // The weights are 1 - 0.25 - 0.25 for the first corner, then x and y. The height of 5 drops
    // out because the point is projected.
    ExpectNear(Vector3f(0.5f, 0.25f, 0.25f), CalculateBarycentricCoordinates(unit, Vector3f(0.25f, 0.25f, 5)), 1e-6f, "off the plane");
    // Points outside keep their weights unclamped: 1 - 2 = -1, then 2 and 0, still adding up to 1.
    ExpectNear(Vector3f(-1, 2, 0), CalculateBarycentricCoordinates(unit, Vector3f(2, 0, 0)), 1e-6f, "outside");
    // Facing (1, 1, 0): projected along x, so x of the point plays no part.
    const Vector3f tilted[3] = {Vector3f(0, 0, 0), Vector3f(-1, 1, 0), Vector3f(0, 0, 1)};
    ExpectNear(CalculateBarycentricCoordinates(tilted, Vector3f(-0.5f, 0.5f, 0.25f)),
               CalculateBarycentricCoordinates(tilted, Vector3f(7.0f, 0.5f, 0.25f)), 1e-6f, "projected");
    const Vector3f flat[3] = {Vector3f(1, 1, 1), Vector3f(2, 2, 2), Vector3f(3, 3, 3)};
    // Three points on a line have no area to divide by; the whole weight then goes to the first
    // corner, exactly, hence the zero tolerance.
    ExpectNear(Vector3f(1, 0, 0), CalculateBarycentricCoordinates(flat, Vector3f(0, 0, 0)), 0.0f, "no area");
}

TEST(GeometryHelpers, TransformTypesCombineAlongTheParents)
{
    const struct
    {
        Vector3f parent, child;
        // 1 marks a uniform scale, 2 a non-uniform one, and 4 is added when the chain mirrors an
        // odd number of times: two flips, one in each object, cancel out and leave 2, while (1, 1,
        // -2) gives 2 + 4 = 6.
        uint32_t expected;
    } cases[] = {
        {Vector3f(1, 2, 1), Vector3f(2, 2, 2), 2},
        {Vector3f(-1, 1, 1), Vector3f(1, -1, 1), 2},
        {Vector3f(3, 3, 3), Vector3f(1, 1, 1), 1},
        {Vector3f(1, 1, 1), Vector3f(1, 1, -2), 6},
    };
    for (const auto& c : cases)
    {
        GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
        GameObject* child = CreateGameObject("Child", "Transform", nullptr);
        child->GetTransform()->SetParent(parent->GetTransform());
        parent->GetTransform()->SetLocalScale(c.parent);
        child->GetTransform()->SetLocalScale(c.child);
        EXPECT_EQ(c.expected, GetTransformType(*child->GetTransform()));
        DestroyObjectChecked(parent);
    }
    ShutdownBatchDeleteThread();
}

TEST(BillboardParameters, FacingFromTheViewMatrix)
{
    InitBuiltinShaderParamNames();
    ShaderKeywordRegistry::RegisterBuiltins();
    int normal = -1, tangent = -1, camera = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("norva_BillboardNormal", &normal));
    ASSERT_TRUE(FindBuiltinVectorParam("norva_BillboardTangent", &tangent));
    ASSERT_TRUE(FindBuiltinVectorParam("norva_BillboardCameraParams", &camera));
    std::vector<Vector4f> values(kBuiltinVectorCount, Vector4f(9, 9, 9, 9));
    ShaderKeywordSet keywords;
    const int keyword = ShaderKeywordRegistry::GetOrCreate("BILLBOARD_FACE_CAMERA_POS");

    SetBillboardParameters(keywords, values.data(), true, Matrix4x4f::identity, Vector3f(1, 2, 3));
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    // The normal is the view matrix's third row, here (0, 0, 1); the tangent is its cross product
    // with up, (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
    EXPECT_EQ(Vector4f(-1, 0, 0, 0), values[size_t(tangent)]);
    EXPECT_EQ(Vector4f(0, 0, 1, 0), values[size_t(normal)]);
    EXPECT_FLOAT_EQ(1.5707964f, values[size_t(camera)].w);
    EXPECT_EQ(2.0f, values[size_t(camera)].y);

    // Looking straight down: the first row stands in for the tangent.
    Matrix4x4f down = Matrix4x4f::identity;
    // The third row becomes (0, 1, 0), parallel to up, so that cross product would be zero and
    // give no direction.
    down.Get(1, 1) = 0;
    down.Get(1, 2) = -1;
    down.Get(2, 1) = 1;
    down.Get(2, 2) = 0;
    BillboardParametersScope scope;
    scope.Begin(keywords, values.data());
    scope.Set(false, down, Vector3f(0, 0, 0));
    EXPECT_EQ(Vector4f(1, 0, 0, 0), values[size_t(tangent)]);
    EXPECT_FALSE(keywords.IsEnabled(keyword));
    // End puts back the tangent and the keyword as they stood before Set, so both results of the
    // first call return.
    scope.End();
    EXPECT_EQ(Vector4f(-1, 0, 0, 0), values[size_t(tangent)]);
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    // A scope never set restores nothing.
    BillboardParametersScope unused;
    unused.Begin(keywords, values.data());
    values[size_t(tangent)] = Vector4f(5, 5, 5, 5);
    unused.End();
    EXPECT_EQ(Vector4f(5, 5, 5, 5), values[size_t(tangent)]);
}

TEST(LODGroupManager, CameraDataIsRefreshedAtMostOnceAMillisecondAndDroppedWhenStale)
{
    LODGroupManager manager(&TestClock);
    // Made-up addresses, good only as lookup keys: nothing on this path may dereference a camera.
    const Camera* cameras[3] = {reinterpret_cast<const Camera*>(0x10), reinterpret_cast<const Camera*>(0x20), reinterpret_cast<const Camera*>(0x30)};
    CameraLODParameters parameters;
    s_Now = 10.0;
    const LODDataView first = manager.GetCameraLODData(parameters, cameras[0], 0.016f);
    ASSERT_EQ(1u, first.count);
    EXPECT_EQ(0, first.masks[0]);
    // Half a millisecond later the earlier data is handed out again and lastUpdate stays at 10.0.
    // At 10.002, 2 ms on, it is refreshed.
    s_Now = 10.0005;
    const LODDataView again = manager.GetCameraLODData(parameters, cameras[0], 0.016f);
    EXPECT_EQ(first.masks, again.masks);
    EXPECT_EQ(10.0, manager.FindCameraData(cameras[0])->lastUpdate);
    s_Now = 10.002;
    manager.GetCameraLODData(parameters, cameras[0], 0.016f);
    EXPECT_EQ(10.002, manager.FindCameraData(cameras[0])->lastUpdate);

    manager.GetCameraLODData(parameters, cameras[1], 0.016f);
    manager.GetCameraLODData(parameters, cameras[2], 0.016f);
    manager.RemoveCamera(cameras[1]);
    EXPECT_NE(nullptr, manager.FindCameraData(cameras[0]));
    EXPECT_NE(nullptr, manager.FindCameraData(cameras[2]));
    EXPECT_EQ(nullptr, manager.FindCameraData(cameras[1]));
    // Camera 0 was last refreshed at 10.002 and is 0.598 s old here, old enough to be dropped;
    // camera 2 is asked for first, which makes its entry current.
    s_Now = 10.6;
    manager.GetCameraLODData(parameters, cameras[2], 0.016f);
    manager.DropStaleCameraData();
    EXPECT_EQ(nullptr, manager.FindCameraData(cameras[0]));
    EXPECT_EQ(1u, manager.GetCameraCount());

    dynamic_array<LODGroupManager*> providers(kMemTempAlloc);
    BuildLODDataProviders(cameras[2], providers, false);
    ASSERT_FALSE(providers.empty());
    EXPECT_EQ(GetLODGroupManager(), providers[0]);
}

TEST(BatchingTransform, FastAndGeneralPathsWriteTheSameLayout)
{
    // Position, normal at byte 12, then an 8-byte uv block.
    const float source[2][8] = {{1, 2, 3, 0, 0, 1, 0.25f, 0.5f}, {4, 5, 6, 0, 1, 0, 0.75f, 1}};
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 3) = 10;
    matrix.Get(1, 1) = 2;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
    // Arguments: normal and tangent offsets (-1 for absent), vertex stride, then the copied
    // block's start, size and stride, then flags.
    EXPECT_TRUE(IsBatchingFastPath(12, -1, 32, bytes + 24, 8, 32, 0));
    const struct
    {
        const char* name;
        bool fast;
        int32_t normalOffset;
        uint32_t copySize;
        uint32_t flags;
    } cases[] = {
        {"24-byte block", false, 12, 24, 0},
        {"normal elsewhere", false, 16, 0, 0},
        {"generated colour", false, -1, 0, kBatchingGenerateColor},
        {"tangent without normal", false, -1, 0, 0},
    };
    // The tangent offset is not in the table: it comes from the first letter of the case name, so
    // renaming the "tangent" case changes what it tests.
    for (const auto& c : cases)
        EXPECT_EQ(c.fast, IsBatchingFastPath(c.normalOffset, c.name[0] == 't' ? 16 : -1, 32, bytes, c.copySize, 32, c.flags)) << c.name;

    float out[2][8] = {};
    uint8_t* end = TransformVerticesForBatching(reinterpret_cast<uint8_t*>(out), matrix, 2, bytes, 12, -1, 32, bytes + 24, 8, 32, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(out) + 64, end);
    // Positions get x + 10 and y * 2. Normals go through the same matrix without being normalised,
    // so (0, 1, 0) comes out as (0, 2, 0); the uv block is copied as it is.
    const float expected[2][8] = {{11, 4, 3, 0, 0, 1, 0.25f, 0.5f}, {14, 10, 6, 0, 2, 0, 0.75f, 1}};
    EXPECT_EQ(0, std::memcmp(expected, out, sizeof(out)));

    // The general path with generated channels: the object's z axis as
    // normal, white, zero uv.
    float general[2][9] = {};
    matrix.Get(2, 2) = 3;
    // Nine floats per vertex: position 3, normal 3, colour 1, uv 2, so 36 bytes each and 72 in
    // all. The normal keeps the z scale of 3.
    end = TransformVerticesForBatching(reinterpret_cast<uint8_t*>(general), matrix, 2, bytes, -1, -1, 32, nullptr, 0, 0,
                                       kBatchingGenerateNormal | kBatchingGenerateColor | kBatchingGenerateTexCoord);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(general) + 72, end);
    EXPECT_EQ(3.0f, general[1][5]);
    uint32_t white;
    // All bits set is a NaN when read as a float, so the colour is taken out by its bytes.
    std::memcpy(&white, &general[1][6], 4);
    EXPECT_EQ(0xFFFFFFFFu, white);
    EXPECT_EQ(0.0f, general[1][8]);
}

TEST(TrailGeometry, PointsLengthsNormalsAndCorners)
{
    const struct
    {
        const char* name;
        Vector3f points[3];
        Vector2f normals[3];
        Vector2f corner;
    } cases[] = {
        {"straight", {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(2, 0, 5)}, {Vector2f(0, -1), Vector2f(0, -1), Vector2f(0, -1)}, Vector2f(0, 1)},
        {"turning", {Vector3f(0, 0, 5), Vector3f(1, 0, 5), Vector3f(1, 1, 5)}, {Vector2f(0, -1), Vector2f(0, -1), Vector2f(1, 0)}, Vector2f(-0.99999f, 1)},
    };
    for (const auto& c : cases)
    {
        Vector4f positions[3];
        float lengths[3];
        Vector2f normals[3], corners[1];
        TrailGeometryBuffers buffers{3, positions, lengths, normals, corners};
        Vector4f total;
        // Lengths run along the trail, 0, 1, 2, and the total comes back in w. A segment direction
        // (dx, dy) has the normal (dy, -dx); a point takes that of the segment ending at it, the
        // first point that of the segment leaving it.
        const Vector4f result = PrepareTrailPoints(buffers, total, Matrix4x4f::identity, c.points);
        EXPECT_FLOAT_EQ(0.0f, lengths[0]) << c.name;
        EXPECT_FLOAT_EQ(1.0f, lengths[1]) << c.name;
        EXPECT_FLOAT_EQ(2.0f, result.w) << c.name;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(c.normals[i].x, normals[i].x, 1e-6f) << c.name << i;
            EXPECT_NEAR(c.normals[i].y, normals[i].y, 1e-6f) << c.name << i;
        }
        EXPECT_NEAR(c.corner.x, corners[0].x, 1e-6f) << c.name;
        EXPECT_NEAR(c.corner.y, corners[0].y, 1e-6f) << c.name;
    }
    // The offset's x is, in size, the tangent of half the turn: these normals are 45 degrees
    // apart, so tan 22.5 = 0.41421. The right angle in the table comes to 0.99999, just under tan
    // 45 = 1.
    const Vector2f offset = CalculateTrailCornerOffset(Vector2f(0, 1), Vector2f(-0.70710677f, 0.70710677f));
    EXPECT_NEAR(-0.41421354f, offset.x, 1e-6f);
    EXPECT_NEAR(1.0f, offset.y, 1e-6f);

    uint8_t bytes[48];
    uint8_t* cursor = bytes;
    const uint32_t color = 0x11223344;
    const float u = 0.5f;
    // Only x, y and z of the point are written, not its w of 9: 12 bytes of position, 4 of colour
    // and 8 of uv move the cursor by 24.
    WriteTrailVertex(cursor, Matrix4x4f::identity, Vector4f(1, 2, 3, 9), color, u, 1.0f);
    EXPECT_EQ(bytes + 24, cursor);
    TrailVertex vertex;
    std::memcpy(&vertex, bytes, sizeof(vertex));
    EXPECT_EQ(3.0f, vertex.z);
    EXPECT_EQ(color, vertex.color);
    EXPECT_EQ(1.0f, vertex.v);
}

TEST(SharedGfxBuffer, TheLastReferenceDeletesItsBuffer)
{
    MeshDeviceScope scope;
    MeshTestDevice& device = scope.Device();
    SharedGfxBuffer* empty = NORVA_NEW(SharedGfxBuffer, kMemGeometry)();
    // A new SharedGfxBuffer carries one reference, so a single Release ends it; without a buffer
    // there is nothing to delete on the device.
    EXPECT_TRUE(empty->Release(kMemGeometry));

    VertexBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateBuffer(buffer, 0, 0, 4, "abcd", 0);
    SharedGfxBuffer* shared = NORVA_NEW(SharedGfxBuffer, kMemGeometry)(buffer);
    shared->Retain();
    EXPECT_FALSE(shared->Release(kMemGeometry));
    EXPECT_FALSE(device.buffers[buffer].deleted);
    // The test device keeps its record of a deleted buffer, which lets the flag be read
    // afterwards; shared itself must not be used once Release has returned true.
    EXPECT_TRUE(shared->Release(kMemGeometry));
    EXPECT_TRUE(device.buffers[buffer].deleted);
}
