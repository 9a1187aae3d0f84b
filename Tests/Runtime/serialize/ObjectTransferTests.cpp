// The stored forms of the object-model classes, cloning and the collectors.
#include <gtest/gtest.h>

#include "Runtime/core/object/GameObject.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Runtime/serialize/json/JsonReadTransfer.h"
#include "Runtime/serialize/json/JsonWriteTransfer.h"
#include "Runtime/serialize/transfer/CloneObjects.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/serialize/SerializeTestClasses.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Runtime/serialize/transfer/TransferImplementation.h"

// A reference whose target is only usable once that target's data is read,
// as a script component's copy is: its remap notes whether the copy it now
// names had been read.
class RemapOrderProbe : public NamedObject
{
    NORVA_DECLARE_OBJECT(RemapOrderProbe, NamedObject)
    NORVA_DECLARE_TRANSFER(RemapOrderProbe)
public:
    RemapOrderProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    PPtr<Object> m_Other;
    // Set by any reading transfer. It stays false on an object that was only produced, which is
    // what makes an unread copy recognisable.
    bool m_Read = false;
    // The result the test checks, filled in during the remap.
    bool m_OtherReadWhenRemapped = false;
};

NORVA_IMPLEMENT_OBJECT(RemapOrderProbe)
NORVA_IMPLEMENT_OBJECT_FACTORY(RemapOrderProbe)

template<class TransferFunction>
void RemapOrderProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Other, "m_Other");
    // Comes after the fields, so the flag means that this object's data has been read.
    if constexpr (TransferFunction::kIsReading)
        m_Read = true;
    if constexpr (TransferFunction::kIsRemap)
    {
        // A remap may also pass over references without changing them. Only a pass that writes
        // back leaves the new ID in m_Other, so the check waits for that.
        if (transfer.IsWriteBack())
        {
            auto* other = dynamic_cast<RemapOrderProbe*>(FindObjectByInstanceID(m_Other.GetInstanceID(), true));
            // Stays false both when the new target cannot be found and when it exists but has not
            // been read yet.
            m_OtherReadWhenRemapped = other != nullptr && other->m_Read;
        }
    }
}
NORVA_IMPLEMENT_TRANSFER(RemapOrderProbe)

namespace
{
constexpr int32_t kRemapOrderProbeClassID = 2005;

void RegisterRemapOrderProbe()
{
    TypeRegistry::RegisterType(MakeTypeDescriptor<RemapOrderProbe>(kRemapOrderProbeClassID, "RemapOrderProbe", ""));
}
NativeClassRegistrar s_RemapOrderProbeRegistrar(&RegisterRemapOrderProbe);

// Returns the object's stored bytes. The writer has to be attached to the memory before the
// transfer and completed before the copy, or bytes still held in its cache would be missing from
// the result.
Bytes WriteObject(Object& object, uint32_t options = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryWriteTransfer transfer(options);
    transfer.GetCachedWriter().InitWrite(memory);
    object.TransferWrite(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> out(kMemTempAlloc);
    memory.CopyTo(out);
    return Bytes(out.begin(), out.end());
}

// Reads the object from the bytes, served in blocks of 256, and returns the position where reading
// ended. Comparing that with the size of the data shows whether everything was consumed.
size_t ReadObject(Object& object, const Bytes& bytes, uint32_t options = 0)
{
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    BinaryReadTransfer transfer(options, object.GetMemoryLabel());
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    object.TransferRead(transfer);
    return transfer.GetCachedReader().End();
}

// A game object as version 3 and 4 data stored it: (class ID, component) pairs.
struct OldGameObject
{
    // Goes into both the type tree and the data through SetVersion, so one struct can stand for
    // either old version.
    int version = 4;
    std::vector<SerializedPair<int32_t, PPtr<Object>>> components;
    uint32_t layer = 3;
    std::string name = "Old";
    uint16_t tag = 0;
    // Stored as false in both versions. What it becomes on reading depends on the version, which
    // the test below relies on.
    bool active = false;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(components, "m_Component");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(tag, "m_Tag");
        transfer.Transfer(active, "m_IsActive");
    }
};

// Lists the direct children of the root as "name:type" in stored order, so one comparison covers
// names, types and order. Deeper nodes are not visited.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        names.push_back(std::string(it.Name()) + ":" + it.Type());
    return names;
}
}

