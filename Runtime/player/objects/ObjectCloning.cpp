#include "Runtime/player/objects/ObjectCloning.h"

#include <algorithm>
#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/player/loop/DelayedCallManager.h"
#include "Runtime/player/objects/GameObjectUtility.h"
#include "Runtime/serialize/persistent/AwakeAfterLoadQueue.h"
#include "Runtime/serialize/transfer/BinaryReadTransfer.h"
#include "Runtime/serialize/transfer/BinaryWriteTransfer.h"
#include "Runtime/serialize/transfer/CacheReader.h"
#include "Runtime/serialize/transfer/CacheWriter.h"
#include "Runtime/serialize/transfer/CloneObjects.h"

namespace
{
Object* ProduceLike(const Object& source)
{
    return Object::Produce(source.GetTypeRecord(), kInstanceIDNone, kMemBaseObject, kCreateWithLockHeld);
}

// One game object: a new game object with the source's state and a new
// component of the same class for each of the source's, in order. The copy's
// transform takes the source transform's local pose (and its rectangle) and
// hangs under parent when given.
GameObject* CloneGameObject(GameObject& source, Transform* parent, TempRemapTable& table)
{
    GameObject* copy = static_cast<GameObject*>(ProduceLike(source));
    if (copy == nullptr)
        return nullptr;
    copy->CopyStateFrom(source);
    table.emplace_back(source.GetInstanceID(), copy->GetInstanceID());

    for (size_t i = 0; i < source.GetComponentCount(); ++i)
    {
        Norva::Component& component = source.GetComponentAtIndex(i);
        Object* produced = ProduceLike(component);
        if (produced == nullptr)
            continue;
        copy->AddComponentUnchecked(static_cast<Norva::Component*>(produced));
        table.emplace_back(component.GetInstanceID(), produced->GetInstanceID());
    }

    Transform* sourceTransform = source.GetTransform();
    Transform* copyTransform = copy->GetTransform();
    if (sourceTransform == nullptr || copyTransform == nullptr)
        return copy;
    // Transforms are copied structurally, not through their data: the layout
    // of a rectangle transform comes along here.
    if (sourceTransform->Is<UI::RectTransform>() && copyTransform->Is<UI::RectTransform>())
        static_cast<UI::RectTransform*>(copyTransform)->CopyLayoutFrom(*static_cast<UI::RectTransform*>(sourceTransform));
    copyTransform->SetLocalPositionWithoutNotification(sourceTransform->GetLocalPosition());
    copyTransform->SetLocalRotationWithoutNotification(sourceTransform->GetLocalRotation());
    copyTransform->SetLocalScale(sourceTransform->GetLocalScale());
    if (parent != nullptr)
        copyTransform->SetParent(parent, Transform::kLocalPositionStays);
    return copy;
}

// Depth first, pre-order, with a stack of its own: a hierarchy read from data
// can be deeper than the call stack.
GameObject* CloneGameObjectTree(GameObject& source, Transform* parent, TempRemapTable& table)
{
    GameObject* rootCopy = CloneGameObject(source, parent, table);
    if (rootCopy == nullptr)
        return nullptr;
    struct Frame
    {
        Transform* source;
        Transform* copy;
        size_t nextChild;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    if (source.GetTransform() != nullptr && rootCopy->GetTransform() != nullptr)
        stack.push_back(Frame{source.GetTransform(), rootCopy->GetTransform(), 0});
    while (!stack.empty())
    {
        const size_t top = stack.size() - 1;
        Transform* sourceTransform = stack[top].source;
        const dynamic_array<Transform*>& children = sourceTransform->GetChildrenInternal();
        if (stack[top].nextChild >= children.size())
        {
            stack.pop_back();
            continue;
        }
        Transform* child = children[stack[top].nextChild++];
        if (child == nullptr || child->GetParent() != sourceTransform || child->GetGameObjectPtr() == nullptr)
            continue;
        if (stack.size() >= Transform::kMaxTreeDepth)
        {
            ErrorStringObject("The hierarchy to clone nests too deeply; the rest of it is not cloned.", source.GetInstanceID());
            continue;
        }
        GameObject& childSource = child->GetGameObject();
        GameObject* childCopy = CloneGameObject(childSource, stack[top].copy, table);
        if (childCopy != nullptr && childSource.GetTransform() != nullptr && childCopy->GetTransform() != nullptr)
            stack.push_back(Frame{childSource.GetTransform(), childCopy->GetTransform(), 0});
    }
    return rootCopy;
}

InstanceID FindCopy(const TempRemapTable& table, InstanceID source)
{
    for (const auto& pair : table)
    {
        if (pair.first == source)
            return pair.second;
    }
    return kInstanceIDNone;
}

// Answers the copy of source; table holds every pair, sorted by source ID.
Object* CollectAndProduce(Object& source, Transform* parent, TempRemapTable& table)
{
    ObjectCreationLock lock;
    GameObject* root = nullptr;
    if (source.Is<GameObject>())
        root = static_cast<GameObject*>(&source);
    else if (source.Is<Norva::Component>())
        root = static_cast<Norva::Component&>(source).GetGameObjectPtr();

    if (root != nullptr)
        CloneGameObjectTree(*root, parent, table);
    else if (Object* copy = ProduceLike(source))
        table.emplace_back(source.GetInstanceID(), copy->GetInstanceID());

    const InstanceID copyID = FindCopy(table, source.GetInstanceID());
    std::sort(table.begin(), table.end());
    return copyID != kInstanceIDNone ? FindObjectByInstanceID(copyID, true) : nullptr;
}

// Game objects and transforms were copied structurally; everything else
// gets the source's serialized data with references remapped to the copies.
void CopyData(TempRemapTable& table)
{
    TempRemapTable dataPairs;
    for (const auto& pair : table)
    {
        Object* source = FindObjectByInstanceID(pair.first, true);
        if (source != nullptr && !source->Is<GameObject>() && !source->Is<Transform>())
            dataPairs.push_back(pair);
    }
    // Remapping sees every pair, not only the ones whose data is copied.
    RemapFunctorTempRemapTable functor(table);
    CloneObjectPairs(dataPairs, functor);
}

void Rename(Object& copy, Object& source)
{
    const std::string name = std::string(source.GetName()) + "(Clone)";
    copy.SetName(name.c_str());
}

void AwakenClones(const TempRemapTable& table)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    for (const auto& pair : table)
    {
        Object* copy = FindObjectByInstanceID(pair.second, true);
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        queue.Add(*copy);
    }
    // A copy carries its original's values, which a prefab read from a damaged
    // file or changed since may hold out of range: each copy is repaired as a
    // loaded object is before it wakes.
    queue.AwakeAfterLoad(4, true);
}

Transform* TransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object)->GetTransform();
    if (object->Is<Norva::Component>() && static_cast<Norva::Component*>(object)->GetGameObjectPtr() != nullptr)
        return static_cast<Norva::Component*>(object)->GetGameObject().GetTransform();
    return nullptr;
}

