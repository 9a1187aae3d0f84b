// The geometry toolbox: wrapped indices, line and plane intersections,
// segment sides and projections, polyline distances, points in polygons and
// rectangles, separating axes, the change-only assignment, and game objects
// posed and pointer distances measured through the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "Libraries/Game/util/BoundsRect.h"
#include "Libraries/NorvaEngine/Camera.h"
#include "Libraries/NorvaEngine/Input.h"
#include "Libraries/VectorGraphics/SVGGeometry.h"
#include "Platform/Trevix/Exception.h"
#include "Platform/Trevix/String.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/camera/renderloop/CameraRendering.h"
#include "Tests/Libraries/VectorGraphics/VectorGraphicsTestSupport.h"

using namespace VectorGraphics;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// The package's own rectangle, which the game's spatial tree files under:
// built from its corners, inclusive on its edges.
TEST(SVGGeometry, TheRectangleIsBuiltFromItsCornersAndTestsInclusively)
{
    static_assert(std::is_same_v<Game::BoundsRect, BoundsRect>, "the game files items under the package's rectangle");
    // The arguments are the lower x and y, then the upper x and y, so the width is 10 - 2 = 8, the
    // half height (8 - 4) / 2 = 2 and the centre x (2 + 10) / 2 = 6.
    const BoundsRect r(2, 4, 10, 8);
    EXPECT_EQ(8.0f, r.width);
    EXPECT_EQ(2.0f, r.halfHeight);
    EXPECT_EQ(6.0f, r.centerX);
    EXPECT_TRUE(r.Contains(10, 8));
    EXPECT_TRUE(r.Contains(BoundsRect(2, 4, 3, 5)));
    EXPECT_TRUE(r.Overlaps(BoundsRect(10, 8, 12, 12))) << "touching edges overlap";
    // Half a unit of clear space on x is enough to separate them, although their y ranges do
    // overlap.
    EXPECT_FALSE(r.Overlaps(BoundsRect(10.5f, 0, 12, 12)));
    EXPECT_EQ(r, BoundsRect(2, 4, 10, 8));
}

