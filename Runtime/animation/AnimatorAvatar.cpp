/*
 * Builds an Animator's avatar data set, matches the avatar's skeleton nodes to scene Transforms
 * and writes evaluated poses to them. CreateAvatarDataSet obtains the avatar constant from the
 * installed source, or builds an empty one, then allocates the working state the other methods
 * share through m_AvatarData. With a Transform hierarchy, human poses go to nodeTransforms;
 * without one, WriteOptimizedPose evaluates the whole skeleton in memory and copies selected nodes
 * to the exposed Transforms. RunHumanPasses drives the humanoid jobs in a fixed order: solve,
 * goals, write, then goals and write again for each layer. Transforms are stored with their
 * instance IDs, so destroyed ones can be recognised before a write.
 */
#include "Runtime/animation/AnimatorAvatar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/animation/Animator.h"
#include "Runtime/animation/playables/AnimatorControllerPlayable.h"
#include "Runtime/animation/vantim/AvatarSteps.h"
#include "Runtime/animation/vantim/HumanPose.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/threads/JobSystem.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/utility/Checksum.h"

namespace
{
// Not owned here. Null means that no source is installed, and the functions that read it test for
// that.
AvatarSource* g_AvatarSource = nullptr;

// Translation gets w = 0 and scale gets w = 1; the quaternion is copied as given, without
// normalizing.
vantim::xform XformFromFrame(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    vantim::xform x;
    x.t = {position.x, position.y, position.z, 0.0f};
    x.q = {rotation.x, rotation.y, rotation.z, rotation.w};
    x.s = {scale.x, scale.y, scale.z, 1.0f};
    return x;
}

// Makes a scale usable as a divisor: 0 becomes 1, while -2 stays -2, so mirroring survives.
float NonZeroScale(float s)
{
    return std::fabs(s) < 1e-9f ? 1.0f : s;
}

// The global rotation of a node from a local pose, parents applied first.
vantim::float4 GlobalRotation(const vantim::Skeleton& skeleton, const vantim::SkeletonPose& local, int32_t node)
{
    // Identity is the answer for a node outside the pose or the skeleton, so callers may pass -1.
    vantim::float4 q = {0.0f, 0.0f, 0.0f, 1.0f};
    if (node < 0 || uint32_t(node) >= local.m_X.count || uint32_t(node) >= vantim::SkeletonNodeCount(skeleton))
        return q;
    q = local.m_X[node].q;
    // Each ancestor is multiplied in on the left. For the chain 0, 1, 2 the result for node 2 is
    // q0 * q1 * q2.
    for (int32_t n = vantim::SkeletonParent(skeleton, node); n >= 0; n = vantim::SkeletonParent(skeleton, n))
        q = vantim::QuaternionMultiply(local.m_X[n].q, q);
    return vantim::NormalizeQuaternion(q);
}
} // namespace

// Only stores the pointer; data sets that are already built are not touched.
void SetAvatarSource(AvatarSource* source)
{
    g_AvatarSource = source;
}

AvatarSource* GetAvatarSource()
{
    return g_AvatarSource;
}

// Null covers both "no avatar" and "no source", so callers need a single test.
const vantim::AvatarConstant* GetAvatarConstant(InstanceID avatar)
{
    if (avatar == kInstanceIDNone || g_AvatarSource == nullptr)
        return nullptr;
    return g_AvatarSource->GetAvatarConstant(avatar);
}

bool IsHumanAvatar(InstanceID avatar)
{
    const vantim::AvatarConstant* constant = GetAvatarConstant(avatar);
    return constant != nullptr && vantim::AvatarHasHumanSkeleton(*constant);
}

// --- the Animator's avatar data set ---

const vantim::AvatarConstant* Animator::GetAvatarConstant()
{
    // The data set is built on first use. A build that failed leaves constant null and ready
    // false, so the next call tries again.
    if (m_AvatarData.constant == nullptr && !m_AvatarData.ready)
        CreateAvatarDataSet();
    return m_AvatarData.constant;
}

// Unlike GetAvatarConstant this does not build the data set, so the answer is false until one
// exists.
bool Animator::IsHumanAvatar() const
{
    return m_AvatarData.constant != nullptr && vantim::AvatarHasHumanSkeleton(*m_AvatarData.constant);
}

std::string Animator::GetAvatarName() const
{
    if (m_Avatar.instanceID == kInstanceIDNone || g_AvatarSource == nullptr)
        return std::string();
    return g_AvatarSource->GetAvatarName(m_Avatar.instanceID);
}

