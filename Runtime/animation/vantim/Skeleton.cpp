/*
 * Creates, copies and converts skeleton poses, matches the nodes of two skeletons by ID, and turns
 * bone rotations into muscle values and back. The walks rest on one rule: a parent has a lower
 * index than its child, so a forward pass meets each parent first, and ParentOf ends the chain at
 * a link that breaks this. Muscle conversion goes through a bone's limit frame, the rotation left
 * once m_PreQ and m_PostQ are taken off. Bones without axes have no limits and use plain
 * half-angle tangents as muscles.
 */
#include "Runtime/animation/vantim/Skeleton.h"

#include <cmath>
#include <new>

#include "Runtime/animation/vantim/ValueArrayOperations.h"
#include "Runtime/animation/vantim/VantimMath.h"

namespace vantim
{
namespace
{
// Per Euler rotation order the pair of sign vectors that turns the
// half-angle products into that order's quaternion; the limit frames only
// use the first pair (x, then y, then z).
struct EulerSignTable
{
    // Two consecutive entries form one pair, the lanes being the signs for x, y, z and w.
    float4 entries[12];
    EulerSignTable()
        : entries{{1, 1, 1, 1},  {-1, 1, -1, 1}, {1, 1, 1, 1},  {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
                  {1, 1, 1, 1},  {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1},  {1, -1, 1, 1}, {1, 1, 1, -1}}
    {
    }
};
const EulerSignTable kEulerSignTable;

// Chains deeper than this are walked again per level instead of being held.
constexpr int32_t kChainBuffer = 128;

// This is the inverse rotation for a unit quaternion; for another length the result would be
// scaled as well.
float4 Conj(const float4& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

float3 Cross(const float3& a, const float3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float Dot3(const float3& a, const float3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool ValidNode(const Skeleton& skeleton, int32_t node)
{
    return node >= 0 && uint32_t(node) < skeleton.m_Node.count;
}

// The parent of node, or -1; a parent index that does not precede its child
// ends the walk, so that no chain can loop.
int32_t ParentOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    return parent >= 0 && parent < node ? parent : -1;
}

// Calls step(node) for every node from b (or the root, when b is not an
// ancestor of a) down to a, top first.
template<class Step>
void ForChainTopDown(const Skeleton& skeleton, int32_t a, int32_t b, Step step)
{
    if (!ValidNode(skeleton, a))
        return;
    int32_t chain[kChainBuffer];
    int32_t depth = 0;
    int32_t node = a;
    bool overflow = false;
    // With b at -1 or off the chain, the comparison with b never matches and the walk ends at the
    // root, whose parent is -1.
    while (node >= 0)
    {
        // The test comes before the store, so a chain of exactly 128 nodes still fits and a 129th
        // sets overflow. No step has run by then, so the slow path can start afresh.
        if (depth == kChainBuffer)
        {
            overflow = true;
            break;
        }
        chain[depth++] = node;
        if (node == b)
            break;
        node = ParentOf(skeleton, node);
    }
    if (!overflow)
    {
        for (int32_t i = depth - 1; i >= 0; --i)
            step(chain[i]);
        return;
    }
    // A skeleton this deep: find each level's node again from a.
    int32_t total = 0;
    for (node = a; node >= 0; node = ParentOf(skeleton, node))
    {
        ++total;
        if (node == b)
            break;
    }
    // Level counts the links up from a. For the chain 2, 1, 0 total is 3, and levels 2, 1, 0 visit
    // nodes 0, 1, 2. The time grows with the square of the depth, but no memory is needed.
    for (int32_t level = total - 1; level >= 0; --level)
    {
        node = a;
        for (int32_t k = 0; k < level; ++k)
            node = ParentOf(skeleton, node);
        step(node);
    }
}

// Calls step(node, parent) from a up to b inclusive, or up to the root.
template<class Step>
void ForChainBottomUp(const Skeleton& skeleton, int32_t a, int32_t b, Step step)
{
    if (!ValidNode(skeleton, a))
        return;
    for (int32_t node = a; node >= 0;)
    {
        const int32_t parent = ParentOf(skeleton, node);
        step(node, parent);
        if (node == b)
            break;
        node = parent;
    }
}

// Gives tan(angle / 2) times the axis component. At a half turn w is 0, so a w closer to zero than
// 1e-6 is replaced by 1e-6 to keep the result finite.
float HalfTangent(float v, float w)
{
    const float d = std::fabs(w) < 1e-6f ? 1e-6f : w;
    return v / d;
}

// Turns a muscle value into an angle, with -1 meaning min and 1 meaning max. With min -0.5 and max
// 1.5, a muscle of -1 gives -0.5 and 0.5 gives 0.75. Values beyond 1 are not clamped, so 2 gives
// 3.0. A zero limit locks that side at 0, and a limit on the wrong side of zero passes the value
// through unscaled.
float Unproject(float m, float min, float max)
{
    if (m < 0.0f)
        return min < 0.0f ? m * -min : (min > 0.0f ? m : 0.0f);
    return max > 0.0f ? m * max : (max < 0.0f ? m : 0.0f);
}

// The reverse of Unproject, side by side: with max 1.5 an angle of 0.75 gives 0.5. A zero limit
// yields 0, which also avoids dividing by it.
float Project(float angle, float min, float max)
{
    if (angle > 0.0f)
        return max > 0.0f ? angle / max : (max < 0.0f ? angle : 0.0f);
    if (angle < 0.0f)
        return min < 0.0f ? angle / -min : (min > 0.0f ? angle : 0.0f);
    return 0.0f;
}

// Into [-pi, pi) by the magnitude, the sign put back afterwards.
float WrapAngle(float angle)
{
    constexpr float kPi = 3.1415927f;
    constexpr float kTwoPi = 6.2831855f;
    // For 4.0 the sum is 7.1416, one full turn off leaves 0.8584, and taking pi off gives -2.2832,
    // the same direction. Because the sign returns last, -4.0 gives 2.2832 and -pi comes out as
    // +pi.
    float wrapped = std::fabs(angle) + kPi;
    wrapped -= std::trunc(wrapped / kTwoPi) * kTwoPi;
    wrapped -= kPi;
    return angle < 0.0f ? -wrapped : wrapped;
}

float HalfAngleTangent(float angle)
{
    float half = angle * 0.5f;
    // The half angle stops just short of pi / 2, where the tangent runs to infinity and then
    // changes sign.
    half = half > 1.5707954f ? 1.5707954f : (half < -1.5707954f ? -1.5707954f : half);
    return PolyTan(half);
}

// Builds the limit-frame rotation from three angles in radians; type selects how they combine.
// Type 3 is an Euler rotation made of half-angle sines and cosines, while the others work on
// half-angle tangents with w at 1 and leave the scaling to the normalization.
float4 LimitFrameFromAngles(const float3& angles, int32_t type)
{
    if (type == 3)
    {
        float sx, cx, sy, cy, sz, cz;
        PolySinCos(angles.x * 0.5f, sx, cx);
        PolySinCos(angles.y * 0.5f, sy, cy);
        PolySinCos(angles.z * 0.5f, sz, cz);
        const float4& a = kEulerSignTable.entries[0];
        const float4& b = kEulerSignTable.entries[1];
        return NormalizeQuaternion({sx * cy * cz * a.x + cx * sy * sz * b.x, cx * sy * cz * a.y + sx * cy * sz * b.y,
                                    cx * cy * sz * a.z + sx * sy * cz * b.z, cx * cy * cz * a.w + sx * sy * sz * b.w});
    }
    const float hx = HalfAngleTangent(angles.x);
    const float hy = HalfAngleTangent(angles.y);
    const float hz = HalfAngleTangent(angles.z);
    // Type 1 is the product (0, hy, hz, 1) * (hx, 0, 0, 1), a roll about x followed by a swing.
    // Type 2 multiplies the same two in the other order, which flips the sign of the cross terms.
    // For other types the tangents are used as they are. BoneRotationToMuscles solves these same
    // equations, so the two must change together.
    if (type == 1)
        return NormalizeQuaternion({hx, hy + hx * hz, hz - hx * hy, 1.0f});
    if (type == 2)
        return NormalizeQuaternion({hx, hy - hx * hz, hz + hx * hy, 1.0f});
    return NormalizeQuaternion({hx, hy, hz, 1.0f});
}

float3 EulerAnglesOfLimitFrame(const float4& q)
{
    // s is the sine of the y angle. Both atan2 calls below take arguments that carry the factor
    // cos(y), so near s = 1 or -1 they shrink towards 0 / 0 and the other branch is needed.
    const float s = 2.0f * (q.w * q.y - q.x * q.z);
    float3 angles;
    if (s * s < 0.99999595f)
    {
        angles.y = PolyAsin(s);
        angles.x = PolyAtan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        angles.z = PolyAtan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        return angles;
    }
    // Gimbal lock: x and z turn about one axis, x carries all of it.
    angles.y = PolyAsin(s);
    angles.z = 0.0f;
    angles.x = 2.0f * PolyAtan2(q.x, q.w);
    return angles;
}
} // namespace

// Null means the node is out of range or has no usable axes entry. The muscle functions then treat
// the bone as one without limits.
const BoneAxes* SkeletonNodeAxes(const Skeleton& skeleton, int32_t node)
{
    if (!ValidNode(skeleton, node))
        return nullptr;
    const int32_t axes = skeleton.m_Node[node].m_AxesId;
    if (axes < 0 || uint32_t(axes) >= skeleton.m_AxesArray.count)
        return nullptr;
    return &skeleton.m_AxesArray[axes];
}

namespace
{
// Makes a pose with one entry per skeleton node, in two allocations: the header and the array. If
// the array fails, the header is given back, so nothing is kept on a null result.
template<class Pose>
Pose* CreatePoseOf(const Skeleton& skeleton, memory::Allocator& allocator)
{
    void* header = allocator.Allocate(sizeof(Pose), 8);
    if (header == nullptr)
        return nullptr;
    Pose* pose = new (header) Pose();
    if (!pose->m_X.Allocate(allocator, skeleton.m_Node.count))
    {
        pose->~Pose();
        allocator.Deallocate(header);
        return nullptr;
    }
    return pose;
}

template<class Pose>
void DestroyPoseOf(Pose* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    // The array is freed while the header that points to it is still alive.
    if (pose->m_X.data.Get() != nullptr)
        allocator.Deallocate(pose->m_X.data.Get());
    pose->~Pose();
    allocator.Deallocate(pose);
}
} // namespace

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return CreatePoseOf<SkeletonPose>(skeleton, allocator);
}

SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return CreatePoseOf<SkeletonMatrixPose>(skeleton, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    DestroyPoseOf(pose, allocator);
}

void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator)
{
    DestroyPoseOf(pose, allocator);
}

void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination)
{
    // With unequal sizes only the common entries are copied; further entries of the destination
    // keep their values.
    const uint32_t count = source.m_X.count < destination.m_X.count ? source.m_X.count : destination.m_X.count;
    for (uint32_t i = 0; i < count; ++i)
        destination.m_X[i] = source.m_X[i];
}

void SkeletonPoseToMatrices(const SkeletonPose& source, SkeletonMatrixPose& destination)
{
    const uint32_t count = source.m_X.count < destination.m_X.count ? source.m_X.count : destination.m_X.count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = source.m_X[i];
        AffineMatrix& m = destination.m_X[i];
        const float scale[3] = {x.s.x, x.s.y, x.s.z};
        const float3 axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        for (int k = 0; k < 3; ++k)
        {
            // Each column is a rotated unit axis times that axis's scale, so the matrix scales
            // first and rotates afterwards. With no rotation and a scale of (2, 1, 1) the first
            // column is (2, 0, 0).
            const float3 c = Rotate(x.q, axes[k]);
            m.m_Col[k] = {c.x * scale[k], c.y * scale[k], c.z * scale[k], 0.0f};
        }
        m.m_Col[3] = {x.t.x, x.t.y, x.t.z, x.t.unused};
    }
}

