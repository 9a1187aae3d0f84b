/*
 * Keeps a tree of transforms in two forms that must agree: the links between the objects
 * (m_Father, m_Children) and a TransformHierarchy, node arrays shared by a tree, in depth-first
 * order, that hold the poses. The pose members are a staging copy, read when a node is built and
 * written back when it is given up. Access builds the hierarchy on demand and is the usual way in.
 * Tree changes update the links, then the nodes, then mark and queue the change, and send their
 * closing messages last, since handlers may destroy anything. Path lookup by name closes the code.
 */
#include "Runtime/core/transform/Transform.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/MessageData.h"
#include "Runtime/core/object/MessageIdentifiers.h"
#include "Runtime/core/transform/RectTransform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/core/utility/TempSet.h"

NORVA_IMPLEMENT_OBJECT(Transform)
NORVA_IMPLEMENT_OBJECT_FACTORY(Transform)

namespace
{
// Without a dispatch the mask is 0, so callers can mark changes before it is created or after it
// is destroyed.
uint32_t DispatchInterest(int kind)
{
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    return dispatch != nullptr ? dispatch->GetInterest(kind) : 0;
}

uint32_t BuiltinSystemMask()
{
    const TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    return dispatch != nullptr ? dispatch->GetBuiltinSystemMask() : 0;
}

void QueueHierarchy(TransformHierarchy& h)
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::Get())
        dispatch->QueueChangedHierarchy(h);
}

// Union of the three interest masks the hierarchy itself carries, so a pose change is marked for
// the systems named in any of them.
uint32_t PoseChangeMask(const TransformHierarchy& h)
{
    return h.interestKind0 | h.interestKind1 | h.interestKind2;
}

// Handlers may destroy anything: receivers are named by ID and looked up again.
void SendToGameObject(InstanceID id, const MessageRecord& message)
{
    if (id == kInstanceIDNone)
        return;
    Object* object = FindObjectByInstanceID(id, true);
    if (object == nullptr || !object->Is<GameObject>())
        return;
    MessageData data;
    static_cast<GameObject*>(object)->DispatchMessage(message, data);
}

// Taken before handlers run, while the pointers still hold. A missing transform or game object
// gives kInstanceIDNone, which SendToGameObject ignores.
InstanceID GameObjectIDOf(const Transform* transform)
{
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetInstanceID() : kInstanceIDNone;
}

bool IsFinite(float v)
{
    return std::isfinite(v);
}
}

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Norva::Component(label, mode),
      m_Hierarchy(nullptr),
      m_NodeIndex(kNoNode),
      m_LocalRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_LocalPosition(0.0f, 0.0f, 0.0f),
      m_LocalScale(1.0f, 1.0f, 1.0f),
      m_Children(label),
      m_Father(nullptr),
      m_Scene(nullptr)
{
    m_SceneLink.owner = this;
}

Transform::~Transform()
{
    // Objects deleted without being unregistered skip CleanupBeforeDestroy;
    // their nodes must not outlive them either.
    LeaveSceneAndHierarchy();
}

void Transform::InitializeClass()
{
    TransformChangeDispatch::Create();
}

void Transform::CleanupClass()
{
    TransformChangeDispatch::Destroy();
}

void Transform::Reset()
{
    // This resets the staging members; a node that already exists keeps its pose until
    // AwakeAfterLoad(0) copies them over.
    Super::Reset();
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = Vector3f(1.0f, 1.0f, 1.0f);
}

// --- tree queries ---

bool Transform::IsChildOf(const Transform& ancestor) const
{
    // The walk starts at the transform itself, so it counts as its own child; SetParent relies on
    // that to refuse a transform as its own parent. The step limit ends the walk when damaged
    // parents form a loop.
    uint32_t steps = 0;
    for (const Transform* t = this; t != nullptr && steps < kMaxTreeDepth; t = t->m_Father, ++steps)
    {
        if (t == &ancestor)
            return true;
    }
    return false;
}

uint32_t Transform::GetAncestorCount() const
{
    uint32_t count = 0;
    for (const Transform* t = m_Father; t != nullptr && count < kMaxTreeDepth; t = t->m_Father)
        ++count;
    return count;
}

uint32_t Transform::CountNodesDeep() const
{
    // Explicit stack: trees can be deeper than the call stack allows. Only
    // children that name this transform as their father count, and each
    // transform once however often damaged links list it.
    dynamic_array<const Transform*> stack(kMemTempAlloc);
    TempSet<const Transform*> entered;
    stack.push_back(this);
    uint32_t count = 0;
    while (!stack.empty())
    {
        const Transform* t = stack.back();
        stack.pop_back();
        // A child listed twice is pushed twice before it is first entered, so the test when
        // pushing is not enough and the second copy is dropped here.
        if (!entered.Insert(t))
            continue;
        // When the limit is hit the count returned is kMaxTreeNodes, and BuildHierarchy then takes
        // in that many transforms at most.
        if (++count >= kMaxTreeNodes)
        {
            ErrorStringObject("Transform children form a loop or an impossibly large tree; the count is cut short.", GetInstanceID());
            break;
        }
        for (const Transform* child : t->m_Children)
        {
            if (child != nullptr && child->m_Father == t && !entered.Contains(child))
                stack.push_back(child);
        }
    }
    return count;
}

// Finds the end of the subtree's run of nodes by following the last child downwards: for A with
// children B and C, and D under C, the walk is A, C, D. The links must describe the same tree as
// the nodes. Where a link does not fit, the answer comes from the node arrays instead.
int32_t Transform::LastDescendantNode(const Transform& transform)
{
    TransformHierarchy* h = transform.m_Hierarchy;
    if (h == nullptr)
        return -1;
    const Transform* t = &transform;
    while (!t->m_Children.empty())
    {
        const Transform* child = t->m_Children.back();
        if (child == nullptr || child->m_Hierarchy != h || child->m_Father != t)
            return TransformHierarchy::GetLastDescendant(*h, int32_t(transform.m_NodeIndex));
        t = child;
    }
    return int32_t(t->m_NodeIndex);
}

