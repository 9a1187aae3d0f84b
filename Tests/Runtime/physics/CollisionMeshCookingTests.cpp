// Collision meshes from meshes: extraction and its errors, welding, strips,
// mirrored cooks, hull limits, the cooking parameters, and the module
// operations around them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/math/TriangleStrip.h"
#include "Runtime/physics/CollisionMeshCooking.h"
#include "Runtime/physics/PhysicsKitServices.h"
#include "Tests/Runtime/physics/PhysicsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
using CollisionMeshCookingTest = PhysicsTest;

// Cooks small meshes through the physics interface and checks what comes back: kit meshes, cooked
// bytes, logged errors and the cooking parameters left behind. Extraction is tested directly
// through ExtractCollisionData, and as the first stage of a cook through CreateMeshFromMesh, where
// bad data shows as a null result and one captured message. The cooking parameters are shared by
// all cooks, so several tests read them back to see that a cook restored them. Meshes that succeed
// are raw pointers, which the test has to release with the call for their kind, triangle or
// convex.
const std::vector<Vector3f> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
// Two triangles that share the diagonal 0-2 and wind the same way. With four vertices, 3 is the
// highest valid index.
const std::vector<uint16_t> kSquareTriangles = {0, 2, 1, 0, 3, 2};

// Builds the ending of an error about a mesh without an owner. The owner text would stand between
// the first space and the comma, so with no owner the two meet as " ,".
std::string Described(const char* name)
{
    return std::string(" , Mesh asset path \"\" Mesh name \"") + name + "\"";
}

// Points on a sphere: every one is on the hull.
std::vector<Vector3f> SpherePoints(int rings, int segments)
{
    std::vector<Vector3f> points;
    // Starts at 1 and stops before the last ring, because at the poles all segments would fall on
    // one point; the poles are added once each below. The result has (rings - 1) * segments + 2
    // points: 86 for 8 by 12 and 382 for 20 by 20.
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const float theta = 3.14159265f * float(r) / float(rings), phi = 6.2831853f * float(s) / float(segments);
            points.emplace_back(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        }
    points.emplace_back(0, 1, 0);
    points.emplace_back(0, -1, 0);
    return points;
}

// Makes count - 2 triangles around vertex 0, so that every vertex is used; 86 points give 84
// triangles. They need not follow the surface, since a hull depends on the points alone. Fewer
// than three points give an empty list, and the count has to fit 16-bit indices.
std::vector<uint16_t> FanOf(size_t count)
{
    std::vector<uint16_t> indices;
    for (uint16_t i = 1; size_t(i) + 1 < count; ++i)
        indices.insert(indices.end(), {0, i, uint16_t(i + 1)});
    return indices;
}
} // namespace

TEST_F(CollisionMeshCookingTest, BadMeshDataFailsWithOneErrorNamingTheMesh)
{
    // The message is kept without the mesh description, which the loop appends from the name.
    struct Case
    {
        const char* name;
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
        int32_t topology;
        bool readable;
        std::string message;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the topology column 0 is triangles, 2 quads and 3 lines; 1, used further down, is a
    // strip. Each case breaks one thing and leaves the rest usable, so the single expected message
    // can be tied to its cause.
    const Case cases[] = {
        {"NaNMesh", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, nan, 0}}, {0, 1, 2, 0, 2, 3}, 0, true,
         "Failed extracting collision mesh because vertex at index 3 contains a non-finite value (1.000000, nan, 0.000000)."},
        {"Hidden", kSquare, kSquareTriangles, 0, false, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible."},
        {"QuadMesh", kSquare, {0, 1, 2, 3}, 2, true,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Quads\". Please use either \"TriangleStrip\" or \"Triangles\". "
         "Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings."},
        {"LineMesh", kSquare, {0, 1, 1, 2}, 3, true,
         "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use either \"TriangleStrip\" or \"Triangles\"."},
        {"Empty", kSquare, {}, 0, true, "Failed getting triangles. Submesh 0 has no indices."},
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(c.name, c.positions, c.indices, c.topology);
        mesh->SetIsReadable(c.readable);
        // Starts after the mesh is made, so that the count of one covers the cook alone.
        LogCapture capture;
        EXPECT_EQ(nullptr, GetIPhysics()->CreateMeshFromMesh(mesh, false, false, Matrix4x4f::identity, 0, 0.025f)) << c.name;
        ASSERT_EQ(1u, capture.Messages().size()) << c.name;
        EXPECT_EQ(c.message + Described(c.name), capture.Messages()[0].message);
        EXPECT_EQ(kLogModeError, capture.Messages()[0].mode);
        EXPECT_EQ(mesh->GetInstanceID(), capture.Messages()[0].instanceID);
    }
}

