/*
 * Tracks cached bundle folders on disk by last-use time and deletes the oldest unused ones when a
 * caller asks for room. The first GetCachingManager call builds the manager, which opens the
 * "Shared" cache; Initialize reads that cache's info file and starts a thread that fills m_Index
 * through AddFolder. FreeSpace and MakeRoom then evict from the front of the index, passing over
 * folders in m_InUse or with a held lock file. m_Mutex guards m_Index and m_InUse, while m_Ready
 * marks the end of the scan and also makes it stop early.
 */
#include "Runtime/bundles/CachingManager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/math/SHA1.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/core/utility/InitCleanup.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileEntry.h"
#include "Runtime/files/FileSystem.h"
#include "Runtime/files/FileUtilities.h"

namespace
{
constexpr const char* kInfoFileName = "__info";
constexpr const char* kCachingLockFileName = "__lock";
constexpr int kInfoFormat = 1;
// Backup exclusion through the file flags of the local file system.
constexpr uint32_t kInfoFileFlags = 2 | 8;

CachingManager* s_CachingManager = nullptr;

// Made on first use; the cleanup pass stops its cache's index thread.
void DestroyManagerAtCleanup(void*)
{
    DestroyCachingManager();
}
InitCleanupRegistration s_ManagerRegistration(nullptr, &DestroyManagerAtCleanup, 0);

// Folder creation in the cache is serialised across threads.
Mutex& GetCreationMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}

Mutex& GetManagerMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}

int64_t Now()
{
    return int64_t(std::time(nullptr));
}

// A whole decimal number (optional sign), 64 bits wide so times after 2038
// keep working; false for anything else.
bool ParseInteger(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    // strtoll reports overflow only through errno, so it is cleared first. An end pointer short of
    // the terminator means trailing characters: "12x" fails, "-1" gives -1, and value is left
    // alone on failure.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    value = parsed;
    return true;
}

// A final newline adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three with an
// empty middle one. ReadFolderInfo relies on this when it works out how many names are present.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

bool ReadText(const std::string& path, std::string& out)
{
    EngineString text;
    if (!ReadTextFile(text, path))
        return false;
    out.assign(text.c_str(), text.size());
    return true;
}

size_t WriteInfoText(const std::string& path, const std::string& text)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), kFileOpenWrite))
        return 0;
    uint64_t written = 0;
    const bool ok = file.Write(text.size(), text.data(), &written) && written == text.size();
    file.Close();
    if (!ok)
        return 0;
    SetFileFlags(path, kInfoFileFlags, kInfoFileFlags);
    return text.size();
}

// lstat does not follow links, so a link to a folder is not a real directory here; that keeps
// links out of the index scan and out of eviction.
bool IsRealDirectory(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entries of a folder, one level, as full paths in name order.
std::vector<std::string> ListFolder(const std::string& path)
{
    std::set<EngineString> found;
    std::vector<std::string> out;
    if (!GetFolderContents(path, found, kFolderContentsFullPaths, ""))
        return out;
    for (const EngineString& entry : found)
        out.emplace_back(entry.c_str(), entry.size());
    return out;
}

// Takes the number after the last '@' in the folder name: "a@b@12" gives 12. No '@', a non-number
// or a value outside 32 bits, such as "a@4294967296", gives 0.
int32_t VersionOfFolder(const std::string& path)
{
    const std::string name = GetLastPathNameComponent(path);
    const size_t at = name.rfind('@');
    if (at == std::string::npos)
        return 0;
    int64_t version = 0;
    if (!ParseInteger(name.substr(at + 1), version) || version < INT32_MIN || version > INT32_MAX)
        return 0;
    return int32_t(version);
}
} // namespace

// --- paths ---

std::string GetCacheRoot()
{
    const char* library = LibraryPath();
    if (library == nullptr || library[0] == '\0')
        return std::string();
    return AppendPathName(library, "NorvaCache");
}

std::string GetCachePath(const std::string& subPath, bool create)
{
    const std::string root = GetCacheRoot();
    if (subPath.empty() && !create)
        return root;
    if (root.empty())
        return std::string();
    const std::string path = AppendPathName(root, subPath);
    if (create && !DirectoryExists(path))
    {
        Mutex::AutoLock lock(GetCreationMutex());
        // Checked again under the lock, since another thread may have made the folder after the
        // first check, which spares the lock when the folder already exists.
        if (!DirectoryExists(path) && !CreateDirectoryRecursive(path))
            return std::string();
    }
    return path;
}

