#include "Runtime/core/object/GameObject.h"

#include <algorithm>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/AwakeBatch.h"
#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/object/MessageHandler.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/TempSet.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

NORVA_IMPLEMENT_OBJECT(GameObject)
NORVA_IMPLEMENT_OBJECT_FACTORY(GameObject)

// --- ComponentPair and the active lists ---

ComponentPair ComponentPair::FromComponent(Norva::Component* component)
{
    return ComponentPair{component != nullptr ? component->GetRuntimeTypeIndex() : 0u, component};
}

void GameObjectListNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

void GameObjectListNode::InsertBefore(GameObjectListNode& position)
{
    Unlink();
    previous = position.previous;
    next = &position;
    previous->next = this;
    position.previous = this;
}

namespace
{
AddComponentFunction* s_AddComponent = nullptr;
GameObjectListNode* s_ActiveTagged = nullptr;
GameObjectListNode* s_ActiveUntagged = nullptr;

GameObjectListNode* CreateListSentinel()
{
    GameObjectListNode* sentinel = NORVA_NEW(GameObjectListNode, kMemBaseObject)();
    sentinel->previous = sentinel;
    sentinel->next = sentinel;
    sentinel->owner = nullptr;
    return sentinel;
}

void DestroyListSentinel(GameObjectListNode*& sentinel)
{
    if (sentinel == nullptr)
        return;
    // Game objects that outlive the class must not point into freed memory.
    while (sentinel->next != sentinel)
        sentinel->next->Unlink();
    NORVA_DELETE(sentinel, kMemBaseObject);
    sentinel = nullptr;
}

const char* TypeNameOfPair(const ComponentPair& pair)
{
    if (pair.component != nullptr)
        return pair.component->GetClassName();
    const TypeRecord* type = GetTypeByRuntimeTypeIndex(pair.typeIndex);
    return type != nullptr ? type->name : "";
}

InstanceID InstanceIDOfPair(const ComponentPair& pair)
{
    return pair.component != nullptr ? pair.component->GetInstanceID() : kInstanceIDNone;
}
}

void SetAddComponentFunction(AddComponentFunction* function)
{
    s_AddComponent = function;
}

GameObjectListNode* GetActiveTaggedGameObjects()
{
    return s_ActiveTagged;
}

GameObjectListNode* GetActiveUntaggedGameObjects()
{
    return s_ActiveUntagged;
}

// --- the awake queue of one activation ---

// Components that became active are awakened after the whole recursion, in
// class order: transforms first so that components can rely on their
// position, 2D bodies before their colliders, scripts last. Within a bucket
// the order of adding holds, except that scripts run the most recently
// created first.
class ActivationAwakeQueue
{
public:
    static constexpr int kBucketCount = 14;

    ActivationAwakeQueue()
    {
        for (dynamic_array<InstanceID>& bucket : m_Buckets)
            bucket.set_memory_label(kMemDynamicArray);
    }

    void Add(Object& object) { m_Buckets[GetBucket(object)].push_back(object.GetInstanceID()); }

    void AwakeAll(int mode)
    {
        std::sort(m_Buckets[13].begin(), m_Buckets[13].end(), [](InstanceID a, InstanceID b) { return a > b; });
        for (dynamic_array<InstanceID>& bucket : m_Buckets)
        {
            // A bucket is a batch, done before the next bucket awakens.
            AwakeBatchScope batch;
            // An earlier awake call may have destroyed a later object.
            for (size_t i = 0; i < bucket.size(); ++i)
            {
                Object* object = FindObjectByInstanceID(bucket[i]);
                if (object != nullptr)
                    object->AwakeAfterLoad(mode);
            }
        }
    }

private:
    static bool IsExactly(const Object& object, int32_t classID)
    {
        const TypeRecord* type = FindTypeByClassID(classID);
        return type != nullptr && object.GetTypeRecord() == type;
    }

    static bool IsDerivedFrom(const Object& object, int32_t classID) { return object.IsDerivedFrom(FindTypeByClassID(classID)); }

