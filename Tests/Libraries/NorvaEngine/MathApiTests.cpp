// The script API's maths value types, Mathf, Random and AnimationCurve: exact
// values of the managed rules, the internal calls behind them, and the
// runtime's view of the value types (boxing, arrays, fields).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Libraries/NorvaEngine/MathTypes.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ClassBuilder.h"
#include "Platform/Trevix/Gc.h"
#include "Platform/Trevix/Invoke.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Platform/Trevix/corlib/SystemString.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/common/LogCapture.h"

using namespace NorvaEngine;

namespace
{
// Checks the maths types mostly by exact numbers, with a tolerance where trigonometry or square
// roots round. Value-type rules run as plain tests, while the quaternion, matrix, noise, random
// and curve tests use the engine fixture because they reach internal calls. Curves are managed
// objects with a native side: NewCurve builds one from keys and OwnedCurve releases it when the
// test ends. NaN and infinity serve as inputs that ordinary comparisons and casts treat specially.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using MathApiTest = EngineApiTest;

// Compares component by component. A tolerance of 0 demands equal numbers, and a NaN component
// fails at any tolerance.
void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MathVectors, NormalizeUsesTheMagnitudeThreshold)
{
    // The length is 5, so the components become 3/5 and 4/5.
    Vector3 v{3.0f, 4.0f, 0.0f};
    v.Normalize();
    EXPECT_EQ(v.x, 0.6f);
    EXPECT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.z, 0.0f);
    // A length of 1e-5 is under the threshold, so the result is the zero vector and not {1, 0, 0}.
    Vector3 tiny{1e-5f, 0.0f, 0.0f};
    tiny.Normalize();
    EXPECT_EQ(tiny.x, 0.0f);
    Vector2 v2{0.0f, 1e-6f};
    // get_normalized works on a copy, so v2 keeps its 1e-6 on the next line.
    EXPECT_EQ(v2.get_normalized().y, 0.0f);
    EXPECT_EQ(v2.y, 1e-6f);
}