std::string GetBundleCacheFolderName(const Cache&, const std::string& url, uint64_t hashLow, uint64_t hashHigh)
{
    // A last component "level.bundle?v=3" is hashed as "level.bundle", so that query does not
    // change the folder, while a nonzero hash becomes part of the hashed text.
    std::string text = GetLastPathNameComponent(url);
    const size_t query = text.find('?');
    if (query != std::string::npos)
        text.erase(query);
    // Per-application names are never asked for here, so nothing is added for them.
    if (hashLow != 0 || hashHigh != 0)
        text += Hash128ToString(Hash128(hashLow, hashHigh));
    return ComputeSHA1HexString(text.data(), text.size());
}

// --- folder info files ---

bool ReadFolderInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names)
{
    std::string text;
    if (!ReadText(AppendPathName(folder, kInfoFileName), text))
        return false;
    const std::vector<std::string> lines = SplitLines(text);
    int64_t marker = 0;
    // The first line must be negative, like the "-1" WriteFolderInfo puts there. This sets these
    // files apart from the cache's own info file, which begins with an expiry time.
    if (lines.empty() || !ParseInteger(lines[0], marker) || marker >= 0)
        return false;
    if (lines.size() >= 2 && time != nullptr)
    {
        int64_t value = 0;
        *time = ParseInteger(lines[1], value) ? value : 0;
    }
    // The time is already stored by now, so a two-line file returns false yet still gives the
    // caller its time; AddFolder uses that time and ignores the result.
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    int64_t count = 0;
    if (!ParseInteger(lines[2], count) || count < 0)
        return false;
    // The count comes from the file: only names that are there are read.
    const size_t available = lines.size() - 3;
    // With a count of 3 and two name lines, available is 2, both names are copied and the result
    // is false. Clamping to available keeps the range inside lines. A count of 0 also returns
    // false here, though a caller passing null names gets true for the same file.
    names->assign(lines.begin() + 3, lines.begin() + 3 + std::min<size_t>(available, size_t(std::min<int64_t>(count, int64_t(available)))));
    return count > 0 && int64_t(available) >= count;
}

size_t WriteFolderInfo(const std::string& folder, const std::vector<std::string>& names)
{
    return WriteFolderInfo(folder, names, Now());
}

size_t WriteFolderInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time)
{
    std::string text = "-1\n" + std::to_string(time) + "\n" + std::to_string(names.size()) + "\n";
    for (const std::string& name : names)
        text += name + "\n";
    return WriteInfoText(AppendPathName(folder, kInfoFileName), text);
}

// --- folders ---

std::string CreateCacheTempFolder()
{
    const std::string folder = GetCachePath("Temp", true);
    if (folder.empty())
    {
        ErrorString("Failed to get Caching Temp directory!");
        return std::string();
    }
    const EngineString made = CreateTemporaryCacheDirectory(folder + "/", 100);
    return std::string(made.c_str(), made.size());
}

bool MoveCacheFolder(const std::string& from, const std::string& to)
{
    if (PathExists(to))
    {
        ErrorString(Format("Unable to move cache folder '%s' to '%s': destination exists", from.c_str(), to.c_str()));
        return false;
    }
    FileEntry source(from.c_str());
    FileEntry destination(to.c_str());
    if (!MoveFileOrDirectory(source, destination, 0))
    {
        ErrorString(Format("Unable to move cache folder '%s' to '%s': error code - %d", from.c_str(), to.c_str(), int(destination.lastError != kFileErrorNone ? destination.lastError : source.lastError)));
        return false;
    }
    SetFileFlags(to, 1, 0);
    return true;
}