namespace
{
// The skeleton nodes whose parent is each node, in node order. Only a node
// after its parent counts as its child, so stored parents cannot loop.
bool CollectSkeletonChildren(const vantim::Skeleton& skeleton, dynamic_array<uint32_t>& first, dynamic_array<uint32_t>& children)
{
    // Builds one flat list: the children of node k are children[first[k]] up to, but not
    // including, children[first[k + 1]]. With parents {-1, 0, 0, 1}, first becomes {0, 2, 3, 3, 3}
    // and children becomes {1, 2, 3}: node 0 has 1 and 2, node 1 has 3.
    const uint32_t count = vantim::SkeletonNodeCount(skeleton);
    if (!first.resize_filled(size_t(count) + 1, 0))
        return false;
    for (uint32_t j = 0; j < count; ++j)
    {
        const int32_t parent = vantim::SkeletonParent(skeleton, int32_t(j));
        // Counts are stored one slot further on, so that the running sum below turns them into
        // start offsets in place.
        if (parent >= 0 && uint32_t(parent) < j)
            ++first[size_t(parent) + 1];
    }
    for (uint32_t k = 0; k < count; ++k)
        first[size_t(k) + 1] += first[k];
    // A second copy of the offsets serves as write cursors; first has to stay unchanged because
    // the callers read the ranges from it.
    dynamic_array<uint32_t> next(kMemTempAlloc);
    if (!children.resize_filled(first[count], 0) || !next.assign(first.begin(), first.end()))
        return false;
    for (uint32_t j = 0; j < count; ++j)
    {
        const int32_t parent = vantim::SkeletonParent(skeleton, int32_t(j));
        // This test must equal the one in the counting loop, or the cursors would run past the
        // ranges reserved for them.
        if (parent >= 0 && uint32_t(parent) < j)
            children[next[size_t(parent)]++] = j;
    }
    return true;
}

// How many skeleton nodes below node 0 (which stands for the candidate) can
// be reached from the candidate by their path names. Each node's children
// are looked for among the children of the Transform its node matched, by
// the path hash relative to the candidate; the search starts one sibling
// further for each sibling node matched already and wraps around once.
uint32_t ScoreByPaths(Transform& candidate, const vantim::Skeleton& skeleton, const dynamic_array<uint32_t>& first, const dynamic_array<uint32_t>& children)
{
    // A Transform paired with the skeleton node it matched. runningCrc is the checksum of its path
    // before finalizing, so a child's path continues from it without hashing the parents' names
    // again.
    struct Matched
    {
        Transform* transform;
        uint32_t node;
        uint32_t runningCrc;
    };
    dynamic_array<Matched> pending(kMemTempAlloc);
    // The candidate's own name is not hashed: paths are relative to it. Each node sits in one
    // child range, so it is pushed at most once and the search ends.
    pending.push_back(Matched{&candidate, 0, CrcInit()});
    uint32_t score = 0;
    while (!pending.empty())
    {
        const Matched at = pending.back();
        pending.pop_back();
        const size_t childCount = at.transform->GetChildrenCount();
        if (childCount == 0)
            continue;
        // No slash before the first name of a path.
        const uint32_t prefix = at.node == 0 ? CrcInit() : CrcUpdate(at.runningCrc, "/", 1);
        uint32_t siblingsMatched = 0;
        for (uint32_t c = first[at.node]; c < first[size_t(at.node) + 1]; ++c)
        {
            const uint32_t node = children[c];
            for (size_t step = 0; step < childCount; ++step)
            {
                // Siblings often come in the same order as the nodes, so the expected child is
                // tried first. With 3 children and one match so far, the order is 1, 2, 0.
                Transform& child = at.transform->GetChild((siblingsMatched + step) % childCount);
                GameObject* owner = child.GetGameObjectPtr();
                const char* name = owner != nullptr ? owner->GetName() : "";
                const uint32_t running = CrcUpdate(prefix, name, std::strlen(name));
                // The finalized value is used only for the comparison. The unfinalized one is
                // pushed below, because a path such as "a/b" must go on from the state reached
                // after "a".
                if (CrcFinalize(running) != skeleton.m_ID[node])
                    continue;
                ++score;
                ++siblingsMatched;
                pending.push_back(Matched{&child, node, running});
                break;
            }
        }
    }
    return score;
}

// Without a hierarchy only names count: each child of the candidate once for
// every skeleton name identifier its own name hashes to.
uint32_t ScoreByNames(Transform& candidate, const vantim::AvatarConstant& constant, uint32_t nodeCount)
{
    uint32_t score = 0;
    // The name array and the skeleton may differ in length; only the part they share is compared.
    const uint32_t names = std::min<uint32_t>(nodeCount, constant.m_SkeletonNameIDArray.count);
    for (size_t i = 0; i < candidate.GetChildrenCount(); ++i)
    {
        GameObject* owner = candidate.GetChild(i).GetGameObjectPtr();
        const char* name = owner != nullptr ? owner->GetName() : "";
        const uint32_t hash = ComputeCRC32(name, std::strlen(name));
        for (uint32_t n = 0; n < names; ++n)
            score += constant.m_SkeletonNameIDArray[n] == hash ? 1u : 0u;
    }
    return score;
}
} // namespace

// Picks the Transform under which the skeleton fits best. The Animator's own Transform is the
// answer when there is no skeleton, when memory runs out or when nothing matches.
Transform* Animator::FindAvatarRoot()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* own = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // Only an avatar of the avatar source has a skeleton to match; the empty
    // one built for an Animator without an avatar has none.
    const vantim::AvatarConstant* constant = m_AvatarData.ownsConstant ? nullptr : m_AvatarData.constant;
    const vantim::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    const uint32_t nodeCount = skeleton != nullptr ? vantim::SkeletonNodeCount(*skeleton) : 0;
    if (own == nullptr || nodeCount == 0)
        return own;
    // Every Transform of the hierarchy, each before its children, children in order.
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    // Twice the node count is only a starting size; the list grows with the real hierarchy.
    if (!candidates.reserve(size_t(nodeCount) * 2))
        return own;
    dynamic_array<Transform*> pending(kMemTempAlloc);
    pending.push_back(own);
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        candidates.push_back(transform);
        // Children are pushed last to first, so the stack hands them back first to last and the
        // list comes out parent first. The tie rule and the early stop below depend on that order.
        for (size_t i = transform->GetChildrenCount(); i-- > 0;)
            pending.push_back(&transform->GetChild(i));
    }
    dynamic_array<uint32_t> first(kMemTempAlloc);
    dynamic_array<uint32_t> children(kMemTempAlloc);
    // Without room for the search the own Transform stays the root.
    if (m_HasTransformHierarchy && !CollectSkeletonChildren(*skeleton, first, children))
        return own;
    Transform* best = own;
    uint32_t bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // Path scoring needs the child ranges built above. Name scoring looks at direct children
        // only and leaves those ranges empty.
        const uint32_t score = m_HasTransformHierarchy ? ScoreByPaths(*candidates[i], *skeleton, first, children)
                                                       : ScoreByNames(*candidates[i], *constant, nodeCount);
        // The first of equal scores wins; a score of 0 never does.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // No candidate after this one can do better than its own descendants.
        if (bestScore >= candidates.size() - 1 - i)
            break;
    }
    return best;
}