    static int GetBucket(const Object& object)
    {
        if (object.Is<Transform>())
            return 2;
        if (IsExactly(object, ClassID::ManagedBehaviour))
            return 13;
        if (IsExactly(object, ClassID::GameObject))
            return 1;
        if (IsExactly(object, ClassID::Animator))
            return 12;
        if (IsExactly(object, ClassID::Rigidbody2D))
            return 9;
        if (IsDerivedFrom(object, ClassID::Collider2D))
            return 10;
        if (IsExactly(object, ClassID::Canvas))
            return 8;
        if (object.Is<Norva::Component>())
            return 11;
        if (IsDerivedFrom(object, ClassID::GameManager))
            return 0;
        if (IsExactly(object, ClassID::Material))
            return 5;
        if (IsExactly(object, ClassID::Shader))
            return 4;
        if (IsDerivedFrom(object, ClassID::Texture))
            return 3;
        return 7;
    }

    dynamic_array<InstanceID> m_Buckets[kBucketCount];
};

// --- GameObject ---

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode),
      m_Component(label),
      m_Layer(0),
      m_Tag(0),
      m_IsActive(0),
      m_ActiveCache(kActiveCacheUnknown),
      m_ActivationState(0),
      m_SupportedMessages(0),
      m_ActiveListNode{nullptr, nullptr, this}
{
}

GameObject::~GameObject()
{
    m_ActiveListNode.Unlink();
}

void GameObject::InitializeClass()
{
    if (s_ActiveTagged == nullptr)
        s_ActiveTagged = CreateListSentinel();
    if (s_ActiveUntagged == nullptr)
        s_ActiveUntagged = CreateListSentinel();
}

void GameObject::CleanupClass()
{
    DestroyListSentinel(s_ActiveTagged);
    DestroyListSentinel(s_ActiveUntagged);
}

void GameObject::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    if (mode == 3)
        m_ActiveCache = kActiveCacheUnknown;
    UpdateSupportedMessages();
    UpdateActiveGameObjectList();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

const char* GameObject::GetName() const
{
    return m_Name.c_str();
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(uint32_t flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->SetHideFlags(flags);
    }
}

// --- component queries ---

Norva::Component* GameObject::QueryComponentByType(const TypeRecord* type) const
{
    if (type == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        if (type->IsBaseOfRuntimeTypeIndex(pair.typeIndex))
            return pair.component;
    }
    return nullptr;
}

Norva::Component* GameObject::FindComponentExactType(const TypeRecord* type) const
{
    if (type == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.typeIndex == type->runtimeTypeIndex)
            return pair.component;
    }
    return nullptr;
}

Transform* GameObject::GetTransform() const
{
    return static_cast<Transform*>(QueryComponentByType(TypeOf<Transform>()));
}

int GameObject::CountComponentsOfType(int32_t classID) const
{
    const TypeRecord* type = FindTypeByClassID(classID);
    if (type == nullptr)
        return 0;
    int count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (type->IsBaseOfRuntimeTypeIndex(pair.typeIndex))
            ++count;
    }
    return count;
}

Norva::Component* GameObject::FindComponentOfClassList(const int32_t* classIDs, size_t count) const
{
    if (classIDs == nullptr || count == 0)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const TypeRecord* type = FindTypeByClassID(classIDs[i]);
            if (type != nullptr && type->IsBaseOfRuntimeTypeIndex(pair.typeIndex))
                return pair.component;
        }
    }
    return nullptr;
}

int GameObject::GetComponentIndex(const Norva::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

// --- component changes ---

void GameObject::AttachComponent(Norva::Component* component)
{
    if (component == nullptr)
        return;
    m_Component.push_back(ComponentPair::FromComponent(component));
    component->m_GameObject = this;
    component->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
}

void GameObject::AddComponentInternal(Norva::Component* component)
{
    if (component == nullptr)
        return;
    AttachComponent(component);
    component->AwakeAfterLoad(IsActiveInHierarchy() ? 8 : 0);
}

void GameObject::AddComponentUnchecked(Norva::Component* component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    if (component != nullptr)
        component->m_GameObject = this;
}

void GameObject::RemoveComponentAt(size_t index)
{
    if (index >= m_Component.size())
    {
        ErrorStringObject(Format("Cannot remove component %zu: the game object has %zu components.", index, m_Component.size()),
                          GetInstanceID());
        return;
    }
    Norva::Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->m_GameObject = nullptr;

    MessageData data;
    data.SetObject(component, Messages::kOnDidRemoveComponent.parameterType);
    const InstanceID self = GetInstanceID();
    DispatchMessage(Messages::kOnDidRemoveComponent, data);
    if (IsObjectStillRegistered(self, this))
        UpdateSupportedMessages();
}

// --- layer and tag ---

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= kLayerCount)
    {
        ErrorStringObject("A game object can only be in one layer. The layer needs to be in the range [0...31]", GetInstanceID());
        return;
    }
    m_Layer = layer;
    MessageData data;
    DispatchMessage(Messages::kOnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    UpdateActiveGameObjectList();
    MessageData data;
    DispatchMessage(Messages::kOnLayersChanged, data);
}

