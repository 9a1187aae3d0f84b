#include "Runtime/core/object/Transform.h"

#include <cstring>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"

NORVA_IMPLEMENT_OBJECT(Transform)
NORVA_IMPLEMENT_OBJECT_FACTORY(Transform)

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Norva::Component(label, mode),
      m_LocalRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_LocalScale(1.0f, 1.0f, 1.0f),
      m_Children(label),
      m_Father(nullptr),
      m_Scene(nullptr)
{
}

Transform::~Transform() = default;

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
}

bool Transform::IsChildOf(const Transform& ancestor) const
{
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t == &ancestor)
            return true;
    }
    return false;
}

int Transform::FindChildIndex(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] == child)
            return static_cast<int>(i);
    }
    return -1;
}

void Transform::RemoveFromParent()
{
    if (m_Father == nullptr)
        return;
    const int index = m_Father->FindChildIndex(this);
    if (index >= 0)
        m_Father->m_Children.erase(m_Father->m_Children.begin() + index);
}

bool Transform::SetParent(Transform* newParent, int /*options*/)
{
    if (newParent == m_Father)
        return true;

    GameObject* self = GetGameObjectPtr();
    GameObject* newObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    GameObject* oldObject = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
    if ((self != nullptr && self->IsDestroying()) || (newObject != nullptr && newObject->IsDestroying()))
        return false;
    if ((oldObject != nullptr && oldObject->IsActivating()) || (newObject != nullptr && newObject->IsActivating()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;

    RemoveFromParent();
    if (newParent != nullptr)
        newParent->m_Children.push_back(this);
    m_Father = newParent;

    // The game object follows the activity of its new parent.
    if (self != nullptr)
        self->ActivateIfStateKnown();
    return true;
}

namespace
{
// Paths come from scripts and from the embedding layer: a deep path of ".."
// segments must not exhaust the stack.
constexpr int kMaxPathRecursion = 2000;
int s_PathRecursion = 0;

struct PathRecursionScope
{
    PathRecursionScope() { ++s_PathRecursion; }
    ~PathRecursionScope() { --s_PathRecursion; }
};
}

Transform* Transform::FindRelativeTransformWithPath(const char* path, bool activeOnly) const
{
    PathRecursionScope scope;
    if (s_PathRecursion > kMaxPathRecursion || path == nullptr)
        return nullptr;
    if (*path == '\0')
        return const_cast<Transform*>(this);

    const char* slash = std::strchr(path, '/');
    const size_t segmentLength = slash != nullptr ? size_t(slash - path) : std::strlen(path);

    if (path[0] == '.' && path[1] == '.' && (path[2] == '\0' || path[2] == '/'))
    {
        if (path[2] == '\0' || m_Father == nullptr)
            return m_Father;
        return m_Father->FindRelativeTransformWithPath(path + 3, activeOnly);
    }
    if (path[0] == '/')
        return FindActiveTransformWithPath(path + 1);

    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        if (activeOnly && !childObject->IsActiveInHierarchy())
            continue;
        const char* name = childObject->GetName();
        if (std::strlen(name) != segmentLength || std::strncmp(name, path, segmentLength) != 0)
            continue;
        if (slash == nullptr)
            return child;
        if (Transform* found = child->FindRelativeTransformWithPath(slash + 1, false))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool rootsOnly = path[0] == '/';
    if (rootsOnly)
        ++path;
    if (*path == '\0')
        return nullptr;

    for (GameObjectListNode* list : {GetActiveTaggedGameObjects(), GetActiveUntaggedGameObjects()})
    {
        if (list == nullptr)
            continue;
        for (GameObjectListNode* node = list->next; node != list; node = node->next)
        {
            GameObject& gameObject = *node->owner;
            const char* name = gameObject.GetName();
            const size_t nameLength = std::strlen(name);
            if (std::strncmp(name, path, nameLength) != 0)
                continue;
            Transform* transform = gameObject.GetTransform();
            if (transform == nullptr || (rootsOnly && transform->GetParent() != nullptr))
                continue;
            const char* rest = path + nameLength;
            if (*rest == '/')
                ++rest;
            else if (*rest != '\0')
                continue;
            Transform* found = *rest == '\0' ? transform : transform->FindRelativeTransformWithPath(rest, true);
            if (found != nullptr)
                return found;
        }
    }
    return nullptr;
}
