#pragma once
// Game objects for the transform tests, destroyed when the scene ends, and a
// component that records the transform messages its game object receives.
#include <functional>
#include <string>
#include <vector>

#include "Runtime/core/object/Component.h"

class GameObject;
class Transform;

// Records "<message>:<game object name>[:<int data in hex>]".
class TransformMessageRecorder : public Norva::Component
{
    NORVA_DECLARE_OBJECT(TransformMessageRecorder, Norva::Component)
public:
    TransformMessageRecorder(MemoryLabel label, ObjectCreationMode mode);

    static std::vector<std::string> s_Log;
    // Called after a transform-changed message is recorded.
    static std::function<void(TransformMessageRecorder&)> s_AfterChanged;
};

// Records, when it is cleaned up for destruction, whether the father of its
// game object's transform still held a node.
class HierarchyAtCleanupProbe : public Norva::Component
{
    NORVA_DECLARE_OBJECT(HierarchyAtCleanupProbe, Norva::Component)
public:
    HierarchyAtCleanupProbe(MemoryLabel label, ObjectCreationMode mode);
    void CleanupBeforeDestroy() override;

    static std::vector<bool> s_HadHierarchy;
};

class TransformTestScene
{
public:
    TransformTestScene() = default;
    ~TransformTestScene();
    TransformTestScene(const TransformTestScene&) = delete;
    TransformTestScene& operator=(const TransformTestScene&) = delete;

    // An active game object whose transform is of the named class, below
    // parent when given (its local pose kept).
    GameObject* Add(const char* name, GameObject* parent = nullptr, const char* transformClass = "Transform");
    Transform* AddTransform(const char* name, Transform* parent = nullptr);
    // Adds a TransformMessageRecorder to the game object.
    static void Record(GameObject& gameObject);

private:
    std::vector<int32_t> m_Objects;
};

// The hierarchy of every root among transforms agrees with the object links:
// the depth-first chain, deepChildCount, parents, node back-links and the
// free chain. Failures are reported through gtest.
void ExpectHierarchyMatchesLinks(Transform& root);