void NotifyChildrenChanged(Transform* parent)
{
    if (parent == nullptr)
        return;
    MessageData data;
    parent->DispatchMessage(Messages::kOnTransformChildrenChanged, data);
}

}

Object* CloneObject(Object& source)
{
    return CloneObjectWithParent(source, nullptr, false);
}

Object* CloneObjectWithParent(Object& source, Transform* parent, bool keepWorldPose)
{
    TempRemapTable table;
    Object* copy = CollectAndProduce(source, parent, table);
    if (copy == nullptr)
        return nullptr;
    CopyData(table);
    Rename(*copy, source);

    Transform* sourceRoot = TransformOf(&source);
    Transform* copyRoot = TransformOf(copy);
    // The source's world pose, taken through its ancestors, is applied through
    // the new parent's: a rotated, unevenly scaled parent is undone exactly
    // where a local scale can undo it.
    if (keepWorldPose && sourceRoot != nullptr && copyRoot != nullptr)
        copyRoot->SetWorldPose(sourceRoot->GetPosition(), sourceRoot->GetRotation(), sourceRoot->GetWorldScaleMatrix());
    AwakenClones(table);
    NotifyChildrenChanged(parent);
    return copy;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    return InstantiateObjectWithParent(source, nullptr, position, rotation);
}

Object* InstantiateObjectWithParent(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* copy = CollectAndProduce(source, parent, table);
    if (copy == nullptr)
        return nullptr;
    CopyData(table);
    Rename(*copy, source);
    if (Transform* transform = TransformOf(copy))
    {
        if (transform->GetTypeRecord() == TypeOf<UI::RectTransform>())
            transform->AwakeAfterLoad(0);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    AwakenClones(table);
    NotifyChildrenChanged(parent);
    return copy;
}

namespace
{
int DestroyDelayedCallback(Object* object, void*)
{
    DestroyObjectChecked(object);
    return 0;
}
}

void DestroyObjectDelayed(Object* object, float delaySeconds)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    if (object == nullptr || manager == nullptr)
        return;
    manager->CallDelayed(&DestroyDelayedCallback, object->GetInstanceID(), nullptr, nullptr, 67, delaySeconds);
}