TEST_F(CollisionMeshCookingTest, AnErrorNamesTheObjectTheMeshBelongsTo)
{
    GameObject* root = MakeObject("Level", Vector3f(0, 0, 0));
    // The owner is a child object, so that the message has to show the whole path from the root
    // and not just the object's name.
    GameObject* crate = MakeObject("Crate", Vector3f(0, 0, 0), root);
    Mesh* mesh = MakeMesh("Quads", kSquare, {0, 1, 2, 3}, 2);
    mesh->SetOwner(crate->GetInstanceID());
    LogCapture capture;
    EXPECT_EQ(nullptr, GetIPhysics()->CreateMeshFromMesh(mesh, false, false, Matrix4x4f::identity, 0, 0.025f));
    ASSERT_EQ(1u, capture.Messages().size());
    const std::string& text = capture.Messages()[0].message;
    const std::string tail = " Scene hierarchy path \"Level/Crate\", Mesh asset path \"\" Mesh name \"Quads\"";
    // Comparing the ending leaves the cause of the error to the test above. The length is checked
    // first because the unsigned subtraction in the next line would wrap for a shorter text.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    // An owner that is gone leaves the owner text empty.
    mesh->SetOwner(crate->GetInstanceID() + 1000000);
    // The description itself starts without the space that separates it from the error text, so
    // one is inserted before comparing.
    EXPECT_EQ(Described("Quads"), DescribeCollisionMesh(*mesh).insert(0, " "));
}

TEST_F(CollisionMeshCookingTest, AnIndexPastTheVerticesIsRefusedBeforeTheKitSeesIt)
{
    Mesh* mesh = MakeMesh("Broken", kSquare, kSquareTriangles);
    // Stored data can hold what the editing calls refuse.
    uint16_t* indices = reinterpret_cast<uint16_t*>(mesh->GetWritableSharedData().m_IndexBuffer.data());
    // Position 4 held 3, the last valid vertex. Writing 4, which equals the vertex count, tests
    // the exact edge of the range.
    indices[4] = 4;
    LogCapture capture;
    EXPECT_EQ(nullptr, GetIPhysics()->CreateMeshFromMesh(mesh, false, false, Matrix4x4f::identity, 0, 0.025f));
    ASSERT_EQ(1u, capture.Messages().size());
    EXPECT_EQ("Failed getting triangles. Submesh 0 has index 4 at or past the vertex count 4." + Described("Broken"),
              capture.Messages()[0].message);
}

TEST_F(CollisionMeshCookingTest, AMeshWithoutVerticesGivesNothingSilently)
{
    Mesh* mesh = MakeMesh("Nothing", {}, {});
    LogCapture capture;
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    // False without a message sets an empty mesh apart from a broken one, which also fails but
    // logs an error.
    EXPECT_FALSE(ExtractCollisionData(*mesh, vertices, indices, remap));
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(CollisionMeshCookingTest, IdenticalPositionsAreWeldedAndStripsLoseTheirJoins)
{
    // Vertex 4 repeats vertex 2.
    Mesh* mesh = MakeMesh("Welded", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {1, 0, 1}}, {0, 2, 1, 0, 3, 4});
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractCollisionData(*mesh, vertices, indices, remap));
    // Five positions become four, and the second triangle 0, 3, 4 becomes 0, 3, 2. The remap table
    // goes from a source vertex to its welded one, so entry 4 holds 2.
    EXPECT_EQ(4u, vertices.size());
    ASSERT_EQ(6u, indices.size());
    EXPECT_EQ(2, indices[5]) << "the triangle that used the copy now uses the first";
    EXPECT_EQ(2, remap[4]);

    // The strip 0, 1, 2, 2, 3 joins two runs: only its first triangle stays.
    Mesh* stripMesh = MakeMesh("Strip", kSquare, {0, 1, 2, 2, 3}, 1);
    vertices.clear();
    ASSERT_TRUE(ExtractCollisionData(*stripMesh, vertices, indices, remap));
    // The strip's windows are 0 1 2, then 1 2 2 and 2 2 3. The last two repeat a vertex, have no
    // area and are dropped.
    ASSERT_EQ(3u, indices.size());
    EXPECT_EQ(0, indices[0]);
    EXPECT_EQ(1, indices[1]);
    EXPECT_EQ(2, indices[2]);
    // Without joins the second triangle winds the other way.
    Mesh* longer = MakeMesh("Longer", kSquare, {0, 1, 2, 3}, 1);
    ASSERT_TRUE(ExtractCollisionData(*longer, vertices, indices, remap));
    // The second window is 1 2 3. Every other triangle of a strip is wound backwards, so its first
    // two indices are swapped to 2 1 3 to face the same way as the first.
    ASSERT_EQ(6u, indices.size());
    EXPECT_EQ(2, indices[3]);
    EXPECT_EQ(1, indices[4]);
    EXPECT_EQ(3, indices[5]);
}

