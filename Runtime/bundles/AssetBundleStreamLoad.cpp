/*
 * Turns the bytes of a download into a converted archive file and opens it as a bundle load. A
 * feed passes its chunks to a load operation, which makes a converter on the first one. The
 * converter calls back with the header, where the target folder is chosen, and with the directory,
 * where the content is judged. After the last chunk the conversion is finished, a cached download
 * is moved into the cache, and the archive is opened. The download thread reports through atomic
 * flags, on which the main thread drops the list's reference; one mutex guards list and reference
 * counts.
 */
#include "Runtime/bundles/AssetBundleStreamLoad.h"

#include <chrono>
#include <thread>

#include "Runtime/bundles/CachingManager.h"
#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/ArchiveStorageReader.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileUtilities.h"

namespace
{
constexpr uint32_t kCacheChunkSize = 0x20000;
constexpr size_t kMaxMemoryFolderNameLength = 64;
constexpr const char* kDataFileName = "__data";
constexpr const char* kLockFileName = "__lock";

// The part of a downloaded node name that may become a folder name: the
// name comes from the archive, so only plain characters are kept.
std::string PlainFolderName(const std::string& name)
{
    std::string plain;
    for (char c : name)
    {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (keep)
            plain += c;
        // Checked after each kept character, so the name ends at exactly 64 characters at the
        // latest.
        if (plain.size() == kMaxMemoryFolderNameLength)
            break;
    }
    // A name like "a/b c.bundle" becomes "abc.bundle", but "///" leaves nothing, and "." or ".."
    // would point at the parent path instead of a new folder, so these take the fixed name.
    if (plain.empty() || plain == "." || plain == "..")
        plain = "NorvaAssetBundle";
    return plain;
}

// 512 MiB, or 536870912 bytes. Atomic because the converter callbacks read it on whatever thread
// feeds the data while the setter may run on another.
std::atomic<uint64_t> g_MemoryTargetLimit{512ull << 20};

// --- the feed list ---

Mutex& FeedListMutex()
{
    // Built on first use, so it is ready whatever the order of static initialisation. UpdateAll
    // holds it while Finalize and Release lock it again, so it has to be a mutex its owner can
    // re-enter.
    static Mutex s_Mutex;
    return s_Mutex;
}

// Ends of the doubly linked feed list, both null when it is empty and both the same feed when it
// holds one. Read and changed under FeedListMutex.
struct FeedListHead
{
    AssetBundleStreamFeed* first = nullptr;
    AssetBundleStreamFeed* last = nullptr;
};
FeedListHead s_Feeds;

void CleanupFeedList(void*)
{
    AssetBundleStreamFeed::CleanupAll();
}
InitCleanupRegistration s_FeedListRegistration(nullptr, &CleanupFeedList, 0);
} // namespace

// --- the streamed load ---

uint64_t GetStreamedMemoryTargetLimit()
{
    return g_MemoryTargetLimit.load();
}

void SetStreamedMemoryTargetLimit(uint64_t bytes)
{
    g_MemoryTargetLimit.store(bytes);
}

