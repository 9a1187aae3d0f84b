/*
 * Builds the fixed table of curve names and maps a name's CRC-32 to its slot, or a slot to its
 * name. Names are written in slot order and hashed, then slot and hash pairs are sorted by hash
 * for binary search. Both lookups start the build themselves, so callers need no earlier call, and
 * afterwards the shared table is only read.
 */
#include "Runtime/animation/vantim/MuscleClipAttributes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/animation/vantim/PortNames.h"
#include "Runtime/core/utility/Checksum.h"

namespace vantim
{
namespace
{
const char* const kGoalBones[4] = {"LeftFoot", "RightFoot", "LeftHand", "RightHand"};
constexpr int32_t kBodyMuscleCount = 52;
constexpr int32_t kFingerCount = 5;
constexpr int32_t kFingerMuscleCount = 4;
constexpr int32_t kTranslationBoneCount = 7;

struct SlotHash
{
    int32_t slot;
    uint32_t hash;
};

// The names and hashes are indexed by slot, while sorted is ordered by hash, which is why its
// entries carry their slot along.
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
    // Loop order fixes the slot numbers. Each group takes three T and four Q curves, so Motion
    // fills 0 to 6, Root 7 to 13 and the four goals 14 to 41.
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
    // The muscle, finger and bone names are the core's own lists.
    for (int32_t muscle = 0; muscle < kBodyMuscleCount; ++muscle)
        SetName(slot++, GetMuscleName(muscle));
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (int32_t finger = 0; finger < kFingerCount; ++finger)
            for (int32_t muscle = 0; muscle < kFingerMuscleCount; ++muscle)
                SetName(slot++, hand, GetFingerName(finger), ".", GetFingerDoFName(muscle));
    // These fill slots 134 to 154. The loops must add up to kMuscleClipAttributeCount, here 14 +
    // 28 + 52 + 40 + 21 = 155, because SetName does not check its slot.
    for (int32_t tdof = 0; tdof < kTranslationBoneCount; ++tdof)
        for (const char* axis : xyz)
            SetName(slot++, GetBoneName(GetTDoFBoneIndex(tdof)), "TDOF", axis);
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
    // Threads that arrive during the first build wait here until it is complete.
    std::call_once(g_Built, Build);
}

int FindMuscleClipAttribute(uint32_t hash)
{
    BuildMuscleClipAttributeTable();
    const SlotHash* end = g_Table.sorted + kMuscleClipAttributeCount;
    const SlotHash* found = std::lower_bound(static_cast<const SlotHash*>(g_Table.sorted), end, hash, [](const SlotHash& a, uint32_t h) { return a.hash < h; });
    // The search stops at the first hash not below the wanted one, which may be a larger hash or
    // the end, so the end is ruled out before the entry is read.
    return found != end && found->hash == hash ? found->slot : -1;
}

const char* GetMuscleClipAttributeName(int slot)
{
    BuildMuscleClipAttributeTable();
    return slot >= 0 && slot < kMuscleClipAttributeCount ? g_Table.names[slot] : "";
}
} // namespace vantim
