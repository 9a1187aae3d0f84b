// The pose half of Transform: getters walk the node's hierarchy to the root
// on every call, setters store local values, mark the change kinds for the
// registered systems and report through "OnTransformChanged".
#include <cmath>

#include "Runtime/core/math/Matrix3x3.h"
#include "Runtime/core/math/Matrix4x4.h"
#include "Runtime/core/transform/Transform.h"
#include "Runtime/core/transform/TransformChangeDispatch.h"

namespace
{
// Builds a matrix from translation and rotation alone. The bottom row is written here, so the
// result is affine whatever SetTR leaves in those four elements.
Matrix4x4f RigidMatrix(const Vector3f& position, const Quaternionf& rotation)
{
    Matrix4x4f m;
    m.SetTR(position, rotation);
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

// The world-to-local matrix of a node cut down to its 3x3 part, so translation drops out and scale
// and rotation remain. A node of -1 stands for the parent of the root, where world space and local
// space coincide, hence the identity.
Matrix3x3f WorldToLocal3x3(const TransformHierarchy& h, int32_t node)
{
    if (node == -1)
        return Matrix3x3f::identity;
    Matrix4x4f m;
    TransformHierarchy::CalculateWorldToLocalMatrix(h, node, m);
    return Matrix3x3f(m);
}
}

// --- getters ---

Vector3f Transform::GetLocalPosition() const
{
    // The staging field holds the value while the transform has no hierarchy. Once it has one, the
    // node's entry is current and the staging field may be stale.
    return m_Hierarchy != nullptr ? m_Hierarchy->localTransforms[m_NodeIndex].t : m_LocalPosition;
}

Quaternionf Transform::GetLocalRotation() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->localTransforms[m_NodeIndex].q : m_LocalRotation;
}

Vector3f Transform::GetLocalScale() const
{
    return m_Hierarchy != nullptr ? m_Hierarchy->localTransforms[m_NodeIndex].s : m_LocalScale;
}

// Access supplies the hierarchy and node index, which are read here after it returns true.
// Otherwise the staged local value stands in for the world value, as no parent chain is there to
// walk.
Vector3f Transform::GetPosition()
{
    TransformHierarchy* h;
    int32_t node;
    return Access(h, node) ? TransformHierarchy::GetWorldPosition(*h, node) : m_LocalPosition;
}

Quaternionf Transform::GetRotation()
{
    TransformHierarchy* h;
    int32_t node;
    return Access(h, node) ? TransformHierarchy::GetWorldRotation(*h, node) : m_LocalRotation;
}

// One walk to the root yields both values, where calling GetPosition and GetRotation separately
// would walk the chain twice.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation)
{
    TransformHierarchy* h;
    int32_t node;
    if (Access(h, node))
    {
        TransformHierarchy::GetWorldPositionAndRotation(*h, node, position, rotation);
        return;
    }
    position = m_LocalPosition;
    rotation = m_LocalRotation;
}

// Without a node the result is the identity and not a matrix of the staged pose, which matches
// TransformPoint returning its input unchanged in that case.
void Transform::CalculateLocalToWorldMatrix(Matrix4x4f& out)
{
    TransformHierarchy* h;
    int32_t node;
    if (Access(h, node))
        TransformHierarchy::CalculateLocalToWorldMatrix(*h, node, out);
    else
        out.SetIdentity();
}

Matrix4x4f Transform::GetLocalToWorldMatrix()
{
    Matrix4x4f m;
    CalculateLocalToWorldMatrix(m);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrix()
{
    Matrix4x4f m;
    TransformHierarchy* h;
    int32_t node;
    if (Access(h, node))
        TransformHierarchy::CalculateWorldToLocalMatrix(*h, node, m);
    else
        m.SetIdentity();
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    return RigidMatrix(position, rotation);
}

// Inverts the rigid pose without a general matrix inverse: for a rotation R and position p the
// inverse has rotation transpose(R) and translation -(transpose(R) * p). With no rotation and
// position (1, 2, 3) the last column becomes (-1, -2, -3).
Matrix4x4f Transform::GetWorldToLocalMatrixNoScale()
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    // Position is left out of this matrix, because a translation in the last column would be moved
    // into the bottom row by the transpose.
    Matrix4x4f m = RigidMatrix(Vector3f(), rotation);
    m.Transpose();
    const Vector3f t = m.MultiplyVector3(position);
    m.Get(0, 3) = -t.x;
    m.Get(1, 3) = -t.y;
    m.Get(2, 3) = -t.z;
    return m;
}

