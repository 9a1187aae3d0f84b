/*
 * Supplies the transform tests with game objects, two probe components and a consistency check of
 * the transform hierarchy. A static registrar registers the component types, which has to happen
 * before a recorder can be added by class id. Message handlers turn what a recorder receives into
 * text in a static log, which tests read and must clear themselves. The scene remembers its
 * objects by instance id and destroys those still alive in reverse order of creation.
 */
#include "Tests/Runtime/core/transform/TransformTestScene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/objects/GameObjectUtility.h"

NORVA_IMPLEMENT_OBJECT(TransformMessageRecorder)
NORVA_IMPLEMENT_OBJECT_FACTORY(TransformMessageRecorder)

std::vector<std::string> TransformMessageRecorder::s_Log;
// Static, so a hook set by one test stays in place until it is replaced or emptied.
std::function<void(TransformMessageRecorder&)> TransformMessageRecorder::s_AfterChanged;

NORVA_IMPLEMENT_OBJECT(HierarchyAtCleanupProbe)
NORVA_IMPLEMENT_OBJECT_FACTORY(HierarchyAtCleanupProbe)

std::vector<bool> HierarchyAtCleanupProbe::s_HadHierarchy;

HierarchyAtCleanupProbe::HierarchyAtCleanupProbe(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

void HierarchyAtCleanupProbe::CleanupBeforeDestroy()
{
    // Each link may be null. Without a game object, a transform or a parent, false is recorded, so
    // a probe on a root object reports false as well.
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
    s_HadHierarchy.push_back(father != nullptr && father->GetHierarchyInternal() != nullptr);
    Super::CleanupBeforeDestroy();
}

TransformMessageRecorder::TransformMessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Norva::Component(label, mode) {}

namespace
{
void Log(TransformMessageRecorder& recorder, const char* message, const MessageData* data)
{
    std::string entry = std::string(message) + ":" + recorder.GetName();
    if (data != nullptr)
    {
        char flags[16];
        // A colon, at most eight hex digits and the terminator fit well within 16 bytes. A value
        // of 10 on an object named A gives "Changed:A:a"; the cast makes -1 print as ffffffff.
        std::snprintf(flags, sizeof(flags), ":%x", unsigned(data->GetInt()));
        entry += flags;
    }
    TransformMessageRecorder::s_Log.push_back(entry);
}

void OnChanged(TransformMessageRecorder& r, MessageData& d)
{
    // Logged before the hook runs, so the hook sees this entry and messages it causes are listed
    // after it. The hook is tested first because calling an empty std::function throws.
    Log(r, "Changed", &d);
    if (TransformMessageRecorder::s_AfterChanged)
        TransformMessageRecorder::s_AfterChanged(r);
}
void OnBeforeParent(TransformMessageRecorder& r, MessageData&) { Log(r, "BeforeParent", nullptr); }
void OnParent(TransformMessageRecorder& r, MessageData&) { Log(r, "Parent", nullptr); }
void OnChildren(TransformMessageRecorder& r, MessageData&) { Log(r, "Children", nullptr); }
void OnDimensions(TransformMessageRecorder& r, MessageData&) { Log(r, "Dimensions", nullptr); }

void InitializeRecorder()
{
    // This handler reads the message's integer, so it is registered with the message's parameter
    // type. The others ignore their data and pass null.
    RegisterMessageHandler<TransformMessageRecorder, &OnChanged>(Messages::kOnTransformChanged, Messages::kOnTransformChanged.parameterType);
    RegisterMessageHandler<TransformMessageRecorder, &OnBeforeParent>(Messages::kOnBeforeTransformParentChanged, nullptr);
    RegisterMessageHandler<TransformMessageRecorder, &OnParent>(Messages::kOnTransformParentChanged, nullptr);
    RegisterMessageHandler<TransformMessageRecorder, &OnChildren>(Messages::kOnTransformChildrenChanged, nullptr);
    RegisterMessageHandler<TransformMessageRecorder, &OnDimensions>(Messages::kOnRectTransformDimensionsChange, nullptr);
}

void RegisterTransformTestClasses()
{
    // Record adds the component by this number, so the two must change together.
    TypeRegistry::RegisterType(MakeTypeDescriptor<TransformMessageRecorder>(2100, "TransformMessageRecorder", "", &InitializeRecorder));
    TypeRegistry::RegisterType(MakeTypeDescriptor<HierarchyAtCleanupProbe>(2101, "HierarchyAtCleanupProbe", ""));
}

NativeClassRegistrar s_Registrar(&RegisterTransformTestClasses);
}

TransformTestScene::~TransformTestScene()
{
    // A parent passed to Add exists before its child, so going backwards destroys the child first,
    // unless a test has relinked them.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        // Looking up the id instead of keeping a pointer lets a test destroy objects itself: one
        // that is already gone is not found and is skipped.
        if (Object* object = FindObjectByInstanceID(*it, true))
            DestroyObjectChecked(object);
    }
}

