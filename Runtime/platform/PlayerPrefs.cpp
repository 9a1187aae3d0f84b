/*
 * Keeps the player preferences in an in-memory property-list dictionary that is backed by one file
 * per bundle identifier. The first access through Root loads that file, or starts an empty
 * dictionary, and getters and setters then work on the tree without going back to disk. Setters
 * and deletions mark the store dirty, and Sync writes the tree out when that mark is set. The
 * state sits in the one Store that GetStore returns; no lock guards it, so calls must not overlap.
 */
#include "Runtime/platform/PlayerPrefs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"

namespace
{
const char kDefaultBundleIdentifier[] = "com.Company.ProductName";
const char kStoreFileName[] = "PlayerPrefs.plist";
// Far above any real preferences file; a larger one is treated as damaged
// rather than read into memory.
const off_t kMaximumStoreSize = 64 * 1024 * 1024;

struct Store
{
    // Owned by the store and null until Root loads it or after ReloadFromDisk drops it. Nodes
    // found in it are borrowed and die with it.
    plist_t root = nullptr;  // a dictionary once loaded
    // True while the tree holds changes that Sync has not yet written.
    bool dirty = false;
    std::string bundleIdentifier = kDefaultBundleIdentifier;
    // Null selects std::rename in Sync.
    PlayerPrefs::RenameFunction rename = nullptr;
};

Store& GetStore()
{
    // Built on the first call, so other static initialisers may use preferences before this file's
    // own statics are set up.
    static Store s_Store;
    return s_Store;
}

// A relative or empty XDG_DATA_HOME is ignored and the folder under HOME is used instead.
std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share";
}

std::string StoreFolder()
{
    // With XDG_DATA_HOME set to "/data" and the default identifier this gives
    // "/data/norva/com.Company.ProductName".
    return DataHome() + "/norva/" + GetStore().bundleIdentifier;
}

// Creates each missing parent in turn: "/a/b" makes "/a" and then "/a/b". The scan starts at 1 so
// that the leading slash does not yield an empty first part. A folder that already exists counts
// as success, and errno still describes the failing mkdir when false is returned.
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

// A damaged file is kept beside the store for inspection and never overwritten silently.
void MoveAside(const std::string& path, const char* reason)
{
    const std::string aside = path + ".corrupt";
    ErrorString(Format("Player preferences file '%s' is unreadable (%s); it was moved to '%s' and the preferences start empty.", path.c_str(), reason, aside.c_str()));
    if (std::rename(path.c_str(), aside.c_str()) != 0)
        ErrorString(Format("Could not move the player preferences file '%s' aside: %s", path.c_str(), std::strerror(errno)));
}

// Returns a dictionary that the caller owns, or null when there is nothing usable. A file that
// does not exist is the normal first run and is not logged.
plist_t ReadStoreFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        if (errno != ENOENT)
            ErrorString(Format("Could not open the player preferences file '%s': %s", path.c_str(), std::strerror(errno)));
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaximumStoreSize)
    {
        close(fd);
        MoveAside(path, "not a regular file of a plausible size");
        return nullptr;
    }
    std::vector<char> bytes(size_t(info.st_size));
    size_t done = 0;
    // One read may deliver fewer bytes than asked for, so the loop goes on until the size from
    // fstat is reached, repeating interrupted calls and stopping at an error or an early end of
    // file.
    while (done < bytes.size())
    {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    if (done != bytes.size())
    {
        ErrorString(Format("Could not read the player preferences file '%s'.", path.c_str()));
        return nullptr;
    }
    if (bytes.empty())
        return nullptr;

    plist_t root = nullptr;
    // The size limit checked above is far below 4 GB, so the narrowing to 32 bits loses nothing.
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    if (root == nullptr || plist_get_node_type(root) != PLIST_DICT)
    {
        if (root != nullptr)
            plist_free(root);
        MoveAside(path, "not a property-list dictionary");
        return nullptr;
    }
    return root;
}

// Loads lazily and never returns the null that marks an unloaded store. The pointer stays valid
// until DeleteAll or ReloadFromDisk frees the tree, so fetch it anew instead of keeping it.
plist_t Root()
{
    Store& store = GetStore();
    if (store.root == nullptr)
    {
        store.root = ReadStoreFile(StoreFolder() + "/" + kStoreFileName);
        if (store.root == nullptr)
            store.root = plist_new_dict();
        // A freshly loaded or newly created tree has nothing to save.
        store.dirty = false;
    }
    return store.root;
}

