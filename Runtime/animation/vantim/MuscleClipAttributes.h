#pragma once
// The 155 fixed curve slots of a muscle clip (motion and root xforms, the
// four goals, body and finger muscles, translation degrees of freedom),
// found by the CRC-32 of their names.
#include <cstdint>

namespace vantim
{
constexpr int kMuscleClipAttributeCount = 155;
// Slots 0 to 13 are the motion and root curves; above them the humanoid ones.
constexpr int kLastRootMotionAttribute = 13;

void BuildMuscleClipAttributeTable();
// The slot whose name hashes to hash, -1 for none. Builds the table on first use.
int FindMuscleClipAttribute(uint32_t hash);
// The slot's name, "" outside the table.
const char* GetMuscleClipAttributeName(int slot);
} // namespace vantim