// Does nothing when the set is ready. Each early return leaves ready false, which is what the pose
// methods test before they use the buffers.
void Animator::CreateAvatarDataSet()
{
    if (m_AvatarData.ready)
        return;
    const vantim::AvatarConstant* constant = nullptr;
    if (m_Avatar.instanceID != kInstanceIDNone)
    {
        if (g_AvatarSource == nullptr)
            LogMessageOnce("An Animator names an avatar, but no avatar source is installed in this player: it animates without an avatar.",
                           kLogModeWarning, GetInstanceID());
        else
        {
            // The source may return null here. With a hierarchy the Animator then continues on the
            // empty avatar built below, but it is still registered as a user.
            constant = g_AvatarSource->GetAvatarConstant(m_Avatar.instanceID);
            g_AvatarSource->AddUser(m_Avatar.instanceID, *this);
            // Remembers the ID that was registered, so that DestroyAvatarDataSet removes the same
            // one even if m_Avatar names another avatar by then.
            m_AvatarData.userOf = m_Avatar.instanceID;
        }
    }
    // Without a hierarchy the bones exist only in the avatar's skeleton: nothing to animate without one.
    if (constant == nullptr && !m_HasTransformHierarchy)
        return;
    vantim::memory::Allocator& allocator = m_AvatarAllocator;
    if (constant == nullptr)
    {
        constant = vantim::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, vantim::IdentityXform(), allocator);
        // Only a constant built here is freed with the data set; one from the source is merely
        // referenced. The flag also tells FindAvatarRoot that there is no skeleton to match.
        m_AvatarData.ownsConstant = constant != nullptr;
    }
    // Has to be set before the Collect methods and FindAvatarRoot run, since they read the
    // skeleton through it.
    m_AvatarData.constant = constant;
    if (constant == nullptr)
        return;
    m_AvatarData.frameState = vantim::CreateAvatarFrameState(*constant, allocator);
    m_AvatarData.stepInput = vantim::CreateAvatarStepInput(*constant, allocator);
    m_AvatarData.scratch = vantim::CreateHumanRetargetScratch(*constant, allocator);
    m_AvatarData.buffers = vantim::CreateAvatarEvaluationBuffers(*constant, m_HasTransformHierarchy, allocator);
    // A single failed allocation gives up the whole set. The destroy call also drops the user
    // registration made above, so a later attempt starts from nothing.
    if (m_AvatarData.frameState == nullptr || m_AvatarData.stepInput == nullptr || m_AvatarData.scratch == nullptr || m_AvatarData.buffers == nullptr)
    {
        DestroyAvatarDataSet();
        return;
    }
    // The two tables exclude each other: exposed serves an Animator without a hierarchy,
    // nodeTransforms one with a hierarchy.
    if (!m_HasTransformHierarchy)
        CollectExposedTransforms();
    else
        CollectAvatarNodeTransforms();
    CaptureAvatarFrame(true, true, true);
    // Gives the frame state a valid avatar placement before any evaluation; ComputeSkeletonPose
    // uses it for node 0 of the default pose.
    m_AvatarData.frameState->m_AvatarX = XformFromFrame(m_AvatarX.position, m_AvatarX.rotation, m_AvatarX.scale);
    m_AvatarData.ready = true;
    m_Ready = true;
}

// Also cleans up after a build that failed halfway, so any of the pointers may still be null here.
void Animator::DestroyAvatarDataSet()
{
    vantim::memory::Allocator& allocator = m_AvatarAllocator;
    // The const_cast is limited to the constant this Animator built itself; the source's constants
    // must not be destroyed here.
    if (m_AvatarData.ownsConstant)
        vantim::DestroyAvatarConstant(const_cast<vantim::AvatarConstant*>(m_AvatarData.constant), allocator);
    vantim::DestroyAvatarStepInput(m_AvatarData.stepInput, allocator);
    if (m_AvatarData.buffers != nullptr)
        vantim::DestroyAvatarEvaluationBuffers(m_AvatarData.buffers, allocator);
    vantim::DestroyAvatarFrameState(m_AvatarData.frameState, allocator);
    vantim::DestroyHumanRetargetScratch(m_AvatarData.scratch, allocator);
    // Uses the source installed now; if there is none, there is nothing to unregister from.
    if (m_AvatarData.userOf != kInstanceIDNone && g_AvatarSource != nullptr)
        g_AvatarSource->RemoveUser(m_AvatarData.userOf, *this);
    m_AvatarData.exposed.clear_and_free();
    m_AvatarData.nodeTransforms.clear_and_free();
    m_AvatarData.nodeValues.clear_and_free();
    vantim::DestroySkeletonPose(m_AvatarData.defaultPose, allocator);
    m_AvatarData.defaultPose = nullptr;
    // Clearing the pointers and flags makes a second call find nothing to free and lets
    // GetAvatarConstant build the set anew.
    m_AvatarData.constant = nullptr;
    m_AvatarData.stepInput = nullptr;
    m_AvatarData.buffers = nullptr;
    m_AvatarData.frameState = nullptr;
    m_AvatarData.scratch = nullptr;
    m_AvatarData.userOf = kInstanceIDNone;
    m_AvatarData.ownsConstant = false;
    m_AvatarData.ready = false;
}

void Animator::MarkSkeletonPoseStale()
{
    // Until WriteOptimizedPose sets the flag again, ComputeSkeletonPose answers with the default
    // pose instead of the evaluated matrices.
    if (m_AvatarData.frameState != nullptr)
        m_AvatarData.frameState->m_SkeletonPoseOutputReady = false;
}

// The exposed Transforms of an Animator without a hierarchy: the children of
// its own Transform whose name is a node of the avatar's skeleton.
void Animator::CollectExposedTransforms()
{
    m_AvatarData.exposed.clear();
    // The constant is used without a test: CreateAvatarDataSet calls this only after it has set
    // one.
    const vantim::Skeleton* skeleton = m_AvatarData.constant->m_AvatarSkeleton.Get();
    Transform* root = FindAvatarRoot();
    if (skeleton == nullptr || root == nullptr)
        return;
    const vantim::AvatarConstant& constant = *m_AvatarData.constant;
    for (size_t i = 0; i < root->GetChildrenCount(); ++i)
    {
        Transform& child = root->GetChild(i);
        GameObject* owner = child.GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        const char* name = owner->GetName();
        const uint32_t hash = ComputeCRC32(name, std::strlen(name));
        int32_t node = -1;
        // The name array holds hashes of bare names, so it finds a bone at any depth. Without it
        // the name is looked up like a path, as the other callers of FindSkeletonNode pass path
        // hashes.
        if (constant.m_SkeletonNameIDArray.count > 0)
        {
            for (uint32_t n = 0; n < constant.m_SkeletonNameIDArray.count && n < vantim::SkeletonNodeCount(*skeleton); ++n)
                if (constant.m_SkeletonNameIDArray[n] == hash)
                {
                    // When several nodes share a name, the lowest index wins.
                    node = int32_t(n);
                    break;
                }
        }
        else
            node = vantim::FindSkeletonNode(*skeleton, hash);
        // writesScale starts as false; BuildSkeletonValueMap sets it once it knows which scales
        // are animated. Children that match no node are left alone.
        if (node >= 0)
            m_AvatarData.exposed.push_back(ExposedTransform{&child, child.GetInstanceID(), node, false});
    }
}

