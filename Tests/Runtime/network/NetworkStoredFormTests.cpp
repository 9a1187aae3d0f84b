// The stored forms of NetworkManager (149) and NetworkView (148) through
// every reader, the prefab map's key order, and the level prefix that is not
// stored.
#include <cstring>

#include "Runtime/network/NetworkView.h"
#include "Tests/Runtime/network/NetworkTestSupport.h"
#include "Tests/Runtime/shaders/StoredFormTestSupport.h"

namespace
{
// The last two words are the same for every key, so a and b alone decide equality and order.
NorvaGUID Key(uint32_t a, uint32_t b)
{
    NorvaGUID guid;
    guid.data[0] = a;
    guid.data[1] = b;
    guid.data[2] = 7;
    guid.data[3] = 8;
    return guid;
}

// The stored bytes of a manager with the given map, in that order.
Bytes ManagerBytes(int32_t debugLevel, float sendRate, const std::vector<std::pair<NorvaGUID, int32_t>>& entries)
{
    // The layout is 12 bytes of header followed by 28 per entry, so a map of two entries takes 68
    // bytes.
    Bytes bytes;
    auto put = [&](const void* data, size_t size) { bytes.insert(bytes.end(), (const uint8_t*)data, (const uint8_t*)data + size); };
    put(&debugLevel, 4);
    put(&sendRate, 4);
    const int32_t count = int32_t(entries.size());
    put(&count, 4);
    for (const auto& [guid, instance] : entries)
    {
        put(guid.data, 16);
        // Without a file to convert for, a reference keeps its instance ID.
        const int32_t fileID = instance;
        const int64_t pathID = 0;
        // The two fields are appended separately because a struct holding them would usually be
        // padded to 16 bytes, where the stored form has 12.
        put(&fileID, 4);
        put(&pathID, 8);
    }
    return bytes;
}
} // namespace

using NetworkStoredFormTest = NetworkTest;

TEST_F(NetworkStoredFormTest, TheManagerRoundTripsThroughEveryReader)
{
    NetworkManager* written = MakeManager(true);
    written->SetDebugLevel(1);
    written->SetSendRate(20.0f);
    // Inserted against key order on purpose: the bytes expected below have Key(1, 9) ahead of
    // Key(2, 1), so the first word outweighs the second.
    written->GetAssetToPrefab()[Key(2, 1)] = PPtr<GameObject>(InstanceID(44));
    written->GetAssetToPrefab()[Key(1, 9)] = PPtr<GameObject>(InstanceID(22));
    const Bytes bytes = WriteObjectBytes(*written);
    EXPECT_EQ(bytes, ManagerBytes(1, 20.0f, {{Key(1, 9), 22}, {Key(2, 1), 44}}));
    const TypeTree tree = ObjectTypeTree(*written, sizeof(NetworkManager));
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        // A new manager for each reader, so no value can be left over from the reader before.
        NetworkManager* read = MakeManager(true);
        ReadStoredForm(reader, bytes, tree, *read);
        EXPECT_EQ(read->GetDebugLevel(), 1);
        EXPECT_EQ(read->GetSendRate(), 20.0f);
        ASSERT_EQ(read->GetAssetToPrefab().size(), 2u);
        EXPECT_EQ(read->GetAssetToPrefab().at(Key(2, 1)).GetInstanceID(), 44);
        read->AwakeAfterLoad(0);
        // This lookup runs the other way, from instance ID to GUID, and is queried after the awake
        // call. The assert keeps the next line from dereferencing null.
        ASSERT_NE(read->FindAssetOfPrefab(22), nullptr);
        EXPECT_EQ(*read->FindAssetOfPrefab(22), Key(1, 9));
    }
}

TEST_F(NetworkStoredFormTest, OutOfOrderEntriesWriteBackInKeyOrderAndTheFirstOfTwinsStays)
{
    NetworkManager* manager = MakeManager(true);
    // Key(3, 0) appears twice, with 3 and then 99, so five stored entries become four and 3 is
    // kept. Key(0xFFFFFFFF, 0) must come last, which holds only if words compare as unsigned; as a
    // signed value it would be -1 and sort first.
    const Bytes stored = ManagerBytes(0, 15.0f, {{Key(3, 0), 3}, {Key(1, 0), 1}, {Key(3, 0), 99}, {Key(0xFFFFFFFF, 0), 4}, {Key(2, 0), 2}});
    ReadObjectBytes<BinaryReadTransfer>(stored, *manager);
    ASSERT_EQ(manager->GetAssetToPrefab().size(), 4u);
    EXPECT_EQ(manager->GetAssetToPrefab().at(Key(3, 0)).GetInstanceID(), 3);
    EXPECT_EQ(WriteObjectBytes(*manager), ManagerBytes(0, 15.0f, {{Key(1, 0), 1}, {Key(2, 0), 2}, {Key(3, 0), 3}, {Key(0xFFFFFFFF, 0), 4}}));
}

TEST_F(NetworkStoredFormTest, AViewRoundTripsAndTakesTheLevelPrefixWhenItAwakes)
{
    NetworkManager* manager = MakeManager(true);
    manager->SetLevelPrefix(6);
    // The prefix of 6 expected at the end comes from this manager, so it has to be installed
    // before any view awakes.
    SetGameManager(kNetworkManagerIndex, manager);
    auto make = [] { return static_cast<NetworkView*>(Object::Produce(TypeOf<NetworkView>(), 0, kMemBaseObject, kCreateOnMainThread)); };
    NetworkView* written = make();
    written->SetStateSynchronization(2);
    written->SetObserved(PPtr<Norva::Component>(InstanceID(68)));
    written->SetViewID(NetworkViewID::Scene(12, 3));
    const Bytes bytes = WriteObjectBytes(*written);
    const TypeTree tree = ObjectTypeTree(*written, sizeof(NetworkView));
    for (StoredFormReader reader : kEveryStoredFormReader)
    {
        NetworkView* read = make();
        ReadStoredForm(reader, bytes, tree, *read);
        EXPECT_EQ(read->GetStateSynchronization(), 2);
        EXPECT_EQ(read->GetObserved().GetInstanceID(), 68);
        // Written with prefix 3 but read back with 0, since the prefix is not part of the stored
        // bytes.
        EXPECT_EQ(read->GetViewID(), NetworkViewID::Scene(12, 0));
        // Awoken as loaded from a file; a view made in code keeps its prefix.
        read->AwakeAfterLoad(8);
        EXPECT_EQ(read->GetViewID(), NetworkViewID::Scene(12, 0));
        read->AwakeAfterLoad(3);
        EXPECT_EQ(read->GetViewID(), NetworkViewID::Scene(12, 6));
        DestroyObjectChecked(read);
    }
    DestroyObjectChecked(written);
    // Empties the slot so that the manager does not stay installed after this test.
    SetGameManager(kNetworkManagerIndex, nullptr);
}
