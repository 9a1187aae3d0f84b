#pragma once
// The load of one asset-bundle archive: the archive is opened and its CRC
// checked, then on the main thread it is mounted below "archive:/", its
// serialized files are opened, checked against this runtime, and the bundle
// object is found or made and registered. Every failure is a result code
// with a message; the first one wins.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/core/object/InstanceID.h"
#include "Runtime/core/threads/Mutex.h"
#include "Runtime/player/loading/PreloadManager.h"

class ArchiveStorageReader;

class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    enum ResultCode
    {
        kResultNone = 0,
        kResultCancelled = 1,
        kResultInvalidCrc = 2,
        kResultCacheInitFailed = 3,
        kResultNotValidBundle = 4,
        kResultNoSerializedData = 5,
        kResultIncompatible = 6,
        kResultAlreadyLoaded = 7,
        kResultReadFailed = 8,
        kResultDecompressFailed = 9,
    };

    // The count is 2 when this returns: the creator releases both.
    explicit AssetBundleLoadFromAsyncOperation(const std::string& bundleName);

    bool IsDone() const override;
    void Perform() override {}
    void IntegrateMainThread() override;

    // 0 read in place, 1 the archive cannot be read in place, -1 failure.
    int OpenArchive(const char* path, uint64_t baseOffset);
    bool VerifyCrc();
    bool LoadBundleFiles();
    void ReportError();

    // Ignored once a code is set.
    void SetResult(int code, const char* text = nullptr);
    int GetResultCode() const { return m_ResultCode.load(std::memory_order_acquire); }
    std::string GetResultText();
    static std::string GetResultMessage(int code, const std::string& bundleName);

    InstanceID GetBundleID() const { return m_BundleID.load(std::memory_order_acquire); }
    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
    const std::string& GetBundleName() const { return m_BundleName; }
    ArchiveStorageReader* GetArchiveStorage() const { return m_ArchiveStorage; }

protected:
    ~AssetBundleLoadFromAsyncOperation() override;

    void ReleaseArchive();
    bool CreateBundleObject(const std::vector<std::string>& files);

    std::string m_DataFolder;
    bool m_DataInCache;
    ArchiveStorageReader* m_ArchiveStorage;
    std::atomic<InstanceID> m_BundleID;
    uint32_t m_ExpectedCrc;
    std::atomic<int32_t> m_ResultCode;
    std::string m_Message;
    Mutex m_Mutex;
    std::string m_BundleName;
    bool m_CompatibilityChecks;
};

// Compatible when the file carries its type trees or no types; otherwise
// every stored type hash must be the build's. False with the message.
bool CheckSerializedFileTypeHashes(const std::string& path, const std::string& bundleName, std::string& message);

// Opens the archive at path and queues its load. The caller owns the one
// reference it gets; a load that could not start is done at once with its
// result code.
AssetBundleLoadFromAsyncOperation* StartAssetBundleLoadFromFile(const std::string& path, uint32_t crc);

// An asset request: the objects of one bundle asset, found through the
// bundle's preload data and loaded on the main thread once the loads queued
// before it are done.
class AssetBundleRequestOperation : public PreloadManagerOperation
{
public:
    AssetBundleRequestOperation(InstanceID bundleID, std::vector<InstanceID> requested);

    void Perform() override {}
    void IntegrateMainThread() override { LoadAllNow(); }

    // The requested objects with everything their bundles preload with them,
    // in load order; the out list may not be the request's own.
    void PrepareObjectList(std::vector<InstanceID>& out);
    // Loads every object of the list; the requested ones are kept, in order.
    void LoadAllNow();

    InstanceID GetBundleID() const { return m_BundleID; }
    const std::vector<InstanceID>& GetRequestedIDs() const { return m_Requested; }
    const std::vector<InstanceID>& GetPreloadIDs() const { return m_Preload; }
    // The objects loaded for the requested IDs, in request order.
    const std::vector<InstanceID>& GetLoadedObjects() const { return m_Loaded; }
    bool HasLoaded() const { return m_HasLoaded; }

protected:
    ~AssetBundleRequestOperation() override;

private:
    InstanceID m_BundleID;
    std::vector<InstanceID> m_Requested;
    std::vector<InstanceID> m_Preload;
    std::vector<InstanceID> m_Loaded;
    bool m_HasLoaded;
};

// Null for 0; the registered object, else the one the persistent manager loads.
Object* LoadObjectByInstanceID(InstanceID id);