// --- activation ---

bool GameObject::ComputeActiveInHierarchy() const
{

    // Up the parent chain without recursion: a chain read from data can be
    // deeper than the call stack. Each visited game object caches its own
    // state first, so a chain that loops ends at the first repeat.
    dynamic_array<const GameObject*> pending(kMemTempAlloc);
    bool answer = false;
    for (const GameObject* gameObject = this;;)
    {
        if (gameObject->m_ActiveCache != kActiveCacheUnknown)
        {
            answer = gameObject->m_ActiveCache != 0;
            break;
        }
        // A game object stored in a file (a prefab) is never active.
        const bool selfActive = gameObject->m_IsActive != 0 && !gameObject->IsPersistent();
        gameObject->m_ActiveCache = selfActive ? 1 : 0;

        Transform* transform = gameObject->GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
        if (parentObject == nullptr || !selfActive)
        {
            answer = selfActive;
            break;
        }
        pending.push_back(gameObject);
        gameObject = parentObject;
    }
    for (const GameObject* gameObject : pending)
        gameObject->m_ActiveCache = answer ? 1 : 0;
    return answer;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    if (IsDestroying())
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    m_IsActive = 1;
    ActivateAwakeRecursivelyWithQueue(0);
}

void GameObject::Deactivate(int mode)
{
    if (IsActiveInHierarchy())
    {
        m_IsActive = 0;
        ActivateAwakeRecursivelyWithQueue(mode);
    }
    else
    {
        m_IsActive = 0;
    }
}

void GameObject::ActivateIfStateKnown()
{
    if (m_ActiveCache != kActiveCacheUnknown)
        ActivateAwakeRecursivelyWithQueue(0);
}

void GameObject::ActivateAwakeRecursivelyWithQueue(int deactivateMode)
{
    ActivationAwakeQueue queue;
    {
        // The components a deactivation reaches are one batch.
        AwakeBatchScope batch;
        ActivateAwakeRecursively(deactivateMode, queue);
    }
    queue.AwakeAll(8);
}

// The destruction mark survives every activation step: a game object that is
// deactivated on its way out must still refuse to be activated again.
void GameObject::SetActivationStep(uint8_t step)
{
    m_ActivationState = static_cast<uint8_t>((m_ActivationState & kBeingDestroyed) | step);
}

bool GameObject::BeginActivationStep(bool& active, bool& changed)
{
    if (IsActivating())
    {
        ErrorStringObject("GameObject is already being activated or deactivated.", GetInstanceID());
        return false;
    }

    if (m_ActiveCache == kActiveCacheUnknown)
    {
        active = IsActiveInHierarchy();
        changed = true;
    }
    else
    {
        const bool wasActive = m_ActiveCache != 0;
        m_ActiveCache = kActiveCacheUnknown;
        active = IsActiveInHierarchy();
        changed = wasActive != active;
    }
    SetActivationStep(active ? kActivatingBegin : kDeactivatingBegin);
    return true;
}

void GameObject::FinishActivationStep(bool active, bool changed, int deactivateMode, ActivationAwakeQueue& queue)
{
    if (changed)
    {
        SetActivationStep(active ? kActivatingComponents : kDeactivatingComponents);
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Norva::Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                component->m_GameObject = this;
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(deactivateMode);
            }
        }
    }

    if (active)
        UpdateActiveGameObjectList();
    else
        m_ActiveListNode.Unlink();

    SetActivationStep(0);
}

void GameObject::ActivateAwakeRecursively(int deactivateMode, ActivationAwakeQueue& queue)
{
    // Children first: deactivation reaches the deepest components before ours.
    // An explicit stack instead of recursion: a hierarchy read from data can be
    // deeper than the call stack. Game objects on the stack are marked as
    // activating, so nothing can destroy them meanwhile, and a child list that
    // loops back meets the re-entry guard.
    struct Frame
    {
        GameObject* gameObject;
        size_t nextChild;
        bool active;
        bool changed;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    Frame root = {this, 0, false, false};
    if (!BeginActivationStep(root.active, root.changed))
        return;
    stack.push_back(root);
    while (!stack.empty())
    {
        const size_t top = stack.size() - 1;
        Transform* transform = stack[top].gameObject->GetTransform();
        if (transform != nullptr && stack[top].nextChild < transform->GetChildrenCount())
        {
            Transform* childTransform = transform->GetChildrenInternal()[stack[top].nextChild++];
            GameObject* child = childTransform != nullptr ? childTransform->GetGameObjectPtr() : nullptr;
            Frame frame = {child, 0, false, false};
            if (child != nullptr && child->BeginActivationStep(frame.active, frame.changed))
                stack.push_back(frame);
            continue;
        }
        const Frame frame = stack[top];
        stack.pop_back();
        frame.gameObject->FinishActivationStep(frame.active, frame.changed, deactivateMode, queue);
    }
}

void GameObject::WillDestroy()
{
    m_ActivationState = kBeingDestroyed;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->WillDestroyGameObject();
    }
}