Matrix3x3f Transform::GetWorldScaleMatrix()
{
    Matrix3x3f m;
    TransformHierarchy* h;
    int32_t node;
    if (Access(h, node))
        TransformHierarchy::GetWorldScaleMatrix(*h, node, m);
    else
        m.SetIdentity();
    return m;
}

// Takes the diagonal of the world scale matrix and drops the other elements. Under a rotated,
// non-uniformly scaled parent those can hold shear, so three numbers cannot then describe the
// scale fully.
Vector3f Transform::GetWorldScaleLossy()
{
    const Matrix3x3f m = GetWorldScaleMatrix();
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Vector3f Transform::TransformPoint(const Vector3f& p)
{
    TransformHierarchy* h;
    int32_t node;
    return Access(h, node) ? TransformHierarchy::TransformPoint(*h, node, p) : p;
}

Vector3f Transform::TransformDirection(const Vector3f& d)
{
    TransformHierarchy* h;
    int32_t node;
    return Access(h, node) ? TransformHierarchy::TransformDirection(*h, node, d) : d;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& p)
{
    TransformHierarchy* h;
    int32_t node;
    return Access(h, node) ? TransformHierarchy::InverseTransformPoint(*h, node, p) : p;
}

// --- storing ---

bool Transform::StoreLocalPosition(TransformHierarchy& h, int32_t node, const Vector3f& position)
{
    // An equal value returns false before anything is marked, and callers use that result to skip
    // the notification. The whole subtree is marked on a change because the world positions of
    // descendants move with this node.
    TransformTRS& trs = h.localTransforms[node];
    if (trs.t == position)
        return false;
    trs.t = position;
    TransformHierarchy::MarkSubtreeChanged(h, node, h.interestKind0);
    return true;
}

bool Transform::StoreLocalRotation(TransformHierarchy& h, int32_t node, const Quaternionf& rotation)
{
    // Normalizing comes before the comparison so that unit values are compared with unit values:
    // (0, 0, 0, 2) becomes (0, 0, 0, 1) and counts as no change on an unrotated node. A degenerate
    // input is stored as the identity.
    const Quaternionf q = NormalizeTransformRotation(rotation);
    TransformTRS& trs = h.localTransforms[node];
    if (trs.q == q)
        return false;
    trs.q = q;
    // Turning a node also swings its descendants around it, so the systems interested in kind 0,
    // the one marked for a move, are marked along with kind 1.
    TransformHierarchy::MarkSubtreeChanged(h, node, h.interestKind0 | h.interestKind1);
    return true;
}

bool Transform::StoreLocalScale(TransformHierarchy& h, int32_t node, const Vector3f& scale)
{
    TransformTRS& trs = h.localTransforms[node];
    if (trs.s == scale)
        return false;
    trs.s = scale;
    // The scale type is derived from the node's stored scale, so this must follow the assignment
    // above. Skipping it would leave scaleTypes describing the old scale.
    TransformHierarchy::UpdateScaleType(h, node);
    TransformHierarchy::MarkSubtreeChanged(h, node, h.interestKind0 | h.interestKind1 | h.interestKind2);
    return true;
}

// --- local setters ---

void Transform::SetLocalPosition(const Vector3f& position)
{
    // Without a hierarchy there are no systems to mark and no message to deliver, so the value
    // just goes into the staging field.
    if (m_Hierarchy == nullptr)
    {
        m_LocalPosition = position;
        return;
    }
    if (StoreLocalPosition(*m_Hierarchy, int32_t(m_NodeIndex), position))
        MarkHierarchyChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalRotation = NormalizeTransformRotation(rotation);
        return;
    }
    if (StoreLocalRotation(*m_Hierarchy, int32_t(m_NodeIndex), rotation))
        MarkHierarchyChanged(kRotationChanged);
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalScale = scale;
        return;
    }
    // All three flags are reported, since a parent's scale also alters the world positions of its
    // children.
    if (StoreLocalScale(*m_Hierarchy, int32_t(m_NodeIndex), scale))
        MarkHierarchyChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeTransformRotation(rotation);
        m_LocalScale = scale;
        return;
    }
    TransformHierarchy& h = *m_Hierarchy;
    const int32_t node = int32_t(m_NodeIndex);
    // The results go into separate variables so that all three stores run. Joined directly with
    // ||, the first change would short-circuit the remaining ones.
    const bool t = StoreLocalPosition(h, node, position);
    const bool r = StoreLocalRotation(h, node, rotation);
    const bool s = StoreLocalScale(h, node, scale);
    // At most one notification goes out for the three values. A changed scale reports all three
    // flags; a change of position alone still reports position and rotation together.
    if (s)
        MarkHierarchyChanged(kPositionChanged | kRotationChanged | kScaleChanged);
    else if (t || r)
        MarkHierarchyChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetLocalPositionWithoutNotification(const Vector3f& position)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalPosition = position;
        return;
    }
    // Interested systems are still marked by the store; what is left out is the report. The flag
    // stays pending on this node, and its descendants' pending flags are not touched.
    if (StoreLocalPosition(*m_Hierarchy, int32_t(m_NodeIndex), position))
        m_Hierarchy->pendingChangeFlags[m_NodeIndex] |= kPositionChanged;
}