TEST(MathVectors, EqualityIsASquaredDistanceBelowTheTolerance)
{
    struct Case
    {
        Vector2 a, b;
        bool equal, notEqual;
    };
    // In the first row the difference is about 5e-6, squared 2.5e-11, which is below the
    // tolerance. In the second it is about 1.0014e-5, squared just over 1e-10, which is not. With
    // a NaN both comparisons are false, so != can't be written as the negation of ==.
    const Case cases[] = {
        {{1.0f, 1.0f}, {1.000005f, 1.0f}, true, false},
        {{1.0f, 1.0f}, {1.00001f, 1.0f}, false, true},
        {{kNaN, 0.0f}, {0.0f, 0.0f}, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.x << " vs " << c.b.x;
        EXPECT_EQ(c.a != c.b, c.notEqual) << c.a.x << " vs " << c.b.x;
    }
    EXPECT_TRUE((Vector4{0, 0, 0, 1} == Vector4{0, 0, 0, 1.000001f}));
}

TEST(MathVectors, LerpStepTowardAndAngle)
{
    const Vector3 a{1, 2, 3}, b{4, 5, 6};
    // The factor is held to 0 to 1: 1.5 gives the end and -2 the start.
    ExpectVector(Vector3::Lerp(a, b, 1.5f), b, 0.0f);
    ExpectVector(Vector3::Lerp(a, b, -2.0f), a, 0.0f);
    // With both points equal the distance is 0, and dividing by it would give NaN, so the point
    // itself has to come back.
    ExpectVector(Vector3::StepToward(a, a, 1.0f), a, 0.0f);
    ExpectVector(Vector3::StepToward({0, 0, 0}, {10, 0, 0}, 3.0f), {3, 0, 0}, 0.0f);
    // A step of 20 over a distance of 10 stops on the target, while the negative step below moves
    // away from it.
    ExpectVector(Vector3::StepToward({0, 0, 0}, {10, 0, 0}, 20.0f), {10, 0, 0}, 0.0f);
    ExpectVector(Vector3::StepToward({0, 0, 0}, {10, 0, 0}, -1.0f), {-1, 0, 0}, 0.0f);
    // A zero vector has no direction. The expected 90 degrees is what a dot product of 0 yields.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {0, 0, 0}), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {0, 5, 0}), 90.0f, 1e-4f);
    // Going through Vector3 drops w, and coming back fills in 0, so the 4 is lost.
    EXPECT_EQ(ToVector4(ToVector3(Vector4{1, 2, 3, 4})).w, 0.0f);
}

TEST(MathVectors, IndexersRaiseOutsideTheirComponents)
{
    Vector3 v{1, 2, 3};
    Vector4 v4{1, 2, 3, 4};
    Matrix4x4 m = Matrix4x4::identity();
    EXPECT_EQ(v.get_Item(2), 3.0f);
    EXPECT_EQ(v4.get_Item(3), 4.0f);
    EXPECT_EQ(m.get_Item(15), 1.0f);
    // The indexes sit just outside either end: -1, and the component count itself, which is 3, 4
    // or 16.
    const std::vector<Raised> raised = {
        RaisedBy([&] { v.get_Item(3); }),
        RaisedBy([&] { v.set_Item(-1, 0.0f); }),
        RaisedBy([&] { Vector2{}.get_Item(-1); }),
        RaisedBy([&] { v4.get_Item(4); }),
        RaisedBy([&] { m.get_Item(16); }),
        RaisedBy([&] { m.set_Item(-1, 0.0f); }),
    };
    for (const Raised& r : raised)
        EXPECT_EQ(r.className, "System.IndexOutOfRangeException");
    // The refused set_Item above has left the vector as it was.
    EXPECT_EQ(v.z, 3.0f);
}

TEST(MathVectors, EqualsIsExactAndHashesCombineTheBitPatterns)
{
    // The NaN component tells Equals from ==: the managed float rule counts NaN as equal to
    // itself, whereas == above is false for it.
    const Vector3 v{1.0f, kNaN, 3.0f};
    const Vector3 same = v;
    EXPECT_TRUE(v.Equals(trx::BoxValue(trx::ClassOf<Vector3>(), &same)));
    const Vector4 other{1.0f, kNaN, 3.0f, 0.0f};
    // The first three numbers match, but a box of another type is never equal.
    EXPECT_FALSE(v.Equals(trx::BoxValue(trx::ClassOf<Vector4>(), &other)));
    EXPECT_FALSE(v.Equals(nullptr));
    // 1.0f is 0x3F800000, 2.0f 0x40000000.
    // The shift wraps in 32 bits, as the managed hash does.
    EXPECT_EQ((Vector2{1.0f, 2.0f}.GetHashCode()), static_cast<int32_t>(0x3F800000u ^ (0x40000000u << 2)));
}

TEST(Mathf, ScalarRules)
{
    // Halves go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4, and the sign makes no
    // difference.
    EXPECT_EQ(Mathf::Round(2.5f), 2.0f);
    EXPECT_EQ(Mathf::Round(3.5f), 4.0f);
    EXPECT_EQ(Mathf::Round(-2.5f), -2.0f);
    EXPECT_EQ(Mathf::Round(-3.5f), -4.0f);
    EXPECT_EQ(Mathf::Round(2.4f), 2.0f);
    EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
    EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
    // NaN and 1e20 have no int value, and a plain C++ cast of them is undefined. The functions
    // therefore need a fixed answer, which is INT32_MIN.
    EXPECT_EQ(Mathf::RoundToInt(kNaN), INT32_MIN);
    EXPECT_EQ(Mathf::CeilToInt(1e20f), INT32_MIN);
    // With the bounds reversed the lower one is tested first: 5 is below 10, so 10 is returned and
    // the upper bound of 0 no longer matters.
    EXPECT_EQ(Mathf::Clamp(5.0f, 10.0f, 0.0f), 10.0f);
    EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10);
    // 2147483648 doesn't fit in 32 bits, so the smallest int is returned as it is instead of
    // raising.
    EXPECT_EQ(Mathf::Abs(INT32_MIN), INT32_MIN);
    // Zero counts as positive. NaN fails the comparison with 0 and so ends up on the negative
    // side.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);
    // Equal ends would divide by zero, so the answer is fixed at 0.
    EXPECT_EQ(Mathf::Unlerp(2.0f, 2.0f, 5.0f), 0.0f);
    // The value wraps by whole lengths: -1 - floor(-1/3) * 3 = -1 + 3 = 2, where fmod would give
    // -1.
    EXPECT_EQ(Mathf::Repeat(-1.0f, 3.0f), 2.0f);
    EXPECT_EQ(Mathf::Epsilon, 1.17549435e-38f);
    // Near 1 a gap of about 5e-7 is accepted and one of 2e-6 is not. Near 0 a purely relative
    // tolerance would shrink to nothing, so a tiny absolute one has to let 1e-38 through.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000005f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-38f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.000002f));
}

