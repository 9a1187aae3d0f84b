#pragma once
// A bundle load fed by a download: the archive is converted as its bytes
// arrive into "__data" of a target folder, a folder put together under the
// cache's "Temp" and moved into the cache when caching was asked for,
// otherwise a temporary folder of "mem:/". Once the download ends the
// conversion is finished, the CRC checked, the cache entry committed and
// the converted archive opened; from there it is a plain bundle load.
//
// Between the download and the load stands one feed per download. The
// feeds live in one process-wide list that the main thread walks once per
// frame.
#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/bundles/AssetBundleLoadOperation.h"
#include "Runtime/files/ArchiveStorageConverter.h"
#include "Runtime/files/FileAccessor.h"

// The most a download may unpack into a memory folder; beyond it the load
// fails as a decompression failure. Archives come from any server, and a
// small one may claim gigabytes.
uint64_t GetStreamedMemoryTargetLimit();
void SetStreamedMemoryTargetLimit(uint64_t bytes);

class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation, public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& bundleName);

    float GetProgress() const override;
    void SetPriority(int32_t priority) override;

    // Download thread. Refused once a result is set or the archive is open.
    bool FeedData(const void* bytes, uint64_t count);
    bool FinishData();
    std::string GetErrorText() { return GetResultText(); }

    bool OnHeader(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectory(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    uint64_t GetArchiveSize() const;

    void SetCacheFolderName(const std::string& name) { m_CacheFolderName = name; }
    const std::string& GetCacheFolderName() const { return m_CacheFolderName; }
    void SetThreadedConversion(bool threaded) { m_ThreadedConversion = threaded; }
    const std::string& GetDataFolder() const { return m_DataFolder; }
    bool IsDataInCache() const { return m_DataInCache; }

protected:
    ~AssetBundleLoadFromStreamAsyncOperation() override;

private:
    bool FinishConversion();
    bool PrepareCacheTarget(ArchiveStorageConverter& converter);
    bool PrepareMemoryTarget(ArchiveStorageConverter& converter);
    bool CommitToCache();
    void CloseLockFile();
    // A memory target whose converted size passed the limit.
    bool ExceedsMemoryLimit(const ArchiveStorageConverter& converter) const;

    ArchiveStorageConverter* m_Converter;
    std::atomic<float> m_ConversionProgress;
    File* m_LockFile;
    std::string m_CacheFolderName;
    bool m_ThreadedConversion;
};

class AssetBundleStreamFeed
{
public:
    // Listed with the list's reference; the download takes its own with AddRef.
    static AssetBundleStreamFeed* Create(const std::string& url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc, bool useCache);

    void AddRef();
    void Release();

    // Download thread.
    void Feed(const void* bytes, uint64_t count, bool last);
    bool IsDone() const { return m_Failed.load() || (m_Fed.load() && m_HandedOver.load()); }
    bool IsFailed() const { return m_Failed.load(); }
    bool IsCached() const { return m_Cached.load(); }
    bool IsFed() const { return m_Fed.load(); }
    std::string GetErrorText() const { return m_ErrorText; }
    uint64_t GetArchiveSize() const;
    void SetPriority(int32_t priority);
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }

    // Main thread: the feeds that were fed hand over and leave the list.
    void Finalize();
    static void UpdateAll();
    void WaitUntilFed();
    // Shutdown: the list lets every feed go; feeds downloads still hold live on.
    static void CleanupAll();

    // Made by Create and destroyed by the last Release only.
    AssetBundleStreamFeed() = default;
    ~AssetBundleStreamFeed() = default;

private:
    void Unlink();

    AssetBundleStreamFeed* m_Previous = nullptr;
    AssetBundleStreamFeed* m_Next = nullptr;
    int32_t m_RefCount = 0;
    std::atomic<bool> m_HandedOver{false};
    std::atomic<bool> m_Fed{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_Cached{false};
    std::string m_ErrorText;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation = nullptr;
};
