// NorvaEngine.RectTransform's layout values and NorvaEngine.RectTransformUtility:
// screen points into a rectangle's plane, layout mirroring and swapping, and
// the warning of the parent property on a rectangle transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/NorvaEngine/RectTransform.h"
#include "Platform/Trevix/Array.h"
#include "Platform/Trevix/ScriptingApi.h"
#include "Runtime/Managed/ManagedWrappers.h"
#include "Runtime/camera/camera/Camera.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/Libraries/NorvaEngine/EngineApiTestSupport.h"
#include "Tests/Runtime/Managed/TestScripts.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Tests/common/LogCapture.h"

using NorvaEngine::RectTransform;
using NorvaEngine::RectTransformUtility;
using NorvaEngine::Vector2;
using NorvaEngine::Vector3;

namespace
{
// Drives rectangle transforms through their script-facing methods and compares the results with
// numbers worked out by hand. The fixture makes engine objects, hands out managed wrappers for
// them and keeps their instance IDs, so that TearDown can destroy what a test left alive. A test
// lays out a rectangle, makes its calls and reads the layout back; misuse runs inside RaisedBy,
// which gives the exception's class, or under a log capture. The log observer and the event's
// subscribers outlive a test, so the tests that change them put them back.
void ExpectVector(Vector3 actual, Vector3 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}
// Stricter than the Vector3 helper: EXPECT_FLOAT_EQ allows four units in the last place. One
// subtraction still passes, since 1 - 0.9f lies three such units from 0.1f.
void ExpectVector(Vector2 actual, Vector2 expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
}

// A wrapper outlives its engine object, and some tests rely on that to call methods on something
// destroyed.
class RectTransformApiTest : public EngineApiTest
{
protected:
    // Looks each ID up again, because a test may have destroyed the object already and the lookup
    // then gives null. The watcher's log is static, so it is emptied here for the next test.
    void TearDown() override
    {
        for (InstanceID id : m_Native)
            if (Object* object = FindObjectByInstanceID(id))
                DestroyObjectChecked(object);
        m_Native.clear();
        TestScripts::LayoutWatcher::s_Log.clear();
        EngineApiTest::TearDown();
    }

    ::GameObject& MakeNative(const char* name, const char* transform, const char* other = nullptr)
    {
        ::GameObject* gameObject = CreateGameObject(name, transform, other, nullptr);
        // A stored pointer would dangle once a test destroys the object; an ID merely stops being
        // found.
        m_Native.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    // The cast holds because MakeNative is told to build the object with a RectTransform. A parent
    // is set with false, which leaves the local layout values as they are.
    RectTransform* NewRect(const char* name, RectTransform* parent = nullptr)
    {
        auto* rect = static_cast<RectTransform*>(GetManagedWrapper(MakeNative(name, "RectTransform").GetTransform()));
        if (parent != nullptr)
            rect->SetParentKeeping(parent, false);
        return rect;
    }

    // A layout whose every value differs on both axes.
    static void Lay(RectTransform* rect)
    {
        rect->set_anchorMin({0.1f, 0.2f});
        rect->set_anchorMax({0.6f, 0.9f});
        rect->set_pivot({0.2f, 0.3f});
        rect->set_anchoredPosition({10.0f, 20.0f});
        rect->set_sizeDelta({30.0f, 40.0f});
    }

    std::vector<InstanceID> m_Native;
};

// A null camera and one whose engine object is gone both start the ray at the screen point with z
// = -100, looking along +z; a live camera supplies its own ray.
TEST_F(RectTransformApiTest, ScreenPointToRayUsesALiveCameraElseStartsAtMinusOneHundred)
{
    NorvaEngine::Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, {3.0f, 4.0f});
    ExpectVector(ray.origin, {3, 4, -100}, "no camera");
    ExpectVector(ray.direction, {0, 0, 1}, "no camera");

    ::GameObject& holder = MakeNative("Eye", "Transform", "Camera");
    ::Camera* native = holder.QueryComponent<::Camera>();
    ASSERT_NE(native, nullptr);
    holder.GetTransform()->SetPosition(Vector3f(5.0f, 6.0f, -7.0f));
    auto* camera = static_cast<NorvaEngine::Behaviour*>(GetManagedWrapper(native));
    ray = RectTransformUtility::ScreenPointToRay(camera, {3.0f, 4.0f});
    const ::Ray expected = native->ScreenPointToRay(Vector2f(3.0f, 4.0f));
    ExpectVector(ray.origin, {expected.origin.x, expected.origin.y, expected.origin.z}, "camera");
    ExpectVector(ray.direction, {expected.direction.x, expected.direction.y, expected.direction.z}, "camera");