uint32_t Transform::GetLastDescendantIndex() const
{
    const int32_t node = LastDescendantNode(*this);
    return node < 0 ? kNoNode : uint32_t(node);
}

Transform* const* Transform::FindChildEntry(const Transform* child) const
{
    for (Transform* const* it = m_Children.begin(); it != m_Children.end(); ++it)
    {
        if (*it == child)
            return it;
    }
    return m_Children.end();
}

// A linear search that yields the first entry, or -1 when the child is not listed. Callers test
// for that because damaged data can name a father that does not list the child.
int Transform::FindChildIndex(const Transform* child) const
{
    Transform* const* it = FindChildEntry(child);
    return it == m_Children.end() ? -1 : int(it - m_Children.begin());
}

NorvaScene* Transform::GetScene() const
{
    // A transform on a scene's root list knows its scene. Others climb to the top of their tree
    // and use the scene stored there.
    if (m_SceneLink.IsListed())
        return m_Scene;
    const Transform* top = this;
    for (uint32_t steps = 0; top->m_Father != nullptr && steps < kMaxTreeDepth; ++steps)
        top = top->m_Father;
    return top->m_Scene;
}

void Transform::SetSceneInternal(NorvaScene* scene)
{
    // The link is tested as well as the pointer: a transform that names the scene but is not on
    // its list is still added.
    if (scene == m_Scene && (scene == nullptr || m_SceneLink.IsListed()))
        return;
    if (m_Scene != nullptr)
        m_Scene->RemoveRootTransform(*this);
    m_Scene = nullptr;
    if (scene != nullptr)
        scene->AddRootTransform(*this);
}

TransformAccess Transform::GetTransformAccess()
{
    TransformHierarchy* h = nullptr;
    int32_t node = -1;
    Access(h, node);
    return TransformAccess{h, node};
}

// Three steps: use the present hierarchy, build one from the top of the tree, or build one from
// this transform alone. It fails when the allocation failed. The pointer and node number go stale
// as soon as the hierarchy is resized or rebuilt, so fetch them again after such calls.
bool Transform::Access(TransformHierarchy*& h, int32_t& node)
{
    if (m_Hierarchy == nullptr)
        CreateHierarchyForRoot();
    if (m_Hierarchy == nullptr)
        BuildHierarchy();  // not reachable from its father's links: stand alone
    h = m_Hierarchy;
    node = int32_t(m_NodeIndex);
    return h != nullptr;
}

// --- hierarchy building ---

void Transform::EnsureHierarchy()
{
    if (m_Hierarchy == nullptr)
        CreateHierarchyForRoot();
}

void Transform::CreateHierarchyForRoot()
{
    Transform* root = this;
    uint32_t steps = 0;
    // Builds from the topmost transform, so that the whole tree shares one hierarchy whichever
    // member asked first.
    while (root->m_Father != nullptr && steps++ < kMaxTreeDepth)
        root = root->m_Father;
    if (root->m_Father != nullptr)
    {
        // Only damaged data gets here: the link that closes the loop is cut,
        // so the next walk up ends.
        std::unordered_set<const Transform*> seen;
        Transform* last = this;
        // Stops at the transform whose father was already seen. With parents A to B to C and back
        // to A, starting at A, the walk ends at C; C's link to A is cut and C becomes the root.
        while (seen.insert(last).second && last->m_Father != nullptr && seen.count(last->m_Father) == 0)
            last = last->m_Father;
        if (last->m_Father != nullptr)
        {
            ErrorStringObject("Transform parents form a loop; the link to the parent is cut and the transform becomes a root.",
                              last->GetInstanceID());
            Transform* father = last->m_Father;
            // The entry in the father's list goes too; otherwise the father would go on listing a
            // child that no longer names it.
            const int index = father->FindChildIndex(last);
            if (index >= 0)
                father->m_Children.erase(father->m_Children.begin() + index);
            last->m_Father = nullptr;
            root = last;
        }
        else
        {
            ErrorStringObject("Transform parents nest impossibly deep; the transform is treated as a root.", GetInstanceID());
            root = this;
        }
    }
    root->BuildHierarchy();
}

// While a transform has a node, its pose lives there and the members may be out of date. This
// copies it back; without a valid node the members are left as they are.
void Transform::SyncStagingFromNode()
{
    if (m_Hierarchy != nullptr && m_NodeIndex < m_Hierarchy->capacity)
    {
        const TransformTRS& trs = m_Hierarchy->localTransforms[m_NodeIndex];
        m_LocalPosition = trs.t;
        m_LocalRotation = trs.q;
        m_LocalScale = trs.s;
    }
}

void Transform::DetachFromHierarchy()
{
    // The pose is read through m_Hierarchy and m_NodeIndex, so this has to come before they are
    // cleared.
    SyncStagingFromNode();
    m_Hierarchy = nullptr;
    m_NodeIndex = kNoNode;
}