// --- messages ---

void GameObject::UpdateSupportedMessages()
{
    const uint32_t oldMask = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (IsDestroying())
        return;

    uint32_t mask = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            mask |= pair.component->GetSupportedMessageMask();
    }
    m_SupportedMessages = mask;
    if (mask == oldMask)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->OnSupportedMessagesChanged(mask);
    }
}

void GameObject::AddSupportedMessages(uint32_t mask)
{
    if (IsDestroying())
        return;
    const uint32_t combined = m_SupportedMessages | mask;
    if (combined == m_SupportedMessages)
        return;
    m_SupportedMessages = combined;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].component->OnSupportedMessagesChanged(combined);
    }
}

void GameObject::DispatchMessage(const MessageRecord& message, MessageData& data)
{
    const int messageIndex = message.messageIndex;
    if (messageIndex < 0)
        return;
    const MessageHandlerTable& table = GetMessageHandlerTable();
    const InstanceID self = GetInstanceID();
    // A handler may add or remove components, or destroy this game object:
    // the object is looked up again (when anything left the registry) and
    // the count read again after every call.
    uint64_t unregistered = GetObjectUnregisterCount();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const ComponentPair pair = m_Component[i];
        if (pair.component == nullptr || !table.HasHandlerBit(pair.typeIndex, messageIndex))
            continue;
        table.Call(pair.typeIndex, pair.component, messageIndex, data);
        const uint64_t now = GetObjectUnregisterCount();
        if (now != unregistered && !IsObjectStillRegistered(self, this))
            return;
        unregistered = now;
    }
}

void GameObject::DispatchMessageToComponent(Norva::Component& component, const MessageRecord& message, MessageData& data)
{
    const int messageIndex = message.messageIndex;
    if (messageIndex < 0)
        return;
    const uint32_t typeIndex = component.GetRuntimeTypeIndex();
    const MessageHandlerTable& table = GetMessageHandlerTable();
    if (table.HasHandlerBit(typeIndex, messageIndex))
        table.Call(typeIndex, &component, messageIndex, data);
}

bool GameObject::WillHandleMessage(const MessageRecord& message) const
{
    const MessageHandlerTable& table = GetMessageHandlerTable();
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr && table.HasHandler(pair.typeIndex, pair.component, message))
            return true;
    }
    return false;
}

void GameObject::UpdateActiveGameObjectList()
{
    m_ActiveListNode.Unlink();
    if (!IsActiveInHierarchy())
        return;
    GameObjectListNode* list = m_Tag != 0 ? s_ActiveTagged : s_ActiveUntagged;
    if (list != nullptr)
        m_ActiveListNode.InsertBefore(*list);
}

void GameObject::CopyStateFrom(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_ActiveCache = kActiveCacheUnknown;
    m_Name = source.m_Name;
}

// --- repairs after loading ---

void GameObject::RemoveDuplicateComponents()
{
    // Through a set and one compacting pass: a stored list can name one
    // component tens of thousands of times. Each duplicated component is
    // reported once.
    TempSet<InstanceID> kept;
    TempSet<InstanceID> reported;
    size_t out = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const InstanceID id = InstanceIDOfPair(m_Component[i]);
        if (!kept.Insert(id))
        {
            if (reported.Insert(id))
                ErrorStringObject(Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                                         GetClassName(), GetName(), TypeNameOfPair(m_Component[i])),
                                  GetInstanceID());
            continue;
        }
        m_Component[out++] = m_Component[i];
    }
    m_Component.resize_uninitialized(out);
}

void GameObject::RemoveUnloadableComponents()
{
    size_t out = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (!DoesObjectWithInstanceIDExist(InstanceIDOfPair(m_Component[i])))
        {
            ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", GetInstanceID());
            continue;
        }
        m_Component[out++] = m_Component[i];
    }
    m_Component.resize_uninitialized(out);
}

