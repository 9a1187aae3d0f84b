/*
 * Runs a TagManager through its built-in names, its stored form and its sorting layers. Tests that
 * need stored data fill a structure by hand, turn it into bytes, let the manager read them and
 * then look up names and numbers in both directions. One test also writes the manager out again
 * and reads the result into the same independent structure. Data of version 1 takes another way
 * in, through a type tree and a conversion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/core/tags/TagManager.h"
#include "Runtime/core/utility/Format.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The stored form of the manager, written independently of its own transfer.
struct StoredTags
{
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    std::vector<SortingLayerEntry> sortingLayers;
    template<class T>
    void Transfer(T& transfer)
    {
        // Version 2 keeps the layers in one array, while the version 1 structure below sets no
        // version and has a field per layer.
        transfer.SetVersion(2);
        // Load passes on bare bytes without a type tree, so the order and types of these fields
        // have to agree with the manager's own transfer.
        transfer.Transfer(tags, "tags");
        transfer.Transfer(layers, "layers");
        transfer.Transfer(sortingLayers, "m_SortingLayers");
    }
};

// Version 1: one field per layer.
struct StoredTagsVersion1
{
    std::vector<std::string> tags;
    std::string names[32];
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(tags, "tags");
        // The index picks the prefix: 7 gives "Builtin Layer 7", 8 gives "User Layer 8". The
        // formatted string is a temporary that lives until the transfer call ends.
        for (int i = 0; i < 32; ++i)
            transfer.Transfer(names[i], Format(i < 8 ? "Builtin Layer %d" : "User Layer %d", i).c_str());
    }
};

SortingLayerEntry Entry(const char* name, uint32_t id)
{
    SortingLayerEntry entry;
    entry.name = name;
    entry.uniqueID = id;
    return entry;
}

class TagManagerTest : public testing::Test
{
protected:
    // Every test gets a manager of its own, so names registered by one test can't reach another.
    void SetUp() override { m_Manager = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateOnMainThread)); }
    void TearDown() override { DestroyObject(m_Manager); }

    void Load(StoredTags& stored)
    {
        const Bytes bytes = WriteValue(stored);
        TestBlockSource source(bytes, 256);
        source.SetLength(bytes.size());
        BinaryReadTransfer transfer(0, kMemBaseObject);
        transfer.GetCachedReader().InitRead(source, 0, bytes.size());
        m_Manager->TransferRead(transfer);
        // The reader has to stop exactly at the end. A field read too often or left out would show
        // here even if the names looked right.
        EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
    }

    TagManager* m_Manager = nullptr;
};
}

TEST_F(TagManagerTest, ResetRegistersTheBuiltInNames)
{
    EXPECT_EQ(m_Manager->StringToTag("Untagged"), 0);
    EXPECT_EQ(m_Manager->StringToTag("Player"), 6);
    // Lookup is case sensitive, and an unknown name gives -1.
    EXPECT_EQ(m_Manager->StringToTag("player"), -1);
    EXPECT_TRUE(m_Manager->TagToString(4).empty());
    EXPECT_EQ(m_Manager->TagToString(7), "GameController");
    EXPECT_EQ(m_Manager->NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(m_Manager->NameToLayer("Water"), 4);
    // Layer 3 has an empty name, yet the empty name finds no layer here. Loading stored layers
    // changes that, see StoredLayersNameOnlyUserLayers.
    EXPECT_EQ(m_Manager->NameToLayer(""), -1);
    EXPECT_TRUE(m_Manager->LayerToName(3).empty());
    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 1u);
    EXPECT_EQ(m_Manager->GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(m_Manager->GetSortingLayers()[0].uniqueID, 0u);
}

TEST_F(TagManagerTest, StoredTagsAreNumberedFrom20000AndWrittenBack)
{
    StoredTags stored;
    stored.tags = {"Enemy", "Coin"};
    Load(stored);
    EXPECT_EQ(m_Manager->StringToTag("Enemy"), 20000);
    EXPECT_EQ(m_Manager->StringToTag("Coin"), 20001);
    EXPECT_EQ(m_Manager->TagToString(20001), "Coin");

    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer write(kSerializeGameRelease);
    write.GetCachedWriter().InitWrite(memory);
    m_Manager->TransferWrite(write);
    // Writing has to be completed before CopyTo, so that what the cached writer still holds is
    // part of the copy.
    write.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    StoredTags back;
    ReadValueWith<BinaryReadTransfer>(Bytes(out.begin(), out.end()), back);
    // Only the two loaded tags come back: the built-in ones such as "Player" are not written.
    // Layers differ, as all 32 are written with the built-in names among them.
    EXPECT_EQ(back.tags, (std::vector<std::string>{"Enemy", "Coin"}));
    ASSERT_EQ(back.layers.size(), 32u);
    EXPECT_EQ(back.layers[5], "UI");
    ASSERT_EQ(back.sortingLayers.size(), 1u);
}

TEST_F(TagManagerTest, StoredTagRepeatingABuiltInNameKeepsTheBuiltInNumber)
{
    LogCapture capture;
    StoredTags stored;
    stored.tags = {"Player"};
    Load(stored);
    EXPECT_EQ(m_Manager->StringToTag("Player"), 6);
    // The two directions differ here. The name leads to 6, but 20000 still leads to the name, so
    // the repeated tag keeps its place in the numbering.
    EXPECT_EQ(m_Manager->TagToString(20000), "Player");
    EXPECT_EQ(capture.Count("Default GameObject Tag: Player already registered"), 1u);
}

TEST_F(TagManagerTest, StoredLayersNameOnlyUserLayers)
{
    StoredTags stored;
    stored.layers.assign(32, "");
    // Slot 0 is built in, so this name is dropped and layer 0 stays "Default". The same name in
    // slot 8 is taken.
    stored.layers[0] = "Ground";
    stored.layers[8] = "Ground";
    stored.layers[9] = "Sky";
    Load(stored);
    EXPECT_EQ(m_Manager->LayerToName(0), "Default");
    EXPECT_EQ(m_Manager->LayerToName(8), "Ground");
    EXPECT_EQ(m_Manager->NameToLayer("Sky"), 9);
    // The first empty user layer owns the empty name.
    EXPECT_EQ(m_Manager->NameToLayer(""), 10);

    // Capturing starts after the load, so the count covers just the lookup of layer 32, one past
    // the last valid index.
    LogCapture capture;
    EXPECT_TRUE(m_Manager->LayerToName(32).empty());
    EXPECT_EQ(capture.Count("Layer index out of bounds"), 1u);
}

TEST_F(TagManagerTest, SortingLayerValuesAreRelativeToDefault)
{
    StoredTags stored;
    // A layer's value is its position minus the position of Default. Default is at 1 here, so Back
    // gets 0 - 1 = -1 and Front gets 2 - 1 = 1.
    stored.sortingLayers = {Entry("Back", 7), Entry("Default", 0), Entry("Front", 9)};
    Load(stored);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(7), -1);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(9), 1);
    // An unknown id gives 0, the same value as Default. IsSortingLayerUniqueIDValid is what tells
    // the two apart.
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(5), 0);
    EXPECT_FALSE(m_Manager->IsSortingLayerUniqueIDValid(5));
    EXPECT_TRUE(m_Manager->IsSortingLayerUniqueIDValid(9));
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName("Front"), 9u);
    EXPECT_EQ(m_Manager->GetSortingLayerUniqueIDFromName(""), 0u);
}

TEST_F(TagManagerTest, SortingLayersWithoutDefaultGetItAtTheFront)
{
    StoredTags stored;
    stored.sortingLayers = {Entry("Back", 7), Entry("Front", 9)};
    Load(stored);
    const auto& layers = m_Manager->GetSortingLayers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].name, "Default");
    EXPECT_EQ(layers[0].uniqueID, 0u);
    EXPECT_EQ(layers[1].name, "Back");
    // Default was put in at position 0 and moved Back to 1, so its value is 1 - 0 = 1, where the
    // test above had -1.
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(7), 1);
    EXPECT_EQ(m_Manager->GetSortingLayerValueFromUniqueID(9), 2);
}

TEST_F(TagManagerTest, VersionOneDataNamesUserLayersFromTheirOwnFields)
{
    StoredTagsVersion1 stored;
    // Slot 1 is built in, so this name must be ignored in version 1 data as well.
    stored.names[1] = "Ignored";
    stored.names[8] = "Ground";
    const Bytes bytes = WriteValue(stored);
    // The old bytes don't have the current layout. The tree built from the old structure describes
    // them, so the conversion can find each field by its name.
    TypeTree tree = BuildTypeTree(stored, "TagManager");
    ConvertValue(bytes, tree, *m_Manager, "TagManager");
    EXPECT_EQ(m_Manager->LayerToName(8), "Ground");
    EXPECT_EQ(m_Manager->LayerToName(1), "TransparentFX");
    // Missing sorting layers: the defaults stay.
    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 1u);
}
