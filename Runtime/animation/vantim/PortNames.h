#pragma once
// The Vantim core's vocabularies: the 103 port names with their identifiers
// (the CRC-32 of each name), the human trait names and the bones that carry a
// translation degree of freedom.
#include <cstdint>

namespace vantim
{
constexpr int32_t kPortCount = 103;
// The port whose value weighs the gravity.
constexpr int32_t kGravityWeightPort = 43;

struct PortName
{
    uint32_t id;
    const char* name;
};
struct PortNameTable
{
    PortName entries[kPortCount];
};

// Built on the first call (thread-safe), the same table afterwards.
const PortNameTable& GetPortNameTable();
// Index outside 0-102: 0 and "".
uint32_t GetPortId(int32_t index);
const char* GetPortName(int32_t index);

// Names by index in their lists; "" outside a list.
const char* GetFingerName(int32_t index);
const char* GetPhalanxName(int32_t index);
const char* GetFingerDoFName(int32_t index);
const char* GetBoneName(int32_t index);
const char* GetMuscleName(int32_t index);
// The bone of a translation degree of freedom (0-6); -1 for any other index.
int32_t GetTDoFBoneIndex(int32_t tdof);
} // namespace vantim