// indices[i] names the destination node of source entry i. Negative or too large targets are
// skipped, untargeted nodes keep their values, and when two entries share a target the later one
// wins.
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* indices)
{
    for (uint32_t i = 0; i < count && i < source.m_X.count; ++i)
    {
        const int32_t target = indices[i];
        if (target >= 0 && uint32_t(target) < destination.m_X.count)
            destination.m_X[target] = source.m_X[i];
    }
}

void SkeletonPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    const uint32_t count = skeleton.m_Node.count;
    // A pose with too few entries leaves global untouched instead of half converted.
    if (count == 0 || local.m_X.count < count || global.m_X.count < count)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        const int32_t parent = ParentOf(skeleton, int32_t(i));
        // The parent's entry is already global here, as its index is lower. That also lets local
        // and global be the same pose.
        global.m_X[i] = parent < 0 ? local.m_X[i] : Compose(global.m_X[parent], local.m_X[i]);
    }
}

void SkeletonMatrixPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global)
{
    const uint32_t count = skeleton.m_Node.count;
    if (count == 0 || local.m_X.count < count || global.m_X.count < count)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        const int32_t parent = ParentOf(skeleton, int32_t(i));
        if (parent < 0)
        {
            global.m_X[i] = local.m_X[i];
            continue;
        }
        const AffineMatrix& g = global.m_X[parent];
        const AffineMatrix& l = local.m_X[i];
        AffineMatrix result;
        for (int k = 0; k < 4; ++k)
        {
            const float4& c = l.m_Col[k];
            // The parent's 3x3 part is applied to all four columns, and w is carried over from the
            // local matrix. The parent's translation belongs to the last column alone, so it is
            // added after the loop.
            result.m_Col[k] = {g.m_Col[0].x * c.x + g.m_Col[1].x * c.y + g.m_Col[2].x * c.z, g.m_Col[0].y * c.x + g.m_Col[1].y * c.y + g.m_Col[2].y * c.z,
                               g.m_Col[0].z * c.x + g.m_Col[1].z * c.y + g.m_Col[2].z * c.z, c.w};
        }
        result.m_Col[3].x += g.m_Col[3].x;
        result.m_Col[3].y += g.m_Col[3].y;
        result.m_Col[3].z += g.m_Col[3].z;
        global.m_X[i] = result;
    }
}