// Numbers the tree depth-first into new arrays, with this transform as node 0. Poses come from the
// old node where there is one, else from the staging members. If the allocation fails, nothing has
// changed yet and the transforms keep what they had.
void Transform::BuildHierarchy()
{
    const uint32_t count = CountNodesDeep();
    TransformHierarchy* h = TransformHierarchy::Create(count);
    if (h == nullptr)
    {
        ErrorStringObject("Could not allocate a transform hierarchy.", GetInstanceID());
        return;
    }
    TransformHierarchy::TakeFirstNodes(*h, count);
    const uint32_t builtin = BuiltinSystemMask();

    // Old hierarchies owned by transforms of this tree go once the tree is
    // rebuilt.
    dynamic_array<TransformHierarchy*> oldHierarchies(kMemTempAlloc);
    struct Pending
    {
        Transform* transform;
        int32_t parentNode;
    };
    dynamic_array<Pending> stack(kMemTempAlloc);
    stack.push_back(Pending{this, -1});
    int32_t counter = 0;
    while (!stack.empty() && uint32_t(counter) < count)
    {
        const Pending item = stack.back();
        stack.pop_back();
        Transform* t = item.transform;
        // Entered already through a repeated or looping child entry: the
        // count above took it once, so does the tree.
        if (t->m_Hierarchy == h)
            continue;
        const int32_t n = counter++;
        h->parentIndices[n] = item.parentNode;
        h->transforms[n] = t;
        h->pendingChangeFlags[n] = 0;
        h->deepChildCount[n] = 1;
        TransformHierarchy* old = t->m_Hierarchy;
        // The old node also holds the change and interest bits, so taking them over keeps changes
        // that have not been consumed yet.
        if (old != nullptr && t->m_NodeIndex < old->capacity)
        {
            const uint32_t o = t->m_NodeIndex;
            h->localTransforms[n] = old->localTransforms[o];
            h->scaleTypes[n] = old->scaleTypes[o];
            h->systemChanged[n] = old->systemChanged[o];
            h->systemInterested[n] = old->systemInterested[o];
            h->SetWantsChangedMessage(n, old->WantsChangedMessage(int32_t(o)));
            // Node 0 is the root of its hierarchy, so each old hierarchy is collected once, by the
            // transform that owned it. One whose root lies outside this tree is not collected and
            // stays alive.
            if (o == 0)
                oldHierarchies.push_back(old);
        }
        else
        {
            TransformTRS& trs = h->localTransforms[n];
            trs.t = t->m_LocalPosition;
            trs.q = t->m_LocalRotation;
            trs.s = t->m_LocalScale;
            trs.tPadding = trs.sPadding = 0.0f;
            h->scaleTypes[n] = TransformHierarchy::CalculateScaleType(trs.s);
            GameObject* gameObject = t->GetGameObjectPtr();
            // OnSupportedMessagesChanged has no node to write to while there is no hierarchy, so
            // the game object is asked afresh here.
            h->SetWantsChangedMessage(n, gameObject != nullptr && gameObject->WillHandleMessage(Messages::kOnTransformChanged));
            // A new node starts out as changed for the built-in systems, so they learn of it
            // without a first move.
            h->systemChanged[n] = builtin;
            h->systemInterested[n] = builtin;
        }
        h->combinedSystemChanged |= h->systemChanged[n];
        t->m_Hierarchy = h;
        t->m_NodeIndex = uint32_t(n);
        // Pushed in reverse so that the first child is popped first. For A with children B and C,
        // and D under B, the numbers are A 0, B 1, D 2, C 3, and the parent indices are -1, 0, 1,
        // 0.
        for (size_t i = t->m_Children.size(); i-- > 0;)
        {
            Transform* child = t->m_Children[i];
            if (child != nullptr && child->m_Father == t && child->m_Hierarchy != h)
                stack.push_back(Pending{child, n});
        }
    }
    // A parent has a lower number than its children, so going backwards each count is complete
    // before it is added on. In the example C makes A 2, D makes B 2, then B makes A 4. Node 0 is
    // left out because its parent index is -1.
    for (int32_t n = counter; n-- > 1;)
        h->deepChildCount[h->parentIndices[n]] += h->deepChildCount[n];

    for (TransformHierarchy* old : oldHierarchies)
    {
        // Transforms that the rebuilt tree no longer holds keep their pose.
        for (int32_t n = 0; n != -1; n = old->nextIndices[n])
        {
            Transform* t = old->transforms[n];
            if (t != nullptr && t->m_Hierarchy == old)
                t->DetachFromHierarchy();
        }
        TransformHierarchy::Destroy(old);
    }
}

void Transform::ReleaseHierarchy()
{
    TransformHierarchy* h = m_Hierarchy;
    if (h == nullptr)
        return;
    // The members are gathered first and detached afterwards, and the size test bounds the walk by
    // the capacity. Each one keeps its pose in the staging members and gets a new hierarchy when
    // it is next used.
    dynamic_array<Transform*> members(kMemTempAlloc);
    for (int32_t n = 0; n != -1; n = h->nextIndices[n])
    {
        if (h->transforms[n] != nullptr && h->transforms[n]->m_Hierarchy == h)
            members.push_back(h->transforms[n]);
        if (members.size() >= h->capacity)
            break;
    }
    for (Transform* t : members)
        t->DetachFromHierarchy();
    TransformHierarchy::Destroy(h);
}

// Makes room for extra nodes on top of those in use. Growing replaces the hierarchy and renumbers
// its nodes, so pointers and node numbers held by the caller must be read again, as SetParent
// does.
bool Transform::EnsureHierarchyCapacity(uint32_t extra)
{
    TransformHierarchy* h = nullptr;
    int32_t node = -1;
    if (!Access(h, node))
        return false;
    // Node 0's count covers the whole tree. With 5 nodes in use and 3 extra, 8 are needed; a
    // capacity of 6 grows to 16, which leaves room for later additions. The sum is 64-bit so it
    // cannot wrap before the limit is tested.
    const uint64_t needed = uint64_t(extra) + h->deepChildCount[0];
    if (h->capacity >= needed)
        return true;
    if (needed * 2 > 0x7fffffffu)
        return false;
    return ResizeHierarchyCapacity(uint32_t(needed * 2));
}

bool Transform::ResizeHierarchyCapacity(uint32_t newCapacity)
{
    TransformHierarchy* old = nullptr;
    int32_t node = -1;
    if (!Access(old, node))
        return false;
    if (newCapacity == old->capacity)
        return true;
    const uint32_t used = old->deepChildCount[0];
    // A request below the number of nodes in use is raised to it, so shrinking drops free nodes
    // and no transform.
    if (newCapacity < used)
        newCapacity = used;
    TransformHierarchy* h = TransformHierarchy::Create(newCapacity);
    if (h == nullptr)
    {
        ErrorStringObject("Could not grow a transform hierarchy.", GetInstanceID());
        return false;
    }
    TransformHierarchy::TakeFirstNodes(*h, used);
    TransformHierarchy::CopySubtreeTo(*old, 0, *h, DispatchInterest(kTransformChangeCopied), false);
    // The transforms are pointed at the new arrays before the old ones are destroyed.
    TransformHierarchy::RebindTransforms(*h, 0);
    TransformHierarchy::Destroy(old);
    QueueHierarchy(*h);
    return true;
}

