/*
 * Binds the curves of an animation set to the objects below a root transform and carries evaluated
 * values to them. Bindings name their target by a path hash; CreateGenericBindingConstant hashes
 * the hierarchy, resolves those hashes to transforms and takes the scene's present values as
 * defaults. The constant it returns holds raw object pointers, so AreBoundTargetsAlive belongs
 * before any use of them. Curves and value arrays are paired by position: the nth transform curve
 * of a kind takes the nth value of that kind, even when earlier curves found no target.
 * WriteTransformBoundCurves sends no change notice; the mask and transform list gathered while
 * binding serve to mark the changes afterwards.
 */
#include "Runtime/animation/AnimatorBindings.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <cstring>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/animation/GenericAnimationBinding.h"
#include "Runtime/animation/vantim/RootMotion.h"
#include "Runtime/animation/vantim/StateMachineEvaluation.h"
#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/object/Object.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"
#include "Runtime/core/utility/Checksum.h"

namespace
{
// One transform still to be visited, with the hash state of the path that leads to it.
struct PathWalkFrame
{
    Transform* transform;
    // Not finalized, so that a child can continue it with "/" and its own name instead of hashing
    // the whole path again.
    uint32_t runningCrc;
    // The root's own name is no part of any path; this flag makes the walk ignore runningCrc for
    // it.
    bool isRoot;
};

// Linear search in which the first match wins. Siblings of equal name have equal hashes, so a
// binding reaches the one that comes first in child order.
const TransformPathEntry* FindPath(const dynamic_array<TransformPathEntry>& entries, uint32_t path)
{
    for (const TransformPathEntry& entry : entries)
        if (entry.pathHash == path)
            return &entry;
    return nullptr;
}

// Lists each bound object once, however many curves drive it. The instance ID is stored beside the
// pointer so that AreBoundTargetsAlive can check the object later without touching memory that may
// have been freed.
void Remember(AnimatorGenericBindingConstant& constant, const BoundCurve& curve)
{
    if (curve.targetObject == nullptr)
        return;
    for (const AnimatorBoundTarget& target : constant.targets)
        if (target.object == curve.targetObject)
            return;
    constant.targets.push_back(AnimatorBoundTarget{curve.targetObject, curve.targetObject->GetInstanceID()});
}

// Keeps the list free of duplicates: a transform with position, rotation and scale curves is
// marked as changed once per pass, not three times.
void AddAnimatedTransform(AnimatorGenericBindingConstant& constant, Transform* transform)
{
    if (transform == nullptr)
        return;
    for (Transform* known : constant.animatedTransforms)
        if (known == transform)
            return;
    constant.animatedTransforms.push_back(transform);
}

vantim::float3 ToFloat3(const Vector3f& v)
{
    vantim::float3 out;
    out.x = v.x, out.y = v.y, out.z = v.z;
    return out;
}

vantim::float4 ToFloat4(const Quaternionf& q)
{
    vantim::float4 out;
    out.x = q.x, out.y = q.y, out.z = q.z, out.w = q.w;
    return out;
}
} // namespace

// Appends an entry for the root and every transform below it, parents before children. With a
// child "Hip" that has a child "Leg", the entries are 0 for the root, then the hashes of "Hip" and
// "Hip/Leg".
void CollectTransformHierarchyPaths(Transform& root, dynamic_array<TransformPathEntry>& entries)
{
    // An explicit stack: a deep hierarchy cannot exhaust the thread's stack.
    dynamic_array<PathWalkFrame> pending(kMemTempAlloc);
    pending.push_back(PathWalkFrame{&root, CrcInit(), true});
    while (!pending.empty())
    {
        // Taken by value, because the pop and the pushes below would invalidate a reference into
        // the stack.
        const PathWalkFrame frame = pending.back();
        pending.pop_back();
        entries.push_back(TransformPathEntry{frame.isRoot ? 0u : CrcFinalize(frame.runningCrc), frame.transform});
        // Children of the root start from a fresh CRC and so get no leading slash; deeper levels
        // continue the parent's state after a "/".
        const uint32_t prefix = frame.isRoot ? CrcInit() : CrcUpdate(frame.runningCrc, "/", 1);
        // Children pushed last first, so they are visited in child order.
        for (size_t i = frame.transform->GetChildrenCount(); i-- > 0;)
        {
            Transform& child = frame.transform->GetChild(i);
            GameObject* owner = child.GetGameObjectPtr();
            const char* name = owner != nullptr ? owner->GetName() : "";
            pending.push_back(PathWalkFrame{&child, CrcUpdate(prefix, name, std::strlen(name)), false});
        }
    }
}

