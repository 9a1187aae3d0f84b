// The bundle cache on disk under a library folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/bundles/CachingManager.h"
#include "Runtime/core/math/SHA1.h"
#include "Runtime/core/utility/Hash128.h"
#include "Runtime/core/utility/StringUtility.h"
#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/files/FileAccessor.h"
#include "Runtime/files/FileSystem.h"
#include "Tests/common/LogCapture.h"

namespace
{
// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string CachingReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An output stream does not create folders, so the parents are made first. The stream is a
// temporary, closed at the end of its statement, which puts the text in the file before the caller
// goes on.
void WriteAll(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test an empty data folder and a fresh caching manager. Files a test places under
// m_Root before its first call to GetCachingManager or OpenCache are there when the cache starts
// up.
class CachingManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/norva-cache-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Home = pattern;
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_HadData = previous != nullptr;
        if (m_HadData)
            m_PreviousData = previous;
        // Must come before the first use of the cache, whose root is built from this variable and
        // the names given to SetApplicationBundle.
        setenv("XDG_DATA_HOME", m_Home.c_str(), 1);
        SetApplicationBundle("/nowhere/CacheTest", "cachetest");
        // Another test may have left a file system in place. Only one made here is destroyed again
        // in TearDown.
        if (GetFileSystem() == nullptr)
        {
            CreateFileSystem();
            m_CreatedFileSystem = true;
        }
        m_Root = m_Home + "/norva/cachetest/Library/NorvaCache";
    }
    void TearDown() override
    {
        // The manager goes first, while the file system, the environment and the folders it was
        // set up with still exist.
        DestroyCachingManager();
        if (m_CreatedFileSystem)
            DestroyFileSystem();
        if (m_HadData)
            setenv("XDG_DATA_HOME", m_PreviousData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SetApplicationBundle(nullptr, nullptr);
        // With an error code remove_all reports failure through it and does not throw out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_Home, ignored);
    }

    // Waits for the scan of the cache folder to end, so the index and byte counts a test reads
    // next are complete.
    Cache& OpenCache()
    {
        Cache& cache = *GetCachingManager().GetCurrentCache();
        cache.WaitUntilReady();
        return cache;
    }
    std::string Shared(const std::string& name) const { return m_Root + "/Shared/" + name; }

    std::string m_Home;
    std::string m_Root;
    std::string m_PreviousData;
    bool m_HadData = false;
    bool m_CreatedFileSystem = false;
};
} // namespace

TEST_F(CachingManagerTest, FolderNamesHashTheLastAddressComponent)
{
    EXPECT_EQ(GetCacheRoot(), m_Root);
    Cache& cache = OpenCache();
    const std::string plain = ComputeSHA1HexString("level.bundle", 12);
    EXPECT_EQ(plain.size(), 40u);
    EXPECT_EQ(GetBundleCacheFolderName(cache, "http://host/a/level.bundle", 0, 0), plain);
    // The query and the folders before the name do not count.
    EXPECT_EQ(GetBundleCacheFolderName(cache, "http://other/b/level.bundle?version=3", 0, 0), plain);
    // A bundle hash is appended to the file name as 32 hex digits, and the SHA-1 is taken over the
    // joined text.
    const std::string withHash = "level.bundle" + Hash128ToString(Hash128(5, 7));
    EXPECT_EQ(Hash128ToString(Hash128(5, 7)).size(), 32u);
    EXPECT_EQ(GetBundleCacheFolderName(cache, "http://host/a/level.bundle", 5, 7), ComputeSHA1HexString(withHash.data(), withHash.size()));
    // Only a hash with both halves zero counts as none: 0 and 1 already give another folder.
    EXPECT_NE(GetBundleCacheFolderName(cache, "http://host/a/level.bundle", 0, 1), plain);
}