GameObject* TransformTestScene::Add(const char* name, GameObject* parent, const char* transformClass)
{
    GameObject* gameObject = CreateGameObject(name, transformClass, nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    if (parent != nullptr)
        gameObject->GetTransform()->SetParent(parent->GetTransform(), Transform::kLocalPositionStays);
    return gameObject;
}

Transform* TransformTestScene::AddTransform(const char* name, Transform* parent)
{
    GameObject* gameObject = Add(name, parent != nullptr ? parent->GetGameObjectPtr() : nullptr);
    return gameObject->GetTransform();
}

void TransformTestScene::Record(GameObject& gameObject)
{
    AddComponentByClassID(gameObject, 2100);
}

// Gathers the transforms depth first through the object links, then follows the node chain beside
// that list and compares each step. The argument must be a root that has a hierarchy. A failed
// ASSERT leaves only this function, so the calling test goes on.
void ExpectHierarchyMatchesLinks(Transform& root)
{
    ASSERT_EQ(root.GetParent(), nullptr);
    TransformHierarchy* h = root.GetHierarchyInternal();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(root.GetNodeIndexInternal(), 0u);

    std::vector<Transform*> order;
    // Held in a std::function so that the lambda can call itself by name. Each transform is added
    // before its children, the order the node chain must have.
    std::function<void(Transform&)> walk = [&](Transform& t) {
        order.push_back(&t);
        for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        {
            EXPECT_EQ(t.GetChild(i).GetParent(), &t);
            walk(t.GetChild(i));
        }
    };
    walk(root);

    // The count includes the node itself: a root with two leaves has 3.
    ASSERT_EQ(h->deepChildCount[0], order.size());
    EXPECT_EQ(h->prevIndices[0], -1);
    int32_t n = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        // Must stop here, since -1 would be used as an array index below.
        ASSERT_NE(n, -1) << "chain ends early at " << i;
        Transform* t = order[i];
        EXPECT_EQ(h->transforms[n], t);
        EXPECT_EQ(t->GetHierarchyInternal(), h);
        EXPECT_EQ(t->GetNodeIndexInternal(), uint32_t(n));
        EXPECT_EQ(h->deepChildCount[n], t->CountNodesDeep());
        const int32_t expectedParent = t->GetParent() != nullptr ? int32_t(t->GetParent()->GetNodeIndexInternal()) : -1;
        EXPECT_EQ(h->parentIndices[n], expectedParent);
        const int32_t next = h->nextIndices[n];
        if (next != -1)
        {
            EXPECT_EQ(h->prevIndices[next], n);
        }
        n = next;
    }
    // Catches a chain that runs on past the last linked transform.
    EXPECT_EQ(n, -1);

    uint32_t freeCount = 0;
    // The bound ends the loop if the free chain is circular; the count then exceeds the capacity
    // and the sum below fails. With capacity 8 and 3 transforms, 5 nodes must be free.
    for (int32_t f = h->firstFree; f != -1 && freeCount <= h->capacity; f = h->nextIndices[f])
        ++freeCount;
    EXPECT_EQ(freeCount + order.size(), h->capacity);
}
