/*
 * Tests the player preferences through their file: values are set, synced and reloaded, damaged or
 * hand-made stores are put in place, and the folder is checked for what is left behind. The
 * fixture points XDG_DATA_HOME at a temporary folder and names a bundle, and the store path
 * follows from both. ReloadFromDisk drops what is in memory and the next access reads the file, so
 * a test must sync before it reloads or changes bundles. The helpers build property lists byte by
 * byte, because the damaged and deeply nested ones cannot come from the preferences themselves.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/files/ApplicationFolders.h"
#include "Runtime/shell/PlayerPrefs.h"
#include "Tests/common/LogCapture.h"

extern char** environ;

namespace
{
// Also the name of the store's folder below "norva", so it appears in the expected paths.
const char kIdentifier[] = "com.norva.prefs-tests";

// Takes the place of the rename that ends a save: it reports failure and touches no file.
int FailRename(const char*, const char*)
{
    return -1;
}

// Writes the highest byte first, as binary property lists want it: 258 in 4 bytes becomes 00 00 01
// 02.
void AppendBigEndian(std::string& out, uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// A binary property list of `objects` (one marker-and-payload string each,
// references 4 bytes wide), top object 0.
std::string BinaryPlist(const std::vector<std::string>& objects)
{
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects)
    {
        // Offsets count from the start of the file, so the first object is at 8, right after the
        // header.
        offsets.push_back(out.size());
        out += object;
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets)
        AppendBigEndian(out, offset, 4);
    // Starts the 32-byte trailer, which is found by its distance from the end: 6 unused bytes, the
    // two sizes, then object count, top object and table position of 8 bytes each.
    out.append(6, '\0');
    out.push_back(4);  // offset size
    out.push_back(4);  // reference size
    AppendBigEndian(out, objects.size(), 8);
    AppendBigEndian(out, 0, 8);
    AppendBigEndian(out, table, 8);
    return out;
}

// Four bytes wide, to match the reference size that BinaryPlist writes in its trailer.
std::string Reference(uint32_t index)
{
    std::string out;
    AppendBigEndian(out, index, 4);
    return out;
}

// {"k": [[[ ... 0 ... ]]]} with `depth` nested one-element arrays.
std::string NestedBinaryPlist(uint32_t depth)
{
    std::vector<std::string> objects;
    // A dictionary with one entry: object 1 is the key, object 2 the value.
    objects.push_back("\xD1" + Reference(1) + Reference(2));
    objects.push_back("\x51k");
    // Each array sits at index 2 + level and refers to the next one. With depth 2, object 2 holds
    // object 3, object 3 holds object 4, and object 4 is the integer.
    for (uint32_t level = 0; level < depth; ++level)
        objects.push_back("\xA1" + Reference(3 + level));
    // The length is given because the integer's value byte is a NUL, which would end a plain
    // literal.
    objects.push_back(std::string("\x10\x00", 2));
    return BinaryPlist(objects);
}

// hidden: markup placed before the dictionary, which the parser skips.
std::string NestedXmlPlist(int depth, const std::string& hidden = std::string())
{
    std::string out = "<?xml version=\"1.0\"?><plist version=\"1.0\">" + hidden + "<dict><key>k</key>";
    for (int i = 0; i < depth; ++i)
        out += "<array>";
    out += "<integer>1</integer>";
    for (int i = 0; i < depth; ++i)
        out += "</array>";
    return out + "</dict></plist>";
}

// Every test gets its own data folder; the user's preferences are never touched.
class PlayerPrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A second process started by a test works in that test's folder.
        const char* parent = std::getenv("NORVA_PREFS_PARENT_DATA");
        // A writable array, since mkdtemp puts the name it chose into it.
        char pattern[] = "/tmp/norva-prefs-XXXXXX";
        m_OwnsFolder = parent == nullptr;
        if (m_OwnsFolder)
        {
            ASSERT_NE(mkdtemp(pattern), nullptr);
        }
        m_Folder = m_OwnsFolder ? pattern : parent;
        // Copied into a string below, because setenv may make the returned pointer stale.
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_HadPrevious = previous != nullptr;
        if (m_HadPrevious)
            m_Previous = previous;
        // Must come before UseBundle, whose reload has to find the store in this test's folder.
        setenv("XDG_DATA_HOME", m_Folder.c_str(), 1);
        UseBundle("Game.app", kIdentifier);
    }
    void TearDown() override
    {
        // The rename function is process-wide and would make later saves fail. The reload then
        // drops this test's values from memory before the bundle and the environment go back.
        PlayerPrefs::SetRenameFunction(nullptr);
        PlayerPrefs::ReloadFromDisk();
        SetApplicationBundle(nullptr, nullptr);
        if (m_HadPrevious)
            setenv("XDG_DATA_HOME", m_Previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // A second process must leave the folder alone: it belongs to the test that started it and
        // still needs it.
        if (m_OwnsFolder)
            std::filesystem::remove_all(m_Folder);
    }

    void UseBundle(const std::string& name, const char* identifier)
    {
        // The bundle path is just a name here; no such folder is created. The reload is needed
        // because memory still holds the values of the bundle before.
        SetApplicationBundle((m_Folder + "/" + name).c_str(), identifier);
        PlayerPrefs::ReloadFromDisk();
    }

    static void WriteFile(const std::string& path, const std::string& content)
    {
        // The store's folder need not exist yet, as a test may write a store before anything was
        // saved.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the content is in the file
        // before the next reload.
        std::ofstream(path, std::ios::binary) << content;
    }

    static std::string ReadFile(const std::string& path)
    {
        // A missing file reads as an empty text, so a comparison with real content fails instead
        // of throwing.
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::vector<std::string> StoreFolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(PlayerPrefs::GetStorePath()).parent_path()))
            names.push_back(entry.path().filename().string());
        // Directories are listed in no fixed order; sorting lets a test compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_Folder;
    std::string m_Previous;
    bool m_HadPrevious = false;
    bool m_OwnsFolder = true;
};
} // namespace

TEST_F(PlayerPrefsTest, StoreLivesInTheApplicationDataFolderOfTheBundle)
{
    EXPECT_EQ(PlayerPrefs::GetStorePath(), m_Folder + "/norva/com.norva.prefs-tests/PlayerPrefs.plist");
    LogCapture log;
    UseBundle("Game.app", "../escape");
    EXPECT_TRUE(log.Contains("Invalid bundle identifier '../escape'"));
    // With the identifier refused, the bundle's own file name takes its place as the folder.
    EXPECT_EQ(PlayerPrefs::GetStorePath(), m_Folder + "/norva/Game.app/PlayerPrefs.plist");
}

TEST_F(PlayerPrefsTest, BoolPreferencesAreYesOrNoInTheSameStore)
{
    EXPECT_TRUE(GetBoolPreference("norva.test.missing", true));
    SetBoolPreference("norva.test.flag", false);
    EXPECT_EQ(PlayerPrefs::GetString("norva.test.flag"), "no");
    // The default passed is the opposite of the stored value, so an answer that fell back to it
    // would fail.
    EXPECT_FALSE(GetBoolPreference("norva.test.flag", true));
    SetBoolPreference("norva.test.flag", true);
    EXPECT_TRUE(GetBoolPreference("norva.test.flag", false));

    // Only "yes" and "no" count; other texts and other kinds read as the default.
    PlayerPrefs::SetString("norva.test.odd", "YES");
    PlayerPrefs::SetInt("norva.test.number", 1);
    // Each key is read with both defaults: getting both back shows that the stored value was not
    // used at all.
    for (const char* key : {"norva.test.odd", "norva.test.number"})
    {
        EXPECT_FALSE(GetBoolPreference(key, false)) << key;
        EXPECT_TRUE(GetBoolPreference(key, true)) << key;
    }

    // They are kept like every other preference.
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::ReloadFromDisk();
    EXPECT_TRUE(GetBoolPreference("norva.test.flag", false));
}

TEST_F(PlayerPrefsTest, TwoApplicationsNeverShareAStore)
{
    UseBundle("One.app", "com.norva.one");
    PlayerPrefs::SetInt("score", 1);
    ASSERT_TRUE(PlayerPrefs::Sync());
    UseBundle("Two.app", "com.norva.two");
    // The value from the first application must be neither on disk for this one nor left in
    // memory.
    EXPECT_FALSE(PlayerPrefs::HasKey("score"));
    PlayerPrefs::SetInt("score", 2);
    ASSERT_TRUE(PlayerPrefs::Sync());

    UseBundle("One.app", "com.norva.one");
    EXPECT_EQ(PlayerPrefs::GetInt("score", 0), 1);
    EXPECT_TRUE(std::filesystem::exists(m_Folder + "/norva/com.norva.one/PlayerPrefs.plist"));
    EXPECT_TRUE(std::filesystem::exists(m_Folder + "/norva/com.norva.two/PlayerPrefs.plist"));
}

TEST_F(PlayerPrefsTest, GettersAcceptOnlyTheirOwnKind)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("int", 7));
    EXPECT_TRUE(PlayerPrefs::SetFloat("float", 1.5f));
    EXPECT_TRUE(PlayerPrefs::SetString("string", "text"));

    EXPECT_EQ(PlayerPrefs::GetInt("int", -1), 7);
    // No conversion between kinds: the stored 7 is not read as 7.0, and the caller's default comes
    // back.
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


// A stored text holding a NUL used to abort the process inside libplist; it
// reads up to the NUL, and the store is kept.
TEST_F(PlayerPrefsTest, StoredTextsHoldingANulEndThere)
{
    // Three characters with their length given, as a plain literal would end at the NUL. The
    // binary store announces the same length in its marker, 0x53.
    const std::string text("a\0b", 3);
    const std::string stores[] = {
        BinaryPlist({"\xD1" + Reference(1) + Reference(2), "\x51k", "\x53" + text}),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key><string>" + text + "</string></dict></plist>",
    };
    for (size_t i = 0; i < std::size(stores); ++i)
    {
        WriteFile(PlayerPrefs::GetStorePath(), stores[i]);
        PlayerPrefs::ReloadFromDisk();
        EXPECT_EQ(PlayerPrefs::GetString("k", "default"), "a") << i;
        // A store taken for unreadable would have been moved aside, so the file still being there
        // shows that it was accepted.
        EXPECT_TRUE(std::filesystem::exists(PlayerPrefs::GetStorePath())) << i;
    }
}
TEST_F(PlayerPrefsTest, AtAndUnderscoreNameTheSameEntry)
{
    // Set, get and delete each try one spelling and check with the other.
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
    // Keys with the "Norva" prefix get no exception.
    EXPECT_FALSE(PlayerPrefs::HasKey("NorvaGraphicsQuality"));
}

TEST_F(PlayerPrefsTest, APrefixDeletesOnlyTheKeysItBegins)
{
    PlayerPrefs::SetInt("level.1.best", 1);
    PlayerPrefs::SetString("level.2.name", "abc");
    PlayerPrefs::SetFloat("level", 0.5f);
    PlayerPrefs::SetString("NorvaGraphicsQuality", "2");
    PlayerPrefs::SetInt("a_b.x", 3);
    // The dot is part of the prefix: two keys begin with "level.", while the key "level" does not
    // and stays.
    EXPECT_EQ(PlayerPrefs::DeleteKeysWithPrefix("level."), 2);
    EXPECT_FALSE(PlayerPrefs::HasKey("level.1.best"));
    EXPECT_FALSE(PlayerPrefs::HasKey("level.2.name"));
    EXPECT_TRUE(PlayerPrefs::HasKey("level"));
    EXPECT_TRUE(PlayerPrefs::HasKey("NorvaGraphicsQuality"));
    // The prefix is mapped as keys are.
    EXPECT_EQ(PlayerPrefs::DeleteKeysWithPrefix("a@b."), 1);
    EXPECT_EQ(PlayerPrefs::DeleteKeysWithPrefix("none."), 0);
    // The deletion is durable like any other change.
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::ReloadFromDisk();
    EXPECT_FALSE(PlayerPrefs::HasKey("level.2.name"));
    EXPECT_EQ(PlayerPrefs::GetString("NorvaGraphicsQuality"), "2");
}

// Run only by SyncedValuesReadBackInAnotherProcess, in a process of its own.
TEST_F(PlayerPrefsTest, DISABLED_SecondProcessReadsTheSyncedValues)
{
    // These must match what the parent test sets. The fixture takes the parent's folder from the
    // environment, so the values can come from the file alone.
    EXPECT_EQ(PlayerPrefs::GetInt("negative", 0), -5);
    EXPECT_EQ(PlayerPrefs::GetInt("large", 0), INT32_MAX);
    EXPECT_EQ(PlayerPrefs::GetFloat("float", 0.0f), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("utf8"), "gr\xc3\xbc\xc3\x9f <&>");
    // Stored as an integer, it still refuses to be read as a float: the kind survives the file
    // too.
    EXPECT_EQ(PlayerPrefs::GetFloat("negative", 9.0f), 9.0f);
}

TEST_F(PlayerPrefsTest, SyncedValuesReadBackInAnotherProcess)
{
    PlayerPrefs::SetInt("negative", -5);
    PlayerPrefs::SetInt("large", INT32_MAX);
    PlayerPrefs::SetFloat("float", 0.25f);
    // Bytes beyond ASCII and the characters that XML reserves, which must come back unchanged.
    PlayerPrefs::SetString("utf8", "gr\xc3\xbc\xc3\x9f <&>");
    ASSERT_TRUE(PlayerPrefs::Sync());

    // A real second process: nothing of this one's memory can answer for the file.
    std::string self(4096, '\0');
    // readlink adds no terminator, so the text is cut to the length it returned.
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    self.resize(size_t(length));
    std::string filter = "--gtest_filter=PlayerPrefsTest.DISABLED_SecondProcessReadsTheSyncedValues";
    std::string disabled = "--gtest_also_run_disabled_tests";
    // posix_spawn wants writable strings and a null at the end. Both flags are needed: the filter
    // picks the test, and without the second flag it would be skipped as disabled.
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    // Set before the spawn, because the child gets this process's environment. It is removed after
    // the wait, or the next fixture here would take the folder for its own parent's.
    setenv("NORVA_PREFS_PARENT_DATA", m_Folder.c_str(), 1);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    unsetenv("NORVA_PREFS_PARENT_DATA");
    // A child ended by a signal has no exit status, so this comes before reading it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PlayerPrefsTest, UnreadableStoresAreKeptAsideUnderNamesOfTheirOwn)
{
    const std::string path = PlayerPrefs::GetStorePath();
    // Far deeper than a parser that calls itself for each level could be expected to survive on
    // its stack.
    const std::string nestedBinary = NestedBinaryPlist(100000);
    const std::string nestedXml = NestedXmlPlist(100000);
    // 20 bytes hold the header, the dictionary, the key and the array's marker; the array's
    // reference and the whole trailer are gone.
    const std::string truncated = NestedBinaryPlist(1).substr(0, 20);
    // Closing tags that the parser never sees, before nesting it does see.
    std::string closings;
    // Two more than the arrays opened later, to match the dictionary and the plist as well.
    // Counting these tags would hide the real depth.
    for (int i = 0; i < 100002; ++i)
        closings += "</array>";
    const std::string hiddenInComment = NestedXmlPlist(100000, "<!-- " + closings + " -->");
    const std::string hiddenInCdata =
        "<plist><dict><key>s</key><string><![CDATA[</array></array>]]></string><key>k</key><array><array><integer>1</integer></array></array></dict></plist>";
    const std::string hiddenInInstruction = NestedXmlPlist(2, "<?note \"?>\" </array></array></array> ?>");
    // Here the closing tags are part of an attribute's value and close nothing.
    const std::string hiddenInAttribute = "<plist><dict note=\"</array></array>\"><key>k</key><array><array/></array></dict></plist>";
    // The order matters: a case's index is also the number in the name its file is set aside
    // under. Even one array inside the dictionary is refused, as are a list at the top and a file
    // that breaks off.
    const std::string cases[] = {"not a property list", std::string("bplist00\xff\xff\xff"), "<?xml version=\"1.0\"?><plist><array/></plist>",
                                 nestedBinary, nestedXml, truncated, NestedBinaryPlist(1), hiddenInComment, hiddenInCdata,
                                 hiddenInInstruction, hiddenInAttribute, NestedXmlPlist(2, "</array></array></array>")};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        WriteFile(path, cases[i]);
        PlayerPrefs::ReloadFromDisk();
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        // This first access after the reload does the loading, so the log capture and the clock
        // are set up just before it.
        EXPECT_FALSE(PlayerPrefs::HasKey("k")) << i;
        // The time limit catches a depth check whose cost grows much faster than the file.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << i;
        EXPECT_TRUE(log.Contains("is unreadable")) << i;
        // The first damaged file gets ".corrupt". Later ones find that name taken and are
        // numbered, so case 3 becomes ".corrupt.3" and no earlier one is lost.
        const std::string aside = i == 0 ? path + ".corrupt" : path + ".corrupt." + std::to_string(i);
        EXPECT_EQ(ReadFile(aside), cases[i]) << i;
        // The file was moved, not copied, which leaves the path free for the next save.
        EXPECT_FALSE(std::filesystem::exists(path)) << i;
        // Saving what was loaded works: nothing too deep was taken in.
        PlayerPrefs::SetInt("after", int32_t(i));
        EXPECT_TRUE(PlayerPrefs::Sync()) << i;
    }
    // The store works on: a new file replaces the damaged one.
    PlayerPrefs::SetInt("fresh", 1);
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::ReloadFromDisk();
    EXPECT_EQ(PlayerPrefs::GetInt("fresh", 0), 1);
}

// Comments, CDATA sections, processing instructions and the document type
// of a hand-edited store are read past, not counted.
TEST_F(PlayerPrefsTest, FlatStoresWithCommentsAndCdataLoad)
{
    WriteFile(PlayerPrefs::GetStorePath(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><!-- <dict><array> -->"
              "<dict><key>text</key><string><![CDATA[<array><dict>]]></string><key>empty</key><string/></dict></plist>");
    PlayerPrefs::ReloadFromDisk();
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetString("text"), "<array><dict>");
    // An empty string is a value: the key exists.
    EXPECT_TRUE(PlayerPrefs::HasKey("empty"));
    EXPECT_FALSE(log.Contains("is unreadable"));
}

TEST_F(PlayerPrefsTest, AFifoInPlaceOfTheStoreIsNotWaitedOn)
{
    const std::string path = PlayerPrefs::GetStorePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    LogCapture log;
    EXPECT_EQ(PlayerPrefs::GetInt("k", 3), 3);
    EXPECT_TRUE(log.Contains("is unreadable"));
    // Like a damaged file it no longer stands at the store's path.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PlayerPrefsTest, AnInterruptedSaveLeavesNothingBehind)
{
    const std::string path = PlayerPrefs::GetStorePath();
    PlayerPrefs::SetInt("level", 1);
    ASSERT_TRUE(PlayerPrefs::Sync());
    // What a save killed between writing and renaming leaves.
    WriteFile(path + ".tmp", "half a file");
    PlayerPrefs::ReloadFromDisk();
    EXPECT_EQ(PlayerPrefs::GetInt("level", 0), 1);
    // Checked before the next save, so it is the load that removes the leftover, and the real
    // store is what was read.
    EXPECT_EQ(StoreFolderEntries(), std::vector<std::string>{"PlayerPrefs.plist"});
    PlayerPrefs::SetInt("level", 2);
    ASSERT_TRUE(PlayerPrefs::Sync());
    EXPECT_EQ(StoreFolderEntries(), std::vector<std::string>{"PlayerPrefs.plist"});
}

TEST_F(PlayerPrefsTest, FailedSyncLeavesThePreviousFileIntact)
{
    PlayerPrefs::SetInt("level", 1);
    ASSERT_TRUE(PlayerPrefs::Sync());
    PlayerPrefs::SetInt("level", 2);
    // The save now gets as far as its last step and fails there, which is the point where a new
    // file exists beside the old one.
    PlayerPrefs::SetRenameFunction(&FailRename);
    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Sync());
        EXPECT_TRUE(log.Contains("Could not write the player preferences file"));
    }
    PlayerPrefs::SetRenameFunction(nullptr);
    // No half-written file is left beside the store.
    EXPECT_EQ(StoreFolderEntries(), std::vector<std::string>{"PlayerPrefs.plist"});
    // Drops the unsaved 2 from memory, so the 1 can come from the file alone.
    PlayerPrefs::ReloadFromDisk();
    EXPECT_EQ(PlayerPrefs::GetInt("level", 0), 1);
}

// A store that exists but cannot be opened is not written over with the
// empty content the failed read gave.
TEST_F(PlayerPrefsTest, AStoreThatCannotBeReadIsNeverWrittenOver)
{
    PlayerPrefs::SetInt("level", 7);
    ASSERT_TRUE(PlayerPrefs::Sync());
    const std::string path = PlayerPrefs::GetStorePath();
    const std::string before = ReadFile(path);
    // Without permissions the file is present but cannot be opened by an ordinary user, unlike a
    // store that is missing or damaged.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);

    // Shared by both branches. The reload makes this process meet the unreadable file, the set
    // changes memory alone, and Sync has to answer false.
    auto writeOver = [] {
        PlayerPrefs::ReloadFromDisk();
        PlayerPrefs::SetInt("level", 1);
        return PlayerPrefs::Sync();
    };
    // Permission bits do not stop the superuser, so under that account the check needs a process
    // with fewer rights.
    if (geteuid() != 0)
    {
        LogCapture log;
        EXPECT_FALSE(writeOver());
        EXPECT_TRUE(log.Contains("could not be read at start"));
    }
    else
    {
        // The superuser reads any file: an unprivileged child meets the refusal.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The group goes first: once the user is changed, the process may no longer change its
            // group. Exit code 3 keeps a failed change apart from a failed check.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            LogCapture log;
            // _exit ends the child without running the fixture's TearDown, which would delete the
            // folder the parent still uses.
            _exit(!writeOver() && log.Contains("could not be read at start") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Permissions come back first, or the comparison below could not read the file. Its bytes must
    // still be those of the store holding 7.
    chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadFile(path), before);
}
