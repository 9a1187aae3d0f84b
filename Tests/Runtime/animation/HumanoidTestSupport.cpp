/*
 * Builds a small humanoid rig in memory for animation tests from one constant table of nodes. The
 * constructor walks that table once, filling the skeleton, the default pose and the per-bone axes,
 * then hangs them on the HumanConstant together with the settings taken from the options. The
 * other methods either look things up in the same table or create further poses from the finished
 * skeleton. Everything built here is placed in m_Allocator, so the pointers and references handed
 * out depend on that allocator's memory.
 */
#include "Tests/Runtime/animation/HumanoidTestSupport.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/core/utility/Checksum.h"

using namespace vantim;

namespace
{
constexpr float kS = 0.70710677f;

// One row of the rig table. A row's position is its node index, and parents stand before their
// children. Only the first row has no bone, which the axes indexing in the constructor relies on.
struct NodeSpec
{
    const char* name;
    // Row index of the parent, -1 for the root. Inserting or moving a row means renumbering the
    // parents that point past it.
    int32_t parent;
    int32_t bone;
    // Offset from the parent. With the hips at y 1.0, the upper leg comes to 0.95, the foot to
    // 0.11 and the toes to 0.05.
    float3 t;
    // Rotation taking the limit frame's x axis onto the bone.
    float4 along;
    float mass;
};

// Quaternions are x, y, z, w. This one turns -90 degrees about z, taking x to -y.
constexpr float4 kDown = {0.0f, 0.0f, -kS, kS};
// x up and y forward: the torso's and head's aim axis is their frame's y.
constexpr float4 kUp = {0.5f, 0.5f, 0.5f, 0.5f};
// The eyes aim along -x of their frame: x runs backwards.
constexpr float4 kBackward = {0.0f, kS, 0.0f, kS};
// -90 degrees about y takes x to +z, the direction in which the toes are offset from the foot.
constexpr float4 kForward = {0.0f, -kS, 0.0f, kS};
constexpr float4 kLeftward = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float4 kRightward = {0.0f, 0.0f, 0.0f, 1.0f};

// Knees and elbows carry a slight bend so that each limb has a plane.
const NodeSpec kNodes[TestHumanoid::kNodeCount] = {
    {"Root", -1, -1, {0.0f, 0.0f, 0.0f, 0.0f}, kRightward, 0.0f},
    {"Root/Hips", 0, kHips, {0.0f, 1.0f, 0.0f, 0.0f}, kUp, 0.145f},
    {"Root/Hips/LeftUpperLeg", 1, kLeftUpperLeg, {-0.1f, -0.05f, 0.0f, 0.0f}, kDown, 0.1f},
    {"Root/Hips/LeftUpperLeg/LeftLowerLeg", 2, kLeftLowerLeg, {0.0f, -0.42f, 0.03f, 0.0f}, kDown, 0.05f},
    {"Root/Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot", 3, kLeftFoot, {0.0f, -0.42f, -0.03f, 0.0f}, kForward, 0.015f},
    {"Root/Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot/LeftToes", 4, kLeftToes, {0.0f, -0.06f, 0.12f, 0.0f}, kForward, 0.0f},
    {"Root/Hips/RightUpperLeg", 1, kRightUpperLeg, {0.1f, -0.05f, 0.0f, 0.0f}, kDown, 0.1f},
    {"Root/Hips/RightUpperLeg/RightLowerLeg", 6, kRightLowerLeg, {0.0f, -0.42f, 0.03f, 0.0f}, kDown, 0.05f},
    {"Root/Hips/RightUpperLeg/RightLowerLeg/RightFoot", 7, kRightFoot, {0.0f, -0.42f, -0.03f, 0.0f}, kForward, 0.015f},
    {"Root/Hips/RightUpperLeg/RightLowerLeg/RightFoot/RightToes", 8, kRightToes, {0.0f, -0.06f, 0.12f, 0.0f}, kForward, 0.0f},
    {"Root/Hips/Spine", 1, kSpine, {0.0f, 0.1f, 0.0f, 0.0f}, kUp, 0.1f},
    {"Root/Hips/Spine/Chest", 10, kChest, {0.0f, 0.15f, 0.0f, 0.0f}, kUp, 0.1f},
    {"Root/Hips/Spine/Chest/Neck", 11, kNeck, {0.0f, 0.2f, 0.0f, 0.0f}, kUp, 0.01f},
    {"Root/Hips/Spine/Chest/Neck/Head", 12, kHead, {0.0f, 0.08f, 0.0f, 0.0f}, kUp, 0.08f},
    {"Root/Hips/Spine/Chest/Neck/Head/LeftEye", 13, kLeftEye, {-0.03f, 0.08f, 0.08f, 0.0f}, kBackward, 0.0f},
    {"Root/Hips/Spine/Chest/Neck/Head/RightEye", 13, kRightEye, {0.03f, 0.08f, 0.08f, 0.0f}, kBackward, 0.0f},
    {"Root/Hips/Spine/Chest/Neck/Head/Jaw", 13, kJaw, {0.0f, 0.02f, 0.05f, 0.0f}, kForward, 0.0f},
    {"Root/Hips/Spine/Chest/LeftShoulder", 11, kLeftShoulder, {-0.04f, 0.17f, 0.0f, 0.0f}, kLeftward, 0.01f},
    {"Root/Hips/Spine/Chest/LeftShoulder/LeftUpperArm", 17, kLeftUpperArm, {-0.12f, 0.0f, 0.0f, 0.0f}, kLeftward, 0.025f},
    {"Root/Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm", 18, kLeftLowerArm, {-0.28f, 0.0f, -0.02f, 0.0f}, kLeftward, 0.015f},
    {"Root/Hips/Spine/Chest/LeftShoulder/LeftUpperArm/LeftLowerArm/LeftHand", 19, kLeftHand, {-0.25f, 0.0f, 0.02f, 0.0f}, kLeftward, 0.005f},
    {"Root/Hips/Spine/Chest/RightShoulder", 11, kRightShoulder, {0.04f, 0.17f, 0.0f, 0.0f}, kRightward, 0.01f},
    {"Root/Hips/Spine/Chest/RightShoulder/RightUpperArm", 21, kRightUpperArm, {0.12f, 0.0f, 0.0f, 0.0f}, kRightward, 0.025f},
    {"Root/Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm", 22, kRightLowerArm, {0.28f, 0.0f, -0.02f, 0.0f}, kRightward, 0.015f},
    {"Root/Hips/Spine/Chest/RightShoulder/RightUpperArm/RightLowerArm/RightHand", 23, kRightHand, {0.25f, 0.0f, 0.02f, 0.0f}, kRightward, 0.005f},
};

// Constructs a T in allocator memory; nothing here runs its destructor.
template<class T>
T* Place(memory::ChainedAllocator& allocator)
{
    return new (allocator.Allocate(sizeof(T), alignof(T))) T();
}

float Length(const float3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Tells whether the options leave a bone out of the human mapping. Its node and axes are still
// built, so without a neck the head remains a child of node 12.
bool Omitted(const TestHumanoidOptions& options, int32_t bone)
{
    switch (bone)
    {
    case kNeck: return !options.neck;
    case kChest: return !options.chest;
    case kLeftShoulder:
    case kRightShoulder: return !options.shoulders;
    case kLeftEye:
    case kRightEye: return !options.eyes;
    default: return false;
    }
}
} // namespace

TestHumanoid::TestHumanoid(const TestHumanoidOptions& options)
{
    m_Human = Place<HumanConstant>(m_Allocator);
    HumanConstant& human = *m_Human;
    Skeleton* skeleton = Place<Skeleton>(m_Allocator);
    skeleton->m_Node.Allocate(m_Allocator, kNodeCount);
    skeleton->m_ID.Allocate(m_Allocator, kNodeCount);
    skeleton->m_AxesArray.Allocate(m_Allocator, kNodeCount - 1);
    SkeletonPose* defaults = CreateSkeletonPose(*skeleton, m_Allocator);
    // Has to run before the node loop, which writes no index for omitted bones; they keep this -1.
    for (int32_t& index : human.m_HumanBoneIndex)
        index = -1;
    for (uint32_t i = 0; i < kNodeCount; ++i)
    {
        const NodeSpec& spec = kNodes[i];
        skeleton->m_Node[i].m_ParentId = spec.parent;
        // The ID hashes the full path without its terminator, so renaming a node changes its ID
        // and those of its descendants.
        skeleton->m_ID[i] = ComputeCRC32(spec.name, std::strlen(spec.name));
        defaults->m_X[i].t = spec.t;
        defaults->m_X[i].s = {1.0f, 1.0f, 1.0f, 1.0f};
        if (spec.bone < 0)
            continue;
        // The root has no axes, so indices are shifted by one: hips, node 1, use axes 0 and the
        // right hand, node 24, uses axes 23.
        skeleton->m_Node[i].m_AxesId = int32_t(i - 1);
        BoneAxes& axes = skeleton->m_AxesArray[i - 1];
        // At rest the local rotation is the identity, so the limit frame
        // before the bone equals the one after it.
        axes.m_PreQ = spec.along;
        axes.m_PostQ = spec.along;
        axes.m_Type = options.axesType;
        // Matches anywhere in the path. Left-side bones get negated y and z signs, while x keeps
        // its sign on both sides.
        const bool left = std::strstr(spec.name, "/Left") != nullptr;
        axes.m_Sgn = {1.0f, left ? -1.0f : 1.0f, left ? -1.0f : 1.0f, 1.0f};
        const bool hinge = spec.bone == kLeftLowerLeg || spec.bone == kRightLowerLeg || spec.bone == kLeftLowerArm || spec.bone == kRightLowerArm;
        // Knees and elbows get a lopsided z range, -2.4 to 0.2, where other bones have -1.0 to
        // 1.4.
        axes.m_Min = {-1.2f, -0.8f, hinge ? -2.4f : -1.0f, 0.0f};
        axes.m_Max = {1.2f, 0.8f, hinge ? 0.2f : 1.4f, 0.0f};
        // A bone's length runs to its first child, the foot's to its toes.
        axes.m_Length = 0.1f;
        for (uint32_t child = i + 1; child < kNodeCount; ++child)
            if (kNodes[child].parent == int32_t(i))
            {
                // The first child in table order wins: the chest measures to the neck, 0.2, not to
                // a shoulder. Bones without children keep 0.1.
                axes.m_Length = Length(kNodes[child].t);
                break;
            }
        if (!Omitted(options, spec.bone))
        {
            human.m_HumanBoneIndex[spec.bone] = int32_t(i);
            human.m_HumanBoneMass[spec.bone] = spec.mass;
        }
    }
    human.m_Skeleton = skeleton;
    human.m_SkeletonPose = defaults;
    human.m_LeftHand = Place<Hand>(m_Allocator);
    human.m_RightHand = Place<Hand>(m_Allocator);
    human.m_Scale = options.scale;
    human.m_ArmTwist = options.armTwist;
    human.m_ForeArmTwist = options.foreArmTwist;
    human.m_UpperLegTwist = options.upperLegTwist;
    human.m_LegTwist = options.legTwist;
    human.m_ArmStretch = options.armStretch;
    human.m_LegStretch = options.legStretch;
    // Equals the distance between the two upper legs, at x -0.1 and 0.1.
    human.m_FeetSpacing = 0.2f;
    human.m_HasTDoF = options.translationDoFs;
}

// Searches the table, not m_HumanBoneIndex, so a bone omitted by the options still yields its
// node. Returns -1 if no row has the bone.
int32_t TestHumanoid::NodeOf(int32_t bone)
{
    for (uint32_t i = 0; i < kNodeCount; ++i)
        if (kNodes[i].bone == bone)
            return int32_t(i);
    return -1;
}

// Returns the same full path that was hashed into the node's ID, or nullptr for an index past the
// table.
const char* TestHumanoid::NodeName(uint32_t node)
{
    return node < kNodeCount ? kNodes[node].name : nullptr;
}

// Each call allocates another pose from m_Allocator; the default pose's offsets are not copied
// into it here.
SkeletonPose& TestHumanoid::NewPose()
{
    return *CreateSkeletonPose(*m_Human->m_Skeleton, m_Allocator);
}
