// Polygon colliders: paths combined by the odd rule and split into convex
// pieces of at most eight vertices, judged by the area they cover, their
// convexity and the holes they leave rather than by the exact pieces; and
// paths the decomposition refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/physics2d/PolygonCollider2D.h"
#include "Runtime/physics2d/solver/b2Fixture.h"
#include "Runtime/physics2d/solver/b2PolygonShape.h"
#include "Tests/Runtime/physics2d/Physics2DTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
using Path = std::vector<Vector2f>;
using PolygonCollider2DTest = Physics2DEngineTest;

// Counter-clockwise from the lower left corner. The last argument is half the side, so 0.5 gives
// an area of 1 and 2 gives 16.
Path Square(float cx, float cy, float half)
{
    return {{cx - half, cy - half}, {cx + half, cy - half}, {cx + half, cy + half}, {cx - half, cy + half}};
}

// Starts at the top, at (0, radius), and runs clockwise because x takes the sine and y the cosine.
// It is the opposite direction to Square, so both windings get used.
Path Regular(int count, float radius)
{
    Path path;
    for (int k = 0; k < count; ++k)
        path.push_back(Vector2f(radius * std::sin(6.2831853f * float(k) / float(count)), radius * std::cos(6.2831853f * float(k) / float(count))));
    return path;
}