void Transform::SetLocalRotationWithoutNotification(const Quaternionf& rotation)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalRotation = NormalizeTransformRotation(rotation);
        return;
    }
    if (StoreLocalRotation(*m_Hierarchy, int32_t(m_NodeIndex), rotation))
        m_Hierarchy->pendingChangeFlags[m_NodeIndex] |= kRotationChanged;
}

void Transform::SetLocalScaleWithoutNotification(const Vector3f& scale)
{
    if (m_Hierarchy == nullptr)
    {
        m_LocalScale = scale;
        return;
    }
    if (StoreLocalScale(*m_Hierarchy, int32_t(m_NodeIndex), scale))
        m_Hierarchy->pendingChangeFlags[m_NodeIndex] |= kScaleChanged;
}

// --- world setters ---

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    // World setters do nothing when Access fails, whereas the local setters fall back to the
    // staging fields.
    TransformHierarchy* h;
    int32_t node;
    if (!Access(h, node))
        return;
    StoreLocalPosition(*h, node, TransformHierarchy::InverseTransformPoint(*h, h->parentIndices[node], position));
}

void Transform::SetPosition(const Vector3f& position)
{
    TransformHierarchy* h;
    int32_t node;
    if (!Access(h, node))
        return;
    // The world position is taken into the parent's space before it is stored. With an unrotated,
    // unscaled parent at (10, 0, 0), a world position of (12, 0, 0) is stored as (2, 0, 0). For
    // the root the parent is -1 and the value is stored unchanged. Change is judged on the local
    // value.
    if (StoreLocalPosition(*h, node, TransformHierarchy::InverseTransformPoint(*h, h->parentIndices[node], position)))
        MarkHierarchyChanged(kPositionChanged);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    TransformHierarchy* h;
    int32_t node;
    if (!Access(h, node))
        return;
    StoreLocalRotation(*h, node, TransformHierarchy::InverseTransformRotation(*h, h->parentIndices[node], rotation));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    TransformHierarchy* h;
    int32_t node;
    if (!Access(h, node))
        return;
    if (StoreLocalRotation(*h, node, TransformHierarchy::InverseTransformRotation(*h, h->parentIndices[node], rotation)))
        MarkHierarchyChanged(kRotationChanged);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    TransformHierarchy* h;
    int32_t node;
    if (!Access(h, node))
        return;
    // The conversion works in place, so it needs copies of the const arguments.
    Vector3f p = position;
    Quaternionf q = rotation;
    TransformHierarchy::WorldToLocalPositionAndRotation(*h, h->parentIndices[node], p, q);
    StoreLocalPosition(*h, node, p);
    StoreLocalRotation(*h, node, q);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    TransformHierarchy* h;
    int32_t node;
    if (!Access(h, node))
        return;
    Vector3f p = position;
    Quaternionf q = rotation;
    TransformHierarchy::WorldToLocalPositionAndRotation(*h, h->parentIndices[node], p, q);
    // Both stores must run before the test, and they share a single notification. The conversion
    // used the parent's pose, which neither store alters, so their order does not affect the
    // values.
    const bool t = StoreLocalPosition(*h, node, p);
    const bool r = StoreLocalRotation(*h, node, q);
    if (t || r)
        MarkHierarchyChanged(kPositionChanged | kRotationChanged);
}