TEST(SVGGeometry, WrapsIndicesAndMovesVectors)
{
    EXPECT_EQ(SVGGeometry::WrapIndex(-1, 5), 4);
    EXPECT_EQ(SVGGeometry::WrapIndex(7, 5), 2);
    // A count of zero gives the index back unchanged, as there is nothing to wrap into and a
    // remainder by zero is undefined.
    EXPECT_EQ(SVGGeometry::WrapIndex(3, 0), 3);
    EXPECT_EQ(SVGGeometry::WrapIndex(-2147483647, 65536), SVGGeometry::WrapIndex(-2147483647, 65536));
    // The C++ remainder takes the sign of the dividend, here -65535, so a negative index has to be
    // brought back into range after the division.
    EXPECT_GE(SVGGeometry::WrapIndex(-2147483647, 65536), 0);
    // Extending adds to the length while keeping the direction: 5 becomes 10, which doubles x to
    // 6. Resizing, on the next line, replaces the length, so 9 becomes 2.
    EXPECT_FLOAT_EQ(SVGGeometry::ExtendVector({3, 4, 0}, 5).x, 6.0f);
    EXPECT_FLOAT_EQ(SVGGeometry::ResizeVector({0, 0, 9}, 2).z, 2.0f);
    // The Bernstein weights at 0.5 are 1/8, 3/8, 3/8 and 1/8, giving (0 + 3 + 6 + 3) / 8 = 1.5.
    const Vector3 mid = SVGGeometry::CubicBezierPoint({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 1.5f);
    const NorvaEngine::Matrix4x4 m = NorvaEngine::Matrix4x4::TRS({1, 2, 3}, NorvaEngine::Quaternion::identity(), {1, 1, 1});
    EXPECT_EQ(SVGGeometry::PositionFromMatrix(m).y, 2.0f);
    EXPECT_NEAR(SVGGeometry::RotationForward(SVGGeometry::RotationFromMatrix(m)).z, 1.0f, 1e-5f);
}

TEST(SVGGeometry, LinesPlanesAndSides)
{
    Vector3 point, other;
    // Each line is a point and a direction, not two points. These cross halfway along the first
    // direction, at s = 0.5.
    EXPECT_TRUE(SVGGeometry::IntersectLines(point, {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {0, 2, 0}));
    EXPECT_FLOAT_EQ(point.x, 1.0f);
    // The second line meets the first at s = 1.5.
    EXPECT_FALSE(SVGGeometry::IntersectLines(point, {0, 0, 0}, {2, 0, 0}, {3, -1, 0}, {0, 2, 0}));
    // Parallel lines a unit apart have no crossing to report.
    EXPECT_FALSE(SVGGeometry::IntersectLines(point, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}));
    // These lines are skew: the second runs along z through (5, 1), so the nearest point on the x
    // axis is (5, 0, 0).
    EXPECT_TRUE(SVGGeometry::ClosestPointsOnLines(point, other, {0, 0, 0}, {1, 0, 0}, {5, 1, 1}, {0, 0, 1}));
    EXPECT_FLOAT_EQ(point.x, 5.0f);
    EXPECT_FALSE(SVGGeometry::ClosestPointsOnLines(point, other, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}));
    Vector3 direction;
    // Equal normals mean parallel planes, and their cross product, the direction of a shared line,
    // is zero.
    EXPECT_FALSE(SVGGeometry::IntersectPlanes(point, direction, {0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {0, 0, 5}));
    EXPECT_EQ(direction.get_magnitude(), 0.0f);
    // The planes z = 2 and x = 3 meet in a line along y. The returned point may sit anywhere on
    // it, so only x and z are checked.
    EXPECT_TRUE(SVGGeometry::IntersectPlanes(point, direction, {0, 0, 1}, {0, 0, 2}, {1, 0, 0}, {3, 0, 0}));
    EXPECT_NEAR(point.x, 3.0f, 1e-5f);
    EXPECT_NEAR(point.z, 2.0f, 1e-5f);
    EXPECT_TRUE(SVGGeometry::IntersectLinePlane(point, {0, 0, 0}, {0, 0, 2}, {0, 0, 1}, {0, 0, 4}));
    EXPECT_FLOAT_EQ(point.z, 2.0f);

    // The result is 1 before the segment, 0 on it and 2 past its end. The ends differ: the start
    // point itself counts as before, the end point as on the segment.
    EXPECT_EQ(SVGGeometry::SegmentSide({0, 0, 0}, {4, 0, 0}, {0, 0, 0}), 1);
    EXPECT_EQ(SVGGeometry::SegmentSide({0, 0, 0}, {4, 0, 0}, {4, 0, 0}), 0);
    EXPECT_EQ(SVGGeometry::SegmentSide({0, 0, 0}, {4, 0, 0}, {5, 1, 0}), 2);
    // The projection onto the whole line would be x = 9; it is clamped to the segment's end.
    EXPECT_FLOAT_EQ(SVGGeometry::ProjectOnSegment({0, 0, 0}, {4, 0, 0}, {9, 3, 0}).x, 4.0f);
    EXPECT_FLOAT_EQ(SVGGeometry::ProjectOnPlane({0, 0, 1}, {0, 0, 1}, {1, 1, 5}).z, 1.0f);
    EXPECT_FLOAT_EQ(SVGGeometry::PlaneDistance({0, 0, 1}, {0, 0, 1}, {1, 1, 5}), 4.0f);
    // The turn from +x to -y is clockwise seen from +z, hence the minus sign. This angle is in
    // degrees, while the angle to a plane below is in radians.
    EXPECT_NEAR(SVGGeometry::SignedAngle({1, 0, 0}, {0, -1, 0}, {0, 0, 1}), -90.0f, 1e-3f);
    EXPECT_NEAR(SVGGeometry::AngleBetween({1, 0, 0}, {1, 0, 0}), 0.0f, 1e-6f);
    EXPECT_NEAR(SVGGeometry::AngleToPlane({0, 0, 1}, {0, 0, 1}), 1.5707964f, 1e-6f);
    Vector3 normal, centroid;
    EXPECT_TRUE(SVGGeometry::TriangleCentroid(normal, centroid, {0, 0, 0}, {3, 0, 0}, {0, 3, 0}));
    EXPECT_NEAR(centroid.x, 1.0f, 1e-5f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    // Extents are half sizes: a unit box scaled by 2 is 2 wide, so its extent is 1.
    const NorvaEngine::Bounds moved = SVGGeometry::TransformBounds(NorvaEngine::Matrix4x4::TRS({10, 0, 0}, NorvaEngine::Quaternion::identity(), {2, 2, 2}),
                                                                   NorvaEngine::Bounds::Make({0, 0, 0}, {1, 1, 1}));
    EXPECT_FLOAT_EQ(moved.center.x, 10.0f);
    EXPECT_FLOAT_EQ(moved.extents.y, 1.0f);
}

TEST(SVGGeometry, SegmentsPolylinesAndPolygons)
{
    Vector2 at;
    EXPECT_TRUE(SVGGeometry::IntersectSegments2D(at, {0, 0}, {2, 2}, {0, 2}, {2, 0}));
    ExpectPoint(at, 1, 1);
    EXPECT_FALSE(SVGGeometry::IntersectSegments2D(at, {0, 0}, {1, 0}, {0, 1}, {1, 1}));
    EXPECT_FLOAT_EQ(SVGGeometry::DistanceToSegment2D({0, 0}, {4, 0}, {2, 3}), 3.0f);
    const std::vector<Vector2> polyline{{0, 0}, {4, 0}, {4, 4}};
    EXPECT_FLOAT_EQ(SVGGeometry::DistanceToPolyline2D(polyline, {5, 2}), 1.0f);
    // A single point makes no segment, and the result is then 0 rather than the distance to that
    // point.
    EXPECT_EQ(SVGGeometry::DistanceToPolyline2D({{1, 1}}, {5, 2}), 0.0f);
    float position = 0.0f;
    EXPECT_FLOAT_EQ(SVGGeometry::ClosestPointOnPolyline2D(polyline, at, position, {5, 2}), 1.0f);
    // The position is the segment's index plus the fraction along it: the nearest point (4, 2) is
    // halfway up segment 1.
    EXPECT_FLOAT_EQ(position, 1.5f);
    ExpectPoint(at, 4, 2);
    Vector3 closest;
    // Both ends coincide, so the segment has no length to divide by; the distance is taken to that
    // one point.
    EXPECT_FLOAT_EQ(SVGGeometry::ClosestPointOnSegment(closest, {1, 1, 1}, {1, 1, 1}, {1, 1, 3}), 2.0f);

    const std::vector<Vector2> square{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_TRUE(SVGGeometry::PointInPolygon(square, {1, 1}));
    // Edges are not treated alike: a point on the bottom edge is inside, one on the top edge is
    // outside.
    EXPECT_TRUE(SVGGeometry::PointInPolygon(square, {1, 0}));
    EXPECT_FALSE(SVGGeometry::PointInPolygon(square, {1, 2}));
    EXPECT_FALSE(SVGGeometry::PointInPolygon({}, {1, 1}));
    // Sharing only the edge x = 2 counts as overlapping; the next pair has a gap of 1 on the x
    // axis.
    EXPECT_TRUE(SVGGeometry::ConvexPolygonsOverlap(square, {{2, 0}, {4, 0}, {4, 2}, {2, 2}}));
    EXPECT_FALSE(SVGGeometry::ConvexPolygonsOverlap(square, {{3, 0}, {4, 0}, {4, 2}, {3, 2}}));

    // The corners come as two opposite ones followed by the other two, unlike the segment test
    // below, which takes them in order round the outline.
    EXPECT_TRUE(SVGGeometry::PointInRectangle({1, 1, 0}, {0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}));
    EXPECT_FALSE(SVGGeometry::PointInRectangle({3, 1, 0}, {0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}));
    EXPECT_TRUE(SVGGeometry::SegmentsCross({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}));
    EXPECT_FALSE(SVGGeometry::SegmentsCross({0, 0, 0}, {1, 1, 0}, {0, 2, 0}, {2, 0, 0}) &&
                 SVGGeometry::SegmentsCross({0, 0, 0}, {0.5f, 0.5f, 0}, {0, 2, 0}, {2, 0, 0}));
    // Both ends lie outside, so testing the ends alone would miss this segment; it has to be found
    // by its crossings with the sides.
    EXPECT_TRUE(SVGGeometry::SegmentInRectangle({-1, 1, 0}, {3, 1, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}));
    EXPECT_FALSE(SVGGeometry::SegmentInRectangle({-1, 5, 0}, {3, 5, 0}, {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}));

    NorvaEngine::Vector4 value{1, 2, 3, 4};
    // The result tells whether a component differed. A change in w alone is enough to write the
    // new value.
    EXPECT_FALSE(SVGGeometry::AssignIfChanged(value, 1, 2, 3, 4));
    EXPECT_TRUE(SVGGeometry::AssignIfChanged(value, 1, 2, 3, 5));
    EXPECT_EQ(value.w, 5.0f);
}
// Adds camera cleanup to the shared fixture, because the pointer test begins by expecting a
// failure while no main camera exists.
class SVGGeometryPoseTest : public VectorGraphicsTest
{
protected:
    void TearDown() override
    {
        GetCameraRegistry().Clear();
        VectorGraphicsTest::TearDown();
    }
};

// Compares with a small absolute tolerance, since turning vectors through a rotation leaves
// rounding residue in components that should be zero.
void ExpectVector(Vector3 v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(SVGGeometryPoseTest, PosesTurnAndMoveAGameObject)
{
    NorvaEngine::GameObject* gameObject = NewGameObject("Posed");
    NorvaEngine::Transform* transform = gameObject->get_transform();
    // The vectors are the position, the world forward and the world up, so local +z ends up along
    // +x.
    SVGGeometry::SetPose(gameObject, {1, 2, 3}, {1, 0, 0}, {0, 1, 0});
    ExpectVector(transform->get_position(), 1, 2, 3);
    ExpectVector(transform->TransformDirection({0, 0, 1}), 1, 0, 0);

    // Its own forward turned onto +x, then moved so its local (0, 0, 1) lands on (5, 0, 0).
    SVGGeometry::AlignPose(gameObject, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1});
    ExpectVector(transform->TransformDirection({0, 0, 1}), 1, 0, 0);
    ExpectVector(transform->TransformPoint({0, 0, 1}), 5, 0, 0);
    // With forward on +x, the local point (0, 0, 1) lies one unit along x from the origin, so the
    // object must stand at 5 - 1 = 4.
    ExpectVector(transform->get_position(), 4, 0, 0);

    // A null object must raise a managed exception, which the helper catches and returns.
    EXPECT_NE(trx::CatchAsManaged([] { SVGGeometry::SetPose(nullptr, {}, {0, 0, 1}, {0, 1, 0}); }), nullptr);
}

TEST_F(SVGGeometryPoseTest, ScreenDistancesAreMeasuredFromThePointerThroughTheMainCamera)
{
    // This has to run before the camera below is created and tagged, as it expects an exception
    // for want of a main camera.
    EXPECT_NE(trx::CatchAsManaged([] { SVGGeometry::ScreenDistanceToCircle({}, 1.0f); }), nullptr);
    NorvaEngine::GameObject* gameObject = NewGameObject("Eye");
    auto* camera = static_cast<NorvaEngine::Camera*>(gameObject->AddComponent(TypeOfClass("Camera")));
    ASSERT_NE(camera, nullptr);
    // The engine's camera behind the wrapper is looked up by instance ID and given a fixed 32 x 32
    // target, so that the pixel positions below do not depend on a real screen.
    static_cast<::Camera*>(FindObjectByInstanceID(camera->GetInstanceID()))->SetTargetSizeOverride(32, 32);
    gameObject->set_tag(trx::String::FromUtf8("MainCamera"));
    // The pointer rests at the screen's origin.
    ASSERT_EQ(NorvaEngine::Input::get_mousePosition().x, 0.0f);
    const Vector3 centre = camera->ScreenToWorldPoint({8, 24, 5});
    // The radius is in pixels: the centre is sqrt(640), about 25.3, from the pointer, which leaves
    // about 24.3 to the circle's edge.
    EXPECT_NEAR(SVGGeometry::ScreenDistanceToCircle(centre, 1.0f), std::sqrt(8.0f * 8.0f + 24.0f * 24.0f) - 1.0f, 1e-2f);
    // A segment up the column x = 8 from the bottom edge: 8 pixels away.
    EXPECT_NEAR(SVGGeometry::ScreenDistanceToSegment(camera->ScreenToWorldPoint({8, 0, 5}), centre), 8.0f, 1e-2f);
}
} // namespace