TEST_F(CachingManagerTest, FolderInfoFilesReadWhatWasWritten)
{
    const std::string folder = m_Home + "/entry";
    std::filesystem::create_directories(folder);
    // The return value is the number of bytes written: 3 for "-1", 5 for "1234", 2 for the count
    // and 7 for "__data", line ends included, make 17.
    EXPECT_EQ(WriteFolderInfo(folder, {"__data"}, 1234), 17u);
    EXPECT_EQ(CachingReadAll(folder + "/__info"), "-1\n1234\n1\n__data\n");
    int64_t time = 0;
    std::vector<std::string> names;
    EXPECT_TRUE(ReadFolderInfo(folder, &time, &names));
    EXPECT_EQ(time, 1234);
    EXPECT_EQ(names, (std::vector<std::string>{"__data"}));

    // Times after 2038 are kept whole.
    WriteFolderInfo(folder, {"a", "b"}, 4102444800);
    EXPECT_TRUE(ReadFolderInfo(folder, &time, &names));
    // This value is above 2147483647, the largest a signed 32-bit time can hold.
    EXPECT_EQ(time, 4102444800);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));

    const struct
    {
        const char* text;
        bool withNames;
        bool withoutNames;
    } cases[] = {
        {"1\n5\n1\nx\n", false, false},            // the first line must be negative
        {"-1\n5\n", false, false},                 // too short
        {"-1\n5\n0\n", false, true},               // no names read as failure
        {"-1\n5\n4000000000\nx\n", false, true},   // a count beyond the lines present
        {"-1\n5\n2\nx\ny\n", true, true},
    };
    for (const auto& c : cases)
    {
        WriteAll(folder + "/__info", c.text);
        // Emptied for each case, so names left from the case before cannot hide what a failed read
        // adds.
        names.clear();
        EXPECT_EQ(ReadFolderInfo(folder, &time, &names), c.withNames) << c.text;
        // A count of 4000000000 must not make the reader grow the list beyond the lines the file
        // really has.
        EXPECT_LE(names.size(), 2u) << c.text;
        // Without a list to fill, the count line has to be present but is not held against the
        // names after it, so a count of 0 or one too large still passes.
        EXPECT_EQ(ReadFolderInfo(folder, &time, nullptr), c.withoutNames) << c.text;
    }
    std::filesystem::remove(folder + "/__info");
    EXPECT_FALSE(ReadFolderInfo(folder, &time, nullptr));
}

TEST_F(CachingManagerTest, ScanExpiresOldFoldersAndWritesTheCacheInfo)
{
    const int64_t now = int64_t(std::time(nullptr));
    const std::string old = Shared("0ld");
    const std::string fresh = Shared("fresh@7");
    const std::string unknown = Shared("unknown");
    WriteAll(old + "/__data", std::string(100, 'o'));
    // Ten seconds past the default delay, so the scan must delete this folder, while the one
    // stamped 100 seconds ago stays.
    WriteFolderInfo(old, {"__data"}, now - Cache::kDefaultExpirationDelay - 10);
    WriteAll(fresh + "/__data", std::string(50, 'f'));
    const size_t infoSize = WriteFolderInfo(fresh, {"__data"}, now - 100);
    WriteAll(unknown + "/__data", "u");
    // A link out of the cache is neither followed nor counted.
    std::filesystem::create_directory_symlink(m_Home, unknown + "/loop");

    Cache& cache = OpenCache();
    EXPECT_FALSE(std::filesystem::exists(old));
    const std::vector<CachedFolderEntry> index = cache.GetIndex();
    ASSERT_EQ(index.size(), 2u);
    // Without an info file a folder is the oldest, at time 0.
    EXPECT_EQ(index[0].path, unknown);
    EXPECT_EQ(index[0].time, 0);
    // Just the one byte of "__data": the link beside it adds nothing.
    EXPECT_EQ(index[0].size, 1);
    EXPECT_EQ(index[1].path, fresh);
    // The number after the @ in the folder name is the version. A name without one gives 0.
    EXPECT_EQ(index[1].version, 7);
    EXPECT_EQ(index[0].version, 0);
    // The info file counts towards the used bytes as well as the data: 50 and infoSize for the
    // fresh folder, 1 for the unknown one.
    EXPECT_EQ(cache.GetBytesUsed(), int64_t(50 + infoSize + 1));

    const std::string info = CachingReadAll(Shared("__info"));
    unsigned long long expiration = 0, oldest = 0;
    int format = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), "%llu\n%d\n%llu\n", &expiration, &format, &oldest), 3) << info;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(oldest, 0u);
    // The expiration is at least the default delay after the start of the test. It may be a little
    // later because the clock runs on until the info is written.
    EXPECT_GE(int64_t(expiration), now + Cache::kDefaultExpirationDelay);
    // Rebuilding the text from the parsed number shows that the file holds these three lines and
    // nothing else.
    EXPECT_EQ(info, std::to_string(expiration) + "\n1\n0\n");
}

