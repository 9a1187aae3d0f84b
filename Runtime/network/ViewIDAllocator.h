#pragma once
// Allocated view IDs come in batches of consecutive numbers, each owned by
// one player, so the owner of an ID follows from its number. A server keeps
// who owns each batch; a client keeps the batches it was given.
#include <cstdint>
#include <vector>

#include "Runtime/network/NetworkViewID.h"

class ViewIDAllocator
{
public:
    struct Range
    {
        uint32_t first;
        uint32_t count;
    };

    ViewIDAllocator() { Initialize(50, 100, 0, -1); }

    void Initialize(uint32_t batchSize, uint32_t minimumAvailable, int32_t serverPlayer, int32_t clientPlayer);
    // The batch number given to the player: the first released batch
    // outside held (sorted: batches live views hold IDs of), else a new
    // one (0, 1, 2 ... in order).
    uint32_t AllocateBatch(int32_t player, const std::vector<uint32_t>& held = {});
    // A player left: its batches belong to nobody and may be given again.
    void ReleaseBatchesOf(int32_t player);
    void FeedAvailableBatch(uint32_t batch);
    // Scene IDs belong to the server; on a server the batch's owner (-1 for
    // a batch never handed out); on a client itself for its own batches,
    // else the server.
    int32_t FindOwner(const NetworkViewID& id) const;
    // Batches handed to the player since the allocator was initialised.
    uint32_t CountBatchesOf(int32_t player) const;

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    int32_t GetOutstandingBatchRequests() const { return m_OutstandingRequests; }
    void ChangeOutstandingBatchRequests(int32_t delta) { m_OutstandingRequests += delta; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<Range>& GetAvailableRanges() const { return m_AvailableRanges; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_ReleasedBatches;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<Range> m_AvailableRanges;
    uint32_t m_BatchSize = 50;
    uint32_t m_MinimumAvailable = 100;
    int32_t m_OutstandingRequests = 0;
    int32_t m_ClientPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
