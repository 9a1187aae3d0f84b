#pragma once
// Frees every loaded object that nothing reachable refers to: a mark and
// sweep over all live objects on the main thread, run as a preload
// operation so that no load is in progress while objects are scanned.
#include "Runtime/core/object/InstanceID.h"
#include "Runtime/player/loading/PreloadManager.h"

class UnusedAssetMarker;

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // Made and queued at once; the caller holds the first reference.
    static UnloadUnusedAssetsOperation* Create();

    void Perform() override;
    void IntegrateMainThread() override;
    bool CanPerformWhileIntegrating() const override { return false; }

protected:
    ~UnloadUnusedAssetsOperation() override = default;
};

// The collection itself; main thread, no load in progress.
void CollectUnusedAssets();
// Root providers (the extra-roots callback list) call this for their roots.
void MarkInstanceID(InstanceID id, UnusedAssetMarker& marker);

// Reference-counted roots held for assets in use by animation playables.
namespace AssetReferenceStorage
{
// Drops one reference; IDs it does not hold (and 0) are ignored.
void Release(InstanceID id);
int32_t GetCount(InstanceID id);
}