// Converts the nodes from b down to a. The global transform of b's parent is read but not
// computed, so it must already be current; passing -1 for b starts at the root instead. Neither
// pose is measured, so both need an entry for every node touched.
void SkeletonPoseLocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    ForChainTopDown(skeleton, a, b, [&](int32_t node) {
        const int32_t parent = ParentOf(skeleton, node);
        global.m_X[node] = parent < 0 ? local.m_X[node] : Compose(global.m_X[parent], local.m_X[node]);
    });
}

// Going bottom up allows both arguments to be the same pose: a parent is still global when its
// child is made relative to it.
void SkeletonPoseGlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    ForChainBottomUp(skeleton, a, b, [&](int32_t node, int32_t parent) {
        local.m_X[node] = parent < 0 ? global.m_X[node] : Relative(global.m_X[parent], global.m_X[node]);
    });
}

// A linear search in which the first node with the ID wins; -1 means none. Nodes beyond the end of
// the ID list cannot be found.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t count = skeleton.m_ID.count < skeleton.m_Node.count ? skeleton.m_ID.count : skeleton.m_Node.count;
    for (uint32_t i = 0; i < count; ++i)
        if (skeleton.m_ID[i] == id)
            return int32_t(i);
    return -1;
}

// map needs room for every node of a and receives -1 where b has no such ID. Each entry costs a
// search through b, so the map is worth keeping.
void BuildSkeletonNodeMap(int32_t* map, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t i = 0; i < a.m_Node.count; ++i)
        map[i] = i < a.m_ID.count ? FindSkeletonNode(b, a.m_ID[i]) : -1;
}