// Any change reports all three flags, even if just one of the values differed.
void Transform::SetWorldPose(const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& worldScale)
{
    TransformHierarchy* h;
    int32_t node;
    if (Access(h, node) && SetWorldTRS(*h, node, position, rotation, worldScale))
        MarkHierarchyChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// Stores a full world pose as local values and returns whether any of them changed. It marks the
// interested systems but sends no notification, which is left to the caller.
bool Transform::SetWorldTRS(TransformHierarchy& h, int32_t node, const Vector3f& position, const Quaternionf& rotation,
                            const Matrix3x3f& worldScale)
{
    const int32_t parent = h.parentIndices[node];
    Vector3f localPosition = position;
    Quaternionf localRotation = rotation;
    TransformHierarchy::WorldToLocalPositionAndRotation(h, parent, localPosition, localRotation);
    // Needed for the comparison with the stored unit quaternion, and for the scale step below,
    // where the transpose of the rotation matrix serves as its inverse.
    localRotation = NormalizeTransformRotation(localRotation);

    TransformTRS& trs = h.localTransforms[node];
    const bool positionChanged = trs.t != localPosition;
    const bool rotationChanged = trs.q != localRotation;
    trs.t = localPosition;
    trs.q = localRotation;
    // Position and rotation are written directly and marked with one pass over the subtree, where
    // the two store functions could take two. Kind 1 is added when the rotation differs.
    if (positionChanged || rotationChanged)
        TransformHierarchy::MarkSubtreeChanged(h, node, h.interestKind0 | (rotationChanged ? h.interestKind1 : 0u));

    // The wanted world 3x3 taken into the parent's frame and then out of the
    // new local rotation leaves the local scale (and shear, which is dropped).
    Matrix3x3f world;
    QuaternionToMatrix3x3(rotation, world);
    world *= worldScale;
    // With no rotations, a parent scale of 2 and a wanted world scale of 6 on each axis, the
    // parent's inverse gives 0.5, the product is 3, and (3, 3, 3) is stored as local scale.
    Matrix3x3f local = WorldToLocal3x3(h, parent);
    local *= world;
    Matrix3x3f unrotate;
    QuaternionToMatrix3x3(localRotation, unrotate);
    unrotate.Transpose();
    unrotate *= local;
    const Vector3f scale(unrotate.Get(0, 0), unrotate.Get(1, 1), unrotate.Get(2, 2));
    bool scaleChanged = false;
    if (trs.s != scale)
    {
        trs.s = scale;
        TransformHierarchy::UpdateScaleType(h, node);
        TransformHierarchy::MarkSubtreeChanged(h, node, h.interestKind0 | h.interestKind1 | h.interestKind2);
        scaleChanged = true;
    }
    return positionChanged || rotationChanged || scaleChanged;
}
