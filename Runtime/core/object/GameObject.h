#pragma once
// GameObject: a named, layered, tagged container of components. Index 0 of
// the component list is the Transform once the transforms have been merged.
// All operations run on the main thread.
#include <cstdint>

#include "Runtime/core/object/Component.h"
#include "Runtime/core/object/EditorExtension.h"
#include "Runtime/core/utility/DynamicArray.h"
#include "Runtime/core/utility/SharedConstString.h"
#include "Runtime/serialize/transfer/TransferMacros.h"

class Transform;
class GameObject;
struct MessageRecord;
struct MessageData;

// The type index lets queries test a component's class without touching it.
struct ComponentPair
{
    uint32_t typeIndex;
    Norva::Component* component;

    static ComponentPair FromComponent(Norva::Component* component);

    // Stored as the component reference alone; readers set the type index.
    static const char* GetTypeString() { return "ComponentPair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(component, "component"); }
};

// Link of a game object in one of the two active lists. Lists are circular
// with a sentinel whose owner is null.
struct GameObjectListNode
{
    GameObjectListNode* previous;
    GameObjectListNode* next;
    GameObject* owner;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void InsertBefore(GameObjectListNode& position);
};

// Runs awake calls of components that became active, after the recursion is
// done, in the engine's class order: transforms first, scripts last.
class ActivationAwakeQueue;

class GameObject : public EditorExtension
{
    NORVA_DECLARE_OBJECT(GameObject, EditorExtension)
    NORVA_DECLARE_TRANSFER(GameObject)
public:
    enum ActivationState : uint8_t
    {
        kActivatingBegin = 1,
        kActivatingComponents = 2,
        kDeactivatingBegin = 4,
        kDeactivatingComponents = 8,
        kActivationInProgressMask = 0x0F,
        kBeingDestroyed = 0x10,
    };
    static constexpr uint8_t kActiveCacheUnknown = 255;
    static constexpr uint32_t kLayerCount = 32;
    // No real game object comes near this; a stored list past it is damaged
    // or hostile, and every component's awakening looks through the list.
    static constexpr size_t kMaxLoadedComponents = 1024;

    GameObject(MemoryLabel label, ObjectCreationMode mode);
    ~GameObject() override;

    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    // Also gives every component the same flags.
    void SetHideFlags(uint32_t flags) override;

    static void InitializeClass();
    static void CleanupClass();

    // --- components ---
    size_t GetComponentCount() const { return m_Component.size(); }
    Norva::Component& GetComponentAtIndex(size_t index) const { return *m_Component[index].component; }
    const ComponentPair& GetComponentPairAtIndex(size_t index) const { return m_Component[index]; }
    const dynamic_array<ComponentPair>& GetComponentContainer() const { return m_Component; }
    // Readers of stored data fill the list directly.
    dynamic_array<ComponentPair>& GetComponentContainerInternal() { return m_Component; }

    Norva::Component* QueryComponentByType(const TypeRecord* type) const;
    Norva::Component* FindComponentExactType(const TypeRecord* type) const;
    template<class T>
    T* QueryComponent() const { return static_cast<T*>(QueryComponentByType(TypeOf<T>())); }
    // First component in the Transform range (a RectTransform counts).
    Transform* GetTransform() const;
    int CountComponentsOfType(int32_t classID) const;
    // First component (in list order) whose class matches any of the IDs.
    Norva::Component* FindComponentOfClassList(const int32_t* classIDs, size_t count) const;
    int GetComponentIndex(const Norva::Component* component) const;

    // Appends, attaches, passes on the hide flags, updates the message mask
    // and awakens the component (mode 8 when active in the hierarchy, else 0).
    void AddComponentInternal(Norva::Component* component);
    // The same without the awake: the component rules awaken a new component
    // themselves once it is reset and set up.
    void AttachComponent(Norva::Component* component);
    // Appends and attaches, nothing else.
    void AddComponentUnchecked(Norva::Component* component);
    void RemoveComponentAt(size_t index);

