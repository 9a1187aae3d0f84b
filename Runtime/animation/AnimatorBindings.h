#pragma once
// What one Animator binds of its controller's animated properties: a bound
// curve per transform, float and object-reference binding of the
// controller's set, found by path in the Animator's own hierarchy, the root
// Transform's channels, and the default values the evaluation falls back on.
// Built and written on the main thread; evaluation jobs only read the
// default values.
#include <cstdint>

#include "Runtime/animation/AnimationSetBindings.h"
#include "Runtime/core/object/IAnimation.h"
#include "Runtime/core/utility/DynamicArray.h"

class Transform;
struct TransformHierarchy;

// A bound target and who it was, so that a destroyed target is noticed
// before anything is written through it.
struct AnimatorBoundTarget
{
    Object* object;
    InstanceID instanceID;
};

struct TransformPathEntry
{
    uint32_t pathHash;
    Transform* transform;
};

// A run of bound curves inside the constant's own block.
struct BoundCurveRun
{
    BoundCurve* curves = nullptr;
    size_t count = 0;

    BoundCurve* begin() const { return curves; }
    BoundCurve* end() const { return curves + count; }
    BoundCurve* data() const { return curves; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    BoundCurve& operator[](size_t i) const { return curves[i]; }
};

// One 64-byte aligned block: this header, then the transform, float and
// object-reference curves, each run 8-byte aligned.
struct AnimatorGenericBindingConstant
{
    const AnimationSetBindings* set = nullptr;
    BoundCurveRun transformCurves;
    BoundCurveRun genericCurves;
    BoundCurveRun pptrCurves;
    dynamic_array<AnimatorBoundTarget> targets{kMemAnimation};
    // The Transforms written, once each, for the change propagation.
    dynamic_array<Transform*> animatedTransforms{kMemAnimation};
    int32_t transformChangeMask = 0;
    // The leading transform bindings that got curves; the constant ones
    // after them matched the scene and were dropped.
    uint64_t keptTransformCount = 0;
    // Pruning was asked for and dropped every constant transform binding:
    // the clips need not sample their constant curves.
    bool constantsMatchDefaults = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
    // Per controller layer: whether the layer carries root motion.
    dynamic_array<uint8_t> layerRootMotion{kMemAnimation};
    vantim::ValueArray* defaultValues = nullptr;
    // The registry's unregister count when the targets were last checked.
    uint64_t validatedUnregisterCount = ~uint64_t(0);
};

// Depth first, each node before its children in child order; the root's
// path hash is 0, a child's is the CRC-32 of its path below the root.
void CollectTransformHierarchyPaths(Transform& root, dynamic_array<TransformPathEntry>& entries);

// The transform bindings to keep: every varying one, and the constant ones
// up to the last whose constant differs (by more than 1e-5) from what its
// Transform holds now. Bindings without a Transform count as matching.
uint64_t CountNeededTransformBindings(const AnimationSetBindings& set, const dynamic_array<TransformPathEntry>& entries);

// Null when the set is null or out of memory. The first entry at a path wins.
// rootMotionNodeID is the skeleton node ID of the avatar's root-motion bone
// (0, the root, without one), which the layers' skeleton masks may name.
AnimatorGenericBindingConstant* CreateGenericBindingConstant(const AnimationSetBindings* set, Transform& root,
                                                             const vantim::ControllerConstant* controller, bool allowConstantPruning,
                                                             vantim::memory::Allocator& allocator, uint32_t rootMotionNodeID = 0);
void DestroyGenericBindingConstant(AnimatorGenericBindingConstant* constant, vantim::memory::Allocator& allocator);

// False when an object a curve writes into has left the registry since the
// last check: the constant must not be written through again.
bool AreBoundTargetsAlive(AnimatorGenericBindingConstant& constant);

// Every transform curve but those on the excluded Transform, without change notification.
void WriteTransformBoundCurves(const AnimatorGenericBindingConstant& constant, const vantim::ValueArray& values, const Transform* excluded);
bool HasRootTransformBindings(const AnimatorGenericBindingConstant& constant, bool scaleOnly);
void WriteRootTransformValues(const AnimatorGenericBindingConstant& constant, const vantim::ValueArray& values, Transform& root,
                              bool skipPositionAndRotation);
void WriteGenericBoundValues(const AnimatorGenericBindingConstant& constant, const vantim::ValueArray& values);
void PropagateAnimatorTransformChanges(const AnimatorGenericBindingConstant& constant);
// The part of the propagation a write job that owns hierarchy may do: true
// when it did it all, and the main thread only queues the hierarchy with the
// change dispatch; false when an animated transform is elsewhere or a node
// wants the changed message, and the main thread propagates (again, for
// those done here: marking a transform twice leaves what marking it once did).
bool MarkAnimatedTransformsChangedInJob(const AnimatorGenericBindingConstant& constant, const TransformHierarchy* hierarchy);