// Takes a subtree out of the hierarchy and frees its nodes; the transforms in it fall back to
// their staged poses. The one passed as keep is not detached, so its caller has to clear its
// hierarchy pointer.
void Transform::ReleaseSubtreeNodes(TransformHierarchy& h, int32_t node, const Transform* keep)
{
    // The end, size and parent are read up front, because unlinking and freeing the nodes changes
    // the arrays they come from.
    const int32_t last = TransformHierarchy::GetLastDescendant(h, node);
    const int32_t count = int32_t(h.deepChildCount[node]);
    const int32_t parent = h.parentIndices[node];
    for (int32_t n = node; n != -1; n = h.nextIndices[n])
    {
        Transform* t = h.transforms[n];
        if (t != nullptr && t != keep && t->m_Hierarchy == &h)
            t->DetachFromHierarchy();
        if (n == last)
            break;
    }
    TransformHierarchy::UnlinkNodeRange(h, node, last);
    TransformHierarchy::FreeNodeRange(h, node, last);
    if (parent != -1)
    {
        // The ancestors lose the whole subtree, not one node: removing a child that has two
        // children of its own takes 3 off each count.
        TransformHierarchy::AddToDeepChildCounts(h, parent, -count);
        TransformHierarchy::MarkAncestorsChanged(h, parent, DispatchInterest(kTransformChangeChildren));
    }
}

// --- lifetime ---

void Transform::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    LeaveSceneAndHierarchy();
}

// Runs from CleanupBeforeDestroy and again from the destructor; the second run finds the scene and
// hierarchy pointers cleared and has nothing left to do.
void Transform::LeaveSceneAndHierarchy()
{
    if (m_Scene != nullptr || m_SceneLink.IsListed())
    {
        if (m_Scene != nullptr)
            m_Scene->RemoveRootTransform(*this);
        m_Scene = nullptr;
    }
    TransformHierarchy* h = m_Hierarchy;
    if (h == nullptr)
        return;
    // Node 0 owns the hierarchy, so it goes with the root. A transform further down gives back its
    // own range and leaves the rest standing.
    if (m_NodeIndex == 0)
    {
        // Transforms that outlive their root keep their pose and get a
        // hierarchy of their own when they are next used.
        for (int32_t n = h->nextIndices[0]; n != -1; n = h->nextIndices[n])
        {
            Transform* t = h->transforms[n];
            if (t != nullptr && t->m_Hierarchy == h)
                t->DetachFromHierarchy();
        }
        TransformHierarchy::Destroy(h);
    }
    else if (m_NodeIndex < h->capacity && h->transforms[m_NodeIndex] == this)
    {
        // Destroyed without RemoveFromParent: its nodes must not outlive it.
        ReleaseSubtreeNodes(*h, int32_t(m_NodeIndex), this);
        QueueHierarchy(*h);
    }
    m_Hierarchy = nullptr;
    m_NodeIndex = kNoNode;
}

void Transform::AwakeAfterLoad(int mode)
{
    Super::AwakeAfterLoad(mode);
    // Read from a file (an asset's hierarchy as well as a scene's): links
    // that point back at this transform or name a child many times would
    // make every later walk of the tree enter a node again.
    if (mode == 3)
    {
        DropSelfParentLink();
        RemoveBrokenChildEntries(true);
    }
    if (m_Hierarchy == nullptr)
        CreateHierarchyForRoot();
    // The hierarchy may have been built before the members were changed, so they are written to
    // the node again. The scale type is derived from the scale and must be refreshed with it.
    if (mode == 0 && m_Hierarchy != nullptr)
    {
        TransformHierarchy& h = *m_Hierarchy;
        const int32_t node = int32_t(m_NodeIndex);
        TransformTRS& trs = h.localTransforms[node];
        trs.q = m_LocalRotation;
        trs.t = m_LocalPosition;
        trs.s = m_LocalScale;
        TransformHierarchy::UpdateScaleType(h, node);
        TransformHierarchy::MarkSubtreeChanged(h, node, PoseChangeMask(h));
        // Queued before MarkChanged, whose message handlers may replace the hierarchy and leave h
        // dangling. The layout flag tells a RectTransform not to read this as a move made by hand.
        QueueHierarchy(h);
        TransformHierarchy::MarkChanged(h, node, kChangedByLayoutOrLoad | kPositionChanged | kRotationChanged | kScaleChanged);
    }
    // A root on no scene's list joins the most recently added scene, or the active one if there is
    // none. Children are skipped since GetScene finds theirs through the root, and persistent
    // transforms stay out.
    if (!m_SceneLink.IsListed() && m_Father == nullptr && !IsPersistent())
    {
        NorvaScene* scene = GetMostRecentlyAddedSceneForTransforms();
        if (scene == nullptr)
            scene = GetActiveSceneForTransforms();
        if (scene != nullptr)
            scene->AddRootTransform(*this);
    }
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();
    float* values[10] = {&m_LocalRotation.x, &m_LocalRotation.y, &m_LocalRotation.z, &m_LocalRotation.w, &m_LocalPosition.x,
                         &m_LocalPosition.y, &m_LocalPosition.z, &m_LocalScale.x, &m_LocalScale.y, &m_LocalScale.z};
    for (float* v : values)
    {
        if (!IsFinite(*v))
            *v = 0.0f;
    }
    // Non-finite values were replaced by 0 above, so they cannot spoil the length. A rotation of
    // (0, 0, 0, 2) has length 2 and becomes (0, 0, 0, 1); one of all zeros falls below the limit
    // and becomes the identity instead of being divided by zero.
    const float length = std::sqrt(Dot(m_LocalRotation, m_LocalRotation));
    m_LocalRotation = length < 1e-5f ? Quaternionf::Identity() : m_LocalRotation / length;

    DropSelfParentLink();
    // A father that does not list this transform gets it appended at the end; otherwise walks down
    // from the root would miss it.
    if (m_Father != nullptr && m_Father->FindChildIndex(this) < 0)
        m_Father->m_Children.push_back(this);
    RemoveBrokenChildEntries(false);
}

void Transform::DropSelfParentLink()
{
    if (m_Father != this)
        return;
    ErrorStringObject("CheckConsistency: Transform is its own parent; it becomes a root", GetInstanceID());
    // The entry in its own child list may remain; RemoveBrokenChildEntries drops it afterwards,
    // because the transform no longer names itself as father.
    m_Father = nullptr;
}