TEST(Mathf, SmoothApproachClampsAtTheTarget)
{
    // smoothTime 0 counts as 0.0001: one step of a second lands on the target.
    float velocity = 0.0f;
    EXPECT_EQ(Mathf::SmoothApproach(0.0f, 10.0f, velocity, 0.0f, kInf, 1.0f), 10.0f);
    // A speed that carries past the target stops on it, at rest.
    velocity = 1000.0f;
    EXPECT_EQ(Mathf::SmoothApproach(0.0f, 10.0f, velocity, 1.0f, kInf, 1.0f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);
    // The velocity is both read and written by each call, so it is reset here or the previous case
    // would leak into this one.
    velocity = 0.0f;
    const float partway = Mathf::SmoothApproach(0.0f, 10.0f, velocity, 1.0f, kInf, 0.1f);
    EXPECT_GT(partway, 0.0f);
    EXPECT_LT(partway, 10.0f);
    EXPECT_GT(velocity, 0.0f);
}

TEST(MathColors, Color32AndColorRules)
{
    // Components are held to 0 to 1, scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and
    // so 127, while 2 gives 255 and -1 gives 0.
    const Color32 c = Color32::FromColor({1.0f, 0.5f, -1.0f, 2.0f});
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{255, 127, 0, 255}));
    EXPECT_EQ(Color32::FromColor({0.999f, 0, 0, 0}).r, 254);
    const Color32 half = Color32::Lerp({0, 0, 0, 0}, {255, 255, 255, 255}, 0.5f);
    EXPECT_EQ((std::vector<int>{half.r, half.g, half.b, half.a}), (std::vector<int>{127, 127, 127, 127}));
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {255, 10, 0, 1}, 3.0f).g, 10);
    // Going down, the step is 200 + (100 - 200) * 0.5 = 150. The difference is negative, so it
    // can't be formed in unsigned bytes.
    EXPECT_EQ(Color32::Lerp({200, 0, 0, 0}, {100, 0, 0, 0}, 0.5f).r, 150);
    EXPECT_TRUE((Color{0, 0, 0, 1} == Color{0, 0, 0, 1.000001f}));
    // Unlike Vector2 above, a Color with a NaN does compare as not equal.
    EXPECT_TRUE((Color{kNaN, 0, 0, 1} != Color{0, 0, 0, 1}));
}

TEST(MathRects, ContainsOverlapsAndEdges)
{
    const Rect r{0, 0, 10, 10};
    // The minimum edges belong to the rectangle and the maximum edges don't, so rectangles side by
    // side never both contain a point on their shared edge.
    EXPECT_TRUE(r.Contains(Vector2{0, 0}));
    EXPECT_TRUE(r.Contains(Vector2{9.99f, 5}));
    EXPECT_FALSE(r.Contains(Vector2{10, 5}));
    EXPECT_FALSE(r.Overlaps({10, 0, 5, 5}));
    EXPECT_TRUE(r.Overlaps({-5, 0, 10, 10}));
    // A rectangle with negative sizes covers 0 to 10 only if its edges are put in order first,
    // which the second argument asks for.
    EXPECT_TRUE((Rect{10, 10, -10, -10}.Overlaps({5, 5, 1, 1}, true)));
    EXPECT_FALSE((Rect{10, 10, -10, -10}.Overlaps({5, 5, 1, 1}, false)));
    Rect moved = r;
    // Moving the left edge keeps the right one at 10, so the width shrinks to 8.
    moved.set_xMin(2.0f);
    EXPECT_TRUE((moved == Rect{2, 0, 8, 10}));
}