    // --- layer, tag, name ---
    uint32_t GetLayer() const { return m_Layer; }
    // Layers 32 and above are refused with an error.
    void SetLayer(uint32_t layer);
    // Layers are kept below kLayerCount (SetLayer refuses, reading clamps).
    uint32_t GetLayerMask() const { return m_Layer < kLayerCount ? 1u << m_Layer : 0u; }
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);

    // --- activation ---
    bool IsSelfActive() const { return m_IsActive != 0; }
    // Asked for every behaviour in every update pass: the cached answer inline.
    bool IsActiveInHierarchy() const { return m_ActiveCache != kActiveCacheUnknown ? m_ActiveCache != 0 : ComputeActiveInHierarchy(); }
    // A cache hint for a walk that will ask IsActiveInHierarchy soon.
    void PrefetchActiveState() const { __builtin_prefetch(&m_ActiveCache); }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int mode);
    // Re-runs activation after a parent change when the state is known.
    void ActivateIfStateKnown();
    // Runs the recursive step with an awake queue of its own.
    void ActivateAwakeRecursivelyWithQueue(int deactivateMode);
    bool IsActivating() const { return (m_ActivationState & kActivationInProgressMask) != 0; }
    bool IsDestroying() const { return (m_ActivationState & kBeingDestroyed) != 0; }
    uint8_t GetActivationState() const { return m_ActivationState; }
    // Marks the start of destruction and tells every component.
    void WillDestroy();

    // --- messages ---
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    // Adds a component's gated messages to the set without walking the
    // components again; the components hear of it only when the set grows.
    void AddSupportedMessages(uint32_t mask);
    void DispatchMessage(const MessageRecord& message, MessageData& data);
    void DispatchMessageToComponent(Norva::Component& component, const MessageRecord& message, MessageData& data);
    bool WillHandleMessage(const MessageRecord& message) const;

    void UpdateActiveGameObjectList();
    // For clones: layer, tag, active flag and a shared name.
    void CopyStateFrom(const GameObject& source);
    // Keeps exactly one Transform, at index 0. False when several were found
    // (and, for a persistent object without allowPersistent, none was merged).
    bool MergeTransforms(bool preferPlainTransform, bool allowPersistent);

    // The node that links this game object into an active list.
    GameObjectListNode& GetActiveListNode() { return m_ActiveListNode; }

private:
    void TransferOldComponentPairs(ConvertingReadTransfer& transfer);
    void ActivateAwakeRecursively(int deactivateMode, ActivationAwakeQueue& queue);
    // One game object's part of the recursive step: the state before its
    // children are visited (false when re-entry is refused), then its
    // components and active-list entry after them.
    bool BeginActivationStep(bool& active, bool& changed);
    void FinishActivationStep(bool active, bool changed, int deactivateMode, ActivationAwakeQueue& queue);
    void SetActivationStep(uint8_t step);
    void RemoveDuplicateComponents();
    void RemoveUnloadableComponents();
    void DropComponentsPastLimit();
    void RepairComponentLinks();
    // The walk up the parents when no answer is cached.
    bool ComputeActiveInHierarchy() const;

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    uint8_t m_IsActive;
    mutable uint8_t m_ActiveCache;
    uint8_t m_ActivationState;
    uint32_t m_SupportedMessages;
    SharedConstString m_Name;
    GameObjectListNode m_ActiveListNode;
};

// The active game objects: those with a tag other than 0, and the untagged
// ones. Each returns the sentinel of its circular list; null before the
// GameObject class was initialised.
GameObjectListNode* GetActiveTaggedGameObjects();
GameObjectListNode* GetActiveUntaggedGameObjects();

// Moves the children (and scene) of a dropped Transform to the kept one; with
// copyPose the kept one also takes the dropped one's local pose.
void MergeTransformInto(Transform& dropped, Transform& kept, bool copyPose);

// Adds a component of the class under the engine's add rules (its error
// logged), or answers null. The rules live above the core, with the player's
// object helpers, which install them at start-up; the core uses them to give
// a game object its missing Transform.
typedef Norva::Component* AddComponentFunction(GameObject& gameObject, int32_t classID);
void SetAddComponentFunction(AddComponentFunction* function);
