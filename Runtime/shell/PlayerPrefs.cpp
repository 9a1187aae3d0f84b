#include "Runtime/shell/PlayerPrefs.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/core/utility/PathNameUtility.h"
#include "Runtime/shell/PropertyListShape.h"

namespace
{
const char kStoreFileName[] = "PlayerPrefs.plist";
// The one name a save writes before it renames: a save cut short leaves at
// most this file, and the next load removes it.
const char kTemporarySuffix[] = ".tmp";
// Far above any real preferences file; a larger one is treated as damaged
// rather than read into memory.
const off_t kMaximumStoreSize = 64 * 1024 * 1024;
// Kept-aside copies get numbered names; past this many the last name is
// reused rather than filling the folder.
const int kMaximumAsideCopies = 100;

struct Store
{
    plist_t root = nullptr;  // a dictionary once loaded
    bool dirty = false;
    // The file could not be read although it exists: writing would replace
    // content that was never seen.
    bool readOnly = false;
    std::string path;        // the file the content came from
    PlayerPrefs::RenameFunction rename = nullptr;
};

Store& GetStore()
{
    static Store s_Store;
    return s_Store;
}

std::string CurrentStorePath()
{
    const std::string folder = ApplicationDataPath();
    return folder.empty() ? std::string() : AppendPathName(folder, kStoreFileName);
}

bool CreateFolders(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at)
    {
        if (at == path.size() || path[at] == '/')
        {
            const std::string part = path.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

// Never replaces an existing file, so an earlier kept-aside copy survives a
// second damaged store.
bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link fails on an existing name too.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    return unlink(from.c_str()) == 0;
}

// Set once a damaged store was moved aside in this run.
std::atomic<bool> s_MovedAside{false};

// A damaged file is kept beside the store for inspection and never overwritten silently.
void MoveAside(const std::string& path, const char* reason)
{
    s_MovedAside.store(true);
    std::string aside;
    for (int copy = 0; copy < kMaximumAsideCopies; ++copy)
    {
        aside = copy == 0 ? path + ".corrupt" : Format("%s.corrupt.%d", path.c_str(), copy);
        if (RenameWithoutReplacing(path, aside))
        {
            ErrorString(Format("Player preferences file '%s' is unreadable (%s); it was moved to '%s' and the preferences start empty.", path.c_str(),
                               reason, aside.c_str()));
            return;
        }
        if (errno != EEXIST)
            break;
    }
    if (std::rename(path.c_str(), aside.c_str()) == 0)
        ErrorString(Format("Player preferences file '%s' is unreadable (%s); it was moved to '%s' and the preferences start empty.", path.c_str(), reason,
                           aside.c_str()));
    else
        ErrorString(Format("Player preferences file '%s' is unreadable (%s) and could not be moved aside: %s", path.c_str(), reason,
                           std::strerror(errno)));
}

enum class ReadResult
{
    kRead,
    kAbsent,
    kMovedAside,
    kUnreadable,
};

ReadResult ReadStoreFile(const std::string& path, plist_t& out)
{
    out = nullptr;
    // Non-blocking, so a FIFO in the store's place is refused instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return ReadResult::kAbsent;
        if (errno == ELOOP)
        {
            MoveAside(path, "a symbolic link");
            return ReadResult::kMovedAside;
        }
        ErrorString(Format("Could not open the player preferences file '%s': %s; it is left as it is and not written this run.", path.c_str(),
                           std::strerror(errno)));
        return ReadResult::kUnreadable;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        ErrorString(Format("Could not read the player preferences file '%s': %s; it is left as it is and not written this run.", path.c_str(),
                           std::strerror(errno)));
        close(fd);
        return ReadResult::kUnreadable;
    }
    if (!S_ISREG(info.st_mode) || info.st_size > kMaximumStoreSize)
    {
        close(fd);
        MoveAside(path, "not a regular file of a plausible size");
        return ReadResult::kMovedAside;
    }
    std::vector<char> bytes(size_t(info.st_size));
    size_t done = 0;
    bool failed = false;
    while (done < bytes.size())
    {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    if (failed || done != bytes.size())
    {
        ErrorString(Format("Could not read the player preferences file '%s'; it is left as it is and not written this run.", path.c_str()));
        return ReadResult::kUnreadable;
    }
    if (bytes.empty())
        return ReadResult::kAbsent;

    // The stores written here hold one dictionary of plain values.
    if (!IsPropertyListWithinDepth(bytes.data(), bytes.size(), 1))
    {
        MoveAside(path, "not a flat property-list dictionary");
        return ReadResult::kMovedAside;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT)
    {
        if (root != nullptr)
            plist_free(root);
        MoveAside(path, "not a property-list dictionary");
        return ReadResult::kMovedAside;
    }
    out = root;
    return ReadResult::kRead;
}

plist_t Root()
{
    Store& store = GetStore();
    if (store.root == nullptr)
    {
        store.path = CurrentStorePath();
        store.readOnly = false;
        if (!store.path.empty())
        {
            // What an interrupted save left behind.
            unlink((store.path + kTemporarySuffix).c_str());
            store.readOnly = ReadStoreFile(store.path, store.root) == ReadResult::kUnreadable;
        }
        if (store.root == nullptr)
            store.root = plist_new_dict();
        store.dirty = false;
    }
    return store.root;
}

plist_t Find(const std::string& key)
{
    return plist_dict_get_item(Root(), PlayerPrefs::MapKey(key).c_str());
}

void Put(const std::string& key, plist_t value)
{
    plist_dict_set_item(Root(), PlayerPrefs::MapKey(key).c_str(), value);
    GetStore().dirty = true;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

namespace PlayerPrefs
{
bool WasDamagedStoreMovedAside()
{
    return s_MovedAside.load();
}

std::string MapKey(const std::string& key)
{
    std::string mapped = key;
    for (char& c : mapped)
    {
        if (c == '@')
            c = '_';
    }
    return mapped;
}

bool SetInt(const std::string& key, int32_t value)
{
    // Sign-extended, so a negative value reads back through its low 32 bits.
    Put(key, plist_new_uint(uint64_t(int64_t(value))));
    return true;
}

bool SetFloat(const std::string& key, float value)
{
    Put(key, plist_new_real(double(value)));
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    Put(key, plist_new_string(value.c_str()));
    return true;
}

int32_t GetInt(const std::string& key, int32_t defaultValue)
{
    plist_t node = Find(key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_UINT)
        return defaultValue;
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return int32_t(uint32_t(value));
}

float GetFloat(const std::string& key, float defaultValue)
{
    plist_t node = Find(key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_REAL)
        return defaultValue;
    double value = 0.0;
    plist_get_real_val(node, &value);
    return float(value);
}

std::string GetString(const std::string& key, const std::string& defaultValue)
{
    plist_t node = Find(key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING)
        return defaultValue;
    // Read in place: libplist's copying getter aborts the process on a text
    // holding a NUL, and a store file may hold one. What follows a NUL is not
    // reliably kept by libplist's parsers, and no text this store writes has
    // one, so the text ends there.
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    return value != nullptr ? std::string(value, strnlen(value, size_t(length))) : std::string();
}

bool HasKey(const std::string& key)
{
    return Find(key) != nullptr;
}

void DeleteKey(const std::string& key)
{
    const std::string mapped = MapKey(key);
    if (plist_dict_get_item(Root(), mapped.c_str()) != nullptr)
    {
        plist_dict_remove_item(Root(), mapped.c_str());
        GetStore().dirty = true;
    }
}

int32_t DeleteKeysWithPrefix(const std::string& prefix)
{
    const std::string mapped = MapKey(prefix);
    plist_t root = Root();
    // Removing while iterating would invalidate the iterator: collect first.
    std::vector<std::string> matching;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root, &iter);
    for (;;)
    {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root, iter, &key, &value);
        if (value == nullptr)
        {
            free(key);
            break;
        }
        if (key != nullptr && std::strncmp(key, mapped.c_str(), mapped.size()) == 0)
            matching.emplace_back(key);
        free(key);
    }
    free(iter);
    for (const std::string& key : matching)
        plist_dict_remove_item(root, key.c_str());
    if (!matching.empty())
        GetStore().dirty = true;
    return int32_t(matching.size());
}

void DeleteAll()
{
    Store& store = GetStore();
    Root();
    plist_free(store.root);
    store.root = plist_new_dict();
    store.dirty = true;
}

bool Sync()
{
    Store& store = GetStore();
    if (store.root == nullptr || !store.dirty)
        return true;
    if (store.readOnly)
    {
        ErrorString(Format("The player preferences were not saved: '%s' could not be read at start and is kept as it is.", store.path.c_str()));
        return false;
    }
    if (store.path.empty())
    {
        ErrorString("The player preferences were not saved: no home or data folder was found.");
        return false;
    }

    const std::string path = store.path;
    const std::string folder = DeleteLastPathNameComponent(path);
    if (!CreateFolders(folder))
    {
        ErrorString(Format("Could not create the player preferences folder '%s': %s", folder.c_str(), std::strerror(errno)));
        return false;
    }

    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(store.root, &bytes, &length);
    if (bytes == nullptr)
    {
        ErrorString("Could not encode the player preferences.");
        return false;
    }

    const std::string temporary = path + kTemporarySuffix;
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool written = false;
    if (fd >= 0)
    {
        written = WriteAll(fd, bytes, length) && fsync(fd) == 0;
        written = close(fd) == 0 && written;
    }
    plist_to_bin_free(bytes);
    const RenameFunction renameFile = store.rename != nullptr ? store.rename : &std::rename;
    if (!written || renameFile(temporary.c_str(), path.c_str()) != 0)
    {
        ErrorString(Format("Could not write the player preferences file '%s': %s", path.c_str(), std::strerror(errno)));
        if (fd >= 0)
            unlink(temporary.c_str());
        return false;
    }
    // The rename itself is durable only once the folder is synced.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    store.dirty = false;
    return true;
}

std::string GetStorePath()
{
    const Store& store = GetStore();
    return store.root != nullptr ? store.path : CurrentStorePath();
}

void ReloadFromDisk()
{
    Store& store = GetStore();
    if (store.root != nullptr)
        plist_free(store.root);
    store.root = nullptr;
    store.dirty = false;
    store.readOnly = false;
}

void SetRenameFunction(RenameFunction function)
{
    GetStore().rename = function;
}
} // namespace PlayerPrefs

bool GetBoolPreference(const std::string& key, bool defaultValue)
{
    const std::string text = PlayerPrefs::GetString(key);
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return defaultValue;
}

void SetBoolPreference(const std::string& key, bool value)
{
    PlayerPrefs::SetString(key, value ? "yes" : "no");
}