TEST(MathShapes, BoundsRayAndPlane)
{
    // Make takes the full size and stores half of it. Taking in x = 3 stretches the range -1 to 1
    // into -1 to 3, which gives centre 1 and extent 2.
    Bounds b = Bounds::Make({0, 0, 0}, {2, 2, 2});
    b.Encapsulate({3, 0, 0});
    ExpectVector(b.center, {1, 0, 0}, 0.0f);
    ExpectVector(b.extents, {2, 1, 1}, 0.0f);

    ExpectVector(Ray::Make({0, 0, 0}, {0, 0, 5}).direction, {0, 0, 1}, 0.0f);
    // A zero direction stays zero, so every distance along the ray gives its origin.
    ExpectVector(Ray::Make({1, 2, 3}, {0, 0, 0}).PointAt(7.0f), {1, 2, 3}, 0.0f);

    // The normal is brought to length 1 first, and the distance is minus its dot product with the
    // point: -(1 * 3) = -3.
    const Plane plane = Plane::Make({0, 2, 0}, {0, 3, 0});
    ExpectVector(plane.normal, {0, 1, 0}, 0.0f);
    EXPECT_EQ(plane.distance, -3.0f);
    struct Case
    {
        Vector3 direction;
        float enter;
        bool hit;
    };
    // From the origin the plane is 3 away along its normal. Facing it gives 3 / 1 = 3, facing away
    // gives 3 / -1 = -3, which lies behind the ray and is no hit, and a parallel ray reports 0.
    for (const Case& c : {Case{{0, 1, 0}, 3.0f, true}, Case{{0, -1, 0}, -3.0f, false}, Case{{1, 0, 0}, 0.0f, false}})
    {
        // The odd starting value shows that enter is written on a miss too.
        float enter = 99.0f;
        EXPECT_EQ(plane.IntersectRay(Ray::Make({0, 0, 0}, c.direction), enter), c.hit);
        EXPECT_EQ(enter, c.enter);
    }
}

TEST(MathRuntime, ValueTypesBoxArrayAndNestAsFields)
{
    const trx::Class* bounds = trx::ClassOf<Bounds>();
    EXPECT_TRUE(IsManagedValueType(bounds));
    // Array elements are the bare structs without an object header, so the element size equals
    // sizeof.
    EXPECT_EQ(GetManagedArrayElementSize(bounds), int32_t(sizeof(Bounds)));
    const trx::Field* extents = FindManagedField(bounds, "m_Extents");
    ASSERT_NE(extents, nullptr);
    EXPECT_EQ(GetManagedTypeClassOrElementClass(GetManagedFieldType(extents)), trx::ClassOf<Vector3>());

    auto* points = trx::Array<Vector3>::New(3);
    points->Data()[2] = {7, 8, 9};
    EXPECT_EQ(points->Data()[2].y, 8.0f);
    const Matrix4x4 m = Matrix4x4::identity();
    trx::Object* box = trx::BoxValue(trx::ClassOf<Matrix4x4>(), &m);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<Matrix4x4*>(trx::UnboxValue(box))->m33, 1.0f);
    EXPECT_TRUE(m.Equals(box));
    // The fields follow the engine's column order.
    EXPECT_EQ(GetManagedFieldOffset(FindManagedField(trx::ClassOf<Matrix4x4>(), "m01")) - GetManagedFieldOffset(FindManagedField(trx::ClassOf<Matrix4x4>(), "m00")), 16);
}

TEST_F(MathApiTest, QuaternionAndMatrixInternalCalls)
{
    const Quaternion q = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    ExpectVector(q * Vector3{0, 0, 1}, {1, 0, 0}, 1e-6f);
    ExpectVector(q.get_eulerDegrees(), {0, 90, 0}, 1e-4f);
    // An angle just under zero is left alone, so rounding noise doesn't jump to nearly 360. -1
    // becomes 359 and 360 becomes 0.
    ExpectVector(Quaternion::WrapEulerDegrees({-0.001f, -1.0f, 360.0f}), {-0.001f, 359.0f, 0.0f}, 0.0f);

    const Quaternion negated{-q.x, -q.y, -q.z, -q.w};
    // q and its negation are the same rotation, but blended as they stand they would cancel to
    // zero halfway. Lerp has to flip one sign first, which gives q again.
    const Quaternion lerped = Quaternion::Lerp(q, negated, 0.5f);
    EXPECT_FALSE(lerped != q);
    const Quaternion inverse = Quaternion::Inverse(q);
    EXPECT_EQ(inverse.y, -q.y);
    EXPECT_EQ(inverse.w, q.w);

    LogCapture capture;
    // A zero direction is logged and answered with the identity, not raised.
    const Quaternion none = Quaternion::LookRotation({0, 0, 0}, {0, 1, 0});
    EXPECT_TRUE(capture.Contains("Look rotation viewing vector is zero"));
    EXPECT_EQ((std::vector<float>{none.x, none.y, none.z, none.w}), (std::vector<float>{0, 0, 0, 1}));
    // Forward and up are parallel here, so their cross product gives no side axis, yet +z still
    // has to land on +y.
    const Quaternion up = Quaternion::LookRotation({0, 5, 0}, {0, 1, 0});
    ExpectVector(up * Vector3{0, 0, 1}, {0, 1, 0}, 1e-5f);
    ExpectVector(Quaternion::LookRotation({1, 0, 0}, {0, 1, 0}) * Vector3{0, 0, 1}, {1, 0, 0}, 1e-5f);

    // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), then (2, 0,
    // 0), then (3, 2, 3).
    const Matrix4x4 trs = Matrix4x4::TRS({1, 2, 3}, q, {2, 2, 2});
    ExpectVector(trs.TransformPoint({0, 0, 1}), {3, 2, 3}, 1e-5f);
    const Matrix4x4 inverted = trs.get_inverse();
    ExpectVector(inverted.TransformPoint({3, 2, 3}), {0, 0, 1}, 1e-5f);
    EXPECT_TRUE(inverted * trs == Matrix4x4::identity());

    Matrix4x4 singular = Matrix4x4::identity();
    // A zero row makes the determinant 0. The inverse is then the all-zero matrix, with no
    // infinities or NaN in it.
    singular.SetRow(1, {0, 0, 0, 0});
    const Matrix4x4 zero = Matrix4x4::Inverse(singular);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(zero.get_Item(i), 0.0f) << i;
}