TEST_F(CachingManagerTest, EvictionTakesTheOldestFirstAndEqualTimesInInsertionOrder)
{
    Cache& cache = OpenCache();
    cache.SetMaximumBytes(300);
    const std::string a = Shared("a"), b = Shared("b"), c = Shared("c"), busy = Shared("busy");
    for (const std::string& folder : {a, b, c, busy})
        WriteAll(folder + "/__data", std::string(10, 'x'));
    // The sizes given here are what the cache counts, not the 10 bytes on disk: three folders of
    // 100 fill the maximum of 300.
    cache.AddFolder(busy, 100);
    cache.AddFolder(b, 100);
    cache.AddFolder(a, 100);
    cache.TouchFolder(c, 50);  // not indexed: nothing happens
    cache.LockFolder(busy);
    EXPECT_EQ(cache.GetBytesUsed(), 300);
    // Removing one folder frees the 100 bytes asked for, so eviction stops after "b" and "a"
    // survives.
    EXPECT_TRUE(cache.FreeSpace(100));
    // The folder in use is skipped; of two equal times the first added goes.
    EXPECT_TRUE(std::filesystem::exists(busy));
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_EQ(cache.GetBytesUsed(), 200);
    // Touched, "a" is newer than the busy folder, which still cannot go.
    cache.TouchFolder(a, 1000);
    // With "busy" locked only the 100 bytes of "a" can go. The call fails but has still deleted
    // "a", so a false result does not mean the cache is unchanged.
    EXPECT_FALSE(cache.FreeSpace(250));
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(cache.GetBytesUsed(), 100);
    cache.UnlockFolder(busy);
    // Room for 300 under a maximum of 300 needs an empty cache, so the folder just unlocked has to
    // go too.
    EXPECT_TRUE(cache.MakeRoom(300));
    EXPECT_FALSE(std::filesystem::exists(busy));
    EXPECT_EQ(cache.GetBytesUsed(), 0);
}

TEST_F(CachingManagerTest, StartUpRemovesTempFoldersWhoseLockIsNotHeld)
{
    const std::string temp = m_Root + "/Temp/";
    WriteAll(temp + "nolock/__data", "x");
    WriteAll(temp + "stale/__lock", "");
    WriteAll(temp + "held/__lock", "");
    File lock;
    ASSERT_TRUE(lock.Open(temp + "held/__lock", kFileOpenReadWrite));
    // Held across the start of the manager, which is how this folder differs from "stale", whose
    // lock file exists but is not locked.
    ASSERT_TRUE(lock.Lock(kFileLockExclusive));
    // The call is made for its effect: the first use creates the manager, and the leftover folders
    // are gone when it returns.
    GetCachingManager();
    EXPECT_FALSE(std::filesystem::exists(temp + "nolock"));
    EXPECT_FALSE(std::filesystem::exists(temp + "stale"));
    EXPECT_TRUE(std::filesystem::exists(temp + "held"));
    lock.Close();
}

TEST_F(CachingManagerTest, TempFoldersAreMadeUniqueAndMovedOnlyToFreePlaces)
{
    ASSERT_EQ(OpenCache().GetFolder("", true), m_Root + "/Shared");
    const std::string first = CreateCacheTempFolder();
    const std::string second = CreateCacheTempFolder();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(first.rfind(m_Root + "/Temp/", 0), 0u);
    // The generated folder name itself is 32 characters long.
    EXPECT_EQ(first.size(), (m_Root + "/Temp/").size() + 32);
    EXPECT_TRUE(std::filesystem::is_directory(first));

    const std::string target = Shared("moved");
    EXPECT_TRUE(MoveCacheFolder(first, target));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    LogCapture capture;
    // The first move has taken the target, so this one must fail and log both paths. It neither
    // merges nor replaces the folder there.
    EXPECT_FALSE(MoveCacheFolder(second, target));
    EXPECT_TRUE(capture.Contains("Unable to move cache folder '" + second + "' to '" + target + "': destination exists"));
}