// inverse needs one entry per node of b. With three nodes on each side, the map {1, -1, 0} becomes
// {2, 0, -1}. If several nodes of a share a target, the last one stays.
void InvertSkeletonNodeMap(int32_t* inverse, const int32_t* map, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t j = 0; j < b.m_Node.count; ++j)
        inverse[j] = -1;
    for (uint32_t i = 0; i < a.m_Node.count; ++i)
        if (map[i] >= 0 && uint32_t(map[i]) < b.m_Node.count)
            inverse[map[i]] = int32_t(i);
}

// Writes rotations only, so translations and scales in global keep what they held. Normalizing at
// each level stops rounding errors from growing along the chain. As with the full transforms, the
// rotation of b's parent must already be current.
void GlobalRotationsAlongChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    ForChainTopDown(skeleton, a, b, [&](int32_t node) {
        const int32_t parent = ParentOf(skeleton, node);
        global.m_X[node].q = parent < 0 ? local.m_X[node].q : NormalizeQuaternion(QuaternionMultiply(global.m_X[parent].q, local.m_X[node].q));
    });
}

void LocalRotationsAlongChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    ForChainBottomUp(skeleton, a, b, [&](int32_t node, int32_t parent) {
        local.m_X[node].q = parent < 0 ? global.m_X[node].q : NormalizeQuaternion(QuaternionMultiply(Conj(global.m_X[parent].q), global.m_X[node].q));
    });
}