TEST_F(CollisionMeshCookingTest, AMirroredCookFlipsTheWindingAndIgnoresTranslation)
{
    Mesh* mesh = MakeMesh("Mirrored", kSquare, kSquareTriangles);
    Matrix4x4f mirror = Matrix4x4f::identity;
    // Scales x by -2. One negative axis turns the triangles inside out, which is why this cook is
    // also passed the mirrored kind.
    mirror.m_Data[0] = -2.0f;
    mirror.m_Data[12] = 50.0f; // translation, which collision meshes do not take
    auto* plain = static_cast<physx::PxTriangleMesh*>(GetIPhysics()->CreateMeshFromMesh(mesh, false, false, Matrix4x4f::identity, 0, 0.025f));
    auto* flipped = static_cast<physx::PxTriangleMesh*>(GetIPhysics()->CreateMeshFromMesh(mesh, false, false, mirror, kTransformKindMirrored, 0.025f));
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, flipped);
    // Index 0 of the first triangle stays and the other two trade places, which undoes the
    // reversal caused by the mirror.
    EXPECT_EQ(plain->getTriangles()[1], flipped->getTriangles()[2]);
    EXPECT_EQ(plain->getTriangles()[2], flipped->getTriangles()[1]);
    // Vertices are read as floats in threes, so entry 3 is the x of vertex 1: 1 * -2 = -2. Had the
    // translation been applied, it would be 48.
    EXPECT_FLOAT_EQ(-2.0f, flipped->getVertices()[3]) << "vertex 1 is scaled, not moved";
    GetIPhysics()->ReleaseTriangleMesh(plain);
    GetIPhysics()->ReleaseTriangleMesh(flipped);
}

TEST_F(CollisionMeshCookingTest, HullsAreCappedAtTwoHundredFiftySixVertices)
{
    const std::vector<Vector3f> small = SpherePoints(8, 12);
    Mesh* fine = MakeMesh("Small", small, FanOf(small.size()));
    auto* hull = static_cast<physx::PxConvexMesh*>(GetIPhysics()->CreateMeshFromMesh(fine, true, false, Matrix4x4f::identity, 0, 0.025f));
    ASSERT_NE(nullptr, hull);
    // All 86 points lie on the hull and stay under the cap, so none may be lost.
    EXPECT_EQ(small.size(), hull->getNbVertices());
    GetIPhysics()->ReleaseConvexMesh(hull);

    const std::vector<Vector3f> large = SpherePoints(20, 20);
    Mesh* round = MakeMesh("Round", large, FanOf(large.size()));
    // Read before the cook below, which asks for a skin of 0.5. It has 382 hull points, over the
    // cap, so it fails, and the old width has to be back even then.
    const float skin = GetPhysicsCooking()->getParams().skinWidth;
    LogCapture capture;
    EXPECT_EQ(nullptr, GetIPhysics()->CreateMeshFromMesh(round, true, false, Matrix4x4f::identity, 0, 0.5f));
    ASSERT_EQ(1u, capture.Messages().size());
    EXPECT_EQ("Failed to create Convex Mesh from source mesh \"Round\". Source mesh is likely have too many smooth surface regions. Please reduce the "
              "surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin Width sufficiently for this mesh.",
              capture.Messages()[0].message);
    EXPECT_FLOAT_EQ(skin, GetPhysicsCooking()->getParams().skinWidth) << "a failed cook leaves the parameters as they were";
}

TEST_F(CollisionMeshCookingTest, CookedBytesMakeKitMeshesAndOtherBytesDoNot)
{
    Mesh* mesh = MakeMesh("Baked", kSquare, kSquareTriangles);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    GetIPhysics()->CookMeshToBytes(mesh, false, false, true, bytes);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(3u, GetPhysicsCooking()->getParams().targetPlatform) << "the platform choice is undone";
    void* triangles = GetIPhysics()->CreateMeshFromCookedData(false, bytes.data(), uint32_t(bytes.size()));
    ASSERT_NE(nullptr, triangles);
    // Both triangles of the square survive the way through the bytes.
    EXPECT_EQ(2u, static_cast<physx::PxTriangleMesh*>(triangles)->getNbTriangles());
    GetIPhysics()->ReleaseTriangleMesh(triangles);
    // The same bytes are offered as a convex mesh. The kind asked for has to match the kind that
    // was cooked.
    EXPECT_EQ(nullptr, GetIPhysics()->CreateMeshFromCookedData(true, bytes.data(), uint32_t(bytes.size()))) << "triangles are no hull";
    EXPECT_EQ(nullptr, GetIPhysics()->CreateMeshFromCookedData(false, bytes.data(), uint32_t(bytes.size() - 1))) << "truncated";
    const uint8_t noise[] = "not a cooked mesh at all, only some text";
    EXPECT_EQ(nullptr, GetIPhysics()->CreateMeshFromCookedData(false, noise, sizeof(noise)));

    Mesh* quads = MakeMesh("Quads", kSquare, {0, 1, 2, 3}, 2);
    LogCapture capture;
    // The array still holds the good cook from above, so the checks below show that a failure
    // throws old content away and does not leave it to be taken for a result.
    GetIPhysics()->CookMeshToBytes(quads, false, false, false, bytes);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(0u, bytes.capacity()) << "a failed cook releases the bytes";
}