void Transform::RemoveBrokenChildEntries(bool onlyRepeated)
{
    // One pass that compacts the list in place: damaged data can list a
    // child tens of thousands of times, and each child is reported once.
    // Entries every walk skips (null, another father's) may be kept: a
    // child loaded after this transform awakes still has no father.
    TempSet<const Transform*> kept;
    TempSet<const Transform*> reported;
    bool reportedNull = false;
    size_t out = 0;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = m_Children[i];
        // An entry for the transform itself is not let through here even with onlyRepeated,
        // because a walk could enter the node again through it.
        if (onlyRepeated && child != this && (child == nullptr || child->m_Father != this))
        {
            m_Children[out++] = child;
            continue;
        }
        if (child == nullptr)
        {
            if (!reportedNull)
                ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            reportedNull = true;
            continue;
        }
        if (child->m_Father != this)
        {
            if (reported.Insert(child))
                ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        // The first entry stays and later ones go, so sibling order holds: A, B, A becomes A, B.
        // out does not overtake i, so no unread entry is overwritten.
        if (!kept.Insert(child))
        {
            if (reported.Insert(child))
                ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                                  child->GetInstanceID());
            continue;
        }
        m_Children[out++] = child;
    }
    m_Children.resize_uninitialized(out);
}

void Transform::RepairLinksAfterLoad(Transform* const* transforms, size_t count)
{
    // Before anything walks the loaded trees, their links are made a tree:
    // each child listed once by its own father, no transform its own
    // parent, no loop of parents. Every step is linear in the links.
    for (size_t i = 0; i < count; ++i)
        transforms[i]->DropSelfParentLink();
    // A separate loop after the first: a transform that still named itself as father would pass
    // the father test and keep itself as a child.
    for (size_t i = 0; i < count; ++i)
        transforms[i]->RemoveBrokenChildEntries(false);

    // A father that does not list its child gets it appended.
    std::unordered_set<const Transform*> listed;
    std::unordered_set<const Transform*> fathersSeen;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = transforms[i];
        Transform* father = t->m_Father;
        if (father == nullptr)
            continue;
        // A father's list is loaded into the set once, however many of its children come by, so
        // the test below is a lookup instead of a search through the list. Adding t to the set
        // also prevents a second append if it occurs twice in the input.
        if (fathersSeen.insert(father).second)
            listed.insert(father->m_Children.begin(), father->m_Children.end());
        if (listed.insert(t).second)
            father->m_Children.push_back(t);
    }

    // Loops of parents: each walk up stops at a transform already settled,
    // so every link is followed once. A link that closes a loop is cut.
    enum : uint8_t
    {
        kOnPath = 1,
        kSettled = 2,
    };
    std::unordered_map<const Transform*, uint8_t> state;
    dynamic_array<Transform*> path(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        path.clear();
        Transform* t = transforms[i];
        // A transform not met before reads as 0 from the map, so the climb goes on until it
        // reaches a root, a settled transform or one on the present path.
        while (t != nullptr && state[t] == 0)
        {
            state[t] = kOnPath;
            path.push_back(t);
            t = t->m_Father;
        }
        // Meeting a transform on the present path means a loop, and the last one climbed from
        // closes it. With C under A, A under B and B under A, starting at C, the path is C, A, B
        // and B's link to A is cut.
        if (t != nullptr && state[t] == kOnPath)
        {
            Transform* cut = path.back();
            ErrorStringObject("CheckConsistency: Transform parents form a loop; the link to the parent is cut and the transform becomes a root",
                              cut->GetInstanceID());
            const int index = t->FindChildIndex(cut);
            if (index >= 0)
                t->m_Children.erase(t->m_Children.begin() + index);
            cut->m_Father = nullptr;
        }
        for (Transform* settled : path)
            state[settled] = kSettled;
    }
}

uint32_t Transform::GetSupportedMessageMask() const
{
    GameObject* gameObject = GetGameObjectPtr();
    // The value 8 is the same bit that OnSupportedMessagesChanged tests; the two must stay in
    // step.
    return gameObject != nullptr && gameObject->WillHandleMessage(Messages::kOnTransformChanged) ? 8u : 0u;
}

void Transform::OnSupportedMessagesChanged(uint32_t mask)
{
    // The node keeps a copy of whether the game object handles the message. Without a node nothing
    // is lost, since BuildHierarchy asks the game object itself.
    if (m_Hierarchy != nullptr && m_NodeIndex < m_Hierarchy->capacity)
        m_Hierarchy->SetWantsChangedMessage(int32_t(m_NodeIndex), (mask & 8u) != 0);
}

// --- tree changes ---

