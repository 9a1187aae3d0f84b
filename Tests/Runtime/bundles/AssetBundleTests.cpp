// The bundle object's stored form, its preload lookups and the folder its
// files sit in below "archive:/".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/bundles/AssetBundle.h"
#include "Runtime/player/settings/SettingsSerializeTypes.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"

namespace
{
// Bundles come from Object::Produce, so they have to end through DestroyObject and not through a
// plain delete.
struct BundleDeleter
{
    void operator()(AssetBundle* bundle) const { DestroyObject(bundle); }
};
typedef std::unique_ptr<AssetBundle, BundleDeleter> BundlePtr;

BundlePtr NewBundle()
{
    return BundlePtr(static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), kInstanceIDNone, kMemBaseObject, kCreateOnMainThread)));
}

// The index is the first slot in the bundle's preload table and the size is the number of slots,
// so Info(0, 2, id) covers slots 0 and 1.
AssetInfo Info(int32_t index, int32_t size, InstanceID asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset.SetInstanceID(asset);
    return info;
}

void Fill(AssetBundle& bundle)
{
    bundle.SetName("characters");
    // Slots 0 to 3 hold 2002, 2004, 2006 and 2008; the ranges below refer to these positions.
    for (InstanceID id : {2002, 2004, 2006, 2008})
        bundle.m_PreloadTable.push_back(PPtr<Object>(id));
    // Two equal keys, both naming asset 2002: the first one's range counts.
    bundle.m_Container.emplace("assets/hero.prefab", Info(0, 2, 2002));
    bundle.m_Container.emplace("assets/hero.prefab", Info(2, 2, 2002));
    // Asset 2010 is not in the preload table, and its range is empty although its index is a valid
    // slot.
    bundle.m_Container.emplace("assets/a.mat", Info(3, 0, 2010));
    bundle.m_MainAsset = Info(0, 1, 2002);
    bundle.m_RuntimeCompatibility = 1;
    bundle.m_AssetBundleName.Assign("characters", kMemString);
    bundle.m_Dependencies.resize(2);
    bundle.m_Dependencies[0].Assign("materials", kMemString);
    bundle.m_Dependencies[1].Assign("shared", kMemString);
    bundle.m_IsStreamedSceneAssetBundle = true;
    // CollectPreloadData answers from this lookup, so it must be rebuilt after each change to the
    // container by hand.
    bundle.RebuildAssetLookup();
}

// The first stored form: a name, assets without preload ranges and a main asset.
struct StoredPairV1
{
    std::string first;
    PPtr<Object> second;
    static const char* GetTypeString() { return "pair"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
// Writes the old layout, from which the test below builds both the bytes and their type tree. The
// order and names of the fields are the format, so they must not follow later changes to
// AssetBundle.
struct StoredBundleV1
{
    std::string m_Name = "old";
    StoredMap<StoredPairV1> m_Container;
    PPtr<Object> m_MainAsset;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
    }
};
} // namespace

// These are the values straight from Produce, before anything is read. The layout test below
// relies on the compatibility of 1.
TEST(AssetBundleTest, AFreshBundleIsCompatibleAndHidden)
{
    BundlePtr bundle = NewBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_EQ(bundle->GetHideFlags(), 61u);
    EXPECT_TRUE(bundle->ClassTraitA());
    EXPECT_EQ(bundle->GetArchiveStorage(), nullptr);
}

TEST(AssetBundleTest, StoredFormRoundTripsByteForByte)
{
    BundlePtr original = NewBundle();
    Fill(*original);
    const Bytes written = WriteValue(*original);

    BundlePtr read = NewBundle();
    ReadValueWith<BinaryReadTransfer>(written, *read);
    // Writing the copy again and comparing all the bytes also covers stored fields that have no
    // check of their own here.
    EXPECT_EQ(WriteValue(*read), written);
    // Both entries with the key "assets/hero.prefab" survive; a container with unique keys would
    // hold 2.
    EXPECT_EQ(read->m_Container.size(), 3u);
    EXPECT_STREQ(read->m_AssetBundleName.c_str(), "characters");
    ASSERT_EQ(read->m_Dependencies.size(), 2u);
    EXPECT_STREQ(read->m_Dependencies[1].c_str(), "shared");
    EXPECT_TRUE(read->m_IsStreamedSceneAssetBundle);
    EXPECT_EQ(read->m_RuntimeCompatibility, 1u);

    // The lookup is rebuilt by the read: the first entry of a shared asset wins.
    std::vector<InstanceID> preload;
    EXPECT_TRUE(read->CollectPreloadData(2002, preload));
    // The first entry's range, slots 0 and 1, gives 2002 and 2004. The second entry would have
    // given 2006 and 2008.
    EXPECT_EQ(preload, (std::vector<InstanceID>{2002, 2004}));
}