int64_t GetDirectorySize(const std::string& path)
{
    if (!IsRealDirectory(path))
        return 0;
    // A work list: deep trees cost no stack, and links are never followed.
    int64_t total = 0;
    std::vector<std::string> pending{path};
    while (!pending.empty())
    {
        const std::string folder = pending.back();
        pending.pop_back();
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            // Without this skip, "." and ".." would put the same folder and its parent back on the
            // work list, and the walk would not end.
            if (name == "." || name == "..")
                continue;
            const std::string child = folder + "/" + name;
            struct stat info;
            if (lstat(child.c_str(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
                pending.push_back(child);
            else if (S_ISREG(info.st_mode))
                total += int64_t(info.st_size);
        }
        closedir(dir);
    }
    return total;
}

// --- Cache ---

Cache::Cache()
    : m_PerApplicationNames(true),
      m_ExpirationTime(0x7FFFFFFF),
      m_BytesUsed(0),
      m_MaximumBytes(0),
      m_ExpirationDelay(kDefaultExpirationDelay),
      m_Ready(true)
{
    m_IndexThread.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    // ReadIndex tests m_Ready before each folder, so setting it makes the thread leave its loop.
    // The join must come before the members are destroyed, because the thread uses m_Index and
    // m_Mutex.
    m_Ready.store(true);
    // Joined even once it has finished.
    m_IndexThread.WaitForExit(true);
}

std::string Cache::GetFolder(const std::string& folder, bool create) const
{
    return GetCachePath(folder.empty() ? m_Name : AppendPathName(m_Name, folder), create);
}

void Cache::Initialize(const std::string& name, bool scan)
{
    m_Name = name;
    m_ExpirationTime = Now() + m_ExpirationDelay;
    std::string text;
    if (ReadText(AppendPathName(GetFolder("", false), kInfoFileName), text))
    {
        const std::vector<std::string> lines = SplitLines(text);
        int64_t expiration = 0;
        int64_t format = 0;
        const bool valid = lines.size() >= 3 && ParseInteger(lines[1], format) && format > 0;
        if (valid && ParseInteger(lines[0], expiration))
            m_ExpirationTime = expiration;
    }
    if (!scan)
    {
        m_Ready.store(true);
        return;
    }
    // Cleared before the thread starts, as ReadIndex leaves its loop when it finds m_Ready true.
    m_Ready.store(false);
    {
        Mutex::AutoLock lock(m_Mutex);
        m_BytesUsed.store(0);
        m_Index.clear();
    }
    m_IndexThread.Run(&Cache::IndexThreadMain, this);
}

void Cache::WaitUntilReady()
{
    m_IndexThread.WaitForExit(false);
}

void* Cache::IndexThreadMain(void* self)
{
    static_cast<Cache*>(self)->ReadIndex();
    return nullptr;
}

void Cache::ReadIndex()
{
    for (const std::string& entry : ListFolder(GetFolder("", false)))
    {
        if (m_Ready.load() || m_IndexThread.IsQuitSignaled())
            break;
        if (IsRealDirectory(entry))
            AddFolder(entry, GetDirectorySize(entry));
    }
    // The mutex is held across WriteInfo, which locks it again, so Mutex must allow re-entry by
    // the same thread. m_Ready is set here only after WriteInfo has returned.
    Mutex::AutoLock lock(m_Mutex);
    WriteInfo(false);
    m_Ready.store(true);
}

void Cache::AddFolder(const std::string& path, int64_t size)
{
    // A missing or malformed info file leaves the time 0: oldest, never expired.
    int64_t time = 0;
    ReadFolderInfo(path, &time, nullptr);
    // With now at 20000000 and the delay of 12960000, the limit is 7040000: a time of 7039999
    // deletes the folder, 7040000 keeps it. Deleted folders reach neither the index nor
    // m_BytesUsed.
    if (time >= 1 && time < Now() - m_ExpirationDelay)
    {
        DeletePath(path);
        return;
    }
    CachedFolderEntry entry;
    entry.path = path;
    entry.size = size;
    entry.version = VersionOfFolder(path);
    entry.time = time;
    Mutex::AutoLock lock(m_Mutex);
    m_BytesUsed.fetch_add(size);
    m_Index.emplace(time, entry);
}

bool Cache::WriteInfo(bool refresh)
{
    const std::string folder = GetFolder("", false);
    if (!IsRealDirectory(folder))
        return false;
    Mutex::AutoLock lock(m_Mutex);
    if (refresh)
        m_ExpirationTime = Now() + m_ExpirationDelay;
    const int64_t oldest = m_Index.empty() ? 0 : m_Index.begin()->first;
    const std::string text = Format("%" PRIu64 "\n%d\n%" PRIu64 "\n", uint64_t(m_ExpirationTime), kInfoFormat, uint64_t(oldest));
    return WriteInfoText(AppendPathName(folder, kInfoFileName), text) != 0;
}

void Cache::TouchFolder(const std::string& path, int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->second.path != path)
            continue;
        // The time is the map key and can't be changed in place, so the entry is copied before
        // erase destroys it and inserted again under the new time. Only the index changes; the
        // folder's info file stays as it was.
        CachedFolderEntry entry = it->second;
        entry.time = time;
        m_Index.erase(it);
        m_Index.emplace(time, entry);
        return;
    }
}

void Cache::LockFolder(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    // The set keeps no count: after two LockFolder calls, one UnlockFolder opens the folder to
    // eviction again.
    m_InUse.insert(path);
}

void Cache::UnlockFolder(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.erase(path);
}

bool Cache::IsFolderInUse(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_InUse.count(path) != 0;
}

uint64_t Cache::GetAvailableSpace()
{
    const int64_t left = m_MaximumBytes - m_BytesUsed.load();
    // The budget left, floored at 0 when more is used than allowed, then capped by free disk
    // space: 500 left with 200 on disk gives 200. If the disk can't be queried, the budget alone
    // decides.
    uint64_t available = left > 0 ? uint64_t(left) : 0;
    const std::string root = GetCachePath("", true);
    uint64_t disk = 0;
    if (!root.empty() && GetFileSystem() != nullptr && GetFileSystem()->GetAvailableDiskSpace(root.c_str(), &disk))
        available = std::min(available, disk);
    return available;
}

