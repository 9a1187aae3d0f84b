/*
 * Exercises object lifetime and lookup helpers on live game objects: delayed destruction, the
 * unload of the previous scene, and the main camera and hierarchy path queries. Objects come from
 * the fixture's AddGameObject, which tracks them by instance ID, so a test may destroy some itself
 * and tear-down skips those. Where an object is expected to disappear, its ID is saved first and
 * the check goes through the ID, because the pointer is no longer usable.
 */
#include <gtest/gtest.h>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/objects/GameObjectQueries.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/player/objects/ObjectCloning.h"
#include "Runtime/player/loading/UnloadPreviousSceneObjects.h"
#include "Tests/Runtime/player/PlayerTestSupport.h"

namespace
{
class LifecyclePlayerTest : public PlayerTest
{
};
}

TEST_F(LifecyclePlayerTest, DelayedDestructionDestroysOnceAndIgnoresObjectsAlreadyGone)
{
    GameObject* doomed = AddGameObject("doomed");
    GameObject* early = AddGameObject("early");
    const InstanceID doomedID = doomed->GetInstanceID();
    DestroyObjectDelayed(doomed, 0.0f);
    DestroyObjectDelayed(early, 0.0f);
    // The call queued for this object is still pending here. The update has to drop it without
    // touching the destroyed object, and the final count of 0 covers both calls.
    DestroyObjectChecked(early);

    m_DelayedCalls->Update(DelayedCallManager::kRunFixedFrameRate);
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(doomedID));
    EXPECT_EQ(0u, m_DelayedCalls->GetCallCount());
}

TEST_F(LifecyclePlayerTest, UnloadingThePreviousSceneKeepsPersistentAndKeptObjects)
{
    GameObject* root = AddGameObject("root");
    GameObject* child = AddGameObject("child");
    child->GetTransform()->SetParent(root->GetTransform());
    GameObject* kept = AddGameObject("kept");
    // The flag value is the one difference between this root object and the one above, so it alone
    // decides which survives.
    kept->SetHideFlags(4);
    const InstanceID rootID = root->GetInstanceID();
    const InstanceID childID = child->GetInstanceID();

    UnloadPreviousSceneObjects();
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(rootID));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(childID));
    EXPECT_TRUE(DoesObjectWithInstanceIDExist(kept->GetInstanceID()));
    // The flags are cleared before tear-down destroys the object through its tracked ID.
    kept->SetHideFlags(0);
}

TEST_F(LifecyclePlayerTest, MainCameraSkipsDisabledCamerasAndPathsNameTheHierarchy)
{
    GameObject* disabledHolder = AddGameObject("Off");
    GameObject* enabledHolder = AddGameObject("On");
    Norva::Component* off = AddComponent(*disabledHolder, ClassID::Camera, nullptr);
    Norva::Component* on = AddComponent(*enabledHolder, ClassID::Camera, nullptr);
    ASSERT_NE(nullptr, off);
    ASSERT_NE(nullptr, on);
    off->SetEnabled(false);
    disabledHolder->SetTag(5);
    // Both holders carry the same tag, so the enabled state alone decides between the two cameras.
    // Once the second tag is cleared, the one tagged camera left is disabled and the result is
    // null.
    enabledHolder->SetTag(5);
    EXPECT_EQ(on, FindMainCamera());
    enabledHolder->SetTag(0);
    EXPECT_EQ(nullptr, FindMainCamera());

    enabledHolder->GetTransform()->SetParent(disabledHolder->GetTransform());
    EXPECT_EQ("Off/On", GetHierarchyPath(on));
    EXPECT_EQ("Scene hierarchy path \"Off/On\"", GetSceneHierarchyPathText(enabledHolder));
    // The inexact search accepts a Camera as a kind of Behaviour. The exact one wants the very
    // class and finds none on either holder.
    EXPECT_EQ(on, GetComponentInParents(*enabledHolder, ClassID::Behaviour));
    EXPECT_EQ(nullptr, GetComponentInParentsExact(*enabledHolder, ClassID::Behaviour));
    EXPECT_EQ("null", GetObjectDisplayName(nullptr));
    EXPECT_EQ("On (NorvaEngine.Camera)", GetObjectDisplayName(on));
    DestroyObjectChecked(on);
    // With its own camera gone, the search climbs from "On" to "Off" and returns that camera
    // although it is disabled.
    EXPECT_EQ(off, GetComponentInParentsExact(*enabledHolder, ClassID::Camera));
}