    // Destroys the component alone. The wrapper is still not null, so the utility has to notice
    // what is missing behind it.
    DestroyObjectChecked(native);
    ray = RectTransformUtility::ScreenPointToRay(camera, {3.0f, 4.0f});
    ExpectVector(ray.origin, {3, 4, -100}, "destroyed camera");
}

// Without a camera the ray runs from (3, 4, -100) along +z. It meets the first rectangle at (3, 4,
// 5), which is (2, 3) from its position (1, 1). In the second case undoing the quarter turn takes
// (x, y) to (y, -x), so (3, 4) becomes (4, -3).
TEST_F(RectTransformApiTest, ScreenPointsMeetTheRectanglesPlaneOrAnswerFalseWithZero)
{
    const struct
    {
        const char* what;
        Vector3 position;
        NorvaEngine::Quaternion rotation;
        bool hit;
        Vector3 world;
        Vector2 local;
    } cases[] = {
        {"facing the screen", {1, 1, 5}, {0, 0, 0, 1}, true, {3, 4, 5}, {2, 3}},
        {"turned a quarter about z", {0, 0, 0}, {0, 0, 0.70710678f, 0.70710678f}, true, {3, 4, 0}, {4, -3}},
        // Turns z into x exactly: the plane's normal is (-1, 0, 0).
        {"parallel to the ray", {0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, false, {0, 0, 0}, {0, 0}},
        {"behind the ray's start", {0, 0, -200}, {0, 0, 0, 1}, false, {0, 0, 0}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        RectTransform* rect = NewRect(c.what);
        rect->set_position(c.position);
        rect->set_rotation(c.rotation);
        // Starts at nines, so a miss passes only if the call itself writes the zeros.
        Vector3 world{9, 9, 9};
        EXPECT_EQ(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, {3, 4}, nullptr, world), c.hit) << c.what;
        ExpectVector(world, c.world, c.what);
        Vector2 local{9, 9};
        EXPECT_EQ(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {3, 4}, nullptr, local), c.hit) << c.what;
        // Compared within 1e-4, because the quarter turn works with the rounded value 0.70710678.
        EXPECT_NEAR(local.x, c.local.x, 1e-4f) << c.what;
        EXPECT_NEAR(local.y, c.local.y, 1e-4f) << c.what;
    }

    Vector3 world;
    const Raised raised = RaisedBy([&] { RectTransformUtility::ScreenPointToWorldPointInRectangle(nullptr, {3, 4}, nullptr, world); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    RectTransform* gone = NewRect("Gone");
    // back() is the object NewRect has just recorded. Its wrapper, gone, remains and raises just
    // as a null rectangle does.
    DestroyObjectChecked(FindObjectByInstanceID(m_Native.back()));
    Vector2 local;
    EXPECT_EQ(RaisedBy([&] { RectTransformUtility::ScreenPointToLocalPointInRectangle(gone, {3, 4}, nullptr, local); }).className,
              "System.NullReferenceException");
}

// On x, pivot 0.2 becomes 0.8 and position 10 becomes -10. The anchors also trade places so that
// the lower one stays lower: min is 1 - 0.6 = 0.4 and max is 1 - 0.1 = 0.9. With positions kept,
// the rectangle's own pivot is all that changes.
TEST_F(RectTransformApiTest, FlipLayoutOnAxisMirrorsThePivotAndUnlessKeptThePositionAndAnchors)
{
    const struct
    {
        const char* what;
        int32_t axis;
        bool keep;
        bool recursive;
        Vector2 pivot, position, anchorMin, anchorMax;
        bool childFlipped;
    } cases[] = {
        {"x in full", 0, false, false, {0.8f, 0.3f}, {-10, 20}, {0.4f, 0.2f}, {0.9f, 0.9f}, false},
        {"y in full", 1, false, false, {0.2f, 0.7f}, {10, -20}, {0.1f, 0.1f}, {0.6f, 0.8f}, false},
        {"x keeping positions, recursive", 0, true, true, {0.8f, 0.3f}, {10, 20}, {0.1f, 0.2f}, {0.6f, 0.9f}, true},
    };
    for (const auto& c : cases)
    {
        RectTransform* rect = NewRect(c.what);
        RectTransform* child = NewRect("Child", rect);
        Lay(rect);
        Lay(child);
        RectTransformUtility::FlipLayoutOnAxis(rect, c.axis, c.keep, c.recursive);
        ExpectVector(rect->get_pivot(), c.pivot, c.what);
        ExpectVector(rect->get_anchoredPosition(), c.position, c.what);
        ExpectVector(rect->get_anchorMin(), c.anchorMin, c.what);
        ExpectVector(rect->get_anchorMax(), c.anchorMax, c.what);
        ExpectVector(rect->get_sizeDelta(), {30, 40}, c.what);
        // Children are always mirrored in full.
        ExpectVector(child->get_pivot(), c.childFlipped ? Vector2{0.8f, 0.3f} : Vector2{0.2f, 0.3f}, c.what);
        ExpectVector(child->get_anchoredPosition(), c.childFlipped ? Vector2{-10, 20} : Vector2{10, 20}, c.what);
        ExpectVector(child->get_anchorMin(), c.childFlipped ? Vector2{0.4f, 0.2f} : Vector2{0.1f, 0.2f}, c.what);
    }

    RectTransform* rect = NewRect("Bad axis");
    // The axes are 0 and 1, so 2 is the first out of range. A null rectangle is passed over
    // without an exception.
    EXPECT_EQ(RaisedBy([&] { RectTransformUtility::FlipLayoutOnAxis(rect, 2, false, false); }).className, "System.IndexOutOfRangeException");
    EXPECT_EQ(RaisedBy([&] { RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true); }).className, "(nothing)");
    EXPECT_EQ(RaisedBy([&] { RectTransformUtility::FlipLayoutAxes(nullptr, false, true); }).className, "(nothing)");
}

// Pivot (0.2, 0.3) becomes (0.3, 0.2) and size (30, 40) becomes (40, 30) in both runs; position
// and anchors are exchanged just when keep is false.
TEST_F(RectTransformApiTest, FlipLayoutAxesSwapsPivotAndSizeAndUnlessKeptThePositionAndAnchors)
{
    for (const bool keep : {false, true})
    {
        RectTransform* rect = NewRect("Swapped");
        Lay(rect);
        RectTransformUtility::FlipLayoutAxes(rect, keep, false);
        const std::string what = keep ? "kept" : "in full";
        ExpectVector(rect->get_pivot(), {0.3f, 0.2f}, what);
        ExpectVector(rect->get_sizeDelta(), {40, 30}, what);
        ExpectVector(rect->get_anchoredPosition(), keep ? Vector2{10, 20} : Vector2{20, 10}, what);
        ExpectVector(rect->get_anchorMin(), keep ? Vector2{0.1f, 0.2f} : Vector2{0.2f, 0.1f}, what);
        ExpectVector(rect->get_anchorMax(), keep ? Vector2{0.6f, 0.9f} : Vector2{0.9f, 0.6f}, what);
    }
    ExpectVector(RectTransformUtility::GetTransposed({1, 2}), {2, 1}, "transposed");
}

// The old anchors are read before either is written, and the lower one is
// written first: the element's size changes twice, through (0.4, 0.6).
TEST_F(RectTransformApiTest, MirroringWritesTheLowerAnchorFirstFromTheOldValues)
{
    RectTransform* parent = NewRect("Canvas");
    // Gives the anchors something to span: in a parent 100 wide the panel starts at 0.5 * 100 + 30
    // = 80, drops to 50 and returns to 80.
    parent->set_sizeDelta({100, 100});
    RectTransform* rect = NewRect("Panel", parent);
    Lay(rect);
    rect->get_gameObject()->AddComponent(trx::GetTypeObject(TestClass("", "LayoutWatcher")));
    TestScripts::LayoutWatcher::s_Log.clear();
    RectTransformUtility::FlipLayoutOnAxis(rect, 0, false, false);
    const std::string& log = TestScripts::LayoutWatcher::s_Log;
    EXPECT_NE(log.find("min 0.4 max 0.6; min 0.4 max 0.9; "), std::string::npos) << log;
    // The last match must reach exactly to the end of the log, so nothing may follow it; text
    // before it is allowed.
    EXPECT_EQ(log.size() - log.rfind("min 0.4 max 0.6; min 0.4 max 0.9; "), std::string("min 0.4 max 0.6; min 0.4 max 0.9; ").size()) << log;
}

TEST_F(RectTransformApiTest, SettingTheParentPropertyOfARectTransformWarnsWithItAsContext)
{
    RectTransform* parent = NewRect("Canvas");
    RectTransform* rect = NewRect("Panel");
    NorvaEngine::Transform* plain = NewGameObject("Plain")->get_transform();
    const char* kText = "The parent of a RectTransform is being set through the parent property, which keeps its world position, rotation and scale. "
                        "Use SetParent with worldPositionStays false to keep its local layout values instead.";
    LogCapture quiet;
    // Static, so that the observer can use it without a capture. It keeps its contents between
    // runs and is therefore cleared first.
    static std::vector<LogEntry> s_Entries;
    s_Entries.clear();
    const LogEntryObserver previous = SetLogEntryObserver([](const LogEntry& entry) { s_Entries.push_back(entry); });
    rect->set_parent(parent);
    plain->set_parent(parent);
    rect->SetParentKeeping(nullptr, false);
    // Put back before the checks, since a failing ASSERT returns from the test and would leave the
    // observer installed.
    SetLogEntryObserver(previous);

    EXPECT_EQ(plain->get_parent(), parent);
    ASSERT_EQ(s_Entries.size(), 1u);
    EXPECT_EQ(s_Entries[0].message, kText);
    EXPECT_EQ(s_Entries[0].mode, 0x4200);
    EXPECT_EQ(s_Entries[0].instanceID, rect->GetInstanceID());
    s_Entries.clear();
}
} // namespace

// offsetMin is position - size * pivot and offsetMax is position + size * (1 - pivot), here (10,
// 20) and (40, 60). Setting one keeps the other, so both size and position may be rewritten.
TEST_F(RectTransformApiTest, OffsetsMoveTheCornersAgainstTheAnchorsAndTheirOwnValueChangesNothing)
{
    RectTransform* rect = NewRect("Offsets");
    rect->set_pivot({0.0f, 0.0f});
    rect->set_anchoredPosition({10.0f, 20.0f});
    rect->set_sizeDelta({30.0f, 40.0f});
    rect->set_offsetMin(rect->get_offsetMin());
    ExpectVector(rect->get_sizeDelta(), {30, 40}, "same offsetMin");
    ExpectVector(rect->get_anchoredPosition(), {10, 20}, "same offsetMin");

    // The left edge moves 5 to the right while the right edge stays at 40: the width drops to 25
    // and the position follows in full to 15.
    rect->set_offsetMin(rect->get_offsetMin() + Vector2{5.0f, 0.0f});
    ExpectVector(rect->get_sizeDelta(), {25, 40}, "offsetMin + (5, 0)");
    ExpectVector(rect->get_anchoredPosition(), {15, 20}, "offsetMin + (5, 0)");
    ExpectVector(rect->get_offsetMax(), {40, 60}, "offsetMax kept");

    // About a centred pivot the position takes half the change.
    rect->set_pivot({0.5f, 0.5f});
    const Vector2 offsetMin = rect->get_offsetMin();
    // The height grows from 40 to 50, the position takes 0.5 * 10 and reaches 25, and the lower
    // edge stays at 25 - 0.5 * 50 = 0.
    rect->set_offsetMax(rect->get_offsetMax() + Vector2{0.0f, 10.0f});
    ExpectVector(rect->get_sizeDelta(), {25, 50}, "offsetMax + (0, 10)");
    ExpectVector(rect->get_anchoredPosition(), {15, 25}, "offsetMax + (0, 10)");
    ExpectVector(rect->get_offsetMin(), offsetMin, "offsetMin kept");
}

// The pivot enters into the position, so it is set before the call. On the right edge, inset 10
// and size 100 with pivot 0.5 give -10 - 100 * 0.5 = -60.
TEST_F(RectTransformApiTest, PlaceAtParentEdgeAnchorsToTheEdgeAndAnUnknownEdgeActsAsLeft)
{
    RectTransform* right = NewRect("Right");
    right->set_pivot({0.5f, 0.5f});
    right->PlaceAtParentEdge(1, 10.0f, 100.0f);
    ExpectVector(right->get_anchorMin(), {1, 0.5f}, "edge 1 anchorMin");
    ExpectVector(right->get_anchorMax(), {1, 0.5f}, "edge 1 anchorMax");
    EXPECT_FLOAT_EQ(right->get_sizeDelta().x, 100.0f);
    EXPECT_FLOAT_EQ(right->get_anchoredPosition().x, -60.0f);

    RectTransform* left = NewRect("Left");
    RectTransform* unknown = NewRect("Unknown");
    // An off-centre pivot tells the edges apart: left gives 10 + 100 * 0.25 = 35, where right
    // would give -10 - 100 * 0.75 = -85.
    for (RectTransform* r : {left, unknown})
        r->set_pivot({0.25f, 0.5f});
    left->PlaceAtParentEdge(0, 10.0f, 100.0f);
    unknown->PlaceAtParentEdge(7, 10.0f, 100.0f);
    ExpectVector(unknown->get_anchorMin(), left->get_anchorMin(), "edge 7 anchorMin");
    ExpectVector(unknown->get_anchoredPosition(), left->get_anchoredPosition(), "edge 7 position");
    EXPECT_FLOAT_EQ(left->get_anchoredPosition().x, 35.0f);

    RectTransform* top = NewRect("Top");
    top->set_pivot({0.5f, 0.0f});
    // With the pivot on the lower side the whole height counts: -4 - 20 * (1 - 0) = -24.
    top->PlaceAtParentEdge(2, 4.0f, 20.0f);
    EXPECT_FLOAT_EQ(top->get_anchorMin().y, 1.0f);
    EXPECT_FLOAT_EQ(top->get_sizeDelta().y, 20.0f);
    EXPECT_FLOAT_EQ(top->get_anchoredPosition().y, -24.0f);
}

// The size delta is the wanted size less what the anchors span in the parent. For 400 by 300 that
// is 200 - 0.5 * 400 = 0 across and 100 - 1 * 300 = -200 upwards.
TEST_F(RectTransformApiTest, SetSizeKeepingAnchorsTakesTheParentRectangleOnlyFromARectTransform)
{
    RectTransform* parent = NewRect("Parent");
    parent->set_sizeDelta({400.0f, 300.0f});
    RectTransform* child = NewRect("Child", parent);
    child->set_anchorMin({0.25f, 0.0f});
    child->set_anchorMax({0.75f, 1.0f});
    child->SetSizeKeepingAnchors(0, 200.0f);
    EXPECT_FLOAT_EQ(child->get_sizeDelta().x, 0.0f);
    child->SetSizeKeepingAnchors(1, 100.0f);
    EXPECT_FLOAT_EQ(child->get_sizeDelta().y, -200.0f);

    ::GameObject& plain = MakeNative("Plain", "Transform");
    RectTransform* orphan = NewRect("Orphan");
    // A plain transform has no rectangle for the anchors to span, so the delta equals the wanted
    // size of 200.
    orphan->SetParentKeeping(static_cast<NorvaEngine::Transform*>(GetManagedWrapper(plain.GetTransform())), false);
    orphan->set_anchorMin({0.25f, 0.0f});
    orphan->set_anchorMax({0.75f, 1.0f});
    orphan->SetSizeKeepingAnchors(0, 200.0f);
    EXPECT_FLOAT_EQ(orphan->get_sizeDelta().x, 200.0f);

    const Vector2 before = child->get_sizeDelta();
    EXPECT_EQ(RaisedBy([&] { child->SetSizeKeepingAnchors(2, 5.0f); }).className, "System.IndexOutOfRangeException");
    ExpectVector(child->get_sizeDelta(), before, "bad axis writes nothing");
}

// With pivot (0, 1) and size (40, 20) the local rectangle covers x from 0 to 40 and y from -20 to
// 0; the world corners add the position (100, 50). The order is lower left, upper left, upper
// right, lower right.
TEST_F(RectTransformApiTest, CornersFillFourElementsAndAShortArrayIsLoggedAndLeftAsItIs)
{
    RectTransform* rect = NewRect("Corners");
    rect->set_sizeDelta({40.0f, 20.0f});
    rect->set_pivot({0.0f, 1.0f});
    rect->set_position({100.0f, 50.0f, 0.0f});

    auto* shortArray = trx::Array<Vector3>::New(3);
    (*shortArray)[0] = {7, 7, 7};
    {
        LogCapture log;
        rect->GetWorldCorners(shortArray);
        rect->GetLocalCorners(nullptr);
        EXPECT_EQ(log.Messages().size(), 2u);
    }
    ExpectVector((*shortArray)[0], {7, 7, 7}, "short array untouched");

    // A longer array is accepted; the nines at index 4 guard what lies after the corners.
    auto* corners = trx::Array<Vector3>::New(6);
    (*corners)[4] = {9, 9, 9};
    rect->GetLocalCorners(corners);
    ExpectVector((*corners)[0], {0, -20, 0}, "local lower left");
    ExpectVector((*corners)[2], {40, 0, 0}, "local upper right");
    rect->GetWorldCorners(corners);
    ExpectVector((*corners)[0], {100, 30, 0}, "world lower left");
    ExpectVector((*corners)[1], {100, 50, 0}, "world upper left");
    ExpectVector((*corners)[2], {140, 50, 0}, "world upper right");
    ExpectVector((*corners)[3], {140, 30, 0}, "world lower right");
    ExpectVector((*corners)[4], {9, 9, 9}, "past the four untouched");
    const NorvaEngine::Rect r = rect->get_rect();
    EXPECT_FLOAT_EQ(r.y, -20.0f);
    EXPECT_FLOAT_EQ(r.width, 40.0f);
}

// The rectangle is 100 wide and high around (200, 100), so it reaches from 150 to 250 and from 50
// to 150. Its corner (250, 150) counts as inside, x = 251 does not.
TEST_F(RectTransformApiTest, ScreenPointTestsAndPixelSnappingTakeMissingObjectsQuietly)
{
    RectTransform* rect = NewRect("Hit");
    rect->set_sizeDelta({100.0f, 100.0f});
    rect->set_position({200.0f, 100.0f, 0.0f});
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, {210.0f, 90.0f}, nullptr));
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, {250.0f, 150.0f}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, {251.0f, 100.0f}, nullptr));

    const Vector2 point{3.25f, 4.75f};
    ExpectVector(RectTransformUtility::PixelAdjustPoint(point, rect, nullptr), point, "no canvas");
    const NorvaEngine::Rect unchanged = RectTransformUtility::PixelAdjustRect(rect, nullptr);
    EXPECT_FLOAT_EQ(unchanged.x, -50.0f);
    EXPECT_FLOAT_EQ(unchanged.width, 100.0f);
    const NorvaEngine::Rect none = RectTransformUtility::PixelAdjustRect(nullptr, nullptr);
    EXPECT_FLOAT_EQ(none.width, 0.0f);

    ::GameObject& gone = MakeNative("Gone", "RectTransform");
    auto* destroyed = static_cast<RectTransform*>(GetManagedWrapper(gone.GetTransform()));
    DestroyObjectChecked(&gone);
    // The inner check wants false and the outer one wants no exception, unlike the plane
    // conversions, which raise for a destroyed rectangle.
    EXPECT_EQ(RaisedBy([&] { EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(destroyed, {0, 0}, nullptr)); }).className, "(nothing)");
}