// Where the converter works: the target was chosen there.
bool AssetBundleLoadFromStreamAsyncOperation::ExceedsMemoryLimit(const ArchiveStorageConverter& converter) const
{
    // Meaningful only after a target was chosen, since that sets m_DataInCache. An estimate equal
    // to the limit still passes, and a cache target is bound by the cache's space instead.
    return !m_DataInCache && converter.GetConvertedSizeEstimate() > GetStreamedMemoryTargetLimit();
}

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const std::string& bundleName)
    : AssetBundleLoadFromAsyncOperation(bundleName), m_Converter(nullptr), m_ConversionProgress(0.0f), m_LockFile(nullptr), m_ThreadedConversion(false)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    // The converter goes before the lock file and the rest, because it was given this object as
    // its listener.
    if (m_Converter != nullptr)
        NORVA_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
    CloseLockFile();
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress() const
{
    if (GetBundleID() != kInstanceIDNone)
        return 1.0f;
    // Conversion counts for nine tenths: half converted with the base progress still at 0 gives
    // 0.45. The value is atomic since the download thread writes it.
    return 0.1f * PreloadManagerOperation::GetProgress() + 0.9f * m_ConversionProgress.load();
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int32_t priority)
{
    PreloadManagerOperation::SetPriority(priority);
    // Before the first FeedData there is no converter yet; FeedData then hands it the priority
    // from GetPriority.
    if (m_Converter != nullptr)
        m_Converter->SetPriority(priority);
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetArchiveSize() const
{
    // Zero before the first chunk, and zero again once FinishConversion has deleted the converter.
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile()
{
    if (m_LockFile == nullptr)
        return;
    // OnHeader allocates the file object before opening it, so after a failed open there is
    // nothing to unlock, only the object to delete. With the pointer cleared, a second call, as
    // from the destructor after CommitToCache, does nothing.
    if (m_LockFile->IsOpen())
    {
        m_LockFile->Lock(kFileLockRelease);
        m_LockFile->Close();
    }
    NORVA_DELETE(m_LockFile, kMemFile);
    m_LockFile = nullptr;
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* bytes, uint64_t count)
{
    if (GetResultCode() != kResultNone || GetArchiveStorage() != nullptr)
        return false;
    // Made even for a call without bytes, so that an empty download still reaches the converter's
    // Finish. The threading flag is read here, so a later SetThreadedConversion has no effect on
    // this converter.
    if (m_Converter == nullptr)
    {
        m_Converter = NORVA_NEW(ArchiveStorageConverter, kMemFile)(this, m_ThreadedConversion);
        m_Converter->SetPriority(GetPriority());
    }
    if (bytes != nullptr && count != 0 && m_Converter->Feed(bytes, count) < 0)
    {
        SetResult(kResultDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(m_Converter->GetProgress());
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (GetResultCode() != kResultNone || GetArchiveStorage() != nullptr)
        return false;
    if (!FinishConversion())
    {
        SetResult(kResultDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(1.0f);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeader(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    // The memory target is tried only when the cache refuses, and a refusal by the cache sets no
    // result. The limit check has to follow, as it depends on which target was taken.
    if (!PrepareCacheTarget(converter) && !PrepareMemoryTarget(converter))
    {
        SetResult(kResultCacheInitFailed);
        return false;
    }
    if (ExceedsMemoryLimit(converter))
    {
        SetResult(kResultDecompressFailed);
        return false;
    }
    SetFileFlags(m_DataFolder, 3, 3);
    m_LockFile = NORVA_NEW(File, kMemFile)();
    if (!m_LockFile->Open(AppendPathName(m_DataFolder, kLockFileName), kFileOpenWrite))
    {
        SetResult(kResultCacheInitFailed);
        return false;
    }
    // Held for the whole conversion. PrepareCacheTarget tests a lock file of this name before it
    // deletes an existing folder.
    m_LockFile->Lock(kFileLockExclusive);
    const uint32_t kind = GetCachingManager().CompressesCachedBundles() ? kCompressionLz4 : kCompressionNone;
    if (!converter.OpenOutput(AppendPathName(m_DataFolder, kDataFileName).c_str(), kind, kCacheChunkSize))
    {
        SetResult(kResultDecompressFailed);
        return false;
    }
    return true;
}

// Returns false without setting a result whenever the cache can't take the download, which sends
// OnHeader on to the memory target.
bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheTarget(ArchiveStorageConverter& converter)
{
    if (m_CacheFolderName.empty())
        return false;
    Cache* cache = GetCachingManager().GetCurrentCache();
    if (cache == nullptr)
        return false;
    const std::string path = cache->GetFolder(m_CacheFolderName, false);
    if (path.empty())
        return false;
    if (DirectoryExists(path))
    {
        // A folder a loaded bundle or another process still uses stays; this
        // download then lives in memory.
        if (cache->IsFolderInUse(path) || IsFileLocked(AppendPathName(path, kLockFileName)) || !DeletePath(path))
        {
            WarningString(Format("Couldn't remove existing cached file '%s'.", path.c_str()));
            return false;
        }
    }
    // The exact size fits without eviction; MakeRoom runs only when the free space is smaller than
    // the estimate.
    const uint64_t needed = converter.GetConvertedSizeEstimate();
    if (cache->GetAvailableSpace() >= needed || cache->MakeRoom(int64_t(needed)))
    {
        const std::string temp = CreateCacheTempFolder();
        if (temp.empty() || !DirectoryExists(temp))
        {
            WarningString(Format("Couldn't create temporary cache directory '%s'!", temp.c_str()));
            return false;
        }
        // The data goes to a temporary folder, not to the final one, so an aborted download leaves
        // no partial entry under the cache folder's name. CommitToCache does the move.
        m_DataFolder = temp;
        m_DataInCache = true;
        return true;
    }
    WarningString("Not enough space in cache to write file.");
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryTarget(ArchiveStorageConverter& converter)
{
    // An empty name is what marks a download as uncached: CommitToCache then has nothing to do,
    // and the feed does not report itself as cached.
    m_CacheFolderName.clear();
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr || fileSystem->AcquireMemoryFileSystem() == nullptr)
        return false;
    const std::vector<ArchiveNode>* nodes = converter.GetNodes();
    const std::string name = nodes != nullptr && !nodes->empty() ? PlainFolderName((*nodes)[0].name.c_str()) : std::string("NorvaAssetBundle");
    const EngineString folder = CreateTemporaryCacheDirectory(AppendPathName("mem:/", name), 100);
    if (folder.empty())
    {
        // Gives back the memory file system acquired above. On success it stays acquired, since
        // the data folder lives in it.
        fileSystem->ReleaseMemoryFileSystem();
        return false;
    }
    m_DataFolder.assign(folder.c_str(), folder.size());
    m_DataInCache = false;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectory(ArchiveStorageConverter& converter, ArchiveStorageReader& reader)
{
    // The directory may tell more of the size than the header did.
    if (ExceedsMemoryLimit(converter))
    {
        SetResult(kResultDecompressFailed);
        return false;
    }
    // One serialized file is enough; an archive holding nothing but other nodes is refused as no
    // valid bundle.
    for (const ArchiveNode& node : reader.GetNodes())
        if ((node.flags & kNodeSerializedFile) != 0)
            return true;
    SetResult(kResultNotValidBundle);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishConversion()
{
    if (m_Converter == nullptr)
        return false;
    uint32_t checksum = 0;
    const bool finished = m_Converter->Finish(&checksum);
    // The converter is done with either way, so it is deleted before the file it wrote is opened.
    NORVA_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
    // The folder is still empty when no header arrived, for example after a download cut off in
    // its first bytes.
    if (!finished || m_DataFolder.empty())
        return false;
    const std::string data = AppendPathName(m_DataFolder, kDataFileName);
    // With a CRC expected, the archive is opened once while still in its temporary folder, so a
    // failure here keeps it from being committed. The CRC is then cleared, so the final open below
    // does not ask for it a second time.
    if (m_ExpectedCrc != 0)
    {
        if (OpenArchive(data.c_str(), 0) != 0)
            return false;
        ReleaseArchive();
        m_ExpectedCrc = 0;
    }
    if (!CommitToCache())
        return false;
    // The path is built anew because CommitToCache may have changed m_DataFolder to the place in
    // the cache.
    return OpenArchive(AppendPathName(m_DataFolder, kDataFileName).c_str(), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::CommitToCache()
{
    if (m_CacheFolderName.empty())
        return true;
    Cache* cache = GetCachingManager().GetCurrentCache();
    const size_t infoBytes = WriteFolderInfo(m_DataFolder, {kDataFileName});
    if (infoBytes == 0 || cache == nullptr)
    {
        SetResult(kResultCacheInitFailed, Format("Couldn't write cache header file when caching AssetBundle '%s'.", GetBundleName().c_str()).c_str());
        return false;
    }
    // Measured before the move, while the file is still under m_DataFolder. The entry is booked
    // with both sizes: 50 bytes of info and 1000 of data make 1050.
    const uint64_t dataSize = GetFileLength(AppendPathName(m_DataFolder, kDataFileName));
    // The lock has to be closed before its file is deleted and the folder moved, as some platforms
    // refuse both for open files.
    CloseLockFile();
    DeletePath(AppendPathName(m_DataFolder, kLockFileName));
    if (cache->GetFolder("", true).empty())
    {
        SetResult(kResultCacheInitFailed,
                  Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_DataFolder.c_str(), GetBundleName().c_str()).c_str());
        return false;
    }
    const std::string destination = cache->GetFolder(m_CacheFolderName, false);
    if (!MoveCacheFolder(m_DataFolder, destination))
    {
        SetResult(kResultCacheInitFailed, Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.", m_DataFolder.c_str(),
                                                 destination.c_str(), GetBundleName().c_str())
                                              .c_str());
        return false;
    }
    SetExcludedFromBackup(AppendPathName(destination, kDataFileName).c_str(), true);
    cache->LockFolder(destination);
    cache->AddFolder(destination, int64_t(infoBytes + dataSize));
    // Changed only after the move succeeded, so on a failure it still names the temporary folder.
    m_DataFolder = destination;
    m_DataInCache = true;
    return true;
}

// --- feeds ---

AssetBundleStreamFeed* AssetBundleStreamFeed::Create(const std::string& url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc, bool useCache)
{
    AssetBundleLoadFromStreamAsyncOperation* operation = NORVA_NEW(AssetBundleLoadFromStreamAsyncOperation, kAsyncOperationLabel)(url);
    // Without a current cache the folder name stays empty, and the download goes to memory.
    if (useCache)
    {
        if (Cache* cache = GetCachingManager().GetCurrentCache())
            operation->SetCacheFolderName(GetBundleCacheFolderName(*cache, url, hashLow, hashHigh));
    }
    operation->SetExpectedCrc(crc);
    operation->SetThreadedConversion(true);
    AssetBundleStreamFeed* feed = NORVA_NEW(AssetBundleStreamFeed, kMemFile)();
    feed->m_Operation = operation;
    Mutex::AutoLock lock(FeedListMutex());
    // This one reference belongs to the list. Finalize or CleanupAll drops it.
    feed->m_RefCount = 1;
    feed->m_Previous = s_Feeds.last;
    if (s_Feeds.last != nullptr)
        s_Feeds.last->m_Next = feed;
    else
        s_Feeds.first = feed;
    s_Feeds.last = feed;
    return feed;
}

void AssetBundleStreamFeed::Unlink()
{
    // A lone feed has no neighbours either, so the list head tells it from an unlisted one.
    const bool listed = m_Previous != nullptr || m_Next != nullptr || s_Feeds.first == this;
    if (!listed)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        s_Feeds.first = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    else
        s_Feeds.last = m_Previous;
    m_Previous = m_Next = nullptr;
}

void AssetBundleStreamFeed::AddRef()
{
    Mutex::AutoLock lock(FeedListMutex());
    ++m_RefCount;
}

void AssetBundleStreamFeed::Release()
{
    {
        Mutex::AutoLock lock(FeedListMutex());
        if (--m_RefCount > 0)
            return;
        // Still under the lock, so a walk of the list can't meet a feed about to be destroyed.
        Unlink();
    }
    if (m_Operation != nullptr)
    {
        m_Operation->Release();
        m_Operation->Release();
    }
    AssetBundleStreamFeed* self = this;
    NORVA_DELETE(self, kMemFile);
}

void AssetBundleStreamFeed::Feed(const void* bytes, uint64_t count, bool last)
{
    // A feed that failed takes no more data: its error text, written once
    // before the failure is told, is what the main thread reads.
    if (m_Operation != nullptr && !m_Failed.load())
    {
        if (!m_Operation->FeedData(bytes, count))
        {
            m_ErrorText = m_Operation->GetErrorText();
            m_Failed.store(true);
        }
        if (!m_Failed.load() && last)
        {
            if (m_Operation->FinishData())
            {
                m_Cached.store(!m_Operation->GetCacheFolderName().empty());
            }
            else
            {
                m_ErrorText = m_Operation->GetErrorText();
                m_Failed.store(true);
            }
        }
    }
    // Set after a failure too, or WaitUntilFed would not return. It comes last, so whoever sees it
    // also sees the cached flag and the error text.
    if (last)
        m_Fed.store(true);
}

uint64_t AssetBundleStreamFeed::GetArchiveSize() const
{
    return m_Operation != nullptr ? m_Operation->GetArchiveSize() : 0;
}

void AssetBundleStreamFeed::SetPriority(int32_t priority)
{
    if (m_Operation != nullptr)
        m_Operation->SetPriority(priority);
}

void AssetBundleStreamFeed::Finalize()
{
    if (m_Failed.load() || m_Operation == nullptr || !m_Fed.load())
        return;
    m_HandedOver.store(true);
    Mutex::AutoLock lock(FeedListMutex());
    // WaitUntilFed and UpdateAll can both get here for one feed; the test makes sure the list's
    // reference is dropped once.
    const bool listed = m_Previous != nullptr || m_Next != nullptr || s_Feeds.first == this;
    if (!listed)
        return;
    Unlink();
    // May destroy this feed, so no member is touched afterwards. The lock still held is the static
    // mutex, not part of the feed.
    Release();
}

void AssetBundleStreamFeed::UpdateAll()
{
    Mutex::AutoLock lock(FeedListMutex());
    for (AssetBundleStreamFeed* feed = s_Feeds.first; feed != nullptr;)
    {
        // Read first, because Finalize may unlink and destroy the feed.
        AssetBundleStreamFeed* next = feed->m_Next;
        feed->Finalize();
        feed = next;
    }
}

// The last chunk has to come from another thread, otherwise this loop does not end. The caller
// needs its own reference if it uses the feed afterwards, since Finalize drops the list's.
void AssetBundleStreamFeed::WaitUntilFed()
{
    while (!m_Fed.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Finalize();
}

void AssetBundleStreamFeed::CleanupAll()
{
    Mutex::AutoLock lock(FeedListMutex());
    AssetBundleStreamFeed* feed = s_Feeds.first;
    // The head is emptied and each feed's links are cleared before its Release, so the Unlink
    // inside finds it unlisted and leaves the remaining chain alone.
    s_Feeds.first = s_Feeds.last = nullptr;
    while (feed != nullptr)
    {
        AssetBundleStreamFeed* next = feed->m_Next;
        // Out of the list first: a feed a download still holds lives on unlinked.
        feed->m_Previous = feed->m_Next = nullptr;
        feed->Release();
        feed = next;
    }
}