bool Transform::SetParent(Transform* newParent, int options)
{
    if (newParent == m_Father)
        return true;

    GameObject* self = GetGameObjectPtr();
    GameObject* newObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    GameObject* oldObject = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
    // Destruction in progress refuses the move quietly, while activation in progress is reported
    // as an error.
    if ((self != nullptr && self->IsDestroying()) || (newObject != nullptr && newObject->IsDestroying()))
        return false;
    if ((oldObject != nullptr && oldObject->IsActivating()) || (newObject != nullptr && newObject->IsActivating()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }
    // Refuses this transform and its descendants as the new parent, which would close a loop.
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;

    const InstanceID selfID = GetInstanceID();
    const InstanceID newParentID = newParent != nullptr ? newParent->GetInstanceID() : kInstanceIDNone;
    SendMessageToHierarchy(Messages::kOnBeforeTransformParentChanged);
    // The handlers may have destroyed this transform, the new parent, or
    // moved things around.
    if (!IsObjectStillRegistered(selfID, this))
        return false;
    // The ID must still lead to the same object; the pointer alone cannot show that it was
    // destroyed in the meantime.
    if (newParent != nullptr && FindObjectByInstanceID(newParentID, true) != newParent)
        return false;
    self = GetGameObjectPtr();
    newObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    if ((self != nullptr && self->IsDestroying()) || (newObject != nullptr && newObject->IsDestroying()))
        return false;
    // The tests are repeated because a handler may have made this very move already, or put the
    // new parent below this transform.
    if (newParent == m_Father)
        return true;
    if (newParent != nullptr && newParent->IsChildOf(*this))
        return false;

    TransformHierarchy* oldH = nullptr;
    int32_t node = -1;
    TransformHierarchy* newH = nullptr;
    int32_t parentNode = -1;
    if (!Access(oldH, node) || (newParent != nullptr && !newParent->Access(newH, parentNode)))
        return false;

    const bool keepWorld = options == kWorldPositionStays;
    UI::RectTransform* rect = Is<UI::RectTransform>() ? static_cast<UI::RectTransform*>(this) : nullptr;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    Vector3f rectWorldPosition;
    Vector2f rectSize;
    if (keepWorld)
    {
        // The world pose has to be read here, while the nodes still hang under the old parent. A
        // rectangle saves its size as well, since that depends on the parent's rectangle.
        TransformHierarchy::GetWorldPositionAndRotation(*oldH, node, worldPosition, worldRotation);
        TransformHierarchy::GetWorldScaleMatrix(*oldH, node, worldScale);
        if (rect != nullptr)
            rect->SaveRectForReparent(rectWorldPosition, rectSize);
    }

    // Everything that can fail happens before the links change.
    const uint32_t k = oldH->deepChildCount[node];
    const bool ownsHierarchy = node == 0;
    TransformHierarchy* splitH = nullptr;
    // Becoming a root out of a shared hierarchy needs a new one; moving into another hierarchy
    // needs room there. A move within one hierarchy reuses the same nodes and needs neither.
    if (newParent == nullptr)
    {
        if (!ownsHierarchy)
        {
            splitH = TransformHierarchy::Create(k);
            if (splitH == nullptr)
            {
                ErrorStringObject("Could not allocate a transform hierarchy.", GetInstanceID());
                return false;
            }
        }
    }
    else if (newH != oldH)
    {
        if (!newParent->EnsureHierarchyCapacity(k))
            return false;
        // Ensuring the capacity may have replaced the parent's hierarchy and renumbered its nodes,
        // so both are read again.
        newH = newParent->m_Hierarchy;
        parentNode = int32_t(newParent->m_NodeIndex);
    }

    Transform* oldFather = m_Father;
    const InstanceID oldFatherObjectID = GameObjectIDOf(oldFather);
    const InstanceID newParentObjectID = GameObjectIDOf(newParent);
    // Taken while links and nodes still agree; the moves below need the old end and the old parent
    // node.
    const int32_t last = LastDescendantNode(*this);
    const int32_t oldParentNode = ownsHierarchy ? -1 : oldH->parentIndices[node];

    // Step out of the old father's child list, into the new parent's.
    if (oldFather != nullptr)
    {
        const int index = oldFather->FindChildIndex(this);
        if (index >= 0)
            oldFather->m_Children.erase(oldFather->m_Children.begin() + index);
    }
    int32_t insertAfter = -1;
    if (newParent != nullptr)
    {
        // This has to fall between the two list changes. After the push the answer would lie
        // inside the moved subtree. Before the erase it could too: with X the only child of P and
        // P the last child of G, moving X to G would give X instead of P.
        insertAfter = LastDescendantNode(*newParent);
        newParent->m_Children.push_back(this);
    }
    m_Father = newParent;

    // Move the nodes.
    const uint32_t copiedMask = DispatchInterest(kTransformChangeCopied);
    const uint32_t childrenMask = DispatchInterest(kTransformChangeChildren);
    TransformHierarchy* oldHierarchyLeft = nullptr;  // still alive and lost nodes
    if (newParent != nullptr && newH == oldH && !ownsHierarchy)
    {
        // The nodes keep their places in the arrays and just their links change. The counts are
        // lowered along the old ancestors and raised along the new ones, so an ancestor common to
        // both ends up where it was.
        TransformHierarchy::UnlinkNodeRange(*oldH, node, last);
        TransformHierarchy::AddToDeepChildCounts(*oldH, oldParentNode, -int32_t(k));
        TransformHierarchy::LinkNodeRangeAfter(*oldH, insertAfter, node, last);
        TransformHierarchy::AddToDeepChildCounts(*oldH, parentNode, int32_t(k));
        oldH->parentIndices[node] = parentNode;
        oldHierarchyLeft = oldH;
    }
    else if (newParent != nullptr)
    {
        int32_t first = -1, copyLast = -1;
        // Cannot fail: the capacity was ensured above.
        if (!TransformHierarchy::CopySubtreeToFreeNodes(*oldH, node, *newH, first, copyLast, copiedMask, false))
        {
            ErrorStringObject("Transform hierarchy has no free nodes for the moved subtree.", GetInstanceID());
            return false;
        }
        TransformHierarchy::LinkNodeRangeAfter(*newH, insertAfter, first, copyLast);
        TransformHierarchy::AddToDeepChildCounts(*newH, parentNode, int32_t(k));
        // A root takes its entire hierarchy along, so the old one is destroyed once the transforms
        // point at the copy. A subtree gives back its own range and the rest of the old hierarchy
        // lives on.
        if (ownsHierarchy)
        {
            TransformHierarchy::RebindTransforms(*newH, first);
            TransformHierarchy::Destroy(oldH);
        }
        else
        {
            TransformHierarchy::UnlinkNodeRange(*oldH, node, last);
            TransformHierarchy::FreeNodeRange(*oldH, node, last);
            TransformHierarchy::AddToDeepChildCounts(*oldH, oldParentNode, -int32_t(k));
            TransformHierarchy::RebindTransforms(*newH, first);
            oldHierarchyLeft = oldH;
        }
    }
    else if (splitH != nullptr)
    {
        // The subtree's own top becomes node 0 of the new hierarchy. The old nodes are freed after
        // they have been copied.
        TransformHierarchy::TakeFirstNodes(*splitH, k);
        TransformHierarchy::CopySubtreeTo(*oldH, node, *splitH, copiedMask, false);
        TransformHierarchy::UnlinkNodeRange(*oldH, node, last);
        TransformHierarchy::FreeNodeRange(*oldH, node, last);
        TransformHierarchy::AddToDeepChildCounts(*oldH, oldParentNode, -int32_t(k));
        TransformHierarchy::RebindTransforms(*splitH, 0);
        oldHierarchyLeft = oldH;
    }

    if (oldHierarchyLeft != nullptr && oldParentNode != -1)
    {
        TransformHierarchy::MarkAncestorsChanged(*oldHierarchyLeft, oldParentNode, childrenMask);
        QueueHierarchy(*oldHierarchyLeft);
    }
    // Read again from the member, since the transform may have been bound to another hierarchy and
    // node number above.
    TransformHierarchy& h = *m_Hierarchy;
    node = int32_t(m_NodeIndex);
    if (newParent != nullptr)
        TransformHierarchy::MarkAncestorsChanged(h, int32_t(newParent->m_NodeIndex), childrenMask);
    TransformHierarchy::MarkSubtreeChanged(h, node, PoseChangeMask(h));

    // The scene's root list is settled before any handler runs.
    if (oldFather == nullptr && m_Scene != nullptr)
        m_Scene->RemoveRootTransform(*this);
    if (m_Father == nullptr)
    {
        // A new root goes to the scene its old father belongs to, and to the active scene when
        // that cannot be found.
        Object* father = oldFatherObjectID != kInstanceIDNone ? FindObjectByInstanceID(oldFatherObjectID, true) : nullptr;
        Transform* oldFatherTransform = father != nullptr && father->Is<GameObject>() ? static_cast<GameObject*>(father)->GetTransform() : nullptr;
        NorvaScene* scene = oldFatherTransform != nullptr ? oldFatherTransform->GetScene() : nullptr;
        if (scene == nullptr)
            scene = GetActiveSceneForTransforms();
        if (scene != nullptr && !IsPersistent())
            scene->AddRootTransform(*this);
    }

    if (keepWorld)
    {
        // Without keepWorld the local pose stays and the world pose follows the new parent. A
        // rectangle then corrects its size delta and anchored position, or the next layout would
        // put it back where its anchors say.
        SetWorldTRS(h, node, worldPosition, worldRotation, worldScale);
        if (rect != nullptr)
            rect->RestoreRectAfterReparent(rectWorldPosition, rectSize, true);
    }

    // From here on handlers run: receivers are named by ID.
    if (IsObjectStillRegistered(selfID, this))
    {
        QueueHierarchy(*m_Hierarchy);
        SendTransformChanged(kParentChanged | kPositionChanged | kRotationChanged | kScaleChanged);
    }
    SendToGameObject(oldFatherObjectID, Messages::kOnTransformChildrenChanged);
    SendToGameObject(newParentObjectID, Messages::kOnTransformChildrenChanged);
    return true;
}

void Transform::SetSiblingIndex(int32_t index, bool notify)
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    const size_t count = siblings.size();
    // Scripts pass any int: test the slot only when it exists.
    if (index >= 0 && size_t(index) < count && siblings[size_t(index)] == this)
        return;
    const int current = m_Father->FindChildIndex(this);
    if (current < 0)
        return;
    // Out-of-range indices are clamped: with 4 siblings, -1 becomes 0 and 9 becomes 3. The count
    // is at least 1 here because the transform was found in the list.
    const size_t target = index < 0 ? 0 : (size_t(index) < count - 1 ? size_t(index) : count - 1);

    // Closes the gap, then opens one at the target. Moving A to 2 in A, B, C, D gives B, C, D, D
    // after the first loop, and B, C, A, D once A is written.
    for (size_t i = size_t(current); i + 1 < count; ++i)
        siblings[i] = siblings[i + 1];
    for (size_t i = count - 1; i > target; --i)
        siblings[i] = siblings[i - 1];
    siblings[target] = this;

    TransformHierarchy* h = m_Hierarchy;
    const bool sameHierarchy = h != nullptr && m_Father->m_Hierarchy == h && m_NodeIndex != 0;
    if (sameHierarchy)
    {
        const int32_t node = int32_t(m_NodeIndex);
        const int32_t last = LastDescendantNode(*this);
        TransformHierarchy::UnlinkNodeRange(*h, node, last);
        // In depth-first order the first child follows its father directly; a later one follows
        // the end of the previous sibling's subtree. This uses the sibling list as already
        // reordered above.
        const int32_t after = target == 0 ? int32_t(m_Father->m_NodeIndex) : LastDescendantNode(*siblings[target - 1]);
        TransformHierarchy::LinkNodeRangeAfter(*h, after, node, last);
    }
    // The father hears of the new order whether or not the tree has its
    // hierarchy built yet.
    if (notify)
    {
        if (sameHierarchy)
        {
            TransformHierarchy::MarkAncestorsChanged(*h, int32_t(m_Father->m_NodeIndex), DispatchInterest(kTransformChangeChildren));
            QueueHierarchy(*h);
        }
        SendTransformChanged(kChildOrderChanged);
    }
}

