#pragma once
// An avatar's skeleton as the humanoid code reads it (nodes with their
// parents and limit frames, node identifiers) and the poses laid over it:
// one transform or one affine matrix per node, local (relative to the
// parent) or global (relative to the skeleton's root space). Nodes are
// ordered so that a parent precedes its children; node 0 is the root.
#include <cstdint>

#include "Runtime/animation/vantim/Allocator.h"
#include "Runtime/animation/vantim/ClipMuscleConstant.h"
#include "Runtime/animation/vantim/OffsetPtr.h"

namespace vantim
{
struct SkeletonNode
{
    int32_t m_ParentId = -1;
    // Index into the skeleton's axes array, -1 when the bone has no limit frame.
    int32_t m_AxesId = -1;
};

// How a bone's local rotation maps to its three muscle values.
struct BoneAxes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    // Each of x, y, z is +1 or -1.
    float4 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};
    // Radians; min normally <= 0, max >= 0.
    float4 m_Min{-1.0f, -1.0f, -1.0f, 0.0f};
    float4 m_Max{1.0f, 1.0f, 1.0f, 0.0f};
    float m_Length = 0.0f;
    // 0 all three at once, 1 twist then swing, 2 swing then twist, 3 Euler x-y-z.
    int32_t m_Type = 0;
};

struct Skeleton
{
    OffsetArray<SkeletonNode> m_Node;
    OffsetArray<uint32_t> m_ID;
    OffsetArray<BoneAxes> m_AxesArray;
};

struct SkeletonPose
{
    OffsetArray<xform> m_X;
};

// Three columns of rotation and scale and the translation column.
struct alignas(16) AffineMatrix
{
    float4 m_Col[4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
};

struct SkeletonMatrixPose
{
    OffsetArray<AffineMatrix> m_X;
};

inline uint32_t SkeletonNodeCount(const Skeleton& skeleton)
{
    return skeleton.m_Node.count;
}
inline int32_t SkeletonParent(const Skeleton& skeleton, int32_t node)
{
    return skeleton.m_Node[node].m_ParentId;
}
// The limit frame of a node, null when it has none.
const BoneAxes* SkeletonNodeAxes(const Skeleton& skeleton, int32_t node);

// Every element identity; null when the allocator has no room.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
SkeletonMatrixPose* CreateSkeletonMatrixPose(const Skeleton& skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
void DestroySkeletonMatrixPose(SkeletonMatrixPose* pose, memory::Allocator& allocator);

// Copies the first min(counts) transforms.
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
void SkeletonPoseToMatrices(const SkeletonPose& source, SkeletonMatrixPose& destination);
// destination[indices[i]] = source[i] for i < count.
void ScatterSkeletonPose(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* indices);

void SkeletonPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonMatrixPoseLocalToGlobal(const Skeleton& skeleton, const SkeletonMatrixPose& local, SkeletonMatrixPose& global);
// Makes global[a] valid from b down to a (b an ancestor of a or a itself);
// b's parent's global transform is used as it stands.
void SkeletonPoseLocalToGlobalChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
// local[n] from the globals for a, its parent and so on up to b inclusive.
void SkeletonPoseGlobalToLocalChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);

// First node whose identifier is id, -1 when none.
int32_t FindSkeletonNode(const Skeleton& skeleton, uint32_t id);
// map[i] = the node of b with a's identifier of node i, -1 when none.
void BuildSkeletonNodeMap(int32_t* map, const Skeleton& a, const Skeleton& b);
void InvertSkeletonNodeMap(int32_t* inverse, const int32_t* map, const Skeleton& a, const Skeleton& b);

// Rotation operations along chains of a skeleton. A chain runs from bone a up
// to bone b, b being a or one of its ancestors.
void GlobalRotationsAlongChain(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void LocalRotationsAlongChain(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);
// The global rotation of a with every mirrored (negative) ancestor scale honoured; not stored.
float4 GlobalRotationWithScaleSigns(const Skeleton& skeleton, const SkeletonPose& local, int32_t a);
// The muscle vector (x twist, y, z; fourth lane 0) of a's local rotation.
float4 BoneRotationToMuscles(const Skeleton& skeleton, const SkeletonPose& local, int32_t a);
void MusclesToBoneRotation(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles, int32_t a);
// q keeps its twist about a's axis and points as p does.
void RestoreBoneDirection(const Skeleton& skeleton, const float4& p, float4& q, int32_t a);
} // namespace vantim
