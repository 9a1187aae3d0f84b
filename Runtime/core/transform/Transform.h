#pragma once
// Transform: places a game object in a tree of parents and children. The
// object links (m_Father, m_Children, scene membership) describe the tree;
// each tree's TransformHierarchy holds the authoritative pose of every node.
// The staging fields are the stored values: they fill new nodes and receive
// the node values when the hierarchy is released. Main thread only.
#include <cstdint>
#include <string>

#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/object/Component.h"
#include "Runtime/core/transform/NorvaScene.h"
#include "Runtime/core/transform/TransformHierarchy.h"
#include "Runtime/core/utility/DynamicArray.h"

class Matrix3x3f;
class Matrix4x4f;
struct MessageRecord;

class Transform : public Norva::Component
{
    NORVA_DECLARE_OBJECT(Transform, Norva::Component)
    NORVA_DECLARE_TRANSFER(Transform)
public:
    enum SetParentOption
    {
        kWorldPositionStays = 1,
        kLocalPositionStays = 2,
    };
    static constexpr int32_t kLastSiblingIndex = 0x7fffffff;
    static constexpr uint32_t kNoNode = 0xffffffffu;
    // Walks of the object links stop here: damaged links could loop, and no
    // real tree is anywhere near this deep or big.
    static constexpr uint32_t kMaxTreeDepth = 1u << 20;
    static constexpr uint32_t kMaxTreeNodes = 1u << 20;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int mode) override;
    void CheckConsistency() override;
    // Identity rotation, zero position, unit scale.
    void Reset() override;
    uint32_t GetSupportedMessageMask() const override;
    void OnSupportedMessagesChanged(uint32_t mask) override;

    // Class callbacks: the change dispatch lives as long as the class.
    static void InitializeClass();
    static void CleanupClass();

    // --- tree queries (object links) ---
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t index) const { return *m_Children[index]; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    // Sets the father link only; the hierarchy is not touched.
    void SetParentInternal(Transform* father) { m_Father = father; }
    // True when ancestor is this transform or one of its ancestors.
    bool IsChildOf(const Transform& ancestor) const;
    uint32_t GetAncestorCount() const;
    // Nodes of the subtree, this one included.
    uint32_t CountNodesDeep() const;
    // Node of the last node of the subtree in depth-first order; kNoNode
    // without a hierarchy.
    uint32_t GetLastDescendantIndex() const;
    Transform* const* FindChildEntry(const Transform* child) const;
    // Position of child in m_Children, or -1.
    int FindChildIndex(const Transform* child) const;
    // The scene whose root list holds this transform, else its topmost
    // ancestor's scene.
    NorvaScene* GetScene() const;
    // Builds the hierarchy when there is none yet.
    TransformAccess GetTransformAccess();

    // --- tree changes ---
    // Options kWorldPositionStays or kLocalPositionStays. Refused (false)
    // while either game object is being destroyed, while either parent is
    // being (de)activated, or when the new parent lies below this transform.
    bool SetParent(Transform* newParent, int options = kWorldPositionStays);
    // Indices out of range (negative ones too) are clamped.
    void SetSiblingIndex(int32_t index, bool notify);
    void SetAsFirstSibling() { SetSiblingIndex(0, true); }
    void SetAsLastSibling() { SetSiblingIndex(kLastSiblingIndex, true); }
    // Detaches the subtree ahead of its destruction: leaves the father's
    // child list (m_Father is kept) and releases the nodes.
    void RemoveFromParent();

    // --- hierarchy building ---
    void EnsureHierarchy();
    // A fresh hierarchy for the topmost ancestor's whole tree.
    void CreateHierarchyForRoot();
    // Loaded links made a tree before the transforms are awakened: damaged
    // child entries (null, another father's, repeated) are dropped, a
    // transform that is its own parent and one that closes a loop of parents
    // becomes a root; each repair is logged. Linear in the links.
    static void RepairLinksAfterLoad(Transform* const* transforms, size_t count);
    // Every node back into its transform's staging fields; the hierarchy goes.
    void ReleaseHierarchy();
    // Grows the hierarchy when it has no room for extra more nodes.
    bool EnsureHierarchyCapacity(uint32_t extra);
    bool ResizeHierarchyCapacity(uint32_t newCapacity);

    TransformHierarchy* GetHierarchyInternal() const { return m_Hierarchy; }
    uint32_t GetNodeIndexInternal() const { return m_NodeIndex; }
    void SetHierarchyInternal(TransformHierarchy* hierarchy, int32_t node)
    {
        m_Hierarchy = hierarchy;
        m_NodeIndex = uint32_t(node);
    }

    // --- paths ---
    // Child names separated by '/', ".." for the father, a leading '/' for a
    // global search. Null for any miss.
    Transform* FindRelativeTransformWithPath(const char* path, bool activeOnly) const;

    // --- scene membership ---
    NorvaScene* GetSceneInternal() const { return m_Scene; }
    // Moves the root-list membership to scene (null: leaves its list).
    void SetSceneInternal(NorvaScene* scene);
    SceneRootLink& GetSceneLinkInternal() { return m_SceneLink; }
    void SetSceneRecordInternal(NorvaScene* scene) { m_Scene = scene; }

    // --- pose queries ---
    Vector3f GetLocalPosition() const;
    Quaternionf GetLocalRotation() const;
    Vector3f GetLocalScale() const;
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Matrix4x4f GetLocalToWorldMatrix();
    void CalculateLocalToWorldMatrix(Matrix4x4f& out);
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixNoScale();
    Matrix4x4f GetWorldToLocalMatrixNoScale();
    Matrix3x3f GetWorldScaleMatrix();
    Vector3f GetWorldScaleLossy();
    Vector3f TransformPoint(const Vector3f& p);
    Vector3f TransformDirection(const Vector3f& d);
    Vector3f InverseTransformPoint(const Vector3f& p);

    // --- pose setters ---
    // Without a hierarchy (before the transform is awake) the local setters
    // write the staging fields only.
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // No flags and no messages; the hierarchy is not queued either.
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    // Record change flags that FlushPendingChangeMessages delivers later.
    void SetLocalPositionWithoutNotification(const Vector3f& position);
    void SetLocalRotationWithoutNotification(const Quaternionf& rotation);
    void SetLocalScaleWithoutNotification(const Vector3f& scale);

    // Stores the local pose that gives node the world position and rotation
    // and, as closely as a local scale can, the world scale matrix (as
    // GetWorldScaleMatrix returns it). True when anything changed. Sends
    // nothing and does not queue the hierarchy.
    static bool SetWorldTRS(TransformHierarchy& h, int32_t node, const Vector3f& position, const Quaternionf& rotation,
                            const Matrix3x3f& worldScale);
    // The same for this transform, with the change reported.
    void SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& worldScale);

    // --- change reporting ---
    void MarkHierarchyChanged(uint32_t flags);
    // MarkHierarchyChanged split for jobs: the hierarchy's part, which a job
    // owning the hierarchy may run (false, with nothing done, when a node
    // wants the changed message), and the main thread's queueing of the
    // hierarchy with the change dispatch afterwards.
    bool MarkHierarchyChangedUnobserved();
    void QueueChangedHierarchy();
    void SendTransformChanged(uint32_t flags);
    // To the game object of every node of the subtree, depth-first.
    void SendMessageToHierarchy(const MessageRecord& message);
    void FlushPendingChangeMessages();

    // Copies the node's pose into the staging fields (before they are
    // written out); nothing without a hierarchy.
    void SyncStagingFromNode();