TEST(AssetBundleTest, StoredLayoutStartsWithTheNameAndAlignsTheFlag)
{
    BundlePtr bundle = NewBundle();
    bundle->SetName("ab");
    bundle->m_IsStreamedSceneAssetBundle = true;
    const Bytes bytes = WriteValue(*bundle);
    // name (4 + 2, aligned to 8), preload count, container count, main
    // asset (2 ints + reference of 4 + 8), compatibility, bundle name,
    // dependency count, flag aligned to 4.
    ASSERT_EQ(bytes.size(), 8u + 4 + 4 + 20 + 4 + 4 + 4 + 4);
    // By the sizes above, the name's length is at 0, the preload count at 8, the container count
    // at 12, the main asset at 16, the compatibility at 36, the bundle name at 40, the dependency
    // count at 44 and the flag at 48, for 52 bytes in all.
    EXPECT_EQ(ReadU32(bytes, 0), 2u);
    EXPECT_EQ(ReadU32(bytes, 36), 1u);
    EXPECT_EQ(bytes[48], 1u);
}

TEST(AssetBundleTest, PreloadLookupKeepsInsideTheTable)
{
    BundlePtr bundle = NewBundle();
    Fill(*bundle);
    // The 7 is there beforehand to show that results are appended and the list is never cleared.
    std::vector<InstanceID> preload{7};
    // An entry of size 0 answers true and appends nothing.
    EXPECT_TRUE(bundle->CollectPreloadData(2010, preload));
    EXPECT_EQ(preload, (std::vector<InstanceID>{7}));
    // An unknown asset answers false and leaves the list alone, which sets it apart from a known
    // asset with nothing to preload.
    EXPECT_FALSE(bundle->CollectPreloadData(4242, preload));
    EXPECT_EQ(preload.size(), 1u);
    // A range from damaged data is cut at the table's end.
    bundle->m_Container.clear();
    bundle->m_Container.emplace("x", Info(3, 1000000, 3000));
    bundle->m_Container.emplace("y", Info(-1, 3, 3002));
    // The preload table from Fill stays; only the lookup has to learn the two new entries.
    bundle->RebuildAssetLookup();
    EXPECT_TRUE(bundle->CollectPreloadData(3000, preload));
    // The range starts at slot 3, the last of four, so only 2008 is added out of the million asked
    // for.
    EXPECT_EQ(preload, (std::vector<InstanceID>{7, 2008}));
    EXPECT_TRUE(bundle->CollectPreloadData(3002, preload));
    // Slots -1 to 1 are asked for. The part below 0 is dropped and not shifted upwards, so slots 0
    // and 1 add 2002 and 2004, but slot 2 does not follow.
    EXPECT_EQ(preload, (std::vector<InstanceID>{7, 2008, 2002, 2004}));
}

TEST(AssetBundleTest, FirstStoredFormReadsItsAssetsAndLeavesTheRest)
{
    StoredBundleV1 stored;
    stored.m_Container.push_back(StoredPairV1{"assets/one.prefab", PPtr<Object>(4000)});
    stored.m_Container.push_back(StoredPairV1{"assets/two.prefab", PPtr<Object>(4002)});
    stored.m_MainAsset.SetInstanceID(4000);
    // The tree describes the old layout, so the conversion can match fields by name and cope with
    // those the old form lacks.
    const TypeTree tree = BuildTypeTree(stored, "AssetBundle");
    const Bytes bytes = WriteValue(stored);

    BundlePtr bundle = NewBundle();
    ConvertValue(bytes, tree, *bundle, "AssetBundle");
    EXPECT_STREQ(bundle->GetName(), "old");
    ASSERT_EQ(bundle->m_Container.size(), 2u);
    for (const auto& [path, info] : bundle->m_Container)
    {
        // The old pairs carry no range, so index and size both come out as 0.
        EXPECT_EQ(info.preloadIndex, 0);
        EXPECT_EQ(info.preloadSize, 0);
    }
    EXPECT_EQ(bundle->m_Container.begin()->second.asset.GetInstanceID(), 4000);
    EXPECT_EQ(bundle->m_MainAsset.asset.GetInstanceID(), 4000);
    EXPECT_EQ(bundle->m_MainAsset.preloadSize, 0);
    EXPECT_TRUE(bundle->m_PreloadTable.empty());
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "");
    EXPECT_TRUE(bundle->m_Dependencies.empty());
    // A converted old bundle ends up with 0, not with the 1 that a fresh one starts with.
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    std::vector<InstanceID> preload;
    // The asset is known, so the answer is true even though its range is empty.
    EXPECT_TRUE(bundle->CollectPreloadData(4002, preload));
    EXPECT_TRUE(preload.empty());
}

TEST(AssetBundleTest, DirectoryPrefixFollowsTheFirstNodeName)
{
    // A name starting with "CAB-" or "CustomAssetBundle-" becomes the folder as it stands, while
    // "BuildPlayer-level1.x" loses its extension first. Matching is case-sensitive, and other
    // names, the empty one included, give no prefix.
    const struct
    {
        const char* node;
        const char* prefix;
    } cases[] = {
        {"CAB-abc", "CAB-abc/"},
        {"CAB-0123456789abcdef", "CAB-0123456789abcdef/"},
        {"CustomAssetBundle-1", "CustomAssetBundle-1/"},
        {"BuildPlayer-level1.x", "BuildPlayer-level1/"},
        {"cab-abc", ""},
        {"buildplayer-level1.x", ""},
        {"", ""},
        {"level0", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetBundleDirectoryPrefix(c.node), c.prefix) << c.node;
        // Without a prefix the path is just "archive:/", so such a bundle's files sit at the root.
        EXPECT_EQ(GetBundleArchivePath(c.node), std::string("archive:/") + c.prefix) << c.node;
    }
}