plist_t Find(const std::string& key)
{
    return plist_dict_get_item(Root(), PlayerPrefs::MapKey(key).c_str());
}

// The dictionary takes ownership of value and replaces an earlier entry of any type, so the caller
// must not free the node.
void Put(const std::string& key, plist_t value)
{
    plist_dict_set_item(Root(), PlayerPrefs::MapKey(key).c_str(), value);
    GetStore().dirty = true;
}

// Advances past what each write accepted, since a write may take only part of the buffer.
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

// The name becomes one folder in the store path, so separators and dot names, which would lead
// elsewhere, are refused. An embedded null is refused too, because c_str() would cut the path
// there.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}
} // namespace

namespace PlayerPrefs
{
// Every key passes through this mapping on reading, writing and deleting, so "a@b" and "a_b" name
// the same entry.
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
    // Every float fits a double exactly, so GetFloat's narrowing gives back the same value.
    Put(key, plist_new_real(double(value)));
    return true;
}

bool SetString(const std::string& key, const std::string& value)
{
    Put(key, plist_new_string(value.c_str()));
    return true;
}

// An entry of another type yields the default, without conversion: a key last set by SetFloat is
// not readable as an integer.
int32_t GetInt(const std::string& key, int32_t defaultValue)
{
    plist_t node = Find(key);
    if (node == nullptr || plist_get_node_type(node) != PLIST_UINT)
        return defaultValue;
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    // Undoes the sign extension in SetInt: -1 is stored as 64 set bits, its low half is
    // 0xFFFFFFFF, and that converts back to -1.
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
    char* value = nullptr;
    plist_get_string_val(node, &value);
    std::string result = value != nullptr ? value : "";
    // The library hands out an allocated copy, which is released once result holds the text.
    std::free(value);
    return result;
}

bool HasKey(const std::string& key)
{
    return Find(key) != nullptr;
}

void DeleteKey(const std::string& key)
{
    const std::string mapped = MapKey(key);
    // Deleting an absent key leaves the store unmarked, so it causes no write.
    if (plist_dict_get_item(Root(), mapped.c_str()) != nullptr)
    {
        plist_dict_remove_item(Root(), mapped.c_str());
        GetStore().dirty = true;
    }
}

void DeleteAll()
{
    Store& store = GetStore();
    // Makes sure there is a tree to free, even when nothing has been loaded yet.
    Root();
    plist_free(store.root);
    store.root = plist_new_dict();
    store.dirty = true;
}

// Returns true at once when nothing is loaded or changed. On failure the dirty mark stays set, so
// a later call tries again.
bool Sync()
{
    Store& store = GetStore();
    if (store.root == nullptr || !store.dirty)
        return true;

    const std::string folder = StoreFolder();
    const std::string path = folder + "/" + kStoreFileName;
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

    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old store in a single step. mkstemp fills in the six X characters in place.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    bool written = false;
    if (fd >= 0)
    {
        // The data must reach the disk before the rename makes it the store; otherwise a crash
        // could leave a truncated file under the real name.
        written = WriteAll(fd, bytes, length) && fsync(fd) == 0;
        // close stands first so that the descriptor is released even after a failed write.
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

void SetBundleIdentifier(const std::string& bundleIdentifier)
{
    Store& store = GetStore();
    if (IsPlainFileName(bundleIdentifier))
    {
        store.bundleIdentifier = bundleIdentifier;
    }
    else
    {
        ErrorString(Format("Invalid bundle identifier '%s' for the player preferences; using '%s'.", bundleIdentifier.c_str(), kDefaultBundleIdentifier));
        store.bundleIdentifier = kDefaultBundleIdentifier;
    }
    // The loaded tree belongs to the previous identifier. Unsaved changes in it are dropped, so
    // call Sync beforehand to keep them.
    ReloadFromDisk();
}

std::string GetStorePath()
{
    return StoreFolder() + "/" + kStoreFileName;
}

void ReloadFromDisk()
{
    Store& store = GetStore();
    if (store.root != nullptr)
        plist_free(store.root);
    // Null makes the next access through Root read the file again.
    store.root = nullptr;
    store.dirty = false;
}

void SetRenameFunction(RenameFunction function)
{
    GetStore().rename = function;
}
} // namespace PlayerPrefs
