/*
 * Translates between {file index, local ID} pairs and instance IDs through two mirrored maps, plus
 * one arithmetic range that can stand in for the maps for a single file. Lookups try the range
 * first. Mapped IDs and ranges both draw from m_Highest, which the methods here raise but don't
 * lower when IDs are removed, so a forgotten ID is not handed out again unless SetHighestID winds
 * the counter back. There is no locking here, so callers have to serialize access.
 */
#include "Runtime/serialize/persistent/InstanceIDRemapper.h"

#include "Runtime/core/logging/LogAssert.h"

namespace
{
constexpr uint32_t kHighestFileInstanceID = 0x7FFFFFFEu;
// A file whose largest local ID exceeds this many per object, plus the slack,
// gets mapped IDs: its range would be mostly unused numbers.
constexpr int64_t kDenseRangeFactor = 16;
constexpr int64_t kDenseRangeSlack = 4096;
}

bool InstanceIDRemapper::GetFileAndLocalID(InstanceID id, SerializedFileLocalID& out) const
{
    // Range IDs step by 2, so an odd distance from the first one belongs to no object. With
    // m_RangeFirst 102, ID 108 gives local ID 3.
    if (m_RangeFile != -1 && id >= m_RangeFirst && id <= m_RangeLast && ((id - m_RangeFirst) & 1) == 0)
    {
        out = SerializedFileLocalID{m_RangeFile, (int64_t(id) - m_RangeFirst) / 2};
        return true;
    }
    const auto it = m_IDToPair.find(id);
    if (it != m_IDToPair.end())
    {
        out = SerializedFileLocalID{it->second.first, it->second.second};
        return true;
    }
    out = SerializedFileLocalID{-1, 0};
    return false;
}

InstanceID InstanceIDRemapper::GetOrCreateInstanceID(const SerializedFileLocalID& pair)
{
    if (pair.fileIndex == -1)
        return kInstanceIDNone;
    // Local IDs beyond the range would land on IDs that belong to no one or
    // to other files: they go through the maps instead.
    if (m_RangeFile != -1 && m_RangeFile == pair.fileIndex && pair.localID >= 0 && int64_t(m_RangeFirst) + 2 * pair.localID <= int64_t(m_RangeLast))
        return InstanceID(int64_t(m_RangeFirst) + 2 * pair.localID);
    const auto key = std::make_pair(pair.fileIndex, pair.localID);
    const auto found = m_PairToID.find(key);
    if (found != m_PairToID.end())
        return found->second;
    // Checked before the counter moves, so a refused call leaves the maps and m_Highest as they
    // were.
    if (m_Highest + 2 > kHighestFileInstanceID)
    {
        ErrorString("No instance IDs are left for objects of serialized files");
        return kInstanceIDNone;
    }
    m_Highest += 2;
    const InstanceID id = InstanceID(m_Highest);
    m_PairToID.emplace(key, id);
    m_IDToPair.emplace(id, key);
    return id;
}

void InstanceIDRemapper::Remove(InstanceID id)
{
    // An ID that came from the range has no map entry, so removing it does nothing.
    const auto it = m_IDToPair.find(id);
    if (it == m_IDToPair.end())
        return;
    m_PairToID.erase(it->second);
    m_IDToPair.erase(it);
}

void InstanceIDRemapper::RemoveFile(int32_t fileIndex, std::vector<InstanceID>& removed)
{
    const auto begin = m_PairToID.lower_bound(std::make_pair(fileIndex, INT64_MIN));
    // The smallest key of the next file index ends the interval, so negative local IDs are covered
    // too.
    const auto end = m_PairToID.lower_bound(std::make_pair(fileIndex + 1, INT64_MIN));
    for (auto it = begin; it != end; ++it)
    {
        if (it->first.first != fileIndex)
            ErrorString("i->first.serializedFileIndex != serializedFileIndex");
        m_IDToPair.erase(it->second);
        removed.push_back(it->second);
    }
    m_PairToID.erase(begin, end);
}

void InstanceIDRemapper::GetInstanceIDsOfFile(int32_t fileIndex, std::vector<InstanceID>& out) const
{
    const auto begin = m_PairToID.lower_bound(std::make_pair(fileIndex, INT64_MIN));
    for (auto it = begin; it != m_PairToID.end() && it->first.first == fileIndex; ++it)
        out.push_back(it->second);
}

bool InstanceIDRemapper::SetPreallocatedRange(int32_t fileIndex, int64_t largestLocalID, int64_t objectCount, InstanceID& first)
{
    // With m_Highest 100 and largest local ID 3 the range is 102 to 108, and the next mapped ID is
    // 110.
    const int64_t start = int64_t(m_Highest) + 2;
    const int64_t last = start + 2 * (largestLocalID < 0 ? 0 : largestLocalID);
    // Ten objects allow a largest local ID of 16 * 10 + 4096 = 4256.
    const bool dense = largestLocalID <= kDenseRangeFactor * (objectCount < 0 ? 0 : objectCount) + kDenseRangeSlack;
    if (largestLocalID < 0 || largestLocalID > int64_t(kHighestFileInstanceID) || last > int64_t(kHighestFileInstanceID) || !dense)
    {
        // A refusal also drops a range set earlier.
        ClearPreallocatedRange();
        return false;
    }
    m_RangeFirst = InstanceID(start);
    m_RangeLast = InstanceID(last);
    m_RangeFile = fileIndex;
    m_Highest = uint32_t(last);
    first = m_RangeFirst;
    return true;
}

void InstanceIDRemapper::ClearPreallocatedRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFile = -1;
}
