/*
 * Hands out view IDs in batches of m_BatchSize and tells which player an ID belongs to. One side
 * assigns batches through AllocateBatch and the owner table; the other is fed its batches and
 * knows only which are its own. FindOwner answers from whichever of the two is in use.
 */
#include "Runtime/network/ViewIDAllocator.h"

#include <algorithm>

void ViewIDAllocator::Initialize(uint32_t batchSize, uint32_t minimumAvailable, int32_t serverPlayer, int32_t clientPlayer)
{
    m_BatchOwners.clear();
    m_ReleasedBatches.clear();
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_OutstandingRequests = 0;
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_ClientPlayer = clientPlayer;
}

uint32_t ViewIDAllocator::AllocateBatch(int32_t player, const std::vector<uint32_t>& held)
{
    // Released batches are reused oldest first, skipping those in held, which must be sorted for
    // the binary search.
    for (auto it = m_ReleasedBatches.begin(); it != m_ReleasedBatches.end(); ++it)
        if (!std::binary_search(held.begin(), held.end(), *it))
        {
            const uint32_t batch = *it;
            m_ReleasedBatches.erase(it);
            m_BatchOwners[batch] = player;
            return batch;
        }
    m_BatchOwners.push_back(player);
    // A batch's number is its index in the owner table.
    return uint32_t(m_BatchOwners.size() - 1);
}

void ViewIDAllocator::ReleaseBatchesOf(int32_t player)
{
    for (size_t batch = 0; batch < m_BatchOwners.size(); ++batch)
        if (m_BatchOwners[batch] == player)
        {
            // The entry stays in place, as removing it would renumber the later batches.
            m_BatchOwners[batch] = -1;
            m_ReleasedBatches.push_back(uint32_t(batch));
        }
}

void ViewIDAllocator::FeedAvailableBatch(uint32_t batch)
{
    m_ReceivedBatches.push_back(batch);
    // With a batch size of 50, batch 3 covers the IDs 150 to 199.
    m_AvailableRanges.push_back(Range{batch * m_BatchSize, m_BatchSize});
}

int32_t ViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.m_Type == NetworkViewID::kSceneID)
        return m_ServerPlayer;
    const uint32_t batch = m_BatchSize == 0 ? 0 : id.m_ID / m_BatchSize;
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    const bool mine = std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end();
    return mine ? m_ClientPlayer : m_ServerPlayer;
}

uint32_t ViewIDAllocator::CountBatchesOf(int32_t player) const
{
    return uint32_t(std::count(m_BatchOwners.begin(), m_BatchOwners.end(), player));
}