// Replaces all paths of a collider. Editing the polygon only changes the data; RefreshPaths at the
// end has the fixtures rebuilt from it, once for all paths.
void SetPaths(PolygonCollider2D& collider, const std::vector<Path>& paths)
{
    Polygon2D& polygon = collider.GetPolygonForEdit();
    polygon.SetPathCount(int(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
    {
        Polygon2D::Path path(kMemTempAlloc);
        path.assign(paths[i].data(), paths[i].data() + paths[i].size());
        polygon.SetPath(int(i), path);
    }
    collider.RefreshPaths();
}

// The shoelace sum, which is positive for counter-clockwise vertices. For a unit square around the
// origin each of the four edges adds 0.25. A clockwise piece would count as negative and spoil the
// total.
float AreaOf(const b2PolygonShape& shape)
{
    float area = 0.0f;
    for (int32_t i = 0; i < shape.m_count; ++i)
        area += 0.5f * b2Cross(shape.m_vertices[i], shape.m_vertices[(i + 1) % shape.m_count]);
    return area;
}

// Each corner must turn strictly left, so a clockwise piece or one with three vertices in a line
// fails too. An empty shape skips the loop and is turned down by the count at the end.
bool IsConvex(const b2PolygonShape& shape)
{
    for (int32_t i = 0; i < shape.m_count; ++i)
    {
        const b2Vec2& a = shape.m_vertices[i];
        const b2Vec2& b = shape.m_vertices[(i + 1) % shape.m_count];
        const b2Vec2& c = shape.m_vertices[(i + 2) % shape.m_count];
        if (b2Cross(b - a, c - b) <= 0.0f)
            return false;
    }
    return shape.m_count >= 3 && shape.m_count <= 8;
}

PolygonCollider2D* MakePolygon(Physics2DEngineTest& test, GameObject* object)
{
    (void)test;
    return static_cast<PolygonCollider2D*>(AddComponent(*object, "PolygonCollider2D", nullptr));
}
}

TEST_F(PolygonCollider2DTest, PathsBecomeConvexPiecesCoveringTheirArea)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<Path> paths;
        float area;
        // A lower bound only, so the decomposition may choose its own pieces. A nonagon needs at
        // least 2 because one piece holds eight vertices at most.
        size_t minimumPieces;
        std::vector<Vector2f> inside;
        std::vector<Vector2f> outside;
    };
    // Five points, the last equal to the first, as in a path that is closed explicitly. It must
    // give the same square as four points.
    Path closed = Square(0, 0, 0.5f);
    closed.push_back(closed.front());
    // The areas are worked out by hand. The nonagon is 9 / 2 * sin(360 / 9 degrees), about 2.89.
    // Both frames are 16 - 4 = 12, whichever way the hole is drawn. The bow tie crosses itself at
    // (0.5, 0.5), leaving two triangles of 0.25 each. In the last row the point with NaN becomes
    // (0, 0), which leaves the triangle (1, 0), (1, 1), (0, 0) with an area of 0.5.
    const Case cases[] = {
        {"square", {Square(0, 0, 0.5f)}, 1.0f, 1, {{0.4f, 0.4f}}, {{0.6f, 0.0f}}},
        {"nonagon", {Regular(9, 1.0f)}, 4.5f * std::sin(6.2831853f / 9.0f), 2, {{0.0f, 0.0f}, {0.0f, 0.9f}}, {{0.0f, 1.1f}}},
        {"frame", {Square(0, 0, 2.0f), Square(0, 0, 1.0f)}, 12.0f, 2, {{1.5f, 0.0f}, {-1.5f, 1.5f}}, {{0.0f, 0.0f}, {0.5f, -0.5f}}},
        {"hole drawn the other way", {Square(0, 0, 2.0f), {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}}, 12.0f, 2, {{0.0f, 1.5f}}, {{0.0f, 0.0f}}},
        {"L shape", {{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}}, 3.0f, 2, {{0.5f, 1.5f}, {1.5f, 0.5f}}, {{1.5f, 1.5f}}},
        {"bow tie", {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}}, 0.5f, 2, {{0.2f, 0.5f}, {0.8f, 0.5f}}, {{0.5f, 0.2f}, {0.5f, 0.8f}}},
        {"closing point repeated", {closed}, 1.0f, 1, {{0.0f, 0.0f}}, {}},
        {"a short later path is skipped", {Square(0, 0, 0.5f), {{5, 5}, {6, 6}}}, 1.0f, 1, {{0.0f, 0.0f}}, {}},
        {"a non-finite point becomes the origin", {{{1, 0}, {1, 1}, {nan, 1}}}, 0.5f, 1, {{0.9f, 0.5f}}, {{0.1f, 0.9f}}},
    };
    for (const Case& c : cases)
    {
        PolygonCollider2D* collider = MakePolygon(*this, MakeObject(c.name, Vector3f(0, 0, 0)));
        SetPaths(*collider, c.paths);
        float area = 0.0f;
        for (const b2Fixture* fixture : collider->GetFixtures())
        {
            const b2PolygonShape& shape = *static_cast<const b2PolygonShape*>(fixture->GetShape());
            EXPECT_TRUE(IsConvex(shape)) << c.name;
            // Summed over the pieces, so pieces that overlap would give too much and gaps too
            // little.
            area += AreaOf(shape);
            // These objects have no rigid body, so their fixtures hang on the world's shared
            // ground body.
            EXPECT_EQ(GetPhysics2DGroundBody(), fixture->GetBody()) << "every piece on the same body";
        }
        EXPECT_NEAR(c.area, area, 1e-3f) << c.name;
        EXPECT_GE(collider->GetFixtures().size(), c.minimumPieces) << c.name;
        // The total area alone would not notice a hole in the wrong place; the points inside and
        // outside settle where the area lies.
        for (const Vector2f& p : c.inside)
            EXPECT_TRUE(collider->OverlapPoint(p)) << c.name << " at " << p.x << ", " << p.y;
        for (const Vector2f& p : c.outside)
            EXPECT_FALSE(collider->OverlapPoint(p)) << c.name << " at " << p.x << ", " << p.y;
        DestroyObjectChecked(&collider->GetGameObject());
    }
}