namespace
{
// Whether a clip that a state of the layer's state machine plays in the
// layer's motion set has motion curves. Indices come from the stored
// controller and are checked.
bool LayerClipsMoveTheRoot(const vantim::ControllerConstant& controller, const ControllerClipSet& clipSet, uint32_t layerIndex)
{
    const vantim::LayerConstant* layer = controller.m_LayerArray[layerIndex].Get();
    // A layer that points at no state machine plays no clips and so moves nothing.
    if (layer == nullptr || layer->m_StateMachineIndex >= controller.m_StateMachineArray.size())
        return false;
    const vantim::StateMachineConstant* machine = controller.m_StateMachineArray[layer->m_StateMachineIndex].Get();
    if (machine == nullptr)
        return false;
    for (uint32_t s = 0; s < machine->m_StateConstantArray.size(); ++s)
    {
        // A state without a blend tree for this layer's motion set is passed over; other states
        // may still move the root.
        const vantim::StateConstant* state = machine->m_StateConstantArray[s].Get();
        const vantim::BlendTreeConstant* tree = state != nullptr ? vantim::GetStateBlendTree(*state, layer->m_StateMachineMotionSetIndex) : nullptr;
        if (tree == nullptr)
            continue;
        for (uint32_t n = 0; n < tree->m_NodeArray.size(); ++n)
        {
            const vantim::BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            // A node whose clip ID lies outside the set, or whose slot holds no clip, does not end
            // the search.
            if (node == nullptr || node->m_ClipID >= clipSet.clipCount || clipSet.clips[node->m_ClipID].clip == nullptr)
                continue;
            const vantim::ClipMuscleConstant* muscle = clipSet.clips[node->m_ClipID].clip->GetMuscleClipConstant();
            if (muscle != nullptr && vantim::HasMotionCurves(*muscle))
                return true;
        }
    }
    return false;
}

// Rounds up to the next multiple of 8 and leaves multiples as they are: 0 stays 0, 13 becomes 16,
// 16 stays 16.
uint64_t AlignTo8(uint64_t size)
{
    return (size + 7) & ~uint64_t(7);
}

// The header and its three runs of unbound curves in one block.
AnimatorGenericBindingConstant* AllocateGenericBindingConstant(uint64_t transforms, uint64_t floats, uint64_t pptrs, vantim::memory::Allocator& allocator)
{
    const uint64_t header = AlignTo8(sizeof(AnimatorGenericBindingConstant));
    const uint64_t counts[3] = {transforms, floats, pptrs};
    uint64_t size = header;
    for (uint64_t count : counts)
    {
        // The counts come from a built set; a count no block could hold refuses the binding.
        if (count > (uint64_t(1) << 40) / sizeof(BoundCurve))
            return nullptr;
        // The check above limits each run to 2^40 bytes, so neither the product nor the sum of
        // header and three runs can overflow 64 bits.
        size += AlignTo8(count * sizeof(BoundCurve));
    }
    // A single block means a single Deallocate in DestroyGenericBindingConstant; the runs are
    // never freed on their own.
    auto* block = static_cast<uint8_t*>(allocator.Allocate(size, 64));
    if (block == nullptr)
        return nullptr;
    auto* constant = new (block) AnimatorGenericBindingConstant();
    uint64_t offset = header;
    // Same order as counts, since both are indexed by r when the block is divided up.
    BoundCurveRun* runs[3] = {&constant->transformCurves, &constant->genericCurves, &constant->pptrCurves};
    for (int r = 0; r < 3; ++r)
    {
        runs[r]->curves = reinterpret_cast<BoundCurve*>(block + offset);
        runs[r]->count = size_t(counts[r]);
        // The allocator returns raw memory, so each curve is constructed in place before anyone
        // assigns to it.
        for (size_t i = 0; i < runs[r]->count; ++i)
            new (&runs[r]->curves[i]) BoundCurve();
        offset += AlignTo8(counts[r] * sizeof(BoundCurve));
    }
    return constant;
}

// A layer whose skeleton mask names the root-motion node carries its motion
// when that node weighs above 0; without such an entry the first layer does,
// and the others when a clip they play moves the root.
bool LayerCarriesRootMotion(const vantim::ControllerConstant& controller, const ControllerClipSet& clipSet, uint32_t layerIndex, uint32_t rootNodeID)
{
    const vantim::LayerConstant* layer = controller.m_LayerArray[layerIndex].Get();
    // The first entry for the node settles the matter alone. A weight of 0 therefore keeps even
    // layer 0 from carrying root motion, and the clips are not looked at.
    if (const vantim::SkeletonMask* mask = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr)
        for (uint32_t e = 0; e < mask->m_Data.size(); ++e)
            if (mask->m_Data[e].m_PathHash == rootNodeID)
                return mask->m_Data[e].m_Weight > 0.0f;
    return layerIndex == 0 || LayerClipsMoveTheRoot(controller, clipSet, layerIndex);
}
} // namespace

