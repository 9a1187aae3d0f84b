/*
 * Runs the process-wide PlayerPrefs store against a temporary folder that the fixture creates for
 * each test and deletes afterwards. The store is steered there through XDG_DATA_HOME, which is put
 * back in TearDown. Tests of what reached the disk call Sync and then ReloadFromDisk, so that the
 * next getter has to read the file and not the values in memory. A failing write is staged by
 * swapping the rename function.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/platform/PlayerPrefs.h"
#include "Tests/common/LogCapture.h"

namespace
{
int FailRename(const char*, const char*)
{
    return -1;
}

// Every test gets its own data folder; the user's preferences are never touched.
class PlayerPrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/norva-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The value is copied because setenv may invalidate the pointer, and the flag tells an
        // unset variable from an empty one.
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_HadPrevious = previous != nullptr;
        if (m_HadPrevious)
            m_Previous = previous;
        setenv("XDG_DATA_HOME", m_Folder.c_str(), 1);
        PlayerPrefs::SetBundleIdentifier("com.norva.prefs-tests");
    }
    void TearDown() override
    {
        // Both are static state that outlives the fixture: a test stopped by a failed ASSERT could
        // leave FailRename or its values to the next one.
        PlayerPrefs::SetRenameFunction(nullptr);
        PlayerPrefs::ReloadFromDisk();
        if (m_HadPrevious)
            setenv("XDG_DATA_HOME", m_Previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(m_Folder);
    }

    static void WriteFile(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is closed at the end of this statement, so the content is in the
        // file before the caller goes on.
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string m_Folder;
    std::string m_Previous;
    bool m_HadPrevious = false;
};
} // namespace

TEST_F(PlayerPrefsTest, StoreLivesUnderTheDataFolderOfTheBundle)
{
    EXPECT_EQ(PlayerPrefs::GetStorePath(), m_Folder + "/norva/com.norva.prefs-tests/PlayerPrefs.plist");
    LogCapture log;
    PlayerPrefs::SetBundleIdentifier("../escape");
    EXPECT_TRUE(log.Contains("Invalid bundle identifier '../escape'"));
    // A refused identifier gives the default name, not the one set before.
    EXPECT_EQ(PlayerPrefs::GetStorePath(), m_Folder + "/norva/com.Company.ProductName/PlayerPrefs.plist");
}

TEST_F(PlayerPrefsTest, GettersAcceptOnlyTheirOwnKind)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("int", 7));
    EXPECT_TRUE(PlayerPrefs::SetFloat("float", 1.5f));
    EXPECT_TRUE(PlayerPrefs::SetString("string", "text"));

    EXPECT_EQ(PlayerPrefs::GetInt("int", -1), 7);
    // No conversion takes place, even though 7 would fit a float exactly.
    EXPECT_EQ(PlayerPrefs::GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(PlayerPrefs::GetString("int", "default"), "default");
    EXPECT_EQ(PlayerPrefs::GetInt("float", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("float", -1.0f), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("string", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("string"), "text");
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 42), 42);
    EXPECT_TRUE(PlayerPrefs::HasKey("int"));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
}

TEST_F(PlayerPrefsTest, AtAndUnderscoreNameTheSameEntry)
{
    PlayerPrefs::SetInt("user@score", 10);
    EXPECT_EQ(PlayerPrefs::GetInt("user_score", 0), 10);
    PlayerPrefs::SetString("a_b", "x");
    EXPECT_EQ(PlayerPrefs::GetString("a@b"), "x");
    PlayerPrefs::DeleteKey("user@score");
    EXPECT_FALSE(PlayerPrefs::HasKey("user_score"));
}

TEST_F(PlayerPrefsTest, DeleteAllEmptiesTheStore)
{
    PlayerPrefs::SetInt("one", 1);
    PlayerPrefs::SetString("NorvaGraphicsQuality", "2");
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("one"));
    EXPECT_FALSE(PlayerPrefs::HasKey("NorvaGraphicsQuality"));
}

TEST_F(PlayerPrefsTest, SyncedValuesReadBackInANewSession)
{
    PlayerPrefs::SetInt("negative", -5);
    PlayerPrefs::SetInt("large", INT32_MAX);
    PlayerPrefs::SetFloat("float", 0.25f);
    // Covers non-ASCII text and characters with a meaning in XML. The space ends the last hex
    // escape, which would take in any hex digit after it.
    PlayerPrefs::SetString("utf8", "gr\xc3\xbc\xc3\x9f <&>");
    ASSERT_TRUE(PlayerPrefs::Sync());

    PlayerPrefs::ReloadFromDisk();
    EXPECT_EQ(PlayerPrefs::GetInt("negative", 0), -5);
    EXPECT_EQ(PlayerPrefs::GetInt("large", 0), INT32_MAX);
    EXPECT_EQ(PlayerPrefs::GetFloat("float", 0.0f), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("utf8"), "gr\xc3\xbc\xc3\x9f <&>");
    EXPECT_EQ(PlayerPrefs::GetFloat("negative", 9.0f), 9.0f);
}

TEST_F(PlayerPrefsTest, CorruptFileIsKeptAsideAndTheStoreStartsEmpty)
{
    const std::string path = PlayerPrefs::GetStorePath();
    // In turn: no property list at all, a binary header followed by garbage, and well-formed XML
    // whose root is an array, not a dictionary.
    for (const char* content : {"not a property list", "bplist00\xff\xff\xff", "<?xml version=\"1.0\"?><plist><array/></plist>"})
    {
        WriteFile(path, content);
        PlayerPrefs::ReloadFromDisk();
        // Starting the capture after the reload suffices, because the file is only read at the
        // first access, here HasKey.
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::HasKey("anything")) << content;
        EXPECT_TRUE(log.Contains("is unreadable")) << content;
        EXPECT_TRUE(std::filesystem::exists(path + ".corrupt")) << content;
        EXPECT_FALSE(std::filesystem::exists(path)) << content;
    }
    // The store works on: a new file replaces the damaged one.
    PlayerPrefs::SetInt("fresh", 1);
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::ReloadFromDisk();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh", 0), 1);
}

TEST_F(PlayerPrefsTest, FailedSyncLeavesThePreviousFileIntact)
{
    PlayerPrefs::SetInt("level", 1);
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::SetInt("level", 2);
    PlayerPrefs::SetRenameFunction(&FailRename);
    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Sync());
        EXPECT_TRUE(log.Contains("Could not write the player preferences file"));
    }
    PlayerPrefs::SetRenameFunction(nullptr);
    // No half-written file is left beside the store.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(PlayerPrefs::GetStorePath()).parent_path()))
    {
        (void)entry;
        ++files;
    }
    // Just the store itself; a leftover temporary file would make it two.
    EXPECT_EQ(files, 1u);
    // Drops the unsaved 2 from memory, so the 1 can only come from the file.
    PlayerPrefs::ReloadFromDisk();
    EXPECT_EQ(PlayerPrefs::GetInt("level", 0), 1);
}