// Records for each skeleton node which entries of the value arrays animate it, with -1 for a
// channel that is not animated. Needs the exposed list to be collected first, because it fills in
// writesScale there.
void Animator::BuildSkeletonValueMap()
{
    m_AvatarData.nodeValues.clear();
    const vantim::AvatarConstant* constant = m_AvatarData.constant;
    const vantim::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr || m_GenericBindings == nullptr || m_GenericBindings->set == nullptr)
    {
        // Even with no map to build, an Animator without a hierarchy must not keep curves that
        // write Transforms.
        DropOptimizedTransformCurves();
        return;
    }
    const uint32_t nodeCount = vantim::SkeletonNodeCount(*skeleton);
    // Without room for the map no node's values are mapped.
    dynamic_array<uint8_t> scaled(kMemTempAlloc);
    if (!m_AvatarData.nodeValues.resize_filled(nodeCount, NodeValueIndices{-1, -1, -1}) || !scaled.resize_filled(nodeCount, 0))
    {
        m_AvatarData.nodeValues.clear_and_free();
        return;
    }
    const AnimationSetBindings& set = *m_GenericBindings->set;
    // Counters start at -1 so that the first binding of a kind gets index 0. Bindings of kinds 1,
    // 2, 1 receive position 0, rotation 0 and position 1.
    int32_t positions = -1, rotations = -1, scales = -1;
    for (uint32_t i = 0; i < set.transformBindingCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        int32_t* slot = nullptr;
        int32_t counter = 0;
        // A path that is not in the skeleton gives a negative node. Its counter still advances
        // below, since the value arrays hold an entry for that binding too; skipping it would
        // shift all later indices.
        const int32_t node = vantim::FindSkeletonNode(*skeleton, binding.path);
        switch (binding.kind)
        {
            case 1: counter = ++positions; if (node >= 0) slot = &m_AvatarData.nodeValues[node].position; break;
            // Kinds 2 and 4 share one counter because both take their value from the same rotation
            // array.
            case 2:
            case 4: counter = ++rotations; if (node >= 0) slot = &m_AvatarData.nodeValues[node].rotation; break;
            case 3:
                counter = ++scales;
                if (node >= 0)
                {
                    slot = &m_AvatarData.nodeValues[node].scale;
                    scaled[size_t(node)] = 1;
                }
                break;
            default: break;
        }
        if (slot != nullptr)
            *slot = counter;
    }
    // With a hierarchy the map is all that is needed; the rest prepares the pose for exposed
    // Transforms.
    if (m_HasTransformHierarchy)
        return;
    // An animated scale reaches the nodes below it, but a human bone takes its scale from the human.
    const bool human = vantim::AvatarHasHumanSkeleton(*constant);
    // One ascending pass is enough if parents come before their children. With node 1 scaled and
    // the chain 1, 2, 3, nodes 2 and 3 are marked too; if node 2 is a human bone it is cleared,
    // and node 3 then stays unmarked unless it has a scale binding itself.
    for (uint32_t n = 1; n < nodeCount; ++n)
    {
        const int32_t parent = vantim::SkeletonParent(*skeleton, int32_t(n));
        if (human && n < constant->m_HumanSkeletonReverseIndexArray.count && constant->m_HumanSkeletonReverseIndexArray[n] != -1)
            scaled[n] = 0;
        else if (parent >= 0 && scaled[size_t(parent)] != 0)
            scaled[n] = 1;
    }
    // Must come before DropOptimizedTransformCurves, which derives the change mask from
    // writesScale.
    for (ExposedTransform& entry : m_AvatarData.exposed)
        entry.writesScale = entry.node >= 0 && uint32_t(entry.node) < nodeCount && scaled[size_t(entry.node)] != 0;
    DropOptimizedTransformCurves();
    // Without a hierarchy the bones' resting values are the avatar's default pose.
    const vantim::SkeletonPose* rest = constant->m_DefaultPose.Get();
    vantim::ValueArray* defaults = m_GenericBindings->defaultValues;
    if (rest == nullptr || defaults == nullptr)
        return;
    // Only bound channels are overwritten, each at its mapped index, and the range tests skip
    // indices the arrays do not hold.
    for (uint32_t n = 0; n < nodeCount && n < rest->m_X.count; ++n)
    {
        const NodeValueIndices& indices = m_AvatarData.nodeValues[n];
        if (indices.position >= 0 && uint32_t(indices.position) < defaults->m_PositionValues.count)
            defaults->m_PositionValues[indices.position] = rest->m_X[n].t;
        if (indices.rotation >= 0 && uint32_t(indices.rotation) < defaults->m_QuaternionValues.count)
            defaults->m_QuaternionValues[indices.rotation] = rest->m_X[n].q;
        if (indices.scale >= 0 && uint32_t(indices.scale) < defaults->m_ScaleValues.count)
            defaults->m_ScaleValues[indices.scale] = rest->m_X[n].s;
    }
    // The current values start from the same rest pose, so a pose written before the first
    // evaluation does not show the old defaults.
    if (m_Buffers != nullptr && m_Buffers->values != nullptr)
        vantim::CopyValueArray(*defaults, *m_Buffers->values);
}