TEST_F(PolygonCollider2DTest, PathsThatLeaveNothingGiveNoFixture)
{
    struct Case
    {
        const char* name;
        std::vector<Path> paths;
    };
    // Two equal squares cover each point twice, and an even count is outside. A first path with
    // fewer than three points rejects the whole collider, although the good square follows; a
    // short later path, as in the test above, is merely skipped. Points 0.001 apart are merged,
    // which leaves no triangle.
    const Case cases[] = {
        {"no path", {}},
        {"identical squares cancel", {Square(0, 0, 1), Square(0, 0, 1)}},
        {"first path too short", {{{0, 0}, {1, 1}}, Square(0, 0, 1)}},
        {"farther than 1e6", {{{0, 0}, {2e6f, 0}, {0, 1}}}},
        {"all points welded", {{{0, 0}, {0.001f, 0}, {0, 0.001f}}}},
    };
    for (const Case& c : cases)
    {
        PolygonCollider2D* collider = MakePolygon(*this, MakeObject(c.name, Vector3f(0, 0, 0)));
        SetPaths(*collider, c.paths);
        EXPECT_TRUE(collider->GetFixtures().empty()) << c.name;
        DestroyObjectChecked(&collider->GetGameObject());
    }
}

TEST_F(PolygonCollider2DTest, PiecesSitOnTheBodyInItsSpace)
{
    Rigidbody2D* body = MakeBody("Body", Vector3f(10, 0, 0));
    // The collider sits on a child 2 to the right of the body, so its vertices must be shifted by
    // that offset to be in the body's space.
    GameObject* child = MakeObject("Child", Vector3f(12, 0, 0), &body->GetGameObject());
    PolygonCollider2D* collider = MakePolygon(*this, child);
    // Twelve vertices are too many for one piece, so several fixtures are checked.
    SetPaths(*collider, {Regular(12, 1.0f)});
    ASSERT_FALSE(collider->GetFixtures().empty());
    for (const b2Fixture* fixture : collider->GetFixtures())
    {
        EXPECT_EQ(body->GetBody(), fixture->GetBody());
        const b2PolygonShape& shape = *static_cast<const b2PolygonShape*>(fixture->GetShape());
        // A circle of radius 1 around x = 2 spans 1 to 3. The extra 0.0001 leaves room for
        // rounding.
        for (int32_t i = 0; i < shape.m_count; ++i)
            EXPECT_NEAR(2.0f, shape.m_vertices[i].x, 1.0001f) << "in the body's space, around (2, 0)";
    }
}

TEST_F(PolygonCollider2DTest, HugeAndTangledPathsAreRefusedWithOneWarningNamingTheCollider)
{
    struct Case
    {
        const char* name;
        std::vector<Path> paths;
        const char* error;
    };
    Path huge;
    // One full turn on a circle of radius 100, in steps of a hundred-thousandth. Nothing crosses
    // here; the number of points alone is over the limit.
    for (int k = 0; k < 100000; ++k)
        huge.push_back(Vector2f(std::sin(float(k) * 6.2831853e-5f), std::cos(float(k) * 6.2831853e-5f)) * 100.0f);
    // A zigzag whose every tooth crosses every other: far more crossings than points.
    Path tangled;
    // The points alternate between x = 0 and x = 100. 37 and 400 share no factor, so the 400
    // heights, 0, 37, 74 and so on, are all different.
    for (int k = 0; k < 400; ++k)
        tangled.push_back(Vector2f(float(k % 2 == 0 ? 0 : 100), float((k * 37) % 400)));
    // Squares stacked along one line, each a little above the last: no edge
    // crosses another, but every corner lies on the other squares' sides,
    // where the tessellator would split them all (1,024 squares took 24 s).
    std::vector<Path> stacked;
    // The last square is 255 / 1024, about 0.25, above the first. With sides of 2 they all overlap
    // one another.
    for (int k = 0; k < 256; ++k)
        stacked.push_back(Square(0.0f, float(k) / 1024.0f, 1.0f));
    const Case cases[] = {
        {"100000 points", {huge}, "of 100000 points lie together, more than the 4096 one decomposition takes; they get no fixtures"},
        {"tangled", {tangled}, "cross themselves more than 4096 times; they get no fixtures"},
        {"stacked", stacked, "cross or touch themselves more than 48828 times; they get no fixtures"},
    };
    for (const Case& c : cases)
    {
        // Capturing starts before the collider is made, so the single message expected below
        // covers both the first build and the rebuild.
        LogCapture capture;
        PolygonCollider2D* collider = MakePolygon(*this, MakeObject(c.name, Vector3f(0, 0, 0)));
        SetPaths(*collider, c.paths);
        EXPECT_TRUE(collider->GetFixtures().empty()) << c.name;
        // Rebuilt again (moved, say), it does not report the same paths twice.
        collider->Recreate(true, nullptr);
        ASSERT_EQ(1u, capture.Messages().size()) << c.name;
        // The full text is compared: the collider's name comes from its game object, and the
        // message gives the reason for that case. The instance ID ties the message to the collider
        // itself.
        EXPECT_EQ(std::string("PolygonCollider2D '") + c.name + "' paths " + c.error + ".", capture.Messages()[0].message);
        EXPECT_EQ(collider->GetInstanceID(), capture.Messages()[0].instanceID);
        DestroyObjectChecked(&collider->GetGameObject());
    }
}

