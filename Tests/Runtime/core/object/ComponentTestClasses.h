#pragma once
// Component and manager classes that the game-object, message and manager
// tests build scenes from, registered through the test executable's own
// registration list before the types are numbered.
#include <functional>
#include <string>
#include <vector>

#include "Runtime/core/object/Behaviour.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/GameManager.h"
#include "Runtime/core/transform/Transform.h"

namespace ComponentTestClassID
{
enum : int32_t
{
    TestComponent = 2000,
    TestRectTransform = 2001,
    TestBehaviour = 2002,
    TestManager = 2003,
    TestReceiver = 2004,
    TestReceiverChild = 2005,
};
}

// Records its awake and deactivate calls as "<event>:<game object name>".
class TestComponent : public Norva::Component
{
    NORVA_DECLARE_OBJECT(TestComponent, Norva::Component)
public:
    TestComponent(MemoryLabel label, ObjectCreationMode mode);
    void AwakeAfterLoad(int mode) override;
    void Deactivate(int mode) override;

    std::function<void(TestComponent&)> onDeactivate;
    static std::vector<std::string> s_Events;
};

// A Transform of another class, standing in for the canvas's rectangle
// transform wherever only "a different Transform class" matters.
class TestRectTransform : public Transform
{
    NORVA_DECLARE_OBJECT(TestRectTransform, Transform)
public:
    TestRectTransform(MemoryLabel label, ObjectCreationMode mode);
};

class TestBehaviour : public Behaviour
{
    NORVA_DECLARE_OBJECT(TestBehaviour, Behaviour)
public:
    TestBehaviour(MemoryLabel label, ObjectCreationMode mode);
    void AddToManager() override { ++addCount; }
    void RemoveFromManager() override { ++removeCount; }

    int addCount = 0;
    int removeCount = 0;
};

class TestManager : public GlobalGameManager
{
    NORVA_DECLARE_OBJECT(TestManager, GlobalGameManager)
public:
    TestManager(MemoryLabel label, ObjectCreationMode mode);
};

// Handles "OnLayersChanged" and "OnDidRemoveComponent"; "OnLayersChanged",
// "OnBeforeTransformParentChanged" and "OnRectTransformDimensionsChange" also
// run onMessage when it is set.
class TestReceiver : public Norva::Component
{
    NORVA_DECLARE_OBJECT(TestReceiver, Norva::Component)
public:
    TestReceiver(MemoryLabel label, ObjectCreationMode mode);

    int layersChanged = 0;
    int messages = 0;
    std::vector<Object*> removed;
    std::function<void(TestReceiver&)> onMessage;
};

// Registers no handler of its own.
class TestReceiverChild : public TestReceiver
{
    NORVA_DECLARE_OBJECT(TestReceiverChild, TestReceiver)
public:
    TestReceiverChild(MemoryLabel label, ObjectCreationMode mode);
};

class GameObject;

// Game objects made by one test, destroyed (with their children and
// components) when the test ends.
class TestScene
{
public:
    TestScene() = default;
    ~TestScene();
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    // An active game object with a Transform, below parent when given.
    GameObject* Add(const char* name, GameObject* parent = nullptr);
    // A registered game object without components, neither reset nor active.
    GameObject* AddBare(const char* name);
    template<class T>
    T* AddComponent(GameObject& gameObject);

private:
    std::vector<InstanceID> m_Objects;
};

Norva::Component* AddTestComponent(GameObject& gameObject, const TypeRecord* type);

template<class T>
T* TestScene::AddComponent(GameObject& gameObject)
{
    return static_cast<T*>(AddTestComponent(gameObject, TypeOf<T>()));
}