// Layers the pose from general to specific: default pose, then animated values, then the avatar's
// placement. The matrices are built from the result and the exposed Transforms are written last.
void Animator::WriteOptimizedPose()
{
    vantim::AvatarEvaluationBuffers* buffers = m_AvatarData.buffers;
    const vantim::AvatarConstant* constant = m_AvatarData.constant;
    if (!m_AvatarData.ready || buffers == nullptr || buffers->skeletonPose == nullptr || buffers->globalMatrices == nullptr || constant == nullptr)
        return;
    const vantim::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    if (skeleton == nullptr || vantim::SkeletonNodeCount(*skeleton) == 0)
        return;
    vantim::SkeletonPose& local = *buffers->skeletonPose;
    // The buffer still holds the previous pose. Copying the rest pose first returns nodes without
    // animated channels to their default.
    if (const vantim::SkeletonPose* rest = constant->m_DefaultPose.Get())
        vantim::CopySkeletonPose(*rest, local);
    if (m_Buffers != nullptr && m_Buffers->values != nullptr)
    {
        const vantim::ValueArray& values = *m_Buffers->values;
        for (uint32_t n = 0; n < m_AvatarData.nodeValues.size() && n < local.m_X.count; ++n)
        {
            const NodeValueIndices& indices = m_AvatarData.nodeValues[n];
            if (indices.position >= 0 && uint32_t(indices.position) < values.m_PositionValues.count)
                local.m_X[n].t = values.m_PositionValues[indices.position];
            if (indices.rotation >= 0 && uint32_t(indices.rotation) < values.m_QuaternionValues.count)
                local.m_X[n].q = values.m_QuaternionValues[indices.rotation];
            if (indices.scale >= 0 && uint32_t(indices.scale) < values.m_ScaleValues.count)
                local.m_X[n].s = values.m_ScaleValues[indices.scale];
        }
    }
    m_AvatarData.frameState->m_AvatarX = XformFromFrame(m_AvatarX.position, m_AvatarX.rotation, m_AvatarX.scale);
    // For a generic avatar node 0 stands for the avatar itself, so it takes the avatar's
    // placement; a human avatar keeps what the pose holds there.
    if (!IsHumanAvatar())
        local.m_X[0] = m_AvatarData.frameState->m_AvatarX;
    // The buffer first receives the local matrices and is then converted to global ones in place,
    // so these two calls cannot be swapped.
    vantim::SkeletonPoseToMatrices(local, *buffers->globalMatrices);
    vantim::SkeletonMatrixPoseLocalToGlobal(*skeleton, *buffers->globalMatrices, *buffers->globalMatrices);
    WriteExposedTransforms();
    // Set last, because ComputeSkeletonPose hands out these buffers directly as soon as the flag
    // is true.
    m_AvatarData.frameState->m_SkeletonPoseOutputReady = true;
}

// Expresses each exposed node relative to node 0. With the root at x = 10, scale 2 and no
// rotation, a node at global x = 14 gets local x = (14 - 10) / 2 = 2. The caller has checked the
// buffers, the skeleton and that node 0 exists.
void Animator::WriteExposedTransforms()
{
    const vantim::SkeletonPose& local = *m_AvatarData.buffers->skeletonPose;
    const vantim::SkeletonMatrixPose& global = *m_AvatarData.buffers->globalMatrices;
    const vantim::Skeleton& skeleton = *m_AvatarData.constant->m_AvatarSkeleton;
    const vantim::xform& root = local.m_X[0];
    const vantim::float3 s0 = {NonZeroScale(root.s.x), NonZeroScale(root.s.y), NonZeroScale(root.s.z), 0.0f};
    // The conjugate is the inverse only for a unit quaternion, so the root rotation has to be
    // normalized.
    const vantim::float4 inverseRoot = vantim::QuaternionConjugate(root.q);
    for (const ExposedTransform& entry : m_AvatarData.exposed)
    {
        // The ID lookup comes before any use of the pointer, because the Transform may have been
        // destroyed. A node of -1 turns into a huge unsigned value and fails the range test.
        if (entry.transform == nullptr || FindObjectByInstanceID(entry.instanceID) != entry.transform || uint32_t(entry.node) >= global.m_X.count)
            continue;
        const vantim::AffineMatrix& m = global.m_X[entry.node];
        const vantim::float3 t = {m.m_Col[3].x - root.t.x, m.m_Col[3].y - root.t.y, m.m_Col[3].z - root.t.z, 0.0f};
        const vantim::float3 p = vantim::Rotate(inverseRoot, t);
        entry.transform->SetLocalPositionWithoutNotification(Vector3f(p.x / s0.x, p.y / s0.y, p.z / s0.z));
        // Taken from the quaternion chain and not from the matrix, whose columns also contain
        // scale.
        vantim::float4 q = vantim::QuaternionMultiply(inverseRoot, GlobalRotation(skeleton, local, entry.node));
        // A mirrored root flips the rotation's components with its scale signs.
        const float sx = s0.x < 0.0f ? -1.0f : 1.0f, sy = s0.y < 0.0f ? -1.0f : 1.0f, sz = s0.z < 0.0f ? -1.0f : 1.0f;
        // With only x mirrored, sx is -1: x keeps its sign while y and z change theirs, and w is
        // never touched.
        q = {q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w};
        entry.transform->SetLocalRotationWithoutNotification(Quaternionf(q.x, q.y, q.z, q.w));
        // Without an animated scale on the node or above it, the Transform keeps the scale it has.
        if (!entry.writesScale)
            continue;
        // Each column of the node's matrix in the root's frame, then in the Transform's own: its length along that axis.
        const vantim::float4 inverseLocal = vantim::QuaternionConjugate(q);
        float scale[3];
        for (int k = 0; k < 3; ++k)
        {
            const vantim::float3 column = vantim::Rotate(inverseRoot, {m.m_Col[k].x, m.m_Col[k].y, m.m_Col[k].z, 0.0f});
            const vantim::float3 own = vantim::Rotate(inverseLocal, {column.x / s0.x, column.y / s0.y, column.z / s0.z, 0.0f});
            // Takes the component along the column's own axis, which keeps its sign. With no
            // rotation, a global x scale of 6 under a root scale of 2 gives 3; the other two
            // components are dropped.
            scale[k] = k == 0 ? own.x : k == 1 ? own.y : own.z;
        }
        entry.transform->SetLocalScaleWithoutNotification(Vector3f(scale[0], scale[1], scale[2]));
    }
}