// Walks from a to the root and accounts for mirroring by negative parent scales, which a plain
// product of rotations would miss. The size of a scale does not matter, and the scale of a itself
// is not read.
float4 GlobalRotationWithScaleSigns(const Skeleton& skeleton, const SkeletonPose& local, int32_t a)
{
    if (!ValidNode(skeleton, a))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    float4 c = local.m_X[a].q;
    for (int32_t p = ParentOf(skeleton, a); p >= 0; p = ParentOf(skeleton, p))
    {
        const float3& s = local.m_X[p].s;
        const float sx = std::signbit(s.x) ? -1.0f : 1.0f;
        const float sy = std::signbit(s.y) ? -1.0f : 1.0f;
        const float sz = std::signbit(s.z) ? -1.0f : 1.0f;
        // Mirroring a rotation flips the axis components that do not lie along the mirrored axis.
        // With a parent scale of (-1, 1, 1), y and z change sign and x stays.
        const float4 flipped = {c.x * sy * sz, c.y * sx * sz, c.z * sx * sy, c.w};
        c = QuaternionMultiply(local.m_X[p].q, flipped);
    }
    return c;
}

float4 BoneRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t a)
{
    if (!ValidNode(skeleton, a))
        return {};
    const float4& q = local.m_X[a].q;
    const BoneAxes* axes = SkeletonNodeAxes(skeleton, a);
    // MusclesToBoneRotation puts w back as 1 and normalizes, which restores the same rotation.
    if (axes == nullptr)
        return {HalfTangent(q.x, q.w), HalfTangent(q.y, q.w), HalfTangent(q.z, q.w), 0.0f};
    const float4 ql = NormalizeQuaternion(QuaternionMultiply(QuaternionMultiply(Conj(axes->m_PreQ), q), axes->m_PostQ));
    float3 angles;
    if (axes->m_Type == 3)
        angles = EulerAnglesOfLimitFrame(ql);
    else
    {
        const float hx = HalfTangent(ql.x, ql.w);
        float hy = HalfTangent(ql.y, ql.w);
        float hz = HalfTangent(ql.z, ql.w);
        if (axes->m_Type == 1 || axes->m_Type == 2)
        {
            const float sign = axes->m_Type == 1 ? 1.0f : -1.0f;
            const float divisor = 1.0f + hx * hx;
            // Undoes the cross terms of LimitFrameFromAngles by solving its two equations for hy
            // and hz. For type 1 with hx 1, hy 0.5 and hz 0.25 the frame holds 0.75 and -0.25;
            // this gives (0.75 + 0.25) / 2 = 0.5 and (-0.25 + 0.75) / 2 = 0.25. Both results need
            // the old pair, so neither is overwritten before both are known.
            const float y = (hy - sign * hx * hz) / divisor;
            const float z = (hz + sign * hx * hy) / divisor;
            hy = y;
            hz = z;
        }
        angles = {2.0f * PolyAtan(hx) * axes->m_Sgn.x, 2.0f * PolyAtan(hy) * axes->m_Sgn.y, 2.0f * PolyAtan(hz) * axes->m_Sgn.z, 0.0f};
    }
    return {Project(angles.x, axes->m_Min.x, axes->m_Max.x), Project(angles.y, axes->m_Min.y, axes->m_Max.y),
            Project(angles.z, axes->m_Min.z, axes->m_Max.z), 0.0f};
}

