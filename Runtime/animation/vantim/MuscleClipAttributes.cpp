#include "Runtime/animation/vantim/MuscleClipAttributes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/core/utility/Checksum.h"

namespace vantim
{
namespace
{
const char* const kGoalBones[4] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
const char* const kBodyMuscles[52] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right", "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right",
    "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right",
    "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch",
    "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out",
    "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up", "Left Shoulder Front-Back",
    "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out",
    "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up",
    "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up",
    "Right Hand In-Out"};
const char* const kFingers[5] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kFingerMuscles[4] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
const char* const kTranslationBones[7] = {"Spine", "Chest", "Neck", "LeftUpperLeg", "RightUpperLeg", "LeftShoulder", "RightShoulder"};

struct SlotHash
{
    int32_t slot;
    uint32_t hash;
};

struct AttributeTable
{
    char names[kMuscleClipAttributeCount][128];
    uint32_t hashes[kMuscleClipAttributeCount];
    SlotHash sorted[kMuscleClipAttributeCount];
};

AttributeTable g_Table;
std::once_flag g_Built;

void SetName(int slot, const char* a, const char* b = "", const char* c = "", const char* d = "")
{
    char* buffer = g_Table.names[slot];
    std::snprintf(buffer, 128, "%s%s%s%s", a, b, c, d);
    buffer[127] = '\0';
}

void Build()
{
    const char* const xyz[3] = {".x", ".y", ".z"};
    const char* const xyzw[4] = {".x", ".y", ".z", ".w"};
    int slot = 0;
    for (const char* group : {"Motion", "Root"})
    {
        for (const char* axis : xyz)
            SetName(slot++, group, "T", axis);
        for (const char* axis : xyzw)
            SetName(slot++, group, "Q", axis);
    }
    for (const char* bone : kGoalBones)
    {
        for (const char* axis : xyz)
            SetName(slot++, bone, "T", axis);
        for (const char* axis : xyzw)
            SetName(slot++, bone, "Q", axis);
    }
    for (const char* muscle : kBodyMuscles)
        SetName(slot++, muscle);
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (const char* finger : kFingers)
            for (const char* muscle : kFingerMuscles)
                SetName(slot++, hand, finger, ".", muscle);
    for (const char* bone : kTranslationBones)
        for (const char* axis : xyz)
            SetName(slot++, bone, "TDOF", axis);
    for (int i = 0; i < kMuscleClipAttributeCount; ++i)
    {
        g_Table.hashes[i] = ComputeCRC32(g_Table.names[i], std::strlen(g_Table.names[i]));
        g_Table.sorted[i] = {i, g_Table.hashes[i]};
    }
    // Stable, so equal hashes (there are none) would keep the lower slot first.
    std::stable_sort(g_Table.sorted, g_Table.sorted + kMuscleClipAttributeCount,
                     [](const SlotHash& a, const SlotHash& b) { return a.hash < b.hash; });
}
} // namespace

void BuildMuscleClipAttributeTable()
{
    std::call_once(g_Built, Build);
}

int FindMuscleClipAttribute(uint32_t hash)
{
    BuildMuscleClipAttributeTable();
    const SlotHash* end = g_Table.sorted + kMuscleClipAttributeCount;
    const SlotHash* found = std::lower_bound(static_cast<const SlotHash*>(g_Table.sorted), end, hash, [](const SlotHash& a, uint32_t h) { return a.hash < h; });
    return found != end && found->hash == hash ? found->slot : -1;
}

const char* GetMuscleClipAttributeName(int slot)
{
    BuildMuscleClipAttributeTable();
    return slot >= 0 && slot < kMuscleClipAttributeCount ? g_Table.names[slot] : "";
}
} // namespace vantim