// Fills pose either with pointers into the live buffers or with matrices allocated for this call.
// Callers pass it to ReleaseSkeletonPose in both cases, which frees only the second kind.
bool Animator::ComputeSkeletonPose(int32_t node, AnimatorSkeletonPose& pose)
{
    // Cleared first, so a return of false leaves no stale matrices behind.
    pose = AnimatorSkeletonPose();
    const vantim::AvatarEvaluationBuffers* buffers = m_AvatarData.buffers;
    const vantim::AvatarConstant* constant = m_AvatarData.constant;
    if (!m_AvatarData.ready || buffers == nullptr || buffers->globalMatrices == nullptr || constant == nullptr ||
        constant->m_AvatarSkeleton.Get() == nullptr)
        return false;
    const vantim::Skeleton& skeleton = *constant->m_AvatarSkeleton;
    if (m_AvatarData.frameState->m_SkeletonPoseOutputReady && buffers->skeletonPose != nullptr)
    {
        // Borrowed, not copied: the next WriteOptimizedPose writes into the same matrices, so the
        // caller must not hold them beyond that.
        pose.matrices = buffers->globalMatrices;
        pose.rootRotation = GlobalRotation(skeleton, *buffers->skeletonPose, node);
        return true;
    }
    // Not evaluated yet: the default pose placed at the avatar.
    vantim::memory::VantimAllocator temporary(kMemTempJobAlloc);
    vantim::SkeletonPose* local = vantim::CreateSkeletonPose(skeleton, temporary);
    vantim::SkeletonMatrixPose* matrices = vantim::CreateSkeletonMatrixPose(skeleton, temporary);
    // One of the two may have succeeded, so both are handed back.
    if (local == nullptr || matrices == nullptr)
    {
        vantim::DestroySkeletonPose(local, temporary);
        vantim::DestroySkeletonMatrixPose(matrices, temporary);
        return false;
    }
    if (const vantim::SkeletonPose* rest = constant->m_DefaultPose.Get())
        vantim::CopySkeletonPose(*rest, *local);
    // Node 0 takes the avatar's placement for human avatars as well here, unlike in
    // WriteOptimizedPose.
    if (local->m_X.count > 0)
        local->m_X[0] = m_AvatarData.frameState->m_AvatarX;
    vantim::SkeletonPoseToMatrices(*local, *matrices);
    vantim::SkeletonMatrixPoseLocalToGlobal(skeleton, *matrices, *matrices);
    pose.matrices = matrices;
    // The rotation must be read before the local pose is destroyed below; only the matrices pass
    // to the caller.
    pose.rootRotation = GlobalRotation(skeleton, *local, node);
    pose.temporary = true;
    vantim::DestroySkeletonPose(local, temporary);
    return true;
}

void Animator::ReleaseSkeletonPose(AnimatorSkeletonPose& pose)
{
    if (pose.temporary)
    {
        // Has to use the same memory label as ComputeSkeletonPose, which allocated the matrices.
        vantim::memory::VantimAllocator temporary(kMemTempJobAlloc);
        vantim::DestroySkeletonMatrixPose(const_cast<vantim::SkeletonMatrixPose*>(pose.matrices), temporary);
    }
    // Resetting makes a second release of the same pose harmless.
    pose = AnimatorSkeletonPose();
}

// --- the humanoid passes ---

void Animator::AttachHumanOutput(EvaluationBuffers& buffers)
{
    vantim::AvatarEvaluationBuffers* avatar = m_AvatarData.buffers;
    // Leaves buffers as they are when the evaluation has no human pose to produce.
    if (m_EvaluationConstant.isHuman == 0 || avatar == nullptr || avatar->workPose == nullptr || avatar->humanPose == nullptr)
        return;
    // The evaluation writes the pose goals and IK work on; its copy is the evaluated pose.
    buffers.humanPose = avatar->workPose;
    // With skipHumanOutput set, no second copy is written and only the working pose is reset and
    // filled.
    buffers.secondHumanPose = m_AvatarData.stepInput->skipHumanOutput != 0 ? nullptr : avatar->humanPose;
    vantim::ResetHumanPose(*buffers.humanPose);
    if (buffers.secondHumanPose != nullptr)
        vantim::ResetHumanPose(*buffers.secondHumanPose);
}

// Returns the human's scale, or 1 when there is no human motion to integrate, so the result can be
// used as a factor either way.
float Animator::IntegrateHumanMotion()
{
    if (!IsHumanAvatar() || m_Buffers == nullptr || m_Buffers->rootMotion == nullptr || m_AvatarData.buffers == nullptr)
        return 1.0f;
    vantim::AvatarStepInput& input = *m_AvatarData.stepInput;
    input.deltaTime = m_StepDeltaTime;
    input.velocitiesPerSecond = m_LinearVelocityBlending ? 1 : 0;
    m_AvatarData.frameState->m_AvatarX = XformFromFrame(m_AvatarX.position, m_AvatarX.rotation, m_AvatarX.scale);
    // A shallow copy: it shares all buffers but lets the step use this Animator's root motion
    // without changing the pointer stored in the data set.
    vantim::AvatarEvaluationBuffers view = *m_AvatarData.buffers;
    view.rootMotion = m_Buffers->rootMotion;
    vantim::IntegrateHumanRootMotion(*m_AvatarData.constant, input, *m_AvatarData.frameState, *m_AvatarData.scratch, view);
    const float scale = m_AvatarData.constant->m_Human->m_Scale;
    // Scaled after the integration, which therefore still sees the unscaled target. With a scale
    // of 0.9, (1, 0, 2) becomes (0.9, 0, 1.8).
    vantim::float3& target = m_Buffers->rootMotion->target.t;
    target = {target.x * scale, target.y * scale, target.z * scale, 0.0f};
    return scale;
}