void MusclesToBoneRotation(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t a)
{
    if (!ValidNode(skeleton, a))
        return;
    const BoneAxes* axes = SkeletonNodeAxes(skeleton, a);
    if (axes == nullptr)
    {
        local.m_X[a].q = NormalizeQuaternion({muscles.x, muscles.y, muscles.z, 1.0f});
        return;
    }
    float3 angles;
    if (axes->m_Type == 3)
        angles = {muscles.x, muscles.y, muscles.z, 0.0f};
    else
        angles = {WrapAngle(Unproject(muscles.x, axes->m_Min.x, axes->m_Max.x) * axes->m_Sgn.x),
                  WrapAngle(Unproject(muscles.y, axes->m_Min.y, axes->m_Max.y) * axes->m_Sgn.y),
                  WrapAngle(Unproject(muscles.z, axes->m_Min.z, axes->m_Max.z) * axes->m_Sgn.z), 0.0f};
    const float4 ql = LimitFrameFromAngles(angles, axes->m_Type);
    local.m_X[a].q = NormalizeQuaternion(QuaternionMultiply(QuaternionMultiply(axes->m_PreQ, ql), Conj(axes->m_PostQ)));
}

// Turns q by the shortest arc so that the bone's x axis points where p would put it, without
// copying the roll of p. A node without axes leaves q unchanged.
void RestoreBoneDirection(const Skeleton& skeleton, const float4& p, float4& q, int32_t a)
{
    const BoneAxes* axes = SkeletonNodeAxes(skeleton, a);
    if (axes == nullptr)
        return;
    const float3 xAxis = {1.0f, 0.0f, 0.0f, 0.0f};
    const float3 u = Rotate(QuaternionMultiply(q, axes->m_PostQ), xAxis);
    const float3 v = Rotate(QuaternionMultiply(p, axes->m_PostQ), xAxis);
    const float3 c = Cross(u, v);
    // The cross product with dot plus lengths as w is the wanted rotation before normalizing, with
    // no angle computed. For u = (1, 0, 0) and v = (0, 1, 0) it is (0, 0, 1, 1), a quarter turn
    // about z.
    const float4 r = NormalizeQuaternion({c.x, c.y, c.z, Dot3(u, v) + std::sqrt(Dot3(u, u) * Dot3(v, v))});
    q = NormalizeQuaternion(QuaternionMultiply(r, q));
}
} // namespace vantim
