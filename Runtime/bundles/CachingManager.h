#pragma once
// The on-disk cache of downloaded bundles under the library folder's
// "NorvaCache": a named cache folder with a byte budget, an index of its
// folders ordered by last use (read by a "ReadCacheIndex" thread when the
// cache opens), eviction of the oldest folders when room is needed, a
// 150-day expiry, per-folder "__info" files, an in-use set protecting the
// folders of loaded bundles, and a "Temp" folder where new entries are put
// together under an exclusively locked "__lock" file.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/core/threads/Mutex.h"
#include "Runtime/core/threads/Thread.h"

struct CachedFolderEntry
{
    std::string path;
    int64_t size = 0;
    int32_t version = 0;
    int64_t time = 0;
};

class Cache
{
public:
    static constexpr int64_t kDefaultExpirationDelay = 12960000;  // 150 days

    Cache();
    // Stops the index thread first.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // With scan the index is read on the "ReadCacheIndex" thread.
    void Initialize(const std::string& name, bool scan);
    bool IsReady() const { return m_Ready.load(); }
    // Waits for the index thread; for callers that need the whole index.
    void WaitUntilReady();

    const std::string& GetName() const { return m_Name; }
    bool UsesPerApplicationNames() const { return m_PerApplicationNames; }
    void SetPerApplicationNames(bool perApplication) { m_PerApplicationNames = perApplication; }
    void SetMaximumBytes(int64_t bytes) { m_MaximumBytes = bytes; }
    int64_t GetMaximumBytes() const { return m_MaximumBytes; }
    int64_t GetBytesUsed() const { return m_BytesUsed.load(); }
    int64_t GetExpirationTime() const { return m_ExpirationTime; }
    int64_t GetExpirationDelay() const { return m_ExpirationDelay; }

    // root/<name>/<folder>; empty on failure.
    std::string GetFolder(const std::string& folder, bool create) const;

    void AddFolder(const std::string& path, int64_t size);
    void TouchFolder(const std::string& path, int64_t time);
    void LockFolder(const std::string& path);
    void UnlockFolder(const std::string& path);
    bool IsFolderInUse(const std::string& path);

    bool FreeSpace(int64_t bytes);
    bool MakeRoom(int64_t bytes);
    uint64_t GetAvailableSpace();

    // The cache's "__info": expiry, format 1, oldest use time.
    bool WriteInfo(bool refresh);
    // The index in eviction order.
    std::vector<CachedFolderEntry> GetIndex();

private:
    static void* IndexThreadMain(void* self);
    void ReadIndex();
    // Under the mutex: evicts the entry at it when allowed; true when it went.
    bool TryEvict(std::multimap<int64_t, CachedFolderEntry>::iterator it);

    bool m_PerApplicationNames;
    std::string m_Name;
    int64_t m_ExpirationTime;
    std::atomic<int64_t> m_BytesUsed;
    int64_t m_MaximumBytes;
    int64_t m_ExpirationDelay;
    Thread m_IndexThread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready;
    // Equal times keep the order in which they were added.
    std::multimap<int64_t, CachedFolderEntry> m_Index;
    std::set<std::string> m_InUse;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    Cache* GetCurrentCache() const { return m_CurrentCache; }
    void SetCurrentCache(const std::string& name, int64_t maximumBytes, bool perApplicationNames);
    void UnlockFolder(const std::string& path);
    bool IsInitialized() const { return m_Initialized; }
    bool CompressesCachedBundles() const { return m_CompressCachedBundles; }

private:
    int32_t m_State;
    Cache* m_CurrentCache;
    bool m_Initialized;
    bool m_CompressCachedBundles;
};

// Created and started on first use.
CachingManager& GetCachingManager();
// For tests: the next GetCachingManager starts a new one (cleaning "Temp" again).
void DestroyCachingManager();

// The library folder joined with "NorvaCache"; empty without a library folder.
std::string GetCacheRoot();
std::string GetCachePath(const std::string& subPath, bool create);
// The SHA-1 text of the address's last component (cut at "?") followed by
// the hash's text when the hash is not zero.
std::string GetBundleCacheFolderName(const Cache& cache, const std::string& url, uint64_t hashLow, uint64_t hashHigh);

// <folder>/"__info": "-1", the last-use time, the count, the names.
bool ReadFolderInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names);
size_t WriteFolderInfo(const std::string& folder, const std::vector<std::string>& names);
size_t WriteFolderInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time);

std::string CreateCacheTempFolder();
bool MoveCacheFolder(const std::string& from, const std::string& to);
// Links are counted as nothing and never followed.
int64_t GetDirectorySize(const std::string& path);
