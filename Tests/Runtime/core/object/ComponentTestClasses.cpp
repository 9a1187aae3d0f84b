/*
 * Implements the component and manager classes used by the object tests, registers them as engine
 * types and builds throwaway scenes from them. A static registrar hands over the registration
 * function, whose type descriptors also attach TestReceiver's message handlers. During a test the
 * classes record what reaches them, in s_Events, in counters or through hooks that the test
 * installs. TestScene remembers its game objects by instance ID and destroys the survivors in its
 * destructor.
 */
#include "Tests/Runtime/core/object/ComponentTestClasses.h"

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/player/objects/GameObjectUtility.h"

// Every class here has this pair of macros and one RegisterType call below; a new test class
// follows the same pattern.
NORVA_IMPLEMENT_OBJECT(TestComponent)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestComponent)
NORVA_IMPLEMENT_OBJECT(TestRectTransform)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestRectTransform)
NORVA_IMPLEMENT_OBJECT(TestBehaviour)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestBehaviour)
NORVA_IMPLEMENT_OBJECT(TestManager)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestManager)
NORVA_IMPLEMENT_OBJECT(TestReceiver)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestReceiver)
NORVA_IMPLEMENT_OBJECT(TestReceiverChild)
NORVA_IMPLEMENT_OBJECT_FACTORY(TestReceiverChild)

std::vector<std::string> TestComponent::s_Events;

TestComponent::TestComponent(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

void TestComponent::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // The mode becomes part of the event: mode 8 on a component of "Child" gives "awake8:Child".
    s_Events.push_back("awake" + std::to_string(mode) + ":" + GetName());
}

void TestComponent::Deactivate(int mode)
{
    Super::Deactivate(mode);
    s_Events.push_back(std::string("deactivate:") + GetName());
    // Runs last, after the base class has finished and the event is recorded, so a hook may call
    // back into the game object.
    if (onDeactivate)
        onDeactivate(*this);
}

TestRectTransform::TestRectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}
TestBehaviour::TestBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
TestManager::TestManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
TestReceiver::TestReceiver(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}
TestReceiverChild::TestReceiverChild(MemoryLabel label, ObjectCreationMode mode) : TestReceiver(label, mode) {}

namespace
{
void RunHook(TestReceiver& receiver)
{
    // Counted before the hook, because the receiver may no longer exist once the hook returns.
    // Nothing may touch it after that call.
    ++receiver.messages;
    if (receiver.onMessage)
    {
        // The hook may destroy the receiver: it runs from a copy.
        const std::function<void(TestReceiver&)> hook = receiver.onMessage;
        hook(receiver);
    }
}

void OnLayersChanged(TestReceiver& receiver, MessageData&)
{
    ++receiver.layersChanged;
    RunHook(receiver);
}

void OnHookedMessage(TestReceiver& receiver, MessageData&)
{
    RunHook(receiver);
}

void OnDidRemoveComponent(TestReceiver& receiver, MessageData& data)
{
    // Only the pointer is kept, for comparison. The receiver does not own the removed component.
    receiver.removed.push_back(data.GetObject());
}

// Handed to TestReceiver's type descriptor only. Of the four messages, the removal one carries an
// object and names Component as its parameter type; the others pass null.
void InitializeTestReceiver()
{
    RegisterMessageHandler<TestReceiver, &OnLayersChanged>(Messages::kOnLayersChanged, nullptr);
    RegisterMessageHandler<TestReceiver, &OnDidRemoveComponent>(Messages::kOnDidRemoveComponent, TypeOf<Norva::Component>());
    RegisterMessageHandler<TestReceiver, &OnHookedMessage>(Messages::kOnBeforeTransformParentChanged, nullptr);
    RegisterMessageHandler<TestReceiver, &OnHookedMessage>(Messages::kOnRectTransformDimensionsChange, nullptr);
}

void RegisterComponentTestClasses()
{
    namespace ID = ComponentTestClassID;
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestComponent>(ID::TestComponent, "TestComponent", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestRectTransform>(ID::TestRectTransform, "TestRectTransform", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestBehaviour>(ID::TestBehaviour, "TestBehaviour", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestManager>(ID::TestManager, "TestManager", ""));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestReceiver>(ID::TestReceiver, "TestReceiver", "", &InitializeTestReceiver));
    TypeRegistry::RegisterType(MakeTypeDescriptor<TestReceiverChild>(ID::TestReceiverChild, "TestReceiverChild", ""));
}

// Its constructor runs during static initialization, so no test has to register the classes
// itself.
NativeClassRegistrar s_ComponentTestClassRegistrar(&RegisterComponentTestClasses);
}

TestScene::~TestScene()
{
    // Children go with their roots, so look every object up again.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        Object* object = FindObjectByInstanceID(*it);
        if (object == nullptr)
            continue;
        // The prefab tests leave their objects persistent, so the flag is cleared before either
        // way of destroying.
        object->SetIsPersistent(false);
        // A test may leave a game object marked as being destroyed, which the
        // checked path refuses.
        if (object->Is<GameObject>() && static_cast<GameObject*>(object)->IsDestroying())
            DestroyGameObjectHierarchy(*static_cast<GameObject*>(object));
        else
            DestroyObjectChecked(object);
    }
}

GameObject* TestScene::Add(const char* name, GameObject* parent)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform());
    return gameObject;
}

GameObject* TestScene::AddBare(const char* name)
{
    // Produced directly instead of through CreateGameObject, which would attach a Transform. Tests
    // use it to assemble component lists that normal creation would not give.
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread));
    gameObject->SetName(name);
    m_Objects.push_back(gameObject->GetInstanceID());
    return gameObject;
}

Norva::Component* AddTestComponent(GameObject& gameObject, const TypeRecord* type)
{
    return AddComponentByClassID(gameObject, type->classID);
}
