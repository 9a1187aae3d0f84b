/*
 * Builds small hierarchies of rectangle transforms in a scene owned by the fixture and checks the
 * layout that follows from anchors, pivot, size delta and parent. Sizes follow one rule: the
 * anchor span within the parent plus the size delta. Messages sent by the objects land in a static
 * log, which tests clear just before the step they examine. The last tests swap global hooks, the
 * scripting manager, the reapply handler and the animation interface, and put them back or clear
 * them at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/core/object/GameManagerTable.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/ModuleInterfaces.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/player/objects/GenericPropertyBinding.h"
#include "Tests/Runtime/core/transform/TransformTestScene.h"
#include "Tests/common/LogCapture.h"
#include "Tests/common/RecordingAnimation.h"

namespace
{
// Steps through neighbouring floats by adding to the bit pattern. For a positive value, a positive
// count moves up and a negative one moves down; memcpy reads the bits without breaking the
// aliasing rules.
float Ulps(float value, int32_t ulps)
{
    int32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    bits += ulps;
    std::memcpy(&value, &bits, sizeof(bits));
    return value;
}

class RectTransformTest : public testing::Test
{
protected:
    UI::RectTransform* AddRect(const char* name, UI::RectTransform* parent = nullptr)
    {
        // The object is created with a RectTransform as its transform, and the static_cast below
        // relies on that.
        GameObject* gameObject = scene.Add(name, parent != nullptr ? parent->GetGameObjectPtr() : nullptr, "RectTransform");
        return static_cast<UI::RectTransform*>(gameObject->GetTransform());
    }

    // The log is static and outlives each fixture, so entries of an earlier test would otherwise
    // still be there.
    void SetUp() override { TransformMessageRecorder::s_Log.clear(); }

    TransformTestScene scene;
};

TEST(RectTransformCompare, UlpDistance)
{
    EXPECT_TRUE(UI::CompareApproximatelyUlps(1.0f, Ulps(1.0f, 10), 10));
    EXPECT_FALSE(UI::CompareApproximatelyUlps(1.0f, Ulps(1.0f, 11), 10));
    // The two zeros have bit patterns far apart yet must compare equal. The next pair, the
    // smallest values on either side of zero, must differ although they are numerically only two
    // steps apart: closeness does not reach across the sign.
    EXPECT_TRUE(UI::CompareApproximatelyUlps(0.0f, -0.0f, 10));
    EXPECT_FALSE(UI::CompareApproximatelyUlps(1e-45f, -1e-45f, 10));
}

TEST_F(RectTransformTest, DefaultsCentreInTheParentRect)
{
    UI::RectTransform* parent = AddRect("Parent");
    UI::RectTransform* child = AddRect("Child", parent);
    EXPECT_EQ(parent->GetRect(), Rectf(-50, -50, 100, 100));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(child->GetRect(), Rectf(-50, -50, 100, 100));

    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    // With the anchors at the parent's corners the span is already 100, so the default delta of
    // 100 would make the child 200 wide; 0 makes it match the parent.
    child->SetSizeDelta(Vector2f(0, 0));
    EXPECT_EQ(child->GetRect(), Rectf(-50, -50, 100, 100));
    // The local position is where the pivot sits, so moving the pivot to the lower left corner
    // moves it from the centre to (-50, -50).
    child->SetPivot(Vector2f(0, 0));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(-50, -50, 0));
}

TEST_F(RectTransformTest, SetterWithinFewUlpsDoesNothing)
{
    UI::RectTransform* rect = AddRect("Rect");
    TransformTestScene::Record(*rect->GetGameObjectPtr());
    rect->SetAnchoredPosition(Vector2f(10, 20));
    // Drops what the first, real change logged, so the empty log below speaks only for the second
    // call.
    TransformMessageRecorder::s_Log.clear();

    // Five ulps either way count as no change: the stored value stays exactly (10, 20) and no
    // message goes out.
    rect->SetAnchoredPosition(Vector2f(Ulps(10.0f, 5), Ulps(20.0f, -5)));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(10, 20));
    EXPECT_TRUE(TransformMessageRecorder::s_Log.empty());
}

TEST_F(RectTransformTest, SizeChangeLaysOutChildrenFirst)
{
    UI::RectTransform* root = AddRect("Root");
    UI::RectTransform* child = AddRect("Child", root);
    UI::RectTransform* grandchild = AddRect("Grandchild", child);
    for (UI::RectTransform* r : {root, child, grandchild})
    {
        r->SetAnchorMin(Vector2f(0, 0));
        r->SetAnchorMax(Vector2f(1, 1));
        TransformTestScene::Record(*r->GetGameObjectPtr());
    }
    // Changing the anchors can log messages as well, so the log is emptied before the one change
    // under test.
    TransformMessageRecorder::s_Log.clear();

    root->SetSizeDelta(Vector2f(300, 200));
    std::vector<std::string> dimensions;
    for (const std::string& entry : TransformMessageRecorder::s_Log)
    {
        if (entry.rfind("Dimensions:", 0) == 0)
            dimensions.push_back(entry);
    }
    // The innermost object reports first and the resized root last, so when a parent hears of its
    // new size its children are already laid out.
    EXPECT_EQ(dimensions, (std::vector<std::string>{"Dimensions:Grandchild", "Dimensions:Child", "Dimensions:Root"}));
    // Each level adds its default delta of 100 to the full span of its parent: 300 x 200 at the
    // root, 400 x 300 for the child and 500 x 400 here, centred on the pivot.
    EXPECT_EQ(grandchild->GetRect(), Rectf(-250, -200, 500, 400));
}

TEST_F(RectTransformTest, MovingByPositionShiftsTheAnchoredPosition)
{
    UI::RectTransform* parent = AddRect("Parent");
    UI::RectTransform* child = AddRect("Child", parent);
    child->SetAnchoredPosition(Vector2f(5, 5));
    child->SetPosition(Vector3f(15, -5, 0));
    // The parent sits at the origin and the anchors and pivot are centred, so world, local and
    // anchored position coincide; the earlier (5, 5) is replaced, not added to.
    EXPECT_EQ(child->GetAnchoredPosition(), Vector2f(15, -5));
    EXPECT_EQ(child->GetLocalPosition(), Vector3f(15, -5, 0));
}

TEST_F(RectTransformTest, ReparentingKeepsWorldRectangle)
{
    UI::RectTransform* small = AddRect("Small");
    UI::RectTransform* large = AddRect("Large");
    large->SetSizeDelta(Vector2f(400, 400));
    large->SetLocalPosition(Vector3f(100, 0, 0));
    UI::RectTransform* child = AddRect("Child", small);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    // Taken before the move, because SetParent must rewrite the size delta and the local position
    // to keep these two unchanged under a parent of another size and place.
    const Rectf rect = child->GetRect();
    const Vector3f position = child->GetPosition();

    ASSERT_TRUE(child->SetParent(large));
    EXPECT_EQ(child->GetRect(), rect);
    EXPECT_EQ(child->GetPosition(), position);
    // 200 wide under Small (span 100 plus the default 100); Large spans 400.
    EXPECT_EQ(child->GetSizeDelta(), Vector2f(-200, -200));
}
}

// Kept at file scope because the handler is a plain function that receives the rectangle and no
// user data.
static std::vector<InstanceID> s_Reapplied;
static void RecordReapply(UI::RectTransform& rect)
{
    s_Reapplied.push_back(rect.GetInstanceID());
}

TEST_F(RectTransformTest, ReapplyingDrivenPropertiesNeedsScriptsAndReportsAMissingHandlerOnce)
{
    const char* kMissing = "no handler re-applies driven properties";
    UI::RectTransform* rect = AddRect("Driven");
    // The manager slot is global, so its content is saved here and restored at the end of the
    // test.
    Object* previous = GetGameManager(kManagedManagerIndex);
    SetGameManager(kManagedManagerIndex, nullptr);
    {
        LogCapture log;
        rect->AwakeAfterLoad(0);
        EXPECT_FALSE(log.Contains(kMissing));
    }

    // Any object stands in for the scripting manager: only its presence counts.
    SetGameManager(kManagedManagerIndex, rect->GetGameObjectPtr());
    SetReapplyDrivenPropertiesHandler(nullptr);
    {
        LogCapture log;
        rect->AwakeAfterLoad(0);
        rect->Deactivate(1);
        // Loading and deactivating both ask for the handler, yet the missing one is reported a
        // single time.
        EXPECT_EQ(log.Count(kMissing), 1u);
    }
    s_Reapplied.clear();
    SetReapplyDrivenPropertiesHandler(&RecordReapply);
    rect->AwakeAfterLoad(0);
    rect->Deactivate(0);
    // Once a handler is set, each of the two calls reaches it, so the same id appears twice.
    EXPECT_EQ(s_Reapplied, std::vector<InstanceID>({rect->GetInstanceID(), rect->GetInstanceID()}));

    SetReapplyDrivenPropertiesHandler(nullptr);
    SetGameManager(kManagedManagerIndex, previous);
}

TEST_F(RectTransformTest, AnimationDrivesTheLocalDepthThroughBindingKind28)
{
    RecordingAnimation animation;
    // The recorder must be installed first, since registration hands the binding to the current
    // animation interface.
    SetIAnimation(&animation);
    UI::RectTransform::RegisterAnimationBinding();
    ASSERT_NE(nullptr, animation.binding);
    EXPECT_EQ(224, animation.registeredClass);
    EXPECT_EQ(28, animation.registeredKind);

    GenericBinding binding;
    EXPECT_FALSE(animation.binding->GenerateBinding("m_LocalPosition.x", false, binding));
    EXPECT_FALSE(animation.binding->GenerateBinding("m_LocalPosition.z", true, binding));
    // Only this combination is accepted: the x component was refused, and so was the same z name
    // with true as the second argument.
    ASSERT_TRUE(animation.binding->GenerateBinding("m_LocalPosition.z", false, binding));
    UI::RectTransform* rect = AddRect("Animated");
    int32_t index = -1;
    EXPECT_EQ(100002, BindForTest(*animation.binding, *rect, binding, index));
    rect->SetSizeDelta(Vector2f(20.0f, 10.0f));
    // Read after the resize, so the check below shows that writing the depth leaves x and y as the
    // layout set them.
    const Vector3f before = rect->GetLocalPosition();
    BoundCurve bound;
    bound.SetPayload(index);
    bound.targetObject = rect;
    animation.binding->SetFloatValue(bound, 7.5f);
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(before.x, before.y, 7.5f));
    EXPECT_EQ(animation.binding->GetFloatValue(bound), 7.5f);
    // Not a rectangle transform: read as 0, never written.
    bound.targetObject = rect->GetGameObjectPtr();
    EXPECT_EQ(animation.binding->GetFloatValue(bound), 0.0f);
    animation.binding->SetFloatValue(bound, 1.0f);

    // Unregistering comes while the recorder is still installed, so it can see the binding go; the
    // interface is then cleared because the recorder is a local of this test.
    UI::RectTransform::UnregisterAnimationBinding();
    EXPECT_EQ(nullptr, animation.binding);
    SetIAnimation(nullptr);
}
