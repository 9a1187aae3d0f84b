/*
 * Works out the application's folders from the bundle, the identifier and the environment, and
 * marks paths as excluded from backup. The folder texts live in one shared record that MadeFolders
 * fills on the first request and reuses afterwards. SetApplicationBundle replaces that record,
 * which forces a new resolution and invalidates pointers returned earlier. The accessors and the
 * setter take the same mutex, while the backup functions use no shared state.
 */
#include "Runtime/files/ApplicationFolders.h"

#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/core/utility/Format.h"
#include "Runtime/core/utility/PathNameUtility.h"

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be local to this source.
const char* const kExcludedFromBackupAttribute = "user.com.apple.MobileBackup";

namespace
{
struct Folders
{
    // Set last by MadeFolders; until then bundle and identifier hold the shell's values, which may
    // be empty.
    bool made = false;
    std::string bundle;
    std::string identifier;
    std::string data;
    std::string documents;
    std::string library;
    std::string caches;
};

std::mutex g_FoldersMutex;
Folders g_Folders;

// A non-empty HOME wins over the password database. An empty result means neither gave a folder.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0)
        return home;
    if (const passwd* entry = getpwuid(getuid()))
        if (entry->pw_dir != nullptr)
            return entry->pw_dir;
    return std::string();
}

std::string XdgFolder(const char* variable, const char* homeRelativeDefault)
{
    const char* value = std::getenv(variable);
    // Relative values are invalid by the XDG rules and ignored.
    if (value != nullptr && value[0] == '/')
        return value;
    const std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    return AppendPathName(home, homeRelativeDefault);
}

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so one byte of the buffer is held back for it.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    buffer[length] = 0;
    return DeleteLastPathNameComponent(buffer);
}

// The identifier becomes one folder name: anything that could name another
// folder is refused.
bool IsPlainFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

const char kFallbackIdentifier[] = "com.Company.ProductName";

// The caller must hold g_FoldersMutex. With bundle /opt/game, no identifier, HOME=/home/u and no
// XDG variables, data becomes /home/u/.local/share/norva/game and caches
// /home/u/.cache/norva/game.
Folders& MadeFolders()
{
    if (g_Folders.made)
        return g_Folders;
    if (g_Folders.bundle.empty())
        g_Folders.bundle = ExecutableFolder();
    if (g_Folders.identifier.empty())
        g_Folders.identifier = GetLastPathNameComponent(g_Folders.bundle);
    // Checked again here because a name derived from the bundle path may itself be empty or
    // unusable.
    if (!IsPlainFolderName(g_Folders.identifier))
        g_Folders.identifier = kFallbackIdentifier;
    const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
    const std::string cache = XdgFolder("XDG_CACHE_HOME", ".cache");
    // An unknown base stays empty instead of turning into a relative path such as norva/game in
    // the working directory.
    const std::string appData = data.empty() ? std::string() : AppendPathName(AppendPathName(data, "norva"), g_Folders.identifier);
    g_Folders.data = appData;
    g_Folders.documents = appData.empty() ? std::string() : AppendPathName(appData, "Documents");
    g_Folders.library = appData.empty() ? std::string() : AppendPathName(appData, "Library");
    g_Folders.caches = cache.empty() ? std::string() : AppendPathName(AppendPathName(cache, "norva"), g_Folders.identifier);
    g_Folders.made = true;
    return g_Folders;
}
}

void SetApplicationBundle(const char* bundlePath, const char* bundleIdentifier)
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    // Starting from a fresh record also resets made, so every folder is derived again from the new
    // bundle.
    g_Folders = Folders();
    g_Folders.bundle = bundlePath != nullptr ? bundlePath : "";
    g_Folders.identifier = bundleIdentifier != nullptr ? bundleIdentifier : "";
    if (!g_Folders.identifier.empty() && !IsPlainFolderName(g_Folders.identifier))
    {
        ErrorString(Format("Invalid bundle identifier '%s': the bundle folder's name is used instead.", g_Folders.identifier.c_str()));
        // Cleared so that MadeFolders falls back to the bundle folder's name.
        g_Folders.identifier.clear();
    }
}

// The texts stay valid until the bundle is set again, which the shell does
// once, before the engine starts.
const char* BundlePath()
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    return MadeFolders().bundle.c_str();
}

const char* BundleIdentifier()
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    return MadeFolders().identifier.c_str();
}

const char* ApplicationDataPath()
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    return MadeFolders().data.c_str();
}

const char* DocumentsPath()
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    return MadeFolders().documents.c_str();
}

const char* LibraryPath()
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    return MadeFolders().library.c_str();
}

const char* CachesPath()
{
    std::lock_guard<std::mutex> lock(g_FoldersMutex);
    return MadeFolders().caches.c_str();
}

bool SetExcludedFromBackup(const char* path, bool exclude)
{
    if (path == nullptr)
        return false;
    if (exclude)
    {
        const unsigned char one = 1;
        // Flags of 0 let the call create the attribute or replace it, so marking twice succeeds.
        return setxattr(path, kExcludedFromBackupAttribute, &one, 1, 0) == 0;
    }
    // Removing a mark that is not there fails and answers false.
    return removexattr(path, kExcludedFromBackupAttribute) == 0;
}

bool IsExcludedFromBackup(const char* path)
{
    unsigned char value = 0;
    // The one-byte buffer makes getxattr fail on a longer value, so only a single byte of 1 counts
    // as marked.
    return path != nullptr && getxattr(path, kExcludedFromBackupAttribute, &value, 1) == 1 && value == 1;
}