// Returns how many leading bindings must be kept. The set stores animated bindings first and
// constant ones after them; a constant that equals what the scene already holds needs no curve.
// The result is a prefix length, so a matching binding stays if a later one differs: with 4
// animated bindings and constants at 4, 5 and 6 of which only 5 differs, the result is 6.
uint64_t CountNeededTransformBindings(const AnimationSetBindings& set, const dynamic_array<TransformPathEntry>& entries)
{
    uint64_t needed = set.nonConstantTransformCount;
    uint64_t next = 0;
    for (uint64_t i = set.nonConstantTransformCount; i < set.transformBindingCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        const int count = TransformBindingComponentCount(binding.kind);
        // Constant values lie end to end, so the offset advances before any skip below. With
        // component counts of 3 and then 4, the bindings start at 0 and 3, and the next one at 7.
        const uint64_t first = next;
        next += uint64_t(count);
        // Constants of a truncated set cannot be compared: keep the binding.
        if (next > set.constantValueCount)
            return i + 1;
        const TransformPathEntry* entry = FindPath(entries, binding.path);
        // With no transform at this path there is nothing to write, so the binding alone does not
        // extend the prefix.
        if (entry == nullptr || entry->transform == nullptr)
            continue;
        const Transform& transform = *entry->transform;
        float current[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        switch (binding.kind)
        {
            case kTransformPosition:
            {
                const Vector3f v = transform.GetLocalPosition();
                current[0] = v.x, current[1] = v.y, current[2] = v.z;
                break;
            }
            case kTransformScale:
            {
                const Vector3f v = transform.GetLocalScale();
                current[0] = v.x, current[1] = v.y, current[2] = v.z;
                break;
            }
            case kTransformRotation:
            {
                // Compared component by component: q and -q are the same rotation but count as
                // different, which merely keeps the binding.
                const Quaternionf q = transform.GetLocalRotation();
                current[0] = q.x, current[1] = q.y, current[2] = q.z, current[3] = q.w;
                break;
            }
            case kTransformEulerRotation:
            {
                const Vector3f e = QuaternionToEuler(transform.GetLocalRotation(), kOrderZXY);
                // The factor turns radians into degrees, the unit in which Euler constants are
                // compared: 1.5708 becomes about 90.
                current[0] = e.x * 57.29578f, current[1] = e.y * 57.29578f, current[2] = e.z * 57.29578f;
                break;
            }
            // Continues the outer loop; other kinds have no scene value to compare here.
            default: continue;
        }
        // The test is written as a negated "<=" so that a NaN on either side counts as a
        // difference and keeps the binding.
        for (int c = 0; c < count && c < 4; ++c)
            if (!(std::fabs(current[c] - set.constantValues[first + uint64_t(c)]) <= 1e-5f))
            {
                needed = i + 1;
                break;
            }
    }
    return needed;
}

// Returns null when the set or its values are missing or memory runs out. The caller owns the
// result and must hand it to DestroyGenericBindingConstant with the same allocator. The set is
// referenced, not copied.
AnimatorGenericBindingConstant* CreateGenericBindingConstant(const AnimationSetBindings* set, Transform& root,
                                                             const vantim::ControllerConstant* controller, bool allowConstantPruning,
                                                             vantim::memory::Allocator& allocator, uint32_t rootMotionNodeID)
{
    if (set == nullptr || set->clipBindingSet == nullptr || set->clipBindingSet->values == nullptr)
        return nullptr;
    dynamic_array<TransformPathEntry> entries(kMemTempAlloc);
    CollectTransformHierarchyPaths(root, entries);
    // Pruning cuts only the tail of the transform bindings, so the kept ones keep their positions
    // within their kind and still match the full value arrays.
    const uint64_t kept = allowConstantPruning ? CountNeededTransformBindings(*set, entries) : set->transformBindingCount;
    AnimatorGenericBindingConstant* constant = AllocateGenericBindingConstant(kept, set->genericBindingCount, set->pptrBindingCount, allocator);
    if (constant == nullptr)
        return nullptr;
    constant->set = set;

    // Transform curves, counted per kind so that the root's channel indices
    // are the positions of its curves among those of their kind.
    int32_t positions = 0, rotations = 0, scales = 0;
    constant->keptTransformCount = kept;
    // True only if pruning removed every constant binding, that is, none was found to differ from
    // the scene.
    constant->constantsMatchDefaults = allowConstantPruning && constant->keptTransformCount == set->nonConstantTransformCount;
    for (uint64_t i = 0; i < constant->keptTransformCount; ++i)
    {
        const TransformBinding& binding = set->transformBindings[i];
        BoundCurve& curve = constant->transformCurves[size_t(i)];
        const TransformPathEntry* entry = FindPath(entries, binding.path);
        curve.bindType = binding.kind;
        curve.targetObject = entry != nullptr ? entry->transform : nullptr;
        Remember(*constant, curve);
        int32_t* counter = binding.kind == kTransformPosition ? &positions
                           : binding.kind == kTransformScale  ? &scales
                           : binding.kind == kTransformRotation || binding.kind == kTransformEulerRotation ? &rotations
                                                                                                           : nullptr;
        // A kind without a value array here gets no index, and its root or change data is not
        // recorded.
        if (counter == nullptr)
            continue;
        if (entry != nullptr)
        {
            if (entry->transform == &root)
            {
                int32_t& rootIndex = counter == &positions ? constant->rootPositionIndex
                                     : counter == &scales  ? constant->rootScaleIndex
                                                           : constant->rootRotationIndex;
                // Example: for the bindings position of "A", rotation of the root, position of the
                // root, rootRotationIndex becomes 0 and rootPositionIndex 1.
                rootIndex = *counter;
            }
            // One mask serves all animated transforms. 11 contains the bits of 3, so a single
            // scale curve widens the mask for every transform in the list.
            constant->transformChangeMask |= binding.kind == kTransformScale ? 11 : 3;
            AddAnimatedTransform(*constant, entry->transform);
        }
        // Advances even when the path was not found, because the value array still has a slot for
        // that binding. Skipping it would shift every later curve of this kind to the wrong value.
        ++*counter;
    }

    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCache();
    for (uint64_t i = 0; i < set->genericBindingCount; ++i)
    {
        BoundCurve& curve = constant->genericCurves[size_t(i)];
        const TransformPathEntry* entry = FindPath(entries, set->genericBindings[i].path);
        // A failed bind may have filled part of the curve, so it is reset. The curve keeps its
        // place in the run, since its index is also its index in m_FloatValues.
        if (entry != nullptr && cache != nullptr && cache->BindCurve(set->genericBindings[i], *entry->transform, curve) == -1)
            curve = BoundCurve();
        Remember(*constant, curve);
    }
    // Handled like the float curves, but the values live in m_IntValues.
    for (uint64_t i = 0; i < set->pptrBindingCount; ++i)
    {
        BoundCurve& curve = constant->pptrCurves[size_t(i)];
        const TransformPathEntry* entry = FindPath(entries, set->pptrBindings[i].path);
        if (entry != nullptr && cache != nullptr && cache->BindPPtrCurve(set->pptrBindings[i], *entry->transform, curve) == -1)
            curve = BoundCurve();
        Remember(*constant, curve);
    }

    const ControllerClipSet& clipSet = *set->clipBindingSet;
    if (controller != nullptr)
    {
        // Without room no layer carries root motion by its mask (the Animator reads past the end as 0).
        if (!constant->layerRootMotion.resize_filled(controller->GetLayerCount(), 0))
            constant->layerRootMotion.clear_and_free();
        for (uint32_t i = 0; i < constant->layerRootMotion.size(); ++i)
            constant->layerRootMotion[i] = LayerCarriesRootMotion(*controller, clipSet, i, rootMotionNodeID) ? 1 : 0;
    }

    // The defaults are what the scene holds now: unwritten values leave
    // every bound object as it was.
    constant->defaultValues = vantim::CreateValueArray(*clipSet.values, allocator);
    // The constant is released here so that the caller receives either a complete one or null.
    if (constant->defaultValues == nullptr)
    {
        DestroyGenericBindingConstant(constant, allocator);
        return nullptr;
    }
    vantim::ValueArray& defaults = *constant->defaultValues;
    // Counted per kind exactly as in WriteTransformBoundCurves, so that a default lands in the
    // slot from which it would be written back. Slots of pruned bindings are not filled from the
    // scene; they have no curve that would read them.
    uint32_t p = 0, r = 0, s = 0;
    for (const BoundCurve& curve : constant->transformCurves)
    {
        auto* transform = static_cast<Transform*>(curve.targetObject);
        if (curve.bindType == kTransformPosition && p < defaults.m_PositionValues.size())
        {
            if (transform != nullptr)
                defaults.m_PositionValues[p] = ToFloat3(transform->GetLocalPosition());
            // The slot is consumed even without a transform and then keeps the value
            // CreateValueArray gave it.
            ++p;
        }
        else if (curve.bindType == kTransformScale && s < defaults.m_ScaleValues.size())
        {
            if (transform != nullptr)
                defaults.m_ScaleValues[s] = ToFloat3(transform->GetLocalScale());
            ++s;
        }
        else if ((curve.bindType == kTransformRotation || curve.bindType == kTransformEulerRotation) && r < defaults.m_QuaternionValues.size())
        {
            if (transform != nullptr)
                defaults.m_QuaternionValues[r] = ToFloat4(transform->GetLocalRotation());
            ++r;
        }
    }
    // Curves that failed to bind have no object to read, so their slots are left alone.
    for (size_t i = 0; i < constant->genericCurves.size() && i < defaults.m_FloatValues.size(); ++i)
        if (constant->genericCurves[i].bindType != kUnbound)
            defaults.m_FloatValues[i] = GetBoundCurveFloatValue(constant->genericCurves[i]);
    for (size_t i = 0; i < constant->pptrCurves.size() && i < defaults.m_IntValues.size(); ++i)
        if (constant->pptrCurves[i].bindType != kUnbound)
            defaults.m_IntValues[i] = GetBoundCurvePPtrValue(constant->pptrCurves[i]);
    // A parameter a curve drives rests at the controller's default where no
    // clip writes it, as it would without the curve.
    if (controller != nullptr && !controller->m_Values.IsNull() && !controller->m_DefaultValues.IsNull() && clipSet.parameterBindings != nullptr &&
        clipSet.parameterCount == controller->m_Values->m_ValueArray.count)
        vantim::CopyValueArrayBySourceMap(*controller->m_Values, *controller->m_DefaultValues, *clipSet.values, defaults, clipSet.parameterBindings);
    // The targets were resolved just now, so the present count stands for a passed check and the
    // first AreBoundTargetsAlive can return early.
    constant->validatedUnregisterCount = GetObjectUnregisterCount();
    return constant;
}

// Accepts null. The default values are a separate allocation and must go first, while the constant
// that points to them still exists. The curve runs go with the block.
void DestroyGenericBindingConstant(AnimatorGenericBindingConstant* constant, vantim::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    vantim::DestroyValueArray(constant->defaultValues, allocator);
    constant->~AnimatorGenericBindingConstant();
    allocator.Deallocate(constant);
}

bool AreBoundTargetsAlive(AnimatorGenericBindingConstant& constant)
{
    // While no object has left the registry since the last check, every
    // target is still the object it was.
    const uint64_t unregistered = GetObjectUnregisterCount();
    if (unregistered == constant.validatedUnregisterCount)
        return true;
    // The stored pointer is only compared, never followed. Looking up by ID also detects an
    // address that was reused: the new object has another ID, so the old ID does not lead to it.
    for (const AnimatorBoundTarget& target : constant.targets)
        if (FindObjectByInstanceID(target.instanceID, true) != target.object)
            return false;
    // Reached only if every target passed. After a failure the count stays old, so the next call
    // searches again instead of reporting the targets alive.
    constant.validatedUnregisterCount = unregistered;
    return true;
}

// Writes local values without notification, so the caller has to mark the changes afterwards. The
// excluded transform is skipped, which lets a caller leave the root to WriteRootTransformValues.
void WriteTransformBoundCurves(const AnimatorGenericBindingConstant& constant, const vantim::ValueArray& values, const Transform* excluded)
{
    uint32_t p = 0, r = 0, s = 0;
    for (const BoundCurve& curve : constant.transformCurves)
    {
        auto* transform = static_cast<Transform*>(curve.targetObject);
        const bool write = transform != nullptr && transform != excluded;
        switch (curve.bindType)
        {
            case kTransformPosition:
                if (write && p < values.m_PositionValues.size())
                {
                    const vantim::float3& v = values.m_PositionValues[p];
                    transform->SetLocalPositionWithoutNotification(Vector3f(v.x, v.y, v.z));
                }
                // Outside the condition on purpose: a missing or excluded transform still uses up
                // its value.
                ++p;
                break;
            case kTransformScale:
                if (write && s < values.m_ScaleValues.size())
                {
                    const vantim::float3& v = values.m_ScaleValues[s];
                    transform->SetLocalScaleWithoutNotification(Vector3f(v.x, v.y, v.z));
                }
                ++s;
                break;
            case kTransformRotation:
            // Euler curves share the quaternion array and its counter, as their values arrive here
            // already as quaternions.
            case kTransformEulerRotation:
                if (write && r < values.m_QuaternionValues.size())
                {
                    const vantim::float4& q = values.m_QuaternionValues[r];
                    transform->SetLocalRotationWithoutNotification(Quaternionf(q.x, q.y, q.z, q.w));
                }
                ++r;
                break;
            default: break;
        }
    }
}

// An index of -1 means that the root has no curve of that kind. With scaleOnly the answer fits a
// write that skips position and rotation.
bool HasRootTransformBindings(const AnimatorGenericBindingConstant& constant, bool scaleOnly)
{
    if (scaleOnly)
        return constant.rootScaleIndex != -1;
    return constant.rootPositionIndex != -1 || constant.rootRotationIndex != -1 || constant.rootScaleIndex != -1;
}

// Uses the indices recorded while binding instead of walking all curves. Scale is written in
// either case; kinds without a curve, or with an index past the values, leave the root as it is.
void WriteRootTransformValues(const AnimatorGenericBindingConstant& constant, const vantim::ValueArray& values, Transform& root,
                              bool skipPositionAndRotation)
{
    if (!skipPositionAndRotation)
    {
        if (constant.rootPositionIndex >= 0 && uint32_t(constant.rootPositionIndex) < values.m_PositionValues.size())
        {
            const vantim::float3& v = values.m_PositionValues[uint32_t(constant.rootPositionIndex)];
            root.SetLocalPositionWithoutNotification(Vector3f(v.x, v.y, v.z));
        }
        if (constant.rootRotationIndex >= 0 && uint32_t(constant.rootRotationIndex) < values.m_QuaternionValues.size())
        {
            const vantim::float4& q = values.m_QuaternionValues[uint32_t(constant.rootRotationIndex)];
            root.SetLocalRotationWithoutNotification(Quaternionf(q.x, q.y, q.z, q.w));
        }
    }
    if (constant.rootScaleIndex >= 0 && uint32_t(constant.rootScaleIndex) < values.m_ScaleValues.size())
    {
        const vantim::float3& v = values.m_ScaleValues[uint32_t(constant.rootScaleIndex)];
        root.SetLocalScaleWithoutNotification(Vector3f(v.x, v.y, v.z));
    }
    // Marks all three kinds of change whatever was written above, so no separate marking of the
    // root is needed.
    root.MarkHierarchyChanged(uint32_t(kPositionChanged | kRotationChanged | kScaleChanged));
}

void WriteGenericBoundValues(const AnimatorGenericBindingConstant& constant, const vantim::ValueArray& values)
{
    // The shorter side limits the write: 5 curves with 3 values apply the first 3. The zero test
    // below also avoids taking the address of element 0 of an empty array.
    const size_t floats = std::min<size_t>(constant.genericCurves.size(), values.m_FloatValues.size());
    if (floats != 0)
        ApplyBoundFloatValues(constant.genericCurves.data(), floats, &values.m_FloatValues[0]);
    const size_t pptrs = std::min<size_t>(constant.pptrCurves.size(), values.m_IntValues.size());
    if (pptrs != 0)
        ApplyBoundPPtrValues(constant.pptrCurves.data(), pptrs, &values.m_IntValues[0]);
}

// To be called after WriteTransformBoundCurves, which notifies nobody. The mask is 0 when no
// transform curve found its target, and then there is nothing to mark.
void PropagateAnimatorTransformChanges(const AnimatorGenericBindingConstant& constant)
{
    if (constant.transformChangeMask == 0)
        return;
    for (Transform* transform : constant.animatedTransforms)
        transform->MarkHierarchyChanged(uint32_t(constant.transformChangeMask));
}

// Returns true only if every animated transform belongs to the given hierarchy and could be marked
// without observers.
bool MarkAnimatedTransformsChangedInJob(const AnimatorGenericBindingConstant& constant, const TransformHierarchy* hierarchy)
{
    if (constant.transformChangeMask == 0 || hierarchy == nullptr)
        return false;
    // A separate pass before any marking, so that a transform of another hierarchy is found while
    // nothing has been changed yet.
    for (const Transform* transform : constant.animatedTransforms)
        if (transform->GetHierarchyInternal() != hierarchy)
            return false;
    // This pass can stop midway, so false does not mean that nothing was marked.
    // PropagateAnimatorTransformChanges covers the whole list again.
    for (Transform* transform : constant.animatedTransforms)
        if (!transform->MarkHierarchyChangedUnobserved())
            return false;
    return true;
}