void GameObject::DropComponentsPastLimit()
{
    if (m_Component.size() <= kMaxLoadedComponents)
        return;
    ErrorStringObject(Format("Component could not be loaded: the game object '%s' lists %zu components, more than the %zu a game object may "
                             "hold; the rest are dropped.",
                             GetName(), m_Component.size(), kMaxLoadedComponents),
                      GetInstanceID());
    // The dropped components that name this game object go with their
    // entries: left behind they would keep pointing at it.
    for (size_t i = kMaxLoadedComponents; i < m_Component.size(); ++i)
    {
        Norva::Component* component = m_Component[i].component;
        if (component != nullptr && component->m_GameObject == this)
        {
            component->m_GameObject = nullptr;
            DestroyObjectInternal(component);
        }
    }
    m_Component.resize_uninitialized(kMaxLoadedComponents);
}

void GameObject::RepairComponentLinks()
{
    for (size_t i = 0; i < m_Component.size();)
    {
        ComponentPair& pair = m_Component[i];
        Norva::Component* component = pair.component;
        if (component == nullptr)
        {
            ErrorStringObject(Format("Failed to load component (%s)! Removing it!", TypeNameOfPair(pair)), GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        if (component->m_GameObject == nullptr)
        {
            component->m_GameObject = this;
            ErrorStringObject(Format("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName()),
                              GetInstanceID());
        }
        else if (component->m_GameObject != this)
        {
            ErrorStringObject(Format("Failed to load component (%s)! Removing it!", component->GetClassName()), GetInstanceID());
            component->SetHideFlags(61);
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        ++i;
    }
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    RemoveDuplicateComponents();
    // Before the per-entry checks, so that a hostile list costs one message.
    DropComponentsPastLimit();
    RemoveUnloadableComponents();
    for (ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            pair.typeIndex = pair.component->GetRuntimeTypeIndex();
    }
    RepairComponentLinks();

    if (!MergeTransforms(false, false))
    {
        if (IsPersistent())
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.", GetInstanceID());
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", GetInstanceID());
    }
}

// --- transforms ---

namespace
{
void RemoveChildLink(Transform& father, Transform& child)
{
    const int index = father.FindChildIndex(&child);
    if (index >= 0)
        father.GetChildrenInternal().erase(father.GetChildrenInternal().begin() + index);
}
}

void MergeTransformInto(Transform& dropped, Transform& kept, bool copyPose)
{
    if (&dropped == &kept)
        return;
    // The links change below: both trees rebuild their hierarchies from the
    // staging poses when next used.
    dropped.ReleaseHierarchy();
    kept.ReleaseHierarchy();
    if (kept.GetSceneInternal() != dropped.GetSceneInternal())
        kept.SetSceneInternal(dropped.GetSceneInternal());

    // Two transforms of one game object linked to each other come only from
    // damaged data; cut that link first so that the kept one never becomes
    // its own parent or child.
    if (kept.GetParent() == &dropped)
    {
        RemoveChildLink(dropped, kept);
        kept.SetParentInternal(nullptr);
    }
    if (Transform* father = dropped.GetParent())
    {
        if (father == &kept || kept.GetParent() != nullptr)
        {
            RemoveChildLink(*father, dropped);
        }
        else
        {
            const int index = father->FindChildIndex(&dropped);
            if (index >= 0)
                father->GetChildrenInternal()[index] = &kept;
            else
                father->GetChildrenInternal().push_back(&kept);
            kept.SetParentInternal(father);
        }
        dropped.SetParentInternal(nullptr);
    }

    dynamic_array<Transform*>& children = dropped.GetChildrenInternal();
    for (size_t i = 0; i < children.size(); ++i)
    {
        Transform* child = children[i];
        if (child == nullptr || child == &kept || kept.FindChildIndex(child) >= 0)
            continue;
        child->SetParentInternal(&kept);
        kept.GetChildrenInternal().push_back(child);
    }
    children.clear();

    if (copyPose)
    {
        kept.SetLocalPosition(dropped.GetLocalPosition());
        kept.SetLocalRotation(dropped.GetLocalRotation());
        kept.SetLocalScale(dropped.GetLocalScale());
    }
}

bool GameObject::MergeTransforms(bool preferPlainTransform, bool allowPersistent)
{
    const TypeRecord* transformType = TypeOf<Transform>();
    Transform* kept = nullptr;
    int found = 0;
    bool mergedDifferentClasses = false;

    for (size_t i = 0; i < m_Component.size();)
    {
        const ComponentPair pair = m_Component[i];
        if (pair.component == nullptr || !transformType->IsBaseOfRuntimeTypeIndex(pair.typeIndex))
        {
            ++i;
            continue;
        }
        Transform* transform = static_cast<Transform*>(pair.component);
        ++found;
        if (kept == nullptr)
        {
            kept = transform;
            ++i;
            continue;
        }
        if (!allowPersistent && IsPersistent())
            return false;
        if (transform == kept)
        {
            // The same transform listed twice: drop the extra entry only.
            m_Component.erase(m_Component.begin() + i);
            continue;
        }

        Transform* dropped = transform;
        if (transform->GetTypeRecord() != kept->GetTypeRecord() && !mergedDifferentClasses)
        {
            mergedDifferentClasses = true;
            // One is a plain Transform, the other a derived kind (RectTransform).
            const bool keptIsDerived = kept->GetTypeRecord() != transformType;
            if (keptIsDerived && !preferPlainTransform)
            {
                MergeTransformInto(*transform, *kept, true);
            }
            else
            {
                MergeTransformInto(*kept, *transform, true);
                dropped = kept;
                kept = transform;
            }
        }
        else
        {
            MergeTransformInto(*transform, *kept, false);
        }

        const int droppedIndex = GetComponentIndex(dropped);
        m_Component.erase(m_Component.begin() + droppedIndex);
        dropped->m_GameObject = nullptr;
        DestroyObjectInternal(dropped);
        // The walk continues at the same index: whichever of the two was
        // dropped, the next unvisited pair has moved into it.
    }

    bool added = false;
    if (kept == nullptr)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        if (s_AddComponent == nullptr)
        {
            ErrorStringObject("No component rules are installed to add the Transform.", GetInstanceID());
            return false;
        }
        kept = static_cast<Transform*>(s_AddComponent(*this, ClassID::Transform));
        if (kept == nullptr)
            return false;
        added = true;
    }

    const int keptIndex = GetComponentIndex(kept);
    if (keptIndex > 0)
    {
        const ComponentPair pair = m_Component[keptIndex];
        for (int i = keptIndex; i > 0; --i)
            m_Component[i] = m_Component[i - 1];
        m_Component[0] = pair;
    }
    return found == 1 || added;
}

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // A clone gets its own components; only its state is copied.
    if (!transfer.HasOption(kCloningObject))
    {
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersionSmallerOrEqual(4))
                TransferOldComponentPairs(transfer);
            else
                transfer.Transfer(m_Component, "m_Component", kMetaReferenceMember | kMetaStrongReference);
        }
        else
        {
            transfer.Transfer(m_Component, "m_Component", kMetaReferenceMember | kMetaStrongReference);
        }
        if constexpr (TransferFunction::kIsReading)
        {
            for (ComponentPair& pair : m_Component)
                pair.typeIndex = pair.component != nullptr ? pair.component->GetRuntimeTypeIndex() : 0u;
        }
    }
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    bool active = m_IsActive != 0;
    transfer.Transfer(active, "m_IsActive");
    if constexpr (TransferFunction::kIsReading)
    {
        m_IsActive = active ? 1 : 0;
        // Layer masks are 32 bits wide: a stored layer past the last one
        // would shift out of them.
        if (m_Layer >= kLayerCount)
        {
            ErrorString(Format("The game object '%s' is stored in layer %u; there are only %u layers, so it is put in layer %u.", m_Name.c_str(),
                               m_Layer, kLayerCount, kLayerCount - 1));
            m_Layer = kLayerCount - 1;
        }
    }
    // Data this old did not store the active state of file objects.
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
            m_IsActive = 1;
    }
}

// Up to version 4 each entry was a (class ID, component) pair; only the
// components that resolve are kept.
void GameObject::TransferOldComponentPairs(ConvertingReadTransfer& transfer)
{
    std::vector<SerializedPair<int32_t, Norva::Component*>> pairs;
    transfer.Transfer(pairs, "m_Component", kMetaReferenceMember | kMetaStrongReference);
    if (!transfer.LastFieldWasRead())
        return;
    m_Component.clear();
    for (const auto& pair : pairs)
        if (pair.second != nullptr)
            m_Component.push_back(ComponentPair::FromComponent(pair.second));
}

NORVA_IMPLEMENT_TRANSFER(GameObject)