void Transform::RemoveFromParent()
{
    if (m_Father == nullptr)
        return;
    const int index = m_Father->FindChildIndex(this);
    if (index >= 0)
        m_Father->m_Children.erase(m_Father->m_Children.begin() + index);
    TransformHierarchy* h = m_Hierarchy;
    if (h != nullptr && m_NodeIndex != 0 && m_NodeIndex < h->capacity && h->transforms[m_NodeIndex] == this)
    {
        // With no transform to keep, this one is detached along with its descendants, so they all
        // hold their poses in the staging members afterwards. m_Father stays set, and the message
        // below uses it to find its receiver.
        ReleaseSubtreeNodes(*h, int32_t(m_NodeIndex), nullptr);
        QueueHierarchy(*h);
    }
    SendToGameObject(GameObjectIDOf(m_Father), Messages::kOnTransformChildrenChanged);
}

// --- change reporting ---

void Transform::MarkHierarchyChanged(uint32_t flags)
{
    if (m_Hierarchy == nullptr)
        return;
    // Queue first: message handlers may replace the hierarchy.
    QueueHierarchy(*m_Hierarchy);
    TransformHierarchy::MarkChanged(*m_Hierarchy, int32_t(m_NodeIndex), flags);
}

bool Transform::MarkHierarchyChangedUnobserved()
{
    return m_Hierarchy == nullptr || TransformHierarchy::MarkChangedUnobserved(*m_Hierarchy, int32_t(m_NodeIndex));
}