TEST(ObjectTransfer, TypeTreesOfTheObjectModelClasses)
{
    GameObject* gameObject = ProduceTestObject<GameObject>();
    SerializeTestBehaviour* behaviour = ProduceTestObject<SerializeTestBehaviour>();
    SerializeTestAsset* asset = ProduceTestObject<SerializeTestAsset>();

    // One tree is used for all three classes, so each GenerateTypeTree call must replace what the
    // previous one left.
    TypeTree tree;
    GenerateTypeTree(*gameObject, tree, 0);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "GameObject");
    EXPECT_EQ(tree.Root().GetNode().version, 5);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Component:vector", "m_Layer:unsigned int", "m_Name:string", "m_Tag:UInt16", "m_IsActive:bool"}));
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "m_Component").GetNode().metaFlags, 65u);
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Component.Array.data").Type(), "ComponentPair");
    EXPECT_STREQ(TypeTree::FindNodeByPath(tree.Root(), "m_Component.Array.data.component").Type(), "PPtr<Component>");

    GenerateTypeTree(*behaviour, tree, 0);
    EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8"}));
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "m_GameObject").GetNode().metaFlags, 65u);
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "m_GameObject.m_PathID").GetNode().byteSize, 8);
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "m_Enabled").GetNode().metaFlags, 257u | kMetaAlignAfter);
    // The reference takes 12 bytes, of which m_PathID is 8, and the flag takes one. The align flag
    // on m_Enabled adds nothing to this size, though it makes the written object 16 bytes long.
    EXPECT_EQ(tree.Root().GetNode().byteSize, 13);

    GenerateTypeTree(*asset, tree, 0);
    EXPECT_EQ(ChildNames(tree)[0], "m_Name:string");
    EXPECT_EQ(TypeTree::FindNodeByPath(tree.Root(), "m_Name").GetNode().metaFlags & kMetaReferenceMember, uint32_t(kMetaReferenceMember));

    DestroyObject(asset);
    DestroyObject(behaviour);
    DestroyObject(gameObject);
}

TEST(ObjectTransfer, BehaviourEnabledFlagIsABooleanInJson)
{
    SerializeTestBehaviour* behaviour = ProduceTestObject<SerializeTestBehaviour>();
    // Starts as false, so a true afterwards can only have come from the JSON text.
    behaviour->SetEnabledFlagForTest(false);
    JsonReadTransfer reader("{\"m_Enabled\": true}", 0, kMemTempAlloc, false);
    behaviour->TransferJsonRead(reader);
    EXPECT_TRUE(behaviour->GetEnabled());

    JsonWriteTransfer writer(0);
    behaviour->TransferJsonWrite(writer);
    LabelledString text;
    writer.WriteToString(text, false);
    // The type tree calls this field UInt8, yet the JSON must hold true and not 1.
    EXPECT_NE(std::string(text.c_str()).find("\"m_Enabled\":true"), std::string::npos) << text.c_str();
    DestroyObject(behaviour);
}

// Writes a game object and its component separately, then reads the game object into a second one.
// References are stored as instance IDs here, so the second object ends up pointing at the very
// same live component.
TEST(ObjectTransfer, GameObjectAndBehaviourRoundTrip)
{
    GameObject* source = ProduceTestObject<GameObject>();
    source->SetName("Hero");
    source->SetLayer(5);
    source->SetTag(7);
    SerializeTestBehaviour* behaviour = ProduceTestObject<SerializeTestBehaviour>();
    source->AddComponentUnchecked(behaviour);
    behaviour->SetEnabledFlagForTest(true);

    const Bytes gameObjectBytes = WriteObject(*source);
    // 4 + 12 (one pair), layer 4, name 4 + 4, tag 2, active 1.
    EXPECT_EQ(gameObjectBytes.size(), 31u);
    const Bytes behaviourBytes = WriteObject(*behaviour);
    // A 12-byte reference to the game object, the flag at offset 12, and three bytes of padding.
    ASSERT_EQ(behaviourBytes.size(), 16u);
    EXPECT_EQ(int32_t(ReadU32(behaviourBytes, 0)), source->GetInstanceID());
    EXPECT_EQ(behaviourBytes[12], 1);

    GameObject* copy = ProduceTestObject<GameObject>();
    // The end position equals the size, so the reader took all 31 bytes and no more.
    EXPECT_EQ(ReadObject(*copy, gameObjectBytes), gameObjectBytes.size());
    EXPECT_STREQ(copy->GetName(), "Hero");
    EXPECT_EQ(copy->GetLayer(), 5u);
    EXPECT_EQ(copy->GetTag(), 7);
    ASSERT_EQ(copy->GetComponentCount(), 1u);
    EXPECT_EQ(&copy->GetComponentAtIndex(0), behaviour);
    // The stored pair is 12 bytes, just the size of a reference, so it has no room for a type
    // index. The read has to take the index from the component it resolved.
    EXPECT_EQ(copy->GetComponentPairAtIndex(0).typeIndex, behaviour->GetRuntimeTypeIndex());

    // The copy shares the component only in this test; detach before destroying.
    copy->GetComponentContainerInternal().clear();
    DestroyObject(copy);
    // Detached first, so that component and game object can each be destroyed once.
    source->RemoveComponentAt(0);
    DestroyObject(behaviour);
    DestroyObject(source);
}