TEST_F(MathApiTest, PerlinNoiseIsMirroredAndSlerpClampsT)
{
    EXPECT_EQ(Mathf::PerlinNoise(3.7f, 1.2f), Mathf::PerlinNoise(-3.7f, -1.2f));
    // Gradient noise is 0 at whole coordinates, which leaves only the offset and scale: 0.69 /
    // 1.483, about 0.465.
    EXPECT_NEAR(Mathf::PerlinNoise(0.0f, 0.0f), 0.69f / 1.483f, 1e-6f);
    const Vector3 a{1, 0, 0}, b{0, 1, 0};
    ExpectVector(Vector3::Slerp(a, b, 2.0f), b, 1e-6f);
    // Halfway along the quarter circle the length stays 1, so each part is the root of 0.5. A
    // straight blend would give 0.5.
    ExpectVector(Vector3::Slerp(a, b, 0.5f), {std::sqrt(0.5f), std::sqrt(0.5f), 0}, 1e-6f);
    // A zero vector has no angle to turn through, so the blend is straight: 0.25 * 2 = 0.5.
    ExpectVector(Vector3::Slerp({0, 0, 0}, {2, 0, 0}, 0.25f), {0.5f, 0, 0}, 1e-6f);
}

TEST_F(MathApiTest, RandomRepeatsAfterASeedAndRangesStayInBounds)
{
    Random::set_seed(42);
    std::vector<float> first;
    for (int i = 0; i < 8; ++i)
        first.push_back(Random::get_value());
    Random::set_seed(42);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Random::get_value(), first[i]) << i;

    Random::set_seed(42);
    // An empty range returns its bound without drawing a number, which the next line proves by
    // still getting the first value of the sequence.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::get_value(), first[0]);

    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(Random::Range(0, 1), 0);
        // The first bound is included and the second left out even when they run downwards, so 10
        // to 0 yields 1 to 10.
        const int32_t down = Random::Range(10, 0);
        EXPECT_GE(down, 1);
        EXPECT_LE(down, 10);
        const float f = Random::Range(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 3.0f);
        EXPECT_LE(Random::get_value(), 1.0f);
    }
    // The span is 4294967295, which overflows a signed 32-bit int and so has to be worked out
    // unsigned.
    EXPECT_EQ(Random::Range(INT32_MIN, INT32_MAX) < INT32_MAX, true);
}

// A curve released when the test ends rather than whenever the collector
// finalises it, so no native curve outlives its test. Held on the stack,
// where the collector sees it.
class OwnedCurve
{
public:
    explicit OwnedCurve(AnimationCurve* curve) : m_Curve(curve) {}
    // With two owners, the first to go would release the native curve while the other still used
    // it.
    OwnedCurve(const OwnedCurve&) = delete;
    OwnedCurve& operator=(const OwnedCurve&) = delete;
    ~OwnedCurve() { m_Curve->Finalize(); }
    AnimationCurve* operator->() const { return m_Curve; }

private:
    AnimationCurve* m_Curve;
};