void Transform::QueueChangedHierarchy()
{
    if (m_Hierarchy != nullptr)
        QueueHierarchy(*m_Hierarchy);
}

void Transform::SendTransformChanged(uint32_t flags)
{
    // The ID is noted first because marking the change can run handlers; if the transform is gone
    // afterwards, nothing of it may be touched.
    const InstanceID id = GetInstanceID();
    if (m_Hierarchy != nullptr)
        TransformHierarchy::MarkChanged(*m_Hierarchy, int32_t(m_NodeIndex), flags);
    if (FindObjectByInstanceID(id, true) != this)
        return;
    if ((flags & kParentChanged) != 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->ActivateIfStateKnown();
        // Tested again, as activating the game object can run handlers too. A parent change takes
        // precedence: when both flags are set, the child order message is not sent.
        if (FindObjectByInstanceID(id, true) == this)
            SendMessageToHierarchy(Messages::kOnTransformParentChanged);
    }
    else if ((flags & kChildOrderChanged) != 0)
    {
        SendToGameObject(GameObjectIDOf(m_Father), Messages::kOnTransformChildrenChanged);
    }
}

void Transform::SendMessageToHierarchy(const MessageRecord& message)
{
    // The receivers are gathered before the first message goes out, so a handler that alters the
    // tree cannot disturb the walk. Objects destroyed on the way are skipped when their ID is
    // looked up.
    dynamic_array<InstanceID> receivers(kMemTempAlloc);
    TransformHierarchy* h = nullptr;
    int32_t node = -1;
    if (Access(h, node))
    {
        const uint32_t count = h->deepChildCount[node];
        int32_t n = node;
        // The subtree is one unbroken run in the node order, so following the next links for as
        // many nodes as it counts covers it exactly.
        for (uint32_t i = 0; i < count && n != -1; ++i, n = h->nextIndices[n])
            receivers.push_back(GameObjectIDOf(h->transforms[n]));
    }
    for (InstanceID id : receivers)
        SendToGameObject(id, message);
}

void Transform::FlushPendingChangeMessages()
{
    TransformHierarchy* h = nullptr;
    int32_t node = -1;
    if (!Access(h, node))
        return;
    QueueHierarchy(*h);
    // The tops of the flagged runs, named by ID: delivering one may change
    // the tree before the next.
    dynamic_array<InstanceID> flagged(kMemTempAlloc);
    // The first node after this subtree, or -1 when the subtree ends the list; the loop tests for
    // both.
    const int32_t end = h->nextIndices[TransformHierarchy::GetLastDescendant(*h, node)];
    for (int32_t n = node; n != -1 && n != end;)
    {
        if (h->pendingChangeFlags[n] != 0 && h->transforms[n] != nullptr)
        {
            flagged.push_back(h->transforms[n]->GetInstanceID());
            // Jumps over everything below the flagged node, so a flagged descendant is not listed
            // separately.
            n = h->nextIndices[TransformHierarchy::GetLastDescendant(*h, n)];
        }
        else
        {
            n = h->nextIndices[n];
        }
    }
    for (InstanceID id : flagged)
    {
        Object* object = FindObjectByInstanceID(id, true);
        if (object == nullptr || !object->Is<Transform>())
            continue;
        Transform* t = static_cast<Transform*>(object);
        TransformHierarchy* th = t->m_Hierarchy;
        if (th == nullptr)
            continue;
        // Read again at delivery: the transform may have another node by now, and an earlier
        // delivery may have cleared its flags.
        const uint8_t flags = th->pendingChangeFlags[t->m_NodeIndex];
        if (flags != 0)
            TransformHierarchy::MarkChanged(*th, int32_t(t->m_NodeIndex), flags);
    }
}

// --- paths ---

namespace
{
// Paths come from scripts and from queued messages: a deep path of ".."
// segments must not exhaust the stack.
constexpr int kMaxPathRecursion = 2000;
int s_PathRecursion = 0;

// Counts the nested lookups in progress. The destructor takes the count back on each way out, so
// an early return cannot leave it too high.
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
    // The end of the path means this transform itself. So a trailing slash does no harm: "Arm/"
    // finds Arm and then looks up the empty rest in it.
    if (*path == '\0')
        return const_cast<Transform*>(this);

    const char* slash = std::strchr(path, '/');
    const size_t segmentLength = slash != nullptr ? size_t(slash - path) : std::strlen(path);

    // The third character is tested so that a name such as "..a" is treated as an ordinary name.
    // In "../Arm" the search goes on in the father with "Arm", three characters further; without a
    // father the result is null.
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
        // The lengths must match as well as the characters, or the segment "Arm" would also accept
        // a child named "ArmLeft".
        if (std::strlen(name) != segmentLength || std::strncmp(name, path, segmentLength) != 0)
            continue;
        if (slash == nullptr)
            return child;
        // Siblings may share a name, so a failed branch does not end the search: for "Arm/Hand" a
        // first Arm without a Hand is passed over and the next Arm is tried.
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
        // The list is circular and its head holds no game object, so the walk starts behind the
        // head and ends on coming back to it.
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
            // The name matched as a prefix, so what follows decides. For the path "Arm/Hand" the
            // name "Arm" leaves "Hand" to be looked up below it, while the name "Ar" leaves
            // "m/Hand" and is rejected.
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

std::string CalculateTransformPath(const Transform& transform, const Transform* root)
{
    std::string path;
    uint32_t steps = 0;
    // Built from the bottom up, leaving out root itself. For C under B under A, root A gives
    // "B/C", no root gives "A/B/C", and root C gives an empty path. A root that is not an ancestor
    // has the same effect as none.
    for (const Transform* t = &transform; t != nullptr && t != root && steps < Transform::kMaxTreeDepth; t = t->GetParent(), ++steps)
    {
        const std::string name = t->GetGameObjectPtr() != nullptr ? t->GetGameObjectPtr()->GetName() : "";
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}