// Builds a table indexed by skeleton node with the Transform to write for it, null where there is
// none. For a non-human avatar it stays empty, so the human writes have nothing to do.
void Animator::CollectAvatarNodeTransforms()
{
    m_AvatarData.nodeTransforms.clear();
    const vantim::AvatarConstant& constant = *m_AvatarData.constant;
    const vantim::Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    Transform* root = FindAvatarRoot();
    if (skeleton == nullptr || root == nullptr || !vantim::AvatarHasHumanSkeleton(constant))
        return;
    const uint32_t nodeCount = vantim::SkeletonNodeCount(*skeleton);
    // The nodes a human pose writes, and the chain above the human's root.
    dynamic_array<uint8_t> marked(kMemTempAlloc);
    if (!marked.resize_filled(nodeCount, 0))
        return;
    for (uint32_t i = 0; i < constant.m_HumanSkeletonIndexArray.count; ++i)
    {
        const int32_t node = constant.m_HumanSkeletonIndexArray[i];
        if (node >= 0 && uint32_t(node) < nodeCount)
            marked[size_t(node)] = 1;
        // Only the first human node has its ancestors marked. With that node at 3, its parent 1
        // and the top node 0, all three are marked.
        if (i == 0)
            for (int32_t n = node; n >= 0; n = vantim::SkeletonParent(*skeleton, n))
                marked[size_t(n)] = 1;
    }
    // Without room for the table no node is written from a human pose.
    if (!m_AvatarData.nodeTransforms.resize_filled(nodeCount, ExposedTransform{nullptr, kInstanceIDNone, -1, false}))
    {
        m_AvatarData.nodeTransforms.clear_and_free();
        return;
    }
    dynamic_array<TransformPathEntry> entries(kMemTempAlloc);
    CollectTransformHierarchyPaths(*root, entries);
    for (const TransformPathEntry& entry : entries)
    {
        const int32_t node = vantim::FindSkeletonNode(*skeleton, entry.pathHash);
        // Nodes outside the human pose are skipped, and if two Transforms have the same path the
        // first one collected keeps the node.
        if (node < 0 || marked[size_t(node)] == 0 || m_AvatarData.nodeTransforms[size_t(node)].transform != nullptr)
            continue;
        m_AvatarData.nodeTransforms[size_t(node)] = ExposedTransform{entry.transform, entry.transform->GetInstanceID(), node, false};
    }
    // What the scene holds now is what the default values put back; scales are never written, so they stay identity.
    if (m_AvatarData.defaultPose == nullptr && nodeCount != 0)
        m_AvatarData.defaultPose = vantim::CreateSkeletonPose(*skeleton, m_AvatarAllocator);
    if (m_AvatarData.defaultPose == nullptr)
        return;
    for (const ExposedTransform& entry : m_AvatarData.nodeTransforms)
        if (entry.transform != nullptr && uint32_t(entry.node) < m_AvatarData.defaultPose->m_X.count)
        {
            const Vector3f p = entry.transform->GetLocalPosition();
            const Quaternionf q = entry.transform->GetLocalRotation();
            vantim::xform& x = m_AvatarData.defaultPose->m_X[entry.node];
            x.t = {p.x, p.y, p.z, 0.0f};
            x.q = {q.x, q.y, q.z, q.w};
        }
}

// Writes position and rotation without notifications and leaves scale alone. It does not check
// whether a Transform still exists: callers first clear the entries of destroyed ones, which also
// keeps that lookup out of the jobs.
void Animator::WriteAvatarNodeTransforms(const vantim::SkeletonPose& pose, size_t firstNode)
{
    for (size_t node = firstNode; node < m_AvatarData.nodeTransforms.size() && node < pose.m_X.count; ++node)
        if (Transform* transform = m_AvatarData.nodeTransforms[node].transform)
        {
            const vantim::xform& x = pose.m_X[node];
            transform->SetLocalPositionWithoutNotification(Vector3f(x.t.x, x.t.y, x.t.z));
            transform->SetLocalRotationWithoutNotification(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
        }
}

void Animator::WriteHumanDefaultPose()
{
    if (!m_HasTransformHierarchy || !IsHumanAvatar() || m_AvatarData.defaultPose == nullptr)
        return;
    // Bones destroyed since binding are forgotten, not written through.
    for (ExposedTransform& entry : m_AvatarData.nodeTransforms)
        if (entry.transform != nullptr && FindObjectByInstanceID(entry.instanceID) != entry.transform)
            entry.transform = nullptr;
    // Starts at node 0, whereas the pose job starts at 1: restoring defaults also puts back the
    // top node if it was captured.
    WriteAvatarNodeTransforms(*m_AvatarData.defaultPose, 0);
}

// Without a hierarchy the skeleton pose carries every transform value: no
// curve writes a Transform, the root has no channels of its own, and the
// change propagation reaches the exposed Transforms the pose writes.
void Animator::DropOptimizedTransformCurves()
{
    if (m_HasTransformHierarchy || m_GenericBindings == nullptr)
        return;
    AnimatorGenericBindingConstant& constant = *m_GenericBindings;
    // The curves' memory stays with the block; none is written any more.
    constant.transformCurves.count = 0;
    constant.rootPositionIndex = -1;
    constant.rootRotationIndex = -1;
    constant.rootScaleIndex = -1;
    // The list is rebuilt from the exposed Transforms, so change propagation follows what
    // WriteExposedTransforms writes and not the dropped curves.
    constant.animatedTransforms.clear();
    constant.transformChangeMask = 0;
    for (const ExposedTransform& entry : m_AvatarData.exposed)
    {
        constant.animatedTransforms.push_back(entry.transform);
        // 11 contains the bits of 3 plus 8, so one entry that writes scale is enough to add that
        // bit to the shared mask.
        constant.transformChangeMask |= entry.writesScale ? 11 : 3;
    }
}

void Animator::UnbindHumanBoneCurves()
{
    // The Transforms of human bones take the skeleton pose; curves on them would fight it.
    if (m_GenericBindings == nullptr || !IsHumanAvatar() || !m_HasTransformHierarchy)
        return;
    const vantim::AvatarConstant& constant = *m_AvatarData.constant;
    for (BoundCurve& curve : m_GenericBindings->transformCurves)
    {
        if (curve.targetObject == nullptr)
            continue;
        // Needs nodeTransforms, so the data set must be built first. Marked nodes above the
        // human's root that are not human bones keep their curves.
        for (const ExposedTransform& entry : m_AvatarData.nodeTransforms)
            if (entry.transform == curve.targetObject && uint32_t(entry.node) < constant.m_HumanSkeletonReverseIndexArray.count &&
                constant.m_HumanSkeletonReverseIndexArray[entry.node] != -1)
            {
                curve.targetObject = nullptr;
                break;
            }
    }
}

void Animator::SolveHumanJob(void* userData, unsigned index)
{
    // userData is an array of Animator pointers and index picks one; the job works on that
    // Animator's data set alone.
    Animator& animator = *static_cast<Animator**>(userData)[index];
    AvatarDataSet& data = animator.m_AvatarData;
    // No controller playable counts as a single layer, just as a controller with one layer does.
    const bool singleLayer =
        data.stepInput->skipHumanOutput != 0 || animator.m_ControllerPlayable == nullptr || animator.m_ControllerPlayable->GetLayerCount() <= 1;
    vantim::SolveHumanPoseToRig(*data.constant, *data.stepInput, *data.buffers, *data.frameState, *data.scratch, singleLayer);
}

void Animator::HumanGoalsJob(void* userData, unsigned index)
{
    AvatarDataSet& data = static_cast<Animator**>(userData)[index]->m_AvatarData;
    // RunHumanPasses clears applyGoals for a layer without an IK pass, which makes this job and
    // its rig write drop out for that layer.
    if (data.scratch->applyGoals == 0)
        return;
    vantim::ApplyHumanGoals(*data.constant, *data.stepInput, *data.buffers, *data.frameState, *data.scratch, data.scratch->goalsFromPose != 0);
    // The rig write reads only the goal step's pose, which a later pass
    // without scripts in between leaves as it is.
    if (data.currentGoalPass >= data.lastGoalPass)
        vantim::WriteHumanRigToAvatarPose(*data.constant, *data.stepInput, *data.buffers, *data.frameState, *data.scratch);
}

void Animator::WriteHumanPoseJob(void* userData, unsigned index)
{
    Animator& animator = *static_cast<Animator**>(userData)[index];
    AvatarDataSet& data = animator.m_AvatarData;
    // Uses the same pass test as HumanGoalsJob, so bones are written only after the rig has been
    // written to the pose.
    if (data.scratch->writePending == 0 || data.currentGoalPass < data.lastGoalPass)
        return;
    data.scratch->writePending = 0;
    const vantim::SkeletonPose* pose = data.buffers->skeletonPose;
    if (!animator.m_HasTransformHierarchy || pose == nullptr)
        return;
    // Node 0 is the avatar itself: root motion places it, not the pose.
    animator.WriteAvatarNodeTransforms(*pose, 1);
}

// A layer beyond the controller's own count gives false. RunHumanPasses relies on this, because it
// loops to the highest layer count of the batch.
bool Animator::RunsIKPass(uint32_t layer) const
{
    const vantim::ControllerConstant* controller = m_BoundConstant;
    return controller != nullptr && layer < controller->m_LayerArray.count && controller->m_LayerArray[layer]->m_IKPass;
}

// State machine behaviours count as callbacks by their mere presence, without asking whether one
// of them handles IK.
bool Animator::HasIKCallbacks() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return m_HasStateMachineBehaviours || (gameObject != nullptr && gameObject->WillHandleMessage(Messages::kOnAnimatorIK));
}