// trx::New only allocates the managed object. Construct gives it its native curve, so both steps
// are needed before use, and the caller wraps the result in an OwnedCurve.
AnimationCurve* NewCurve(std::initializer_list<Keyframe> keys)
{
    auto* array = trx::Array<Keyframe>::New(static_cast<int64_t>(keys.size()));
    std::copy(keys.begin(), keys.end(), array->Data());
    auto* curve = trx::New<AnimationCurve>();
    curve->Construct(array);
    return curve;
}

TEST_F(MathApiTest, CurvesSortDropInvalidKeysAndEvaluate)
{
    OwnedCurve curve(NewCurve({Keyframe::Make(1, 1), Keyframe::Make(0, 0)}));
    EXPECT_EQ(curve->get_length(), 2);
    // The keys were given in reverse, so index 0 holding time 0 shows the sort by time.
    EXPECT_EQ(curve->get_Item(0).get_time(), 0.0f);
    EXPECT_EQ(curve->Evaluate(0.5f), 0.5f);
    // Outside the keys the nearest end value holds: 0 before the first and 1 after the last.
    EXPECT_EQ(curve->Evaluate(-3.0f), 0.0f);
    EXPECT_EQ(curve->Evaluate(4.0f), 1.0f);

    // The key with a NaN value and the one with an infinite time are dropped, which leaves two of
    // the four.
    OwnedCurve filtered(NewCurve({Keyframe::Make(0, 1), Keyframe::Make(1, kNaN), Keyframe::Make(kInf, 2), Keyframe::Make(2, 3)}));
    EXPECT_EQ(filtered->get_length(), 2);

    // The infinite fourth argument makes the segment a step: it stays at 1 right up to the next
    // key instead of blending towards 5.
    OwnedCurve step(NewCurve({Keyframe::Make(0, 1, 0, kInf), Keyframe::Make(1, 5)}));
    EXPECT_EQ(step->Evaluate(0.9f), 1.0f);

    OwnedCurve single(NewCurve({Keyframe::Make(1, 5)}));
    EXPECT_EQ(single->Evaluate(-100.0f), 5.0f);

    auto* emptyCurve = trx::New<AnimationCurve>();
    emptyCurve->Construct();
    OwnedCurve empty(emptyCurve);
    EXPECT_EQ(empty->get_length(), 0);
    EXPECT_EQ(empty->Evaluate(3.0f), 0.0f);
    EXPECT_EQ(empty->get_keys()->Length(), 0);
}

TEST_F(MathApiTest, CurveKeysAreCopiesAndBadIndexesRaise)
{
    OwnedCurve curve(NewCurve({Keyframe::Make(0, 0), Keyframe::Make(1, 1)}));
    trx::Array<Keyframe>* keys = curve->get_keys();
    ASSERT_EQ(keys->Length(), 2);
    // The change goes to the returned array alone, and the curve still holds 0.
    keys->Data()[0].set_value(9.0f);
    EXPECT_EQ(curve->get_Item(0).get_value(), 0.0f);

    const Raised negative = RaisedBy([&] { curve->get_Item(-1); });
    EXPECT_EQ(negative.className, "System.IndexOutOfRangeException");
    EXPECT_EQ(negative.message, "GetKey");
    const Raised past = RaisedBy([&] { curve->get_Item(2); });
    EXPECT_EQ(past.className, "System.IndexOutOfRangeException");
    EXPECT_EQ(past.message, "GetKey");

    // A curve whose native side is gone: the index check comes first.
    auto* released = trx::New<AnimationCurve>();
    // -1 is refused without the native curve. Index 0 passes that check and fails afterwards on
    // the absent native side, which gives the other message.
    EXPECT_EQ(RaisedBy([&] { released->get_Item(-1); }).message, "GetKey");
    const Raised missing = RaisedBy([&] { released->get_Item(0); });
    EXPECT_EQ(missing.className, "System.NullReferenceException");
    EXPECT_EQ(missing.message, "GetRef");
    EXPECT_EQ(RaisedBy([&] { released->Evaluate(0.0f); }).message, "GetRef");

    // Releasing twice is harmless: the first release clears the handle.
    released->Construct();
    released->Finalize();
    released->Finalize();
    EXPECT_EQ(RaisedBy([&] { released->get_length(); }).message, "GetRef");
}

std::string Text(trx::String* text)
{
    return ManagedStringToUtf8(text);
}

