/*
 * Checks the rules for adding, removing and destroying components, the order of a new component's
 * set-up steps, batched deletion and message delivery. Two helper components are registered with
 * the type registry under their own class IDs, so the tests can add them like built-in ones.
 * AddStepRecorder writes to one static list that outlives its instances, so a test clears it right
 * before the action it measures. The fixture remembers game objects by instance ID and destroys
 * those still alive at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loading/BatchDelete.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Tests/common/LogCapture.h"

// Records, in order, the steps a new component goes through and the game
// objects that receive "OnLevelWasLoaded".
class AddStepRecorder : public Norva::Component
{
    NORVA_DECLARE_OBJECT(AddStepRecorder, Norva::Component)
public:
    AddStepRecorder(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    void Reset() override
    {
        Super::Reset();
        s_Steps.push_back("Reset");
    }
    void ResetForNewObject() override
    {
        Super::ResetForNewObject();
        s_Steps.push_back("ResetForNewObject");
    }
    // The mode becomes part of the recorded step, so an awake with mode 4 reads "awake4" and a
    // wrong mode shows up in the list comparison.
    void AwakeAfterLoad(int mode) override
    {
        Super::AwakeAfterLoad(mode);
        s_Steps.push_back("awake" + std::to_string(mode));
    }

    // Static because the message handlers and every instance append to the same list, which gives
    // one common order across virtual calls and messages.
    static std::vector<std::string> s_Steps;
};

NORVA_IMPLEMENT_OBJECT(AddStepRecorder)
NORVA_IMPLEMENT_OBJECT_FACTORY(AddStepRecorder)
std::vector<std::string> AddStepRecorder::s_Steps;

namespace
{
constexpr int32_t kAddStepRecorderClassID = 2105;

void OnDidAddComponent(AddStepRecorder&, MessageData&)
{
    AddStepRecorder::s_Steps.push_back("OnDidAddComponent");
}

void OnLevelWasLoaded(AddStepRecorder& recorder, MessageData&)
{
    AddStepRecorder::s_Steps.push_back(std::string("level:") + recorder.GetName());
}

// Handed to the type descriptor as its initialiser, which ties the message handlers to the
// registration of the type.
void InitializeAddStepRecorder()
{
    RegisterMessageHandler<AddStepRecorder, &OnDidAddComponent>(Messages::kOnDidAddComponent, TypeOf<Norva::Component>());
    RegisterMessageHandler<AddStepRecorder, &OnLevelWasLoaded>(Messages::kOnLevelWasLoaded, nullptr);
}

NativeClassRegistrar s_AddStepRecorderRegistrar([] {
    TypeRegistry::RegisterType(MakeTypeDescriptor<AddStepRecorder>(kAddStepRecorderClassID, "AddStepRecorder", "", &InitializeAddStepRecorder));
});

class ComponentRulesTest : public ::testing::Test
{
protected:
    // Objects go in reverse order of creation. They are looked up by ID because a test may already
    // have destroyed some of them, and a stored pointer would then dangle.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = FindObjectByInstanceID(*it, true))
                DestroyObjectChecked(object);
        }
        // This also runs after tests that never created the thread or have already shut it down,
        // so the call must cope with having nothing to stop.
        ShutdownBatchDeleteThread();
    }

    // The object starts with a Transform, so its component count is 1 before a test adds anything.
    // Its ID is noted for TearDown.
    GameObject* NewGameObject(const char* name = "Obj")
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // Lists the class names in component order, which lets a test check both what was added and in
    // which sequence.
    static std::vector<std::string> ClassNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(gameObject.GetComponentAtIndex(i).GetClassName());
        return names;
    }

    std::vector<InstanceID> m_Objects;
};
}

TEST_F(ComponentRulesTest, TextMeshBringsItsMeshRendererFirst)
{
    GameObject* gameObject = NewGameObject();
    std::string error;
    // One call adds two components here, and the result is the requested TextMesh, not the
    // renderer that it needs.
    Norva::Component* added = AddComponent(*gameObject, ClassID::TextMesh, &error);
    ASSERT_NE(nullptr, added);
    EXPECT_STREQ("TextMesh", added->GetClassName());
    EXPECT_EQ((std::vector<std::string>{"Transform", "MeshRenderer", "TextMesh"}), ClassNames(*gameObject));
    EXPECT_EQ("", error);
}

TEST_F(ComponentRulesTest, AddRulesAndTheirMessages)
{
    struct Case
    {
        // Transform stands for "nothing extra", since each new game object already has one and the
        // loop then skips the first add.
        int32_t existing;
        int32_t added;
        const char* error;  // null: accepted
    };
    // The second row asks for TextMesh but its message names MeshRenderer: the required renderer
    // is checked too, and it is the one that conflicts with the SpriteRenderer. The BoxCollider2D
    // and AudioSource rows show that a second component of the same class is accepted for some
    // classes, unlike Rigidbody2D.
    const Case cases[] = {
        {ClassID::MeshRenderer, ClassID::SpriteRenderer, "Can't add component 'SpriteRenderer' to Obj because it conflicts with the existing 'MeshRenderer' derived component!"},
        {ClassID::SpriteRenderer, ClassID::TextMesh, "Can't add component 'MeshRenderer' to Obj because it conflicts with the existing 'SpriteRenderer' derived component!"},
        {ClassID::Rigidbody2D, ClassID::Rigidbody2D, "Can't add component 'Rigidbody2D' to Obj because such a component is already added to the game object!"},
        {ClassID::BoxCollider2D, ClassID::BoxCollider2D, nullptr},
        {ClassID::AudioSource, ClassID::AudioSource, nullptr},
        {ClassID::Transform, ClassID::Renderer, "Cannot add component of type 'Renderer' because it is abstract. Add component of type that is derived from 'Renderer' instead."},
        {ClassID::Transform, ClassID::Material, "Can't add component because 'Material' is not derived from Component."},
    };
    for (const Case& c : cases)
    {
        GameObject* gameObject = NewGameObject();
        if (c.existing != ClassID::Transform)
        {
            ASSERT_NE(nullptr, AddComponent(*gameObject, c.existing, nullptr));
        }
        // Taken after the existing component is in place. In the first row that is Transform plus
        // MeshRenderer, so the count is 2 and must still be 2 after the refusal.
        const size_t before = gameObject->GetComponentCount();
        std::string error;
        Norva::Component* added = AddComponent(*gameObject, c.added, &error);
        if (c.error == nullptr)
        {
            EXPECT_NE(nullptr, added) << error;
            EXPECT_EQ(before + 1, gameObject->GetComponentCount());
        }
        else
        {
            EXPECT_EQ(nullptr, added);
            EXPECT_EQ(c.error, error);
            // Nothing is created when any part of the check fails.
            EXPECT_EQ(before, gameObject->GetComponentCount());
        }
    }
}

TEST_F(ComponentRulesTest, AddByName)
{
    GameObject* gameObject = NewGameObject();
    std::string error;
    // The name may carry its namespace, yet the class name reported afterwards is the short one.
    Norva::Component* source = AddComponent(*gameObject, "NorvaEngine.AudioSource", &error);
    ASSERT_NE(nullptr, source);
    EXPECT_STREQ("AudioSource", source->GetClassName());
    // The same string is reused for each failure, and the exact comparisons show that a new
    // message replaces the old one. An unknown name and a known class that is no component fail
    // with different messages.
    EXPECT_EQ(nullptr, AddComponent(*gameObject, "NoSuchThing", &error));
    EXPECT_EQ("Can't add component because class 'NoSuchThing' doesn't exist!", error);
    EXPECT_EQ(nullptr, AddComponent(*gameObject, "Material", &error));
    EXPECT_EQ("Can't add component because 'Material' is not derived from Component.", error);
}

TEST_F(ComponentRulesTest, RemovingARequiredComponentIsRefused)
{
    GameObject* gameObject = NewGameObject();
    Norva::Component* text = AddComponent(*gameObject, ClassID::TextMesh, nullptr);
    ASSERT_NE(nullptr, text);
    Norva::Component* renderer = gameObject->QueryComponentByType(FindTypeByClassID(ClassID::MeshRenderer));
    ASSERT_NE(nullptr, renderer);

    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*renderer, &error));
    EXPECT_EQ("Can't remove MeshRenderer because TextMesh depends on it", error);
    {
        LogCapture log;
        // The destroy call applies the same rule as CanRemoveComponent, but has no error string to
        // fill and logs the message instead.
        DestroyObjectChecked(renderer);
        EXPECT_TRUE(log.Contains("Can't remove MeshRenderer because TextMesh depends on it"));
    }
    EXPECT_EQ(3u, gameObject->GetComponentCount());

    // Once the dependent TextMesh is gone the renderer may go too, so the order text first,
    // renderer second is the one that works.
    DestroyObjectChecked(text);
    EXPECT_TRUE(CanRemoveComponent(*renderer, &error));
    DestroyObjectChecked(renderer);
    EXPECT_EQ((std::vector<std::string>{"Transform"}), ClassNames(*gameObject));
}

TEST_F(ComponentRulesTest, DestroyingATransformIsAlwaysRefused)
{
    GameObject* gameObject = NewGameObject("Holder");
    for (bool skip : {false, true})
    {
        LogCapture log;
        // Neither value of the second argument lifts the refusal. The capture is created inside
        // the loop, so each pass has to log its own message.
        DestroyObjectChecked(gameObject->GetTransform(), skip);
        EXPECT_TRUE(log.Contains("Can't destroy Transform component of 'Holder'. If you want to destroy the game object, please call 'Destroy' on the game object instead."));
        EXPECT_NE(nullptr, gameObject->GetTransform());
    }
}

namespace
{
std::vector<int32_t> s_HierarchyMessages;
void RecordHierarchyMessage(int32_t, int32_t filled, void*) { s_HierarchyMessages.push_back(filled); }
}

TEST_F(ComponentRulesTest, ThreeHundredObjectHierarchyGoesInBatchesOf256And44)
{
    s_HierarchyMessages.clear();
    // The hook is installed before the thread exists, so no batch can go by unrecorded.
    SetBatchDeleteMessageHook(&RecordHierarchyMessage, nullptr);
    ASSERT_TRUE(CreateBatchDeleteThread());
    const size_t liveBefore = GetLiveObjectCount();

    // 150 game objects with a transform each: 300 objects.
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    std::vector<InstanceID> all{root->GetInstanceID()};
    Transform* previous = root->GetTransform();
    for (int i = 0; i < 149; ++i)
    {
        // Alternately under the root and under the previous child: wide and deep.
        GameObject* child = CreateGameObject("Child", "Transform", nullptr);
        // Even i hangs the child under the root and odd i under the child made just before. That
        // gives 75 children below the root and 74 more one level further down.
        child->GetTransform()->SetParent(i % 2 == 0 ? root->GetTransform() : previous);
        previous = child->GetTransform();
        all.push_back(child->GetInstanceID());
    }
    ASSERT_EQ(liveBefore + 300, GetLiveObjectCount());

    DestroyObjectChecked(root);
    EXPECT_EQ(liveBefore, GetLiveObjectCount());
    for (InstanceID id : all)
        EXPECT_FALSE(DoesObjectWithInstanceIDExist(id));
    // The thread is stopped before the recorded list is read, so nothing can still be adding to
    // it. The 300 objects make one full batch of 256 and one of 44, and a 0 comes last.
    ShutdownBatchDeleteThread();
    SetBatchDeleteMessageHook(nullptr, nullptr);
    EXPECT_EQ((std::vector<int32_t>{256, 44, 0}), s_HierarchyMessages);
}

// Destroys its target while its own game object is being deactivated.
class DestroyOnDeactivate : public Norva::Component
{
    NORVA_DECLARE_OBJECT(DestroyOnDeactivate, Norva::Component)
public:
    DestroyOnDeactivate(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
    void Deactivate(int mode) override
    {
        Super::Deactivate(mode);
        if (Object* target = FindObjectByInstanceID(targetID, true))
        {
            // Cleared before the destroy call, because destroying the target can lead back into
            // this component; a nested Deactivate then finds no target to destroy a second time.
            targetID = 0;
            DestroyObjectChecked(target);
        }
    }
    // Set by the test after the component is added; 0 means there is no target.
    InstanceID targetID = 0;
};

NORVA_IMPLEMENT_OBJECT(DestroyOnDeactivate)
NORVA_IMPLEMENT_OBJECT_FACTORY(DestroyOnDeactivate)

namespace
{
void RegisterDestroyOnDeactivate()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<DestroyOnDeactivate>(2104, "DestroyOnDeactivate", ""));
}
NativeClassRegistrar s_DestroyOnDeactivateRegistrar(&RegisterDestroyOnDeactivate);
}

TEST_F(ComponentRulesTest, ChildBeingDeactivatedSurvivesWithItsSubtreeWhenItsParentIsDestroyed)
{
    GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
    GameObject* child = NewGameObject("Child");
    GameObject* grandchild = NewGameObject("Grandchild");
    child->GetTransform()->SetParent(parent->GetTransform());
    grandchild->GetTransform()->SetParent(child->GetTransform());
    auto* trigger = static_cast<DestroyOnDeactivate*>(AddComponent(*child, 2104, nullptr));
    ASSERT_NE(nullptr, trigger);
    trigger->targetID = parent->GetInstanceID();
    // Copied now because the parent is destroyed inside SetActive below, after which its pointer
    // must not be used.
    const InstanceID parentID = parent->GetInstanceID();

    LogCapture log;
    // Deactivating the child runs the trigger, which destroys the parent while the child is still
    // in the middle of its own change. The child can't be destroyed at that point, so it is
    // logged, detached and kept as a root with the grandchild still below it.
    child->SetActive(false);
    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it is being activated or deactivated."));
    EXPECT_FALSE(DoesObjectWithInstanceIDExist(parentID));
    ASSERT_TRUE(DoesObjectWithInstanceIDExist(grandchild->GetInstanceID()));
    EXPECT_EQ(nullptr, child->GetTransform()->GetParent());
    EXPECT_EQ(child->GetTransform(), grandchild->GetTransform()->GetParent());
    EXPECT_FALSE(child->IsDestroying());
    EXPECT_FALSE(grandchild->IsDestroying());
}

TEST_F(ComponentRulesTest, NewComponentIsResetAnnouncedAndThenAwakenedWithMode4)
{
    GameObject* gameObject = NewGameObject();
    // Each measured add gets a fresh game object and a cleared list, so the two step sequences can
    // be compared directly.
    AddStepRecorder::s_Steps.clear();
    ASSERT_NE(nullptr, AddComponent(*gameObject, kAddStepRecorderClassID, nullptr));
    // The defaults step fits the component to its game object (colliders to
    // the renderer, renderers get their material slot) before the others hear of it.
    EXPECT_EQ(AddStepRecorder::s_Steps, (std::vector<std::string>{"Reset", "ResetForNewObject", "OnDidAddComponent", "awake4"}));

    GameObject* other = NewGameObject();
    AddStepRecorder::s_Steps.clear();
    // The unchecked add runs the same reset and awake steps but sends no OnDidAddComponent.
    ASSERT_NE(nullptr, AddComponentUnchecked(*other, kAddStepRecorderClassID));
    EXPECT_EQ(AddStepRecorder::s_Steps, (std::vector<std::string>{"Reset", "ResetForNewObject", "awake4"}));
}

TEST_F(ComponentRulesTest, MessageToAllActiveGameObjectsFollowsTheRegistryOrder)
{
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    std::vector<InstanceID> ours;
    for (const char* name : names)
    {
        GameObject* gameObject = NewGameObject(name);
        ASSERT_NE(nullptr, AddComponent(*gameObject, kAddStepRecorderClassID, nullptr));
        ours.push_back(gameObject->GetInstanceID());
    }
    // The registry's order of these game objects; every second one is tagged,
    // so an untagged one comes before a tagged one.
    dynamic_array<InstanceID> all(kMemTempAlloc);
    // The expected order is read from the registry instead of being assumed from creation order.
    // The registry also returns game objects that other code made, which the loop filters out.
    FindObjectIDsOfType(TypeOf<GameObject>(), all, false);
    std::vector<std::string> expected;
    for (InstanceID id : all)
    {
        if (std::find(ours.begin(), ours.end(), id) == ours.end())
            continue;
        GameObject* gameObject = static_cast<GameObject*>(FindObjectByInstanceID(id, true));
        // The size is tested before the push, so the second, fourth and sixth objects get the tag.
        // The order must hold even though tagged and untagged objects alternate.
        if (expected.size() % 2 == 1)
            gameObject->SetTag(7);
        expected.push_back(std::string("level:") + gameObject->GetName());
    }

    // Adding the recorders has already filled the list with set-up steps, so it is cleared to
    // leave only the level messages.
    AddStepRecorder::s_Steps.clear();
    MessageData data;
    SendMessageToAllActiveGameObjects(Messages::kOnLevelWasLoaded, data);
    EXPECT_EQ(AddStepRecorder::s_Steps, expected);
}
