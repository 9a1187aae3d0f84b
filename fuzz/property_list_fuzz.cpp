// Feeds arbitrary bytes to the two readers of property lists from outside:
// the player preferences store (loaded from its file in the application's
// data folder) and the bundle's Info.plist. Both measure the nesting before
// libplist parses. Whatever the bytes, a load ends with a store that answers
// its getters (empty when the file was refused and moved aside) and an
// identifier that is a string or empty; nothing crashes or runs away.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/Main/BundleInfo.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Runtime/shell/PropertyListShape.h"
#include "fuzz/FuzzEngine.h"

namespace
{
std::string s_Folder;
std::string s_Bundle;

bool WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    while (ok && size > 0)
    {
        const ssize_t n = write(fd, data, size);
        ok = n > 0;
        if (ok)
        {
            data += n;
            size -= size_t(n);
        }
    }
    return close(fd) == 0 && ok;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitializeEngine(false);

    // A folder of the run's own: the user's preferences are never touched.
    s_Folder = fuzz::MakeScratchFolder("norva-plist-fuzz");
    setenv("XDG_DATA_HOME", s_Folder.c_str(), 1);
    s_Bundle = s_Folder + "/Fuzz.app";
    std::filesystem::create_directories(s_Bundle);
    SetApplicationBundle(s_Bundle.c_str(), "com.norva.fuzz");
    std::filesystem::create_directories(std::filesystem::path(PlayerPrefs::GetStorePath()).parent_path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    // The shape check alone, at the depths of both readers and a deep one.
    IsPropertyListWithinDepth(bytes, size, 1);
    IsPropertyListWithinDepth(bytes, size, 8);
    IsPropertyListWithinDepth(bytes, size, 1000);

    // The preferences store's own load: the file, then reads of every kind.
    const std::string store = PlayerPrefs::GetStorePath();
    if (!WriteWhole(store, data, size))
        std::abort();
    PlayerPrefs::ReloadFromDisk();
    for (const char* key : {"score", "volume", "name", ""})
    {
        PlayerPrefs::HasKey(key);
        PlayerPrefs::GetInt(key, 1);
        PlayerPrefs::GetFloat(key, 1.0f);
        PlayerPrefs::GetString(key, "default");
    }
    // What was taken in is saved and dropped again, as a game does.
    PlayerPrefs::SetInt("score", 2);
    PlayerPrefs::Sync();
    PlayerPrefs::DeleteAll();
    PlayerPrefs::ReloadFromDisk();
    // A refused file was moved aside; the next input starts from a clean folder.
    unlink(store.c_str());
    unlink((store + ".corrupt").c_str());

    // The bundle's property list.
    const std::string info = s_Bundle + "/Info.plist";
    if (!WriteWhole(info, data, size))
        std::abort();
    ReadBundleIdentifier(s_Bundle);
    return 0;
}