private:
    friend class NorvaScene;

    // The hierarchy and node, built when missing; false only when no
    // hierarchy could be made (out of memory).
    bool Access(TransformHierarchy*& h, int32_t& node);
    // Destruction: out of the scene list; the nodes are released (the whole
    // hierarchy when this is its root).
    void LeaveSceneAndHierarchy();
    // Copies the node into the staging fields and forgets the hierarchy.
    void DetachFromHierarchy();
    void BuildHierarchy();
    void DropSelfParentLink();
    // Drops null entries, another father's children and repeated entries;
    // with onlyRepeated, only repeated entries and this transform itself.
    void RemoveBrokenChildEntries(bool onlyRepeated);
    // Node of the last node of t's subtree, following the object links while
    // they agree with the hierarchy.
    static int32_t LastDescendantNode(const Transform& t);
    // Releases the nodes of the subtree at node (already out of the links).
    static void ReleaseSubtreeNodes(TransformHierarchy& h, int32_t node, const Transform* keep);
    bool StoreLocalPosition(TransformHierarchy& h, int32_t node, const Vector3f& position);
    bool StoreLocalRotation(TransformHierarchy& h, int32_t node, const Quaternionf& rotation);
    bool StoreLocalScale(TransformHierarchy& h, int32_t node, const Vector3f& scale);

    TransformHierarchy* m_Hierarchy;
    uint32_t m_NodeIndex;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father;
    SceneRootLink m_SceneLink;
    NorvaScene* m_Scene;
};

// The first active transform whose path (names from a root or from any active
// game object) matches; a leading '/' limits the first name to roots.
Transform* FindActiveTransformWithPath(const char* path);
// Names from transform up to (not including) root, outermost first.
std::string CalculateTransformPath(const Transform& transform, const Transform* root);