TEST(MathText, ValuesFormatTheirComponentsInOrder)
{
    const Vector3 v{1.0f, 2.5f, -3.0f};
    EXPECT_EQ(Text(v.ToString()), "(1.0, 2.5, -3.0)");
    // Formatting a boxed value reaches the type's own ToString.
    EXPECT_EQ(Text(trx::ObjectToDisplayString(trx::BoxValue(trx::ClassOf<Vector3>(), &v))), "(1.0, 2.5, -3.0)");
    EXPECT_EQ(Text((Color32{255, 127, 0, 1}.ToString())), "RGBA(255, 127, 0, 1)");
    EXPECT_EQ(Text((Rect{0, 1, 2, 3}.ToString())), "(x:0.00, y:1.00, width:2.00, height:3.00)");
    // Make got the full size (2, 4, 6), but the text shows the stored halves.
    EXPECT_EQ(Text(Bounds::Make({0, 0, 0}, {2, 4, 6}).ToString()), "Center: (0.0, 0.0, 0.0), Extents: (1.0, 2.0, 3.0)");
    Matrix4x4 m = Matrix4x4::identity();
    // The arguments are row and column, so the 7 ends the first row.
    m.set_Item(0, 3, 7.0f);
    // Four numbers of 7 characters, three tabs and the newline make 32.
    EXPECT_EQ(Text(m.ToString()).substr(0, 32), "1.00000\t0.00000\t0.00000\t7.00000\n");
}

TEST(MathKeyframes, TheFifthPropertyHasNoField)
{
    Keyframe key = Keyframe::Make(1, 2, 3, 4);
    const Keyframe before = key;
    // The setter drops its value and the getter answers 0. The byte comparison and the size of
    // four floats guard against anyone adding a field for it.
    key.set_tangentMode(7);
    EXPECT_EQ(key.get_tangentMode(), 0);
    EXPECT_EQ(std::memcmp(&key, &before, sizeof(Keyframe)), 0);
    EXPECT_EQ(sizeof(Keyframe), 16u);
}
} // namespace

// The canvas vertex: the engine's 60-byte layout in field order, and the
// three statics its class sets up.
TEST(MathRuntime, UIVertexKeepsTheCanvasLayoutAndItsDefaults)
{
    using NorvaEngine::UIVertex;
    const trx::Class* klass = trx::ClassOf<UIVertex>();
    // Each offset is the sum of the sizes before it: 12 and 12 for the two vectors, 4 for the
    // colour, 8 and 8 for the coordinate sets. The tangent's 16 bytes then end at 60.
    const struct
    {
        const char* name;
        int32_t offset;
    } fields[] = {{"position", 0}, {"normal", 12}, {"color", 24}, {"uv0", 28}, {"uv1", 36}, {"tangent", 44}};
    const trx::Field* position = trx::FindField(klass, "position");
    ASSERT_NE(position, nullptr);
    for (const auto& f : fields)
    {
        const trx::Field* field = trx::FindField(klass, f.name);
        ASSERT_NE(field, nullptr) << f.name;
        // Offsets are taken relative to position, so a base that comes before the first field
        // cancels out.
        EXPECT_EQ(field->offset - position->offset, f.offset) << f.name;
    }
    const UIVertex& simple = UIVertex::simpleVert;
    EXPECT_EQ(std::memcmp(&simple.color, &UIVertex::s_DefaultColor, sizeof(simple.color)), 0);
    // Four bytes can only add up to 1020 if each one is 255.
    EXPECT_EQ(UIVertex::s_DefaultColor.r + UIVertex::s_DefaultColor.g + UIVertex::s_DefaultColor.b + UIVertex::s_DefaultColor.a, 4 * 255);
    EXPECT_EQ(simple.normal.z, -1.0f);
    EXPECT_EQ(simple.position.x + simple.position.y + simple.position.z + simple.uv0.x + simple.uv0.y + simple.uv1.x + simple.uv1.y, 0.0f);
    const float tangent[4] = {1, 0, 0, -1};
    EXPECT_EQ(std::memcmp(&simple.tangent, tangent, sizeof(tangent)), 0);
    EXPECT_EQ(std::memcmp(&UIVertex::s_DefaultTangent, tangent, sizeof(tangent)), 0);

    // Boxed, it carries the value unchanged.
    trx::Object* box = trx::BoxValue(klass, &simple);
    EXPECT_EQ(std::memcmp(trx::UnboxValue(box), &simple, sizeof(UIVertex)), 0);
}
