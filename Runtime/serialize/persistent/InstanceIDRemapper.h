#pragma once
// Instance IDs of file objects: {file index, local ID} pairs get 2, 4, 6, ...
// in order of first use. While a scene file loads, a preallocated range
// answers that file's IDs arithmetically without touching the maps.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/core/object/InstanceID.h"

struct SerializedFileLocalID
{
    int32_t fileIndex;
    int64_t localID;
};

class InstanceIDRemapper
{
public:
    bool GetFileAndLocalID(InstanceID id, SerializedFileLocalID& out) const;
    // 0 for file index -1, and when no ID is left (the ID space is exhausted).
    InstanceID GetOrCreateInstanceID(const SerializedFileLocalID& pair);
    void Remove(InstanceID id);
    void RemoveFile(int32_t fileIndex, std::vector<InstanceID>& removed);
    // Every mapped pair of a file, in local-ID order.
    void GetInstanceIDsOfFile(int32_t fileIndex, std::vector<InstanceID>& out) const;

    // The range covers first .. first + 2 x largestLocalID; false (and no
    // range) when that would leave the positive 32-bit ID space, or when the
    // file's local IDs are too sparse for their count: one object with a huge
    // local ID would otherwise use up the IDs every later file needs.
    bool SetPreallocatedRange(int32_t fileIndex, int64_t largestLocalID, int64_t objectCount, InstanceID& first);
    void ClearPreallocatedRange();
    uint32_t GetHighestID() const { return m_Highest; }
    void SetHighestID(uint32_t highest) { m_Highest = highest; }

private:
    std::map<std::pair<int32_t, int64_t>, InstanceID> m_PairToID;
    std::map<InstanceID, std::pair<int32_t, int64_t>> m_IDToPair;
    uint32_t m_Highest = 0;
    InstanceID m_RangeFirst = 0;
    InstanceID m_RangeLast = 0;
    int32_t m_RangeFile = -1;
};