// The strong references form a ring, a to b to c to a, and a also refers weakly to an object
// outside the set. In the copies the ring must run among the copies, while the outside reference
// must keep its old ID, because the table has no entry for it.
TEST(ObjectTransfer, CloningRemapsOnlyReferencesAmongTheCopies)
{
    SerializeTestAsset* a = ProduceTestObject<SerializeTestAsset>();
    SerializeTestAsset* b = ProduceTestObject<SerializeTestAsset>();
    SerializeTestAsset* c = ProduceTestObject<SerializeTestAsset>();
    SerializeTestAsset* outside = ProduceTestObject<SerializeTestAsset>();
    a->SetName("a");
    a->m_Value = 11;
    a->m_Text = "first";
    a->m_Numbers.push_back(3);
    a->m_Strong = PPtr<Object>(b->GetInstanceID());
    a->m_Weak = PPtr<Object>(outside->GetInstanceID());
    b->m_Strong = PPtr<Object>(c->GetInstanceID());
    c->m_Strong = PPtr<Object>(a->GetInstanceID());

    SerializeTestAsset* copies[3] = {ProduceTestObject<SerializeTestAsset>(), ProduceTestObject<SerializeTestAsset>(), ProduceTestObject<SerializeTestAsset>()};
    // Maps each source ID to the ID of an object already produced to receive its data, so the
    // copies must exist before the call.
    TempRemapTable table = {{a->GetInstanceID(), copies[0]->GetInstanceID()},
                            {b->GetInstanceID(), copies[1]->GetInstanceID()},
                            {c->GetInstanceID(), copies[2]->GetInstanceID()}};
    CloneObjects(table);

    EXPECT_STREQ(copies[0]->GetName(), "a");
    EXPECT_EQ(copies[0]->m_Value, 11);
    EXPECT_EQ(copies[0]->m_Text, "first");
    ASSERT_EQ(copies[0]->m_Numbers.size(), 1u);
    EXPECT_EQ(copies[0]->m_Strong.GetInstanceID(), copies[1]->GetInstanceID());
    EXPECT_EQ(copies[0]->m_Weak.GetInstanceID(), outside->GetInstanceID());
    EXPECT_EQ(copies[1]->m_Strong.GetInstanceID(), copies[2]->GetInstanceID());
    EXPECT_EQ(copies[2]->m_Strong.GetInstanceID(), copies[0]->GetInstanceID());
    // The sources are untouched.
    EXPECT_EQ(a->m_Strong.GetInstanceID(), b->GetInstanceID());

    for (Object* object : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(c), static_cast<Object*>(outside),
                           static_cast<Object*>(copies[0]), static_cast<Object*>(copies[1]), static_cast<Object*>(copies[2])})
        DestroyObject(object);
}