bool Cache::TryEvict(std::multimap<int64_t, CachedFolderEntry>::iterator it)
{
    const CachedFolderEntry& entry = it->second;
    // A refusal leaves both the index and m_BytesUsed untouched. The in-use set covers folders
    // locked through this object; the lock file test below covers those whose lock is held on
    // disk.
    if (!IsRealDirectory(entry.path) || m_InUse.count(entry.path) != 0)
        return false;
    if (IsFileLocked(AppendPathName(entry.path, kCachingLockFileName)))
        return false;
    if (!DeletePath(entry.path))
        return false;
    m_BytesUsed.fetch_sub(entry.size);
    m_Index.erase(it);
    return true;
}

bool Cache::FreeSpace(int64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end() && m_MaximumBytes - m_BytesUsed.load() < bytes;)
    {
        // Taken first because a successful TryEvict erases it; after a refusal the loop goes on to
        // newer folders. With a maximum of 100, 90 used and 30 asked for, evicting folders of 15
        // and 10 raises the room from 10 to 25 to 35 and ends the loop.
        auto next = std::next(it);
        TryEvict(it);
        it = next;
    }
    return m_MaximumBytes - m_BytesUsed.load() >= bytes;
}

// Unlike FreeSpace, this also respects free disk space. The disk is asked once; after that each
// eviction adds the folder's recorded size to the estimate. A zero or negative request succeeds
// without evicting.
bool Cache::MakeRoom(int64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t wanted = bytes > 0 ? uint64_t(bytes) : 0;
    uint64_t available = GetAvailableSpace();
    for (auto it = m_Index.begin(); it != m_Index.end() && available < wanted;)
    {
        auto next = std::next(it);
        const int64_t size = it->second.size;
        if (TryEvict(it))
            available += uint64_t(size > 0 ? size : 0);
        it = next;
    }
    return available >= wanted;
}

std::vector<CachedFolderEntry> Cache::GetIndex()
{
    Mutex::AutoLock lock(m_Mutex);
    std::vector<CachedFolderEntry> entries;
    for (const auto& [time, entry] : m_Index)
        entries.push_back(entry);
    return entries;
}

// --- CachingManager ---

CachingManager::CachingManager() : m_State(0), m_CurrentCache(nullptr), m_Initialized(false), m_CompressCachedBundles(true)
{
    m_State = 1;
    SetCurrentCache("Shared", std::numeric_limits<int64_t>::max(), false);
    // Folders left behind by a run that ended while writing them: their
    // lock is no longer held.
    const std::string temp = GetCachePath("Temp", false);
    if (!temp.empty())
    {
        for (const std::string& entry : ListFolder(temp))
        {
            const std::string lock = AppendPathName(entry, kCachingLockFileName);
            // A folder without a lock file is deleted too; one whose lock is still held is left
            // for whoever is writing it.
            if (!FileExists(lock) || !IsFileLocked(lock))
                DeletePath(entry);
        }
    }
    m_Initialized = true;
}

CachingManager::~CachingManager()
{
    NORVA_DELETE(m_CurrentCache, kMemFile);
}

void CachingManager::SetCurrentCache(const std::string& name, int64_t maximumBytes, bool perApplicationNames)
{
    // Deleting the old cache waits for its index thread, and pointers obtained earlier from
    // GetCurrentCache no longer point to a live cache.
    if (m_CurrentCache != nullptr)
        NORVA_DELETE(m_CurrentCache, kMemFile);
    m_CurrentCache = NORVA_NEW(Cache, kMemFile)();
    m_CurrentCache->SetMaximumBytes(maximumBytes);
    m_CurrentCache->SetPerApplicationNames(perApplicationNames);
    m_CurrentCache->Initialize(name, true);
}

void CachingManager::UnlockFolder(const std::string& path)
{
    if (m_CurrentCache != nullptr)
        m_CurrentCache->UnlockFolder(path);
}

CachingManager& GetCachingManager()
{
    // The constructor runs with the mutex held, so two first callers can't build two managers; it
    // must not call GetCachingManager itself.
    Mutex::AutoLock lock(GetManagerMutex());
    if (s_CachingManager == nullptr)
        s_CachingManager = NORVA_NEW(CachingManager, kMemFile)();
    return *s_CachingManager;
}

void DestroyCachingManager()
{
    Mutex::AutoLock lock(GetManagerMutex());
    // Waits for the index thread while holding the manager mutex, so nothing ReadIndex calls may
    // use GetCachingManager, or the two threads would wait for each other.
    if (s_CachingManager != nullptr)
        NORVA_DELETE(s_CachingManager, kMemFile);
    s_CachingManager = nullptr;
}