// Solves and writes the human poses of a batch. Writers without a usable human data set are
// filtered out, and the remaining Animators advance layer by layer together.
void Animator::RunHumanPasses(dynamic_array<Animator*>& writers)
{
    dynamic_array<Animator*> humans(kMemTempAlloc);
    uint32_t layerCount = 0;
    for (Animator* animator : writers)
    {
        AvatarDataSet& data = animator->m_AvatarData;
        if (!animator->IsHumanAvatar() || data.scratch == nullptr || data.scratch->pose[0] == nullptr || data.buffers == nullptr ||
            data.buffers->workPose == nullptr)
            continue;
        // Transforms destroyed since binding are forgotten before a job writes through them.
        for (ExposedTransform& entry : data.nodeTransforms)
            if (entry.transform != nullptr && FindObjectByInstanceID(entry.instanceID) != entry.transform)
                entry.transform = nullptr;
        // Takes the largest layer count, so shorter controllers simply have no IK pass on the
        // upper layers.
        if (animator->m_ControllerPlayable != nullptr && animator->m_ControllerPlayable->GetLayerCount() > layerCount)
            layerCount = animator->m_ControllerPlayable->GetLayerCount();
        // State for the first round, before any layer: goals come from the evaluated pose and a
        // bone write is due. Pass -1 stands for that round.
        data.scratch->goalsFromPose = 1;
        data.scratch->applyGoals = 1;
        data.scratch->writePending = 1;
        data.currentGoalPass = -1;
        data.lastGoalPass = -1;
        humans.push_back(animator);
    }
    if (humans.empty())
        return;
    // An IK pass that calls no script leaves the goals as the pass before
    // left them, and nothing reads the pose in between: when no Animator of
    // the batch has an IK callback (one could reach another's scene), only
    // each Animator's last goal pass writes its rig and bones.
    bool callbacks = false;
    for (const Animator* animator : humans)
        callbacks = callbacks || animator->HasIKCallbacks();
    for (uint32_t layer = 0; layer < layerCount && !callbacks; ++layer)
        for (Animator* animator : humans)
            if (animator->IsReady() && animator->RunsIKPass(layer))
                animator->m_AvatarData.lastGoalPass = int32_t(layer);
    // Each stage reads what the one before left in the Animators' buffers, so the order of these
    // three calls is fixed.
    RunAnimatorJobs(&Animator::SolveHumanJob, humans);
    RunAnimatorJobs(&Animator::HumanGoalsJob, humans);
    RunAnimatorJobs(&Animator::WriteHumanPoseJob, humans);
    for (uint32_t layer = 0; layer < layerCount; ++layer)
    {
        for (Animator* animator : humans)
        {
            bool ik = false;
            animator->m_AvatarData.currentGoalPass = int32_t(layer);
            if (animator->IsReady() && animator->RunsIKPass(layer))
            {
                // IK passes run here and not in a job, and for the whole batch before the goal
                // jobs of this layer start.
                animator->RunIKPass(int32_t(layer));
                ik = true;
            }
            // Tested again because the IK pass just above may have unbound this Animator and
            // released its scratch.
            if (animator->IsReady() && animator->m_AvatarData.scratch != nullptr)
            {
                // From here on goals are no longer taken from the pose, so what the IK pass has
                // set is not overwritten.
                animator->m_AvatarData.scratch->goalsFromPose = 0;
                animator->m_AvatarData.scratch->applyGoals = ik ? 1 : 0;
                animator->m_AvatarData.scratch->writePending = ik ? 1 : 0;
            }
        }
        // An IK callback may have unbound an Animator: only the ready ones go on.
        dynamic_array<Animator*> ready(kMemTempAlloc);
        // A separate loop after all callbacks, since a later Animator's callback may have unbound
        // one that was already handled above.
        for (Animator* animator : humans)
            if (animator->IsReady() && animator->m_AvatarData.scratch != nullptr)
                ready.push_back(animator);
        if (ready.empty())
            return;
        RunAnimatorJobs(&Animator::HumanGoalsJob, ready);
        RunAnimatorJobs(&Animator::WriteHumanPoseJob, ready);
        // Animators that dropped out stay out for the remaining layers.
        humans = ready;
    }
}