// The event fires when the rectangle transform is made and again when its object is deactivated,
// passing the transform's managed wrapper to each subscriber in the order they were added.
TEST_F(RectTransformApiTest, AwakenedAndDeactivatedRectTransformsAskTheirSubscribersInOrder)
{
    std::string calls;
    RectTransform* seen = nullptr;
    auto* first = trx::MakeClosureDelegate<NorvaEngine::ReapplyDrivenProperties>([&calls, &seen](RectTransform* driven) {
        calls += "first;";
        seen = driven;
    });
    auto* second = trx::MakeClosureDelegate<NorvaEngine::ReapplyDrivenProperties>([&calls](RectTransform*) { calls += "second;"; });
    RectTransform::add_reapplyDrivenProperties(first);
    RectTransform::add_reapplyDrivenProperties(second);

    ::GameObject& panel = MakeNative("Driven", "RectTransform");
    EXPECT_EQ(calls, "first;second;");
    EXPECT_EQ(seen, GetManagedWrapper(panel.GetTransform()));
    panel.Deactivate(1);
    EXPECT_EQ(calls, "first;second;first;second;");

    // Both delegates refer to locals of this test, so they must leave the static event before it
    // returns, or a later rectangle would call into them. The null send shows that the second
    // still listens.
    RectTransform::remove_reapplyDrivenProperties(first);
    RectTransform::SendReapplyDrivenProperties(nullptr);
    EXPECT_EQ(calls, "first;second;first;second;second;");
    RectTransform::remove_reapplyDrivenProperties(second);
    EXPECT_EQ(RectTransform::reapplyDrivenProperties, nullptr);

    // The tracker records nothing and raises for nothing.
    NorvaEngine::DrivenPropertiesTracker tracker;
    tracker.Add(nullptr, nullptr, -1);
    tracker.Clear();
}