TEST_F(PolygonCollider2DTest, StoredPathsKeepTheirShapeAndTheOldName)
{
    // Made without a game object, since only the stored data matters here and no fixtures are
    // needed.
    PolygonCollider2D* written = static_cast<PolygonCollider2D*>(Object::Produce(TypeOf<PolygonCollider2D>(), 0, kMemBaseObject, kCreateOnMainThread));
    written->Reset();
    Polygon2D& polygon = written->GetPolygonForEdit();
    polygon.SetPathCount(2);
    // The paths have three and four points, so swapped or merged paths would show in the sizes.
    const Vector2f first[] = {{0, 0}, {1, 0}, {1, 1}};
    const Vector2f second[] = {{5, 5}, {6, 5}, {6, 6}, {5, 6}};
    Polygon2D::Path path(kMemTempAlloc);
    path.assign(first, first + 3);
    polygon.SetPath(0, path);
    path.assign(second, second + 4);
    polygon.SetPath(1, path);
    TypeTree tree = ObjectTypeTree(*written, sizeof(PolygonCollider2D));
    // Tree and bytes are taken before the object is destroyed, and both passes below read from
    // them.
    const Bytes bytes = WriteObjectBytes(*written);
    DestroyObjectChecked(written);

    // Keeps the iterator at the field, as its node index is needed later for the rename.
    TypeTreeIterator points;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
    {
        if (std::strcmp(child.Name(), "m_Points") == 0)
            points = child;
    }
    ASSERT_TRUE(points);
    EXPECT_STREQ("Polygon2D", points.Type());
    EXPECT_STREQ("m_Paths", points.Children().Name());
    EXPECT_EQ(1, tree.GetNode(0).version);

    // The current name has to come first, because the rename changes the shared tree for good. The
    // bytes stay the same, and so does the version of 1: the old name is accepted without an older
    // version number.
    for (bool renamed : {false, true})
    {
        if (renamed)
        {
            uint32_t offset = 0;
            tree.InternString("m_Poly", offset);
            tree.GetNode(points.GetNodeIndex()).nameOffset = offset;
        }
        PolygonCollider2D* read = static_cast<PolygonCollider2D*>(Object::Produce(TypeOf<PolygonCollider2D>(), 0, kMemBaseObject, kCreateOnMainThread));
        read->Reset();
        ConvertObjectBytes(bytes, tree, *read);
        ASSERT_EQ(2u, read->GetPolygon().GetPathCount()) << "renamed " << renamed;
        EXPECT_EQ(4u, read->GetPolygon().GetPath(1).size());
        // The third point of the second path, which proves that the points kept their order and
        // not just their number.
        EXPECT_EQ(Vector2f(6, 6), read->GetPolygon().GetPath(1)[2]);
        DestroyObjectChecked(read);
    }
}