TEST_F(CollisionMeshCookingTest, CooksFromTwoThreadsRunOneAfterTheOther)
{
    const std::vector<Vector3f> points = SpherePoints(8, 12);
    Mesh* mesh = MakeMesh("Shared", points, FanOf(points.size()));
    void* results[2] = {nullptr, nullptr};
    // Each thread writes its own slot, so the results need no lock. The loop ends at the first
    // success; another round would overwrite the pointer and leak the mesh.
    auto cook = [&](int slot, float skin) {
        for (int i = 0; i < 10 && results[slot] == nullptr; ++i)
            results[slot] = GetIPhysics()->CreateMeshFromMesh(mesh, slot == 0, false, Matrix4x4f::identity, 0, skin);
    };
    // The threads differ in kind and in skin width, a hull with 0.1 and a triangle mesh with 0.2,
    // so a mix of their settings could show.
    std::thread other(cook, 0, 0.1f);
    cook(1, 0.2f);
    // Has to come before the results are read, and before the asserts: a failing assert returns
    // from the test, and destroying a thread that was not joined ends the process.
    other.join();
    ASSERT_NE(nullptr, results[0]);
    ASSERT_NE(nullptr, results[1]);
    // Overlapping cooks could break this: if the second saved 0.1 as the old width while the first
    // was running, it would put 0.1 back at the end in place of 0.025.
    EXPECT_FLOAT_EQ(0.025f, GetPhysicsCooking()->getParams().skinWidth);
    GetIPhysics()->ReleaseConvexMesh(results[0]);
    GetIPhysics()->ReleaseTriangleMesh(results[1]);
}

TEST_F(CollisionMeshCookingTest, ColliderShapesAndCollidersInChildren)
{
    ColliderShapeDescription shape;
    EXPECT_FALSE(GetIPhysics()->GetColliderShape(nullptr, shape));
    GameObject* root = MakeObject("Root", Vector3f(1, 2, 3));
    TestCollider* a = AddCollider(*root, ColliderShapeDescription::kMesh);
    EXPECT_FALSE(GetIPhysics()->GetColliderShape(a, shape)) << "a mesh collider without a mesh";
    // The collider refers to its mesh by instance ID, and the same query that failed without one
    // now succeeds.
    a->mesh = MakeMesh("Shape", kSquare, kSquareTriangles)->GetInstanceID();
    ASSERT_TRUE(GetIPhysics()->GetColliderShape(a, shape));
    EXPECT_EQ(ColliderShapeDescription::kMesh, shape.kind);
    // The collider sits on a root object, so the shape's center is that object's position.
    EXPECT_EQ(Vector3f(1, 2, 3), shape.center);
    EXPECT_NE(nullptr, shape.mesh);
    EXPECT_EQ(a->mesh, GetIPhysics()->GetMeshColliderMesh(a));

    TestCollider* b = AddCollider(*MakeObject("B", Vector3f(0, 0, 0), root), ColliderShapeDescription::kBox);
    TestCollider* c = AddCollider(*MakeObject("C", Vector3f(0, 0, 0), root), ColliderShapeDescription::kSphere);
    b->SetEnabled(false);
    dynamic_array<Collider*> found(kMemTempAlloc);
    GetIPhysics()->GetCollidersInChildren(root, false, false, found);
    std::vector<Collider*> enabled(found.begin(), found.end());
    // Both lists are sorted by address, because this query is checked for which colliders it finds
    // and not for their order.
    std::sort(enabled.begin(), enabled.end());
    std::vector<Collider*> expected = {a, c};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, enabled);
    found.clear();
    // With the third argument true the disabled collider is found too. Here the order is checked:
    // the root's own collider first, then the children in the order they were added.
    GetIPhysics()->GetCollidersInChildren(root, false, true, found);
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(a, found[0]);
    EXPECT_EQ(b, found[1]);
    EXPECT_EQ(c, found[2]);
}

TEST_F(CollisionMeshCookingTest, BodyStateOfNoBodyChangesNothingQuietly)
{
    LogCapture capture;
    BodyState state{};
    // A null body is accepted by both setters: they return without a log message.
    GetIPhysics()->SetBodyState(nullptr, state);
    GetIPhysics()->SetCapsuleHeight(nullptr, 2.0f);
    EXPECT_TRUE(capture.Messages().empty());
}
