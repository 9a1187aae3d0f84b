/*
 * Exercises game objects through their life: layers, activation order, merging of transforms,
 * repair of component lists, messages and destruction. Scenes are built with TestScene, and the
 * test components record the calls and messages that reach them. Several tests attach components
 * through unchecked or internal calls to create states that CheckConsistency or MergeTransforms
 * must then resolve. The later tests destroy objects from inside a message handler and walk a very
 * deep parent chain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Tests/Runtime/core/object/ComponentTestClasses.h"
#include "Tests/common/LogCapture.h"

namespace
{
class GameObjectTest : public testing::Test
{
protected:
    // The event list is static and outlives a test. The previous scene's teardown may have added
    // to it, so each test starts by clearing it.
    void SetUp() override { TestComponent::s_Events.clear(); }

    TestScene scene;
};

TEST_F(GameObjectTest, SetLayerRefusesLayersFrom32On)
{
    GameObject* gameObject = scene.Add("Layered");
    TestReceiver* receiver = scene.AddComponent<TestReceiver>(*gameObject);
    LogCapture log;

    gameObject->SetLayer(31);
    // Refused outright: the layer stays 31 and no message is sent, so the receiver counts only the
    // first change.
    gameObject->SetLayer(32);

    EXPECT_EQ(gameObject->GetLayer(), 31u);
    EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
    EXPECT_EQ(receiver->layersChanged, 1);
}

TEST_F(GameObjectTest, DeactivationReachesChildComponentsBeforeParentComponents)
{
    GameObject* root = scene.Add("Root");
    GameObject* child = scene.Add("Child", root);
    GameObject* grandchild = scene.Add("Grandchild", child);
    for (GameObject* gameObject : {root, child, grandchild})
        scene.AddComponent<TestComponent>(*gameObject);
    // Attaching components to active objects records awake events, which would otherwise mix with
    // the deactivations below.
    TestComponent::s_Events.clear();

    root->Deactivate(0);
    EXPECT_EQ(TestComponent::s_Events, (std::vector<std::string>{"deactivate:Grandchild", "deactivate:Child", "deactivate:Root"}));
    EXPECT_FALSE(grandchild->IsActiveInHierarchy());
    // Only the root's own flag changed. The grandchild is inactive through its parent and keeps
    // its own flag, so activating the root brings it back.
    EXPECT_TRUE(grandchild->IsSelfActive());
    EXPECT_EQ(FindActiveTransformWithPath("Root/Child/Grandchild"), nullptr);

    TestComponent::s_Events.clear();
    root->Activate();
    // Activation also works from the deepest child upwards. The 8 is the mode that Activate passes
    // to AwakeAfterLoad.
    EXPECT_EQ(TestComponent::s_Events, (std::vector<std::string>{"awake8:Grandchild", "awake8:Child", "awake8:Root"}));
    EXPECT_EQ(FindActiveTransformWithPath("Root/Child/Grandchild"), grandchild->GetTransform());
}

TEST_F(GameObjectTest, ActivatingDuringOwnDeactivationIsRefused)
{
    GameObject* gameObject = scene.Add("Reentrant");
    TestComponent* component = scene.AddComponent<TestComponent>(*gameObject);
    // Runs while Deactivate is still in progress on the same object. The nested Activate must be
    // refused with an error, and the outer call must still finish and reset the activation state
    // to 0.
    component->onDeactivate = [](TestComponent& self) { self.GetGameObject().Activate(); };
    LogCapture log;

    gameObject->Deactivate(0);

    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
    EXPECT_EQ(gameObject->GetActivationState(), 0);
    // Cleared so that no later deactivation, for instance during teardown, runs the hook again.
    component->onDeactivate = nullptr;
}

TEST_F(GameObjectTest, DestroyedGameObjectCannotBeActivatedAgain)
{
    GameObject* gameObject = scene.Add("Doomed");
    // The object stays marked as being destroyed when the test ends, which is the case TestScene's
    // destructor handles separately.
    gameObject->WillDestroy();
    gameObject->Deactivate(0);
    LogCapture log;

    gameObject->Activate();

    EXPECT_TRUE(log.Contains("GameObjects can not be made active when they are being destroyed."));
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActive)
{
    GameObject* prefab = scene.AddBare("Prefab");
    prefab->SetIsPersistent(true);
    prefab->Activate();

    // Activate still sets the object's own flag, but a persistent object neither counts as active
    // in the hierarchy nor joins the list of active objects.
    EXPECT_TRUE(prefab->IsSelfActive());
    EXPECT_FALSE(prefab->IsActiveInHierarchy());
    EXPECT_FALSE(prefab->GetActiveListNode().IsLinked());
}

struct MergeCase
{
    bool rectFirst;
    bool preferPlainTransform;
    bool rectKept;
};

TEST_F(GameObjectTest, MergeTransformsKeepsOneTransformAtIndexZero)
{
    // Without the preference, the rect transform wins in either order. With it, the transform
    // added second is the one kept: the rect one in the third row, the plain one in the fourth.
    const MergeCase cases[] = {
        {false, false, true},
        {true, false, true},
        {false, true, true},
        {true, true, false},
    };
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rectFirst " << c.rectFirst << " preferPlain " << c.preferPlainTransform);
        GameObject* gameObject = scene.AddBare("Merged");
        // Occupies index 0 first, so the merge also has to move the kept transform to the front.
        gameObject->AddComponentUnchecked(static_cast<Norva::Component*>(Object::Produce(TypeOf<TestComponent>(), 0, kMemBaseObject, kCreateOnMainThread)));
        Transform* transforms[2];
        for (int i = 0; i < 2; ++i)
        {
            // True for the slot that gets the rect transform. With rectFirst false, i = 0 gives
            // true == false, a plain one, and i = 1 gives false == false, the rect one.
            const bool rect = (i == 0) == c.rectFirst;
            const TypeRecord* type = rect ? TypeOf<TestRectTransform>() : TypeOf<Transform>();
            transforms[i] = static_cast<Transform*>(Object::Produce(type, 0, kMemBaseObject, kCreateOnMainThread));
            transforms[i]->SetLocalPosition(Vector3f(float(i + 1), 0.0f, 0.0f));
            gameObject->AddComponentUnchecked(transforms[i]);
        }
        Transform* children[2] = {scene.Add("A")->GetTransform(), scene.Add("B")->GetTransform()};
        children[0]->SetParent(transforms[0]);
        children[1]->SetParent(transforms[1]);

        // Returns false although the merge takes place, so the outcome is read from the component
        // list below.
        EXPECT_FALSE(gameObject->MergeTransforms(c.preferPlainTransform, false));

        ASSERT_EQ(gameObject->GetComponentCount(), 2u);
        Transform* kept = gameObject->GetTransform();
        EXPECT_EQ(&gameObject->GetComponentAtIndex(0), kept);
        EXPECT_EQ(kept->Is<TestRectTransform>(), c.rectKept);
        const int droppedIndex = kept == transforms[0] ? 1 : 0;
        // The kept transform takes over the dropped one's position. The two start at x = 1 and x =
        // 2, so if transforms[0] is kept, droppedIndex is 1 and x must be 2.
        EXPECT_EQ(kept->GetLocalPosition().x, float(droppedIndex + 1));
        ASSERT_EQ(kept->GetChildrenCount(), 2u);
        EXPECT_EQ(children[0]->GetParent(), kept);
        EXPECT_EQ(children[1]->GetParent(), kept);
    }
}

TEST_F(GameObjectTest, MergeTransformsLeavesPersistentObjectsAlone)
{
    GameObject* prefab = scene.AddBare("Prefab");
    prefab->AddComponentUnchecked(static_cast<Norva::Component*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread)));
    prefab->AddComponentUnchecked(static_cast<Norva::Component*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateOnMainThread)));
    // Set only after both transforms are attached. The merge then has to leave the pair as it is.
    prefab->SetIsPersistent(true);

    EXPECT_FALSE(prefab->MergeTransforms(false, false));
    EXPECT_EQ(prefab->GetComponentCount(), 2u);
}

TEST_F(GameObjectTest, CheckConsistencyRemovesDuplicateComponent)
{
    GameObject* gameObject = scene.Add("Dup");
    Norva::Component* component =
        static_cast<Norva::Component*>(Object::Produce(TypeOf<TestComponent>(), 0, kMemBaseObject, kCreateOnMainThread));
    gameObject->AddComponentUnchecked(component);
    // The same pointer is listed twice, which makes three entries with the Transform. The repair
    // drops one entry but must not destroy the component that the other still refers to.
    gameObject->AddComponentUnchecked(component);
    LogCapture log;

    gameObject->CheckConsistency();

    EXPECT_TRUE(log.Contains("Object GameObject (named 'Dup') has multiple entries of the same TestComponent component. Removing it!"));
    ASSERT_EQ(gameObject->GetComponentCount(), 2u);
    EXPECT_EQ(gameObject->GetComponentIndex(component), 1);
}

// A stored list of tens of thousands of entries made loading quadratic: the
// duplicates went pairwise with one error line each, and every component's
// awakening looked through the whole list.
TEST_F(GameObjectTest, CheckConsistencyBoundsAHostileComponentList)
{
    GameObject* gameObject = scene.Add("Crowded");
    auto produce = [] {
        return static_cast<Norva::Component*>(Object::Produce(TypeOf<TestComponent>(), 0, kMemBaseObject, kCreateOnMainThread));
    };
    Norva::Component* repeated = produce();
    for (int i = 0; i < 5000; ++i)
        gameObject->AddComponentUnchecked(repeated);
    // IDs instead of pointers, since the components past the limit are destroyed by the check and
    // can only be looked up afterwards.
    std::vector<InstanceID> extra;
    for (size_t i = 0; i < GameObject::kMaxLoadedComponents + 100; ++i)
    {
        Norva::Component* component = produce();
        extra.push_back(component->GetInstanceID());
        gameObject->AddComponentUnchecked(component);
    }
    LogCapture log;

    gameObject->CheckConsistency();

    // 4999 surplus entries give a single line, and so do all the components dropped past the
    // limit.
    EXPECT_EQ(log.Count("has multiple entries of the same TestComponent component. Removing it!"), 1u);
    EXPECT_EQ(log.Count("Component could not be loaded"), 1u);
    ASSERT_EQ(gameObject->GetComponentCount(), GameObject::kMaxLoadedComponents);
    EXPECT_EQ(&gameObject->GetComponentAtIndex(0), gameObject->GetTransform());
    EXPECT_EQ(&gameObject->GetComponentAtIndex(1), repeated);
    // The entries past the limit took their components along.
    const size_t keptExtra = GameObject::kMaxLoadedComponents - 2;
    for (size_t i = 0; i < extra.size(); ++i)
        EXPECT_EQ(FindObjectByInstanceID(extra[i], true) != nullptr, i < keptExtra) << i;
}

TEST_F(GameObjectTest, AStoredLayerPastTheLastIsClamped)
{
    GameObject* gameObject = scene.Add("Layered");
    LogCapture log;
    // Loading differs from SetLayer, which refuses a bad layer and keeps the old one: a stored 40
    // becomes 31, and the mask follows as bit 31.
    JsonReadTransfer reader("{\"m_Layer\": 40, \"m_Name\": \"Layered\"}", 0, kMemTempAlloc, false);
    gameObject->TransferJsonRead(reader);

    EXPECT_EQ(gameObject->GetLayer(), 31u);
    EXPECT_EQ(gameObject->GetLayerMask(), 1u << 31);
    EXPECT_TRUE(log.Contains("The game object 'Layered' is stored in layer 40; there are only 32 layers, so it is put in layer 31."));
}

TEST_F(GameObjectTest, CheckConsistencyAddsMissingTransform)
{
    GameObject* gameObject = scene.AddBare("NoTransform");
    gameObject->AddComponentUnchecked(static_cast<Norva::Component*>(Object::Produce(TypeOf<TestComponent>(), 0, kMemBaseObject, kCreateOnMainThread)));
    LogCapture log;

    gameObject->CheckConsistency();

    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!"));
    ASSERT_EQ(gameObject->GetComponentCount(), 2u);
    // The added Transform goes to index 0, ahead of the component that was there first.
    EXPECT_EQ(&gameObject->GetComponentAtIndex(0), gameObject->GetTransform());
}

TEST_F(GameObjectTest, RemovedComponentIsAnnouncedToTheOthers)
{
    GameObject* gameObject = scene.Add("Owner");
    TestReceiver* receiver = scene.AddComponent<TestReceiver>(*gameObject);
    TestComponent* leaving = scene.AddComponent<TestComponent>(*gameObject);

    // Detaches the component without destroying it. It lives on without a game object, so the
    // scene no longer takes it along and the test destroys it at the end.
    gameObject->RemoveComponentAt(static_cast<size_t>(gameObject->GetComponentIndex(leaving)));

    EXPECT_EQ(receiver->removed, std::vector<Object*>{leaving});
    EXPECT_EQ(leaving->GetGameObjectPtr(), nullptr);
    DestroyObjectChecked(leaving);
}

TEST_F(GameObjectTest, ComponentsTakeTheGameObjectsName)
{
    GameObject* gameObject = scene.Add("Named");
    TestComponent* component = scene.AddComponent<TestComponent>(*gameObject);
    // A component has no name of its own here: the call renames the game object, and both report
    // the new name.
    component->SetName("Renamed");
    EXPECT_STREQ(gameObject->GetName(), "Renamed");
    EXPECT_STREQ(component->GetName(), "Renamed");
}

TEST(Behaviour, JoinsTheManagersOnlyWhileEnabledAndActive)
{
    TestScene scene;
    GameObject* gameObject = scene.Add("Behaving");
    TestBehaviour* behaviour = scene.AddComponent<TestBehaviour>(*gameObject);
    EXPECT_TRUE(behaviour->HasEnabledFlag());
    EXPECT_FALSE(gameObject->GetTransform()->HasEnabledFlag());
    {
        LogCapture log;
        gameObject->GetTransform()->SetEnabled(false);
        EXPECT_TRUE(log.Contains("Component of class 'Transform' does not support SetEnabled calls. Do not call SetEnabled on this class."));
    }
    EXPECT_EQ(behaviour->addCount, 1);

    // Joining needs the enabled flag and an active object together. Disabling leaves once,
    // deactivating while disabled leaves no second time, and enabling while inactive does not
    // join. Only the Activate below raises addCount to 2.
    behaviour->SetEnabled(false);
    EXPECT_EQ(behaviour->removeCount, 1);
    gameObject->Deactivate(0);
    behaviour->SetEnabled(true);
    EXPECT_EQ(behaviour->addCount, 1);
    gameObject->Activate();
    EXPECT_EQ(behaviour->addCount, 2);
    gameObject->Deactivate(0);
    EXPECT_EQ(behaviour->removeCount, 2);
}

// A handler that destroys its own game object, or the other receiver on it,
// ends the change that sent the message without touching freed memory.
struct DestroyFromHandlerCase
{
    const char* change;
    bool destroySelf;
};

TEST_F(GameObjectTest, HandlerDestroyingItsGameObjectOrAnotherComponentEndsTheChangeSafely)
{
    const DestroyFromHandlerCase cases[] = {
        {"SetLayer", true}, {"SetLayer", false}, {"SetParent", true}, {"SetParent", false}, {"rect resize", true}, {"rect resize", false},
    };
    for (const DestroyFromHandlerCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.change << (c.destroySelf ? " destroying its game object" : " destroying a sibling"));
        // Each change reaches the hook through another message: SetLayer through kOnLayersChanged,
        // SetParent through kOnBeforeTransformParentChanged and the resize through
        // kOnRectTransformDimensionsChange. Only the resize needs a RectTransform.
        const bool rect = std::string(c.change) == "rect resize";
        GameObject* gameObject = CreateGameObject("Receiver", rect ? "RectTransform" : "Transform", nullptr);
        const InstanceID gameObjectID = gameObject->GetInstanceID();
        GameObject* newParent = scene.Add("NewParent");
        TestReceiver* first = scene.AddComponent<TestReceiver>(*gameObject);
        TestReceiver* second = static_cast<TestReceiver*>(Object::Produce(TypeOf<TestReceiver>(), 0, kMemBaseObject, kCreateOnMainThread));
        gameObject->AddComponentInternal(second);
        // Both IDs are taken before the change. Afterwards the pointers may refer to destroyed
        // objects, so survival is checked by lookup.
        const InstanceID secondID = second->GetInstanceID();
        if (c.destroySelf)
            first->onMessage = [](TestReceiver& self) { DestroyObjectChecked(&self.GetGameObject()); };
        else
            first->onMessage = [second](TestReceiver& self) {
                // One change may send more than one message, and a second run would destroy the
                // same component again through a stale pointer. Clearing the hook from inside
                // itself works because RunHook calls a copy.
                self.onMessage = nullptr;
                DestroyObjectChecked(second);
            };

        if (std::string(c.change) == "SetLayer")
            gameObject->SetLayer(3);
        else if (std::string(c.change) == "SetParent")
            EXPECT_EQ(gameObject->GetTransform()->SetParent(newParent->GetTransform()), !c.destroySelf);
        else
            static_cast<UI::RectTransform*>(gameObject->GetTransform())->SetSizeDelta(Vector2f(33.0f, 44.0f));

        EXPECT_EQ(FindObjectByInstanceID(gameObjectID) != nullptr, !c.destroySelf);
        EXPECT_EQ(FindObjectByInstanceID(secondID), nullptr);
        if (!c.destroySelf)
        {
            // The Transform and the first receiver remain. These pointers may be used only in this
            // branch, where the game object survived.
            EXPECT_EQ(gameObject->GetComponentCount(), 2u);
            EXPECT_GE(first->messages, 1);
            DestroyObjectChecked(gameObject);
        }
    }
}

// Activation walks a parent chain of any depth with a stack of its own.
TEST_F(GameObjectTest, DeepChainDeactivatesAndReactivates)
{
    constexpr int kDepth = 100000;
    GameObject* root = scene.Add("Root");
    std::vector<GameObject*> chain{root};
    // Linked through the object links only, as a scene file links them.
    for (int i = 1; i < kDepth; ++i)
    {
        // The scene tracks only the root. The other links are released through it when the root is
        // destroyed below.
        GameObject* gameObject = CreateGameObject("Link", "Transform", nullptr);
        Transform* parent = chain.back()->GetTransform();
        // The internal calls set one side of the link each. Both the parent pointer and the
        // parent's child list are needed, since activation travels down and paths and destruction
        // rely on the same structure.
        gameObject->GetTransform()->SetParentInternal(parent);
        parent->GetChildrenInternal().push_back(gameObject->GetTransform());
        chain.push_back(gameObject);
    }
    GameObject* leaf = chain.back();

    root->Deactivate(0);
    // Checking the far end shows that the walk covered the whole chain.
    EXPECT_FALSE(leaf->IsActiveInHierarchy());
    EXPECT_FALSE(leaf->GetActiveListNode().IsLinked());
    root->Activate();
    EXPECT_TRUE(leaf->IsActiveInHierarchy());
    EXPECT_TRUE(leaf->GetActiveListNode().IsLinked());
    EXPECT_EQ(root->GetActivationState(), 0);
    EXPECT_EQ(leaf->GetActivationState(), 0);

    // The whole chain goes with its root.
    const InstanceID leafID = leaf->GetInstanceID();
    DestroyObjectChecked(root);
    EXPECT_EQ(FindObjectByInstanceID(leafID), nullptr);
}

TEST(Transform, FindActiveTransformWithPath)
{
    TestScene scene;
    GameObject* a = scene.Add("PathA");
    // Carries the same name as its parent, so a lookup that stops at the wrong level returns a
    // different transform and fails.
    GameObject* child = scene.Add("PathA", a);
    scene.Add("Empty", a);
    GameObject* b = scene.Add("PathB", child);

    EXPECT_EQ(FindActiveTransformWithPath("/PathA"), a->GetTransform());
    EXPECT_EQ(FindActiveTransformWithPath("PathA/PathA/PathB"), b->GetTransform());
    // Steps down to the child, back up to the root and down again, so the result is the child.
    // "PathAB" below shows that sharing a prefix is not enough for a match.
    EXPECT_EQ(FindActiveTransformWithPath("PathA/PathA/../PathA"), child->GetTransform());
    EXPECT_EQ(FindActiveTransformWithPath("PathAB"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("/"), nullptr);
    EXPECT_EQ(a->GetTransform()->FindRelativeTransformWithPath("..", true), nullptr);
}
}