// Two copies naming each other: one of them comes later in the table's
// order, and both must find the other's copy read when they are remapped.
TEST(ObjectTransfer, CloningReadsEveryCopyBeforeRemappingAny)
{
    // With references both ways, either order of work would expose an early remap. If the first
    // copy were remapped straight after its own read, it would find the other one unread and its
    // flag would stay false.
    RemapOrderProbe* a = ProduceTestObject<RemapOrderProbe>();
    RemapOrderProbe* b = ProduceTestObject<RemapOrderProbe>();
    a->m_Other = PPtr<Object>(b->GetInstanceID());
    b->m_Other = PPtr<Object>(a->GetInstanceID());
    RemapOrderProbe* copies[2] = {ProduceTestObject<RemapOrderProbe>(), ProduceTestObject<RemapOrderProbe>()};
    TempRemapTable table = {{a->GetInstanceID(), copies[0]->GetInstanceID()}, {b->GetInstanceID(), copies[1]->GetInstanceID()}};
    CloneObjects(table);

    EXPECT_EQ(copies[0]->m_Other.GetInstanceID(), copies[1]->GetInstanceID());
    EXPECT_EQ(copies[1]->m_Other.GetInstanceID(), copies[0]->GetInstanceID());
    EXPECT_TRUE(copies[0]->m_OtherReadWhenRemapped);
    EXPECT_TRUE(copies[1]->m_OtherReadWhenRemapped);

    for (Object* object : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(copies[0]), static_cast<Object*>(copies[1])})
        DestroyObject(object);
}

// The collected set includes the starting object. From a the walk reaches b, whose reference leads
// back to a, which is already in the set, so the walk ends there with two IDs. The object held
// only by a weak reference stays out.
TEST(ObjectTransfer, CollectorFollowsStrongReferencesAndEndsOnCycles)
{
    SerializeTestAsset* a = ProduceTestObject<SerializeTestAsset>();
    SerializeTestAsset* b = ProduceTestObject<SerializeTestAsset>();
    SerializeTestAsset* weak = ProduceTestObject<SerializeTestAsset>();
    a->m_Strong = PPtr<Object>(b->GetInstanceID());
    b->m_Strong = PPtr<Object>(a->GetInstanceID());
    a->m_Weak = PPtr<Object>(weak->GetInstanceID());

    std::set<InstanceID> ids;
    CollectReferencedObjects(*a, ids);
    EXPECT_EQ(ids, (std::set<InstanceID>{a->GetInstanceID(), b->GetInstanceID()}));

    DestroyObject(a);
    DestroyObject(b);
    DestroyObject(weak);
}

// Runs the same stored data as version 4 and as version 3 through a converting read. Old pairs
// hold a class ID and a reference, and the result must keep just the pairs whose reference
// resolves.
TEST(ObjectTransfer, OldGameObjectDataKeepsTheResolvedComponents)
{
    SerializeTestBehaviour* behaviour = ProduceTestObject<SerializeTestBehaviour>();
    for (int version : {4, 3})
    {
        OldGameObject stored;
        stored.version = version;
        stored.components.push_back({int32_t(SerializeTestClassID::SerializeTestBehaviour), PPtr<Object>(behaviour->GetInstanceID())});
        // The null reference cannot resolve, so this pair must be dropped and the component count
        // must be 1, not 2.
        stored.components.push_back({114, PPtr<Object>()});
        const Bytes bytes = WriteValue(stored);
        // The tree describes the old layout and carries its version, which is how the converting
        // read can tell the two runs apart.
        TypeTree tree = BuildTypeTree(stored, "GameObject");

        GameObject* gameObject = ProduceTestObject<GameObject>();
        gameObject->SetIsPersistent(true);
        ConvertValue(bytes, tree, *gameObject, "GameObject");
        ASSERT_EQ(gameObject->GetComponentCount(), 1u) << version;
        EXPECT_EQ(&gameObject->GetComponentAtIndex(0), behaviour);
        // The type index must match the live component's runtime type. The old data supplies a
        // class ID instead, so the index has to be worked out during the read.
        EXPECT_EQ(gameObject->GetComponentPairAtIndex(0).typeIndex, behaviour->GetRuntimeTypeIndex());
        EXPECT_EQ(gameObject->GetLayer(), 3u);
        EXPECT_STREQ(gameObject->GetName(), "Old");
        // The stored flag is false in both runs. Version 4 data keeps it, while an object read
        // from version 3 data comes back active.
        EXPECT_EQ(gameObject->IsSelfActive(), version == 3);

        // The behaviour is shared by both rounds, so it is detached before each game object goes
        // and destroyed once after the loop.
        gameObject->GetComponentContainerInternal().clear();
        gameObject->SetIsPersistent(false);
        DestroyObject(gameObject);
    }
    DestroyObject(behaviour);
}
