/*
 * Checks how build settings are stored, read back and queried. Settings are filled, written to
 * bytes or JSON and read into a second object, through direct, byte-swapped and
 * type-tree-converting readers, and the copy is compared with the source or with hand-built bytes.
 * Reading also sorts the hash maps and judges the version; refused data calls an exit function,
 * which the fixture replaces with one that records the status. A status of -1 therefore means that
 * the data was accepted. The remaining tests cover scene lookup, level names, asset paths and
 * version parsing.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/core/object/ClassIDs.h"
#include "Runtime/core/utility/LabelledString.h"
#include "Runtime/core/utility/Version.h"
#include "Runtime/player/settings/BuildSettings.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/typetree/TypeTree.h"
#include "Tests/Runtime/player/SettingsTestSupport.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Holds -1 until the exit function is called, a value that differs from the 1 passed on refusal.
int s_ExitStatus = -1;
void RecordExit(int status)
{
    s_ExitStatus = status;
}

class BuildSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_ExitStatus = -1;
        // The recorder returns to its caller, so a refused read runs on to its end and the test
        // can look at the result.
        SetIncompatibleBuildExitFunction(&RecordExit);
    }
    void TearDown() override { SetIncompatibleBuildExitFunction(nullptr); }
};

// Stored data that carries nothing but the scene list.
struct ScenesOnlyLayout
{
    std::vector<std::string> scenes = {"Assets/A.norva"};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scenes, "scenes");
    }
};

// A class ID no class of this runtime has.
constexpr int32_t kUnregisteredClassID = 123456;

// Keys of every kind: a class this runtime lacks, a registered one and none.
void FillClassHashKeys(BuildSettings& settings)
{
    settings.m_Version = "5.0.0a1";
    // The keys are added in the order unregistered, GameObject, null, which isn't the order they
    // have after reading, so the sort has something to do.
    settings.runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassIDOrUnregistered(kUnregisteredClassID), Hash128(3, 3)});
    settings.runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassID(ClassID::GameObject), Hash128(1, 1)});
    settings.runtimeClassHashes.push_back(RuntimeClassHashPair{nullptr, Hash128(9, 9)});
    settings.m_GraphicsAPIs = {16, 8};
}

// FillClassHashKeys' settings as stored, in either byte order.
Bytes ClassHashKeyBytes(bool bigEndian)
{
    // Built by hand and not by the writer, so that the byte order can be chosen and the layout is
    // checked independently. Lists and maps are a four-byte count followed by their elements,
    // hence the 3 before the pairs and the 2 before 16 and 8.
    ByteBuilder bytes(bigEndian);
    bytes.Int(0).Int(0).Int(0);
    bytes.Bool(false).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(false).Align();
    bytes.String("5.0.0a1").String("");
    // A null type is stored as class ID -1.
    const std::pair<int32_t, Hash128> pairs[] = {{kUnregisteredClassID, Hash128(3, 3)}, {ClassID::GameObject, Hash128(1, 1)}, {-1, Hash128(9, 9)}};
    bytes.Int(3);
    for (const auto& [classID, hash] : pairs)
        bytes.Int(classID).Raw(hash.u64, 16);
    bytes.Int(0);
    bytes.Int(2).Int(16).Int(8);
    return bytes.Get();
}

// Expects the three pairs of FillClassHashKeys after reading: the null key first and the
// unregistered class last. A failing ASSERT leaves only this helper and not the calling test, and
// the label tells which reader was at work.
void ExpectClassHashKeys(const BuildSettings& settings, const std::string& where)
{
    ASSERT_EQ(settings.runtimeClassHashes.size(), 3u) << where;
    EXPECT_EQ(settings.runtimeClassHashes[0].first, nullptr) << where;
    EXPECT_EQ(settings.runtimeClassHashes[0].second, Hash128(9, 9)) << where;
    EXPECT_EQ(settings.GetRuntimeClassHash(FindTypeByClassID(ClassID::GameObject)), Hash128(1, 1)) << where;
    const TypeRecord* unregistered = settings.runtimeClassHashes[2].first;
    // A class this runtime lacks keeps its ID in a record of its own. If it became null, it could
    // not be told from the entry with no class.
    ASSERT_NE(unregistered, nullptr) << where;
    EXPECT_EQ(unregistered->classID, kUnregisteredClassID) << where;
    EXPECT_EQ(settings.runtimeClassHashes[2].second, Hash128(3, 3)) << where;
    // Fields after the map are found where they should be.
    EXPECT_EQ(settings.m_GraphicsAPIs, (std::vector<int32_t>{16, 8})) << where;
}

// The layout before the class-hash key was named "Type*": the key an "int".
struct IntKeyedClassHash
{
    int32_t first = -1;
    Hash128 second;
    // Gives the element the same type name, "pair", as in the current layout, so that the two
    // trees differ in the type of the key.
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        StoredHash128 hash{second};
        transfer.Transfer(hash, "second");
    }
};

// Holds just the fields the test needs, under the names BuildSettings uses, because conversion
// finds stored fields by name. The version has to be among them, since data without one is
// refused.
struct IntKeyedLayout
{
    std::string m_Version = "5.0.0a1";
    StoredMap<IntKeyedClassHash> runtimeClassHashes;
    std::vector<int32_t> m_GraphicsAPIs = {16, 8};
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Version, "m_Version");
        transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
        transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    }
};
} // namespace

TEST_F(BuildSettingsTest, GoldenByteLayout)
{
    ScopedManager<BuildSettings> settings;
    settings->scenes = {"Assets/A.norva"};
    settings->m_Version = "5.0.0a1";
    settings->runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassID(ClassID::GameObject), Hash128(0x0102030405060708ull, 0x1112131415161718ull)});
    settings->m_GraphicsAPIs = {11};

    // Each 64-bit half is stored with its lowest byte first, so 0x0102030405060708 begins with 8
    // and ends with 1, and the second half follows in the same way.
    const uint8_t hashBytes[16] = {8, 7, 6, 5, 4, 3, 2, 1, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11};
    ByteBuilder expected;
    expected.Int(1).String("Assets/A.norva").Int(0).Int(0);
    expected.Bool(false).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(true).Bool(false).Align();
    expected.String("5.0.0a1").String("");
    expected.Int(1).Int(ClassID::GameObject).Raw(hashBytes, 16);
    expected.Int(0);
    expected.Int(1).Int(11);
    EXPECT_EQ(WriteValue(*settings), expected.Get());
}

// The class-hash key is a four-byte "Type*", the value a "Hash128" of sixteen bytes.
TEST_F(BuildSettingsTest, GoldenTypeTreeOfTheHashMaps)
{
    ScopedManager<BuildSettings> settings;
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    struct Case
    {
        const char* path;
        const char* type;
        int32_t byteSize;
    };
    // A size of -1 marks the map, whose length varies. A pair has the fixed size 4 + 16 = 20.
    const Case cases[] = {
        {"runtimeClassHashes", "map", -1},
        {"runtimeClassHashes.Array.data", "pair", 20},
        {"runtimeClassHashes.Array.data.first", "Type*", 4},
        {"runtimeClassHashes.Array.data.second", "Hash128", 16},
        {"scriptHashes.Array.data.first", "Hash128", 16},
        {"scriptHashes.Array.data.second", "Hash128", 16},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator node = TypeTree::FindNodeByPath(tree.Root(), c.path);
        ASSERT_FALSE(node.IsNull()) << c.path;
        EXPECT_STREQ(node.Type(), c.type) << c.path;
        EXPECT_EQ(node.GetNode().byteSize, c.byteSize) << c.path;
    }
    const TypeTreeIterator key = TypeTree::FindNodeByPath(tree.Root(), "runtimeClassHashes.Array.data").Children();
    EXPECT_STREQ(key.Name(), "first");
    // The key is a leaf: it is stored as a plain four-byte value with no nested fields.
    EXPECT_EQ(key.ChildCount(), 0u);
}

// Written with the class's own tree, read back by every reader: the key is
// four bytes (reversed in big-endian data), the hash never reversed.
TEST_F(BuildSettingsTest, ClassHashKeysReadThroughEveryReader)
{
    ScopedManager<BuildSettings> source;
    FillClassHashKeys(*source);
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    const Bytes little = ClassHashKeyBytes(false);
    const Bytes big = ClassHashKeyBytes(true);
    // Ties the hand-built bytes to the real writer before they are read. The big-endian bytes come
    // from the same builder code with only the order changed.
    ASSERT_EQ(WriteValue(*source), little);

    const char* const readers[] = {"binary", "converting", "byte-swapped", "converting byte-swapped"};
    // The index picks both the label and the branch, so the two must stay in step. Readers 0 and 2
    // take the fields straight from the bytes in the order of the current layout; readers 1 and 3
    // are also given the stored type tree.
    for (int reader = 0; reader < 4; ++reader)
    {
        ScopedManager<BuildSettings> copy;
        if (reader == 0)
            ReadValueWith<BinaryReadTransfer>(little, *copy);
        else if (reader == 1)
            ConvertValue(little, tree, *copy, "BuildSettings");
        else if (reader == 2)
            ReadValueWith<SwappedBinaryReadTransfer>(big, *copy);
        else
            ConvertValue(big, tree, *copy, "BuildSettings", kSwapEndianess);
        EXPECT_EQ(s_ExitStatus, -1) << readers[reader];
        ExpectClassHashKeys(*copy, readers[reader]);
    }
}

// Data written while the key was stored as an "int" still reads.
TEST_F(BuildSettingsTest, IntKeyedClassHashesConvert)
{
    IntKeyedLayout old;
    // These are the same pairs in the same order as in FillClassHashKeys, so the shared
    // expectations apply unchanged.
    old.runtimeClassHashes.push_back(IntKeyedClassHash{kUnregisteredClassID, Hash128(3, 3)});
    old.runtimeClassHashes.push_back(IntKeyedClassHash{ClassID::GameObject, Hash128(1, 1)});
    old.runtimeClassHashes.push_back(IntKeyedClassHash{-1, Hash128(9, 9)});
    const TypeTree stored = BuildTypeTree(old, "BuildSettings");
    // Makes sure that the stored tree really names the key an "int"; otherwise the read below
    // would not cover the old layout.
    ASSERT_STREQ(TypeTree::FindNodeByPath(stored.Root(), "runtimeClassHashes.Array.data.first").Type(), "int");

    ScopedManager<BuildSettings> settings;
    ConvertValue(WriteValue(old), stored, *settings, "BuildSettings");
    EXPECT_EQ(s_ExitStatus, -1);
    ExpectClassHashKeys(*settings, "int keys");
}

// In JSON the key is the class ID, a whole number.
TEST_F(BuildSettingsTest, ClassHashKeysRoundTripThroughJson)
{
    ScopedManager<BuildSettings> source;
    FillClassHashKeys(*source);
    JsonWriteTransfer writer(0);
    source->TransferJsonWrite(writer);
    LabelledString text;
    writer.WriteToString(text, false);
    const std::string json = text.c_str();
    // The unregistered class is written by its number. Its hash is written byte by byte, and the
    // first byte of Hash128(3, 3) is 3, the low byte of the first half.
    EXPECT_NE(json.find(R"({"first":123456,"second":{"bytes[0]":3,)"), std::string::npos) << json;
    // A null type appears as -1, as it does in the binary form.
    EXPECT_NE(json.find(R"({"first":-1,)"), std::string::npos) << json;

    ScopedManager<BuildSettings> copy;
    JsonReadTransfer reader(json.c_str(), 0, kMemTempAlloc, false);
    copy->TransferJsonRead(reader);
    EXPECT_EQ(s_ExitStatus, -1);
    ExpectClassHashKeys(*copy, "json");
}

TEST_F(BuildSettingsTest, RoundTripsAndSortsHashesAfterReading)
{
    ScopedManager<BuildSettings> source;
    source->scenes = {"Assets/Scenes/Menu.norva", "Assets/Levels/Menu.norva"};
    source->preloadedPlugins = {"plugin"};
    // Set to false because the flag is true by default, as the golden layout shows for all but the
    // first and last flags; a field that wasn't read would be noticed.
    source->hasSoftShadows = false;
    source->m_Version = "5.4.1f1";
    source->m_AuthToken = "token";
    source->runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassID(ClassID::Transform), Hash128(2, 2)});
    source->runtimeClassHashes.push_back(RuntimeClassHashPair{nullptr, Hash128(9, 9)});
    source->runtimeClassHashes.push_back(RuntimeClassHashPair{FindTypeByClassID(ClassID::GameObject), Hash128(1, 1)});
    // Out of key order: lookups must still find each key.
    source->scriptHashes.push_back(ScriptHashPair{Hash128(5, 0), Hash128(50, 0)});
    source->scriptHashes.push_back(ScriptHashPair{Hash128(3, 0), Hash128(30, 0)});
    source->m_GraphicsAPIs = {16, 11, 8};
    const Bytes written = WriteValue(*source);

    ScopedManager<BuildSettings> copy;
    ReadValueWith<BinaryReadTransfer>(written, *copy);
    EXPECT_EQ(s_ExitStatus, -1);
    EXPECT_EQ(copy->scenes, source->scenes);
    EXPECT_EQ(copy->preloadedPlugins, source->preloadedPlugins);
    EXPECT_FALSE(copy->hasSoftShadows);
    EXPECT_EQ(copy->m_AuthToken, "token");
    EXPECT_EQ(copy->m_GraphicsAPIs, source->m_GraphicsAPIs);
    ASSERT_EQ(copy->runtimeClassHashes.size(), 3u);
    // The null key was added second and comes out first, so the entries were sorted on reading.
    EXPECT_EQ(copy->runtimeClassHashes[0].first, nullptr);
    EXPECT_EQ(copy->GetRuntimeClassHash(FindTypeByClassID(ClassID::Transform)), Hash128(2, 2));
    EXPECT_EQ(copy->GetRuntimeClassHash(FindTypeByClassID(ClassID::GameObject)), Hash128(1, 1));
    // A class with no entry gives a default hash and not an error. The missing script key 4, which
    // lies between the stored 3 and 5, behaves the same way.
    EXPECT_EQ(copy->GetRuntimeClassHash(FindTypeByClassID(ClassID::Behaviour)), Hash128());
    EXPECT_EQ(copy->GetScriptHash(Hash128(3, 0)), Hash128(30, 0));
    EXPECT_EQ(copy->GetScriptHash(Hash128(5, 0)), Hash128(50, 0));
    EXPECT_EQ(copy->GetScriptHash(Hash128(4, 0)), Hash128());
}

TEST_F(BuildSettingsTest, RefusesDataOlderThanTheOldestReadableVersion)
{
    struct Case
    {
        const char* version;
        bool refused;
    };
    // The first alpha of 5.0.0 is still readable and so is a version with no release suffix, while
    // anything from major version 4 or below is refused.
    const Case cases[] = {{"5.0.0a1", false}, {"5.0.0", false}, {"5.0.0b2", false}, {"4.7.2f1", true}, {"1.6.0", true}};
    for (const Case& c : cases)
    {
        ScopedManager<BuildSettings> source;
        source->m_Version = c.version;
        const Bytes written = WriteValue(*source);
        // SetUp runs once for the whole test, so the status has to be reset for each case; a
        // refusal would otherwise carry over into the next.
        s_ExitStatus = -1;
        LogCapture log;
        ScopedManager<BuildSettings> copy;
        ReadValueWith<BinaryReadTransfer>(written, *copy);
        // A refusal passes status 1 and logs the message; an accepted version does neither.
        EXPECT_EQ(s_ExitStatus, c.refused ? 1 : -1) << c.version;
        EXPECT_EQ(log.Contains("Incompatible build settings."), c.refused) << c.version;
    }
}

TEST_F(BuildSettingsTest, DataWithoutAVersionIsRefused)
{
    ScenesOnlyLayout old;
    const TypeTree stored = BuildTypeTree(old, "BuildSettings");
    LogCapture log;
    ScopedManager<BuildSettings> settings;
    ConvertValue(WriteValue(old), stored, *settings, "BuildSettings");
    // The scene list arrives although the data is refused, so the missing version doesn't stop the
    // other fields from being read.
    EXPECT_EQ(settings->scenes, old.scenes);
    EXPECT_EQ(s_ExitStatus, 1);
    EXPECT_TRUE(log.Contains("Incompatible build settings."));
}

TEST_F(BuildSettingsTest, FindsScenesByNameAndPath)
{
    ScopedManager<BuildSettings> settings;
    settings->scenes = {"Assets/Scenes/Menu.norva", "Assets/Levels/Menu.norva"};
    // Matching ignores case and takes a bare name, a path below Assets without the extension, or
    // the full path. "menu" fits both scenes and gives the first, 0; "Levels/Menu" singles out 1;
    // a bare name with its extension, "Menu.norva", matches nothing and gives -1.
    const std::pair<const char*, int32_t> cases[] = {
        {"menu", 0}, {"Levels/Menu", 1}, {"assets/levels/menu.NORVA", 1}, {"Menu.norva", -1}, {"Scenes/Menu", 0}, {"Other", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings->FindSceneBuildIndex(c.first), c.second) << c.first;
}

TEST_F(BuildSettingsTest, LevelNamesFollowTheSceneList)
{
    ScopedManager<BuildSettings> settings;
    settings->scenes = {"a", "b", "c"};
    settings->AwakeAfterLoad(3);
    // Level names come from the position in the list and not from the scene's own name, so the
    // scene "a" is "level0".
    EXPECT_EQ(settings->GetLevelName(0), "level0");
    EXPECT_EQ(settings->GetLevelName(2), "level2");
    // An index below zero or equal to the number of scenes gives an empty string.
    EXPECT_EQ(settings->GetLevelName(-1), "");
    EXPECT_EQ(settings->GetLevelName(3), "");
}

TEST(BuildSettingsPaths, SceneAssetPathsAndVersions)
{
    // The folder and the extension are added only where they are missing, and an existing one is
    // recognized in any case and kept as written. "AssetsX" merely begins with the same letters,
    // so it still gets the prefix.
    EXPECT_EQ(MakeSceneAssetPath("Scenes/Main"), "Assets/Scenes/Main.norva");
    EXPECT_EQ(MakeSceneAssetPath("assets/Main.NORVA"), "assets/Main.NORVA");
    EXPECT_EQ(MakeSceneAssetPath("AssetsX/Main"), "Assets/AssetsX/Main.norva");
    EXPECT_EQ(GetSceneShortPath("Assets/Levels/Menu.norva"), "Levels/Menu");
    // A path outside Assets loses only its extension, since there is no leading folder to strip.
    EXPECT_EQ(GetSceneShortPath("Other/Menu.norva"), "Other/Menu");

    // The letter becomes a number, here 3 for "p", so "5.3.2p4" parses to 5, 3, 2, 3, 4.
    const VersionRecord v = ParseVersion("5.3.2p4");
    EXPECT_EQ((std::vector<int32_t>{v.major, v.minor, v.fix, v.releaseType, v.patch}), (std::vector<int32_t>{5, 3, 2, 3, 4}));
    LogCapture log;
    // Parsing goes from left to right: the 5 is already stored when the hyphen is rejected, so it
    // remains in the result beside the logged error.
    const VersionRecord bad = ParseVersion("5-1");
    EXPECT_EQ(bad.major, 5);
    EXPECT_TRUE(log.Contains("Invalid version provided - separator (.) or end of string expected, got -"));
}
