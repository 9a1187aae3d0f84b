// The writer's bytes, checked field by field against the file format.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/serialize/files/SerializedFile.h"
#include "Runtime/serialize/files/SerializedFileWriter.h"
#include "Runtime/serialize/typetree/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/serialize/LoadingTestClasses.h"
#include "Tests/Runtime/serialize/SerializeTestClasses.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The header words are big-endian even though the metadata behind them is little-endian, so Cursor
// cannot read them.
uint32_t BigEndian32(const dynamic_array<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

// Walks little-endian metadata.
struct Cursor
{
    const uint8_t* p;
    // Start of the metadata; Align4 measures from here, so it must not move along with p.
    const uint8_t* base;
    template<class T>
    T Get()
    {
        // Copied rather than cast, since fields follow one another without alignment. The bytes
        // are taken in the host's order, and there is no bounds check.
        T v;
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        return v;
    }
    // Reads up to the null and steps over it, so an empty text still moves p by one byte.
    std::string Text()
    {
        std::string s(reinterpret_cast<const char*>(p));
        p += s.size() + 1;
        return s;
    }
    void Align4()
    {
        while ((p - base) % 4 != 0)
            ++p;
    }
};
}

TEST(SerializedFileWriter, WritesHeaderTypesObjectsExternalsAndData)
{
    SerializeTestAsset* first = ProduceTestObject<SerializeTestAsset>();
    SerializeTestAsset* second = ProduceTestObject<SerializeTestAsset>();
    SerializeTestAsset* elsewhere = ProduceTestObject<SerializeTestAsset>();
    first->SetName("first");
    first->m_Value = 42;
    // In memory a reference is an instance ID. The writer can express this one as a local ID
    // because second is added under 9, and the next one through the mapping to external 1, ID 5.
    first->m_Strong = PPtr<Object>(second->GetInstanceID());
    first->m_Weak = PPtr<Object>(elsewhere->GetInstanceID());
    second->m_Value = 7;

    SerializedFileWriter writer("1.0.0f1");
    // Added out of order: the table must still come out sorted.
    ASSERT_TRUE(writer.AddObject(*second, 9));
    ASSERT_TRUE(writer.AddObject(*first, 2));
    // ID 2 is taken, so elsewhere stays out of the file and the object count below remains 2.
    EXPECT_FALSE(writer.AddObject(*elsewhere, 2));
    SerializedFileWriter::External external = {"sharedassets0.assets", {1, 2, 3, 4}, 0};
    // Externals count from 1 because file index 0 in a reference means the file itself.
    EXPECT_EQ(writer.AddExternal(external), 1);
    writer.MapExternalObject(elsewhere->GetInstanceID(), 1, 5);

    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(writer.WriteToMemory(file));

    const uint32_t metadataSize = BigEndian32(file, 0);
    const uint32_t fileSize = BigEndian32(file, 4);
    const uint32_t dataOffset = BigEndian32(file, 12);
    EXPECT_EQ(fileSize, file.size());
    EXPECT_EQ(BigEndian32(file, 8), 17u);
    EXPECT_EQ(file[16], 0);
    // Not an equality: aligning the data to 16 can leave padding after the metadata.
    EXPECT_GE(dataOffset, 20 + metadataSize);
    EXPECT_EQ(dataOffset % 16, 0u);

    Cursor meta = {file.data() + 20, file.data() + 20};
    EXPECT_EQ(meta.Text(), "1.0.0f1");
    EXPECT_EQ(meta.Get<uint32_t>(), 9u);
    EXPECT_EQ(meta.Get<uint8_t>(), 1);
    // Both objects share a class, so there is one type record.
    ASSERT_EQ(meta.Get<int32_t>(), 1);
    EXPECT_EQ(meta.Get<int32_t>(), SerializeTestClassID::SerializeTestAsset);
    EXPECT_EQ(meta.Get<uint8_t>(), 0);
    EXPECT_EQ(meta.Get<int16_t>(), -1);
    meta.p += 16;  // type hash
    TypeTree stored;
    // Reading the blob also moves meta.p past it; the object table is read from where it stops.
    ASSERT_TRUE(stored.ReadBlob(meta.p, file.data() + file.size(), 17, false));
    TypeTree live;
    GenerateTypeTree(*first, live, 0);
    EXPECT_TRUE(TypeTree::Equals(stored.Root(), live.Root()));

    ASSERT_EQ(meta.Get<int32_t>(), 2);
    int64_t localIDs[2];
    // Starts are relative to the data offset, not to the file.
    uint32_t starts[2], sizes[2];
    for (int i = 0; i < 2; ++i)
    {
        meta.Align4();
        localIDs[i] = meta.Get<int64_t>();
        starts[i] = meta.Get<uint32_t>();
        sizes[i] = meta.Get<uint32_t>();
        EXPECT_EQ(meta.Get<uint32_t>(), 0u);
        EXPECT_LE(dataOffset + starts[i] + sizes[i], fileSize);
    }
    EXPECT_EQ(localIDs[0], 2);
    EXPECT_EQ(localIDs[1], 9);
    EXPECT_EQ(meta.Get<int32_t>(), 0);  // script types
    ASSERT_EQ(meta.Get<int32_t>(), 1);
    EXPECT_EQ(meta.Text(), "");
    // The first word of the external's four-word identifier; the 12 bytes skipped next are the
    // other three.
    EXPECT_EQ(meta.Get<uint32_t>(), 1u);
    meta.p += 12;
    EXPECT_EQ(meta.Get<int32_t>(), 0);
    EXPECT_EQ(meta.Text(), "sharedassets0.assets");
    EXPECT_EQ(meta.Text(), "");
    // The cursor has to stop exactly at the recorded end of the metadata, which catches an extra,
    // missing or wrongly sized field that the single checks let through.
    EXPECT_EQ(size_t(meta.p - file.data()), 20 + size_t(metadataSize));

    // First object: name, value, text, numbers, then the two references.
    const Bytes object(file.data() + dataOffset + starts[0], file.data() + dataOffset + starts[0] + sizes[0]);
    // "first" takes 4 bytes of count, 5 of text and 3 of padding. Then come the value, two zero
    // counts and two references of 4 + 8 bytes, 48 in all, which puts the references at 24 and 36.
    ASSERT_EQ(object.size(), 12u + 4 + 4 + 4 + 12 + 12);
    EXPECT_EQ(ReadU32(object, 0), 5u);
    EXPECT_EQ(ReadU32(object, 12), 42u);
    EXPECT_EQ(ReadU32(object, 24), 0u);        // m_Strong: this file
    EXPECT_EQ(ReadI64(object, 28), 9);         //           local ID of second
    EXPECT_EQ(ReadU32(object, 36), 1u);        // m_Weak: external 1
    EXPECT_EQ(ReadI64(object, 40), 5);

    DestroyObject(first);
    DestroyObject(second);
    DestroyObject(elsewhere);
}

namespace
{
// An older layout of LoadTestValue: its value alone.
struct OldValueLayout
{
    int32_t m_Value = 4321;
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_Value, "m_Value"); }
};
}

TEST(SerializedFileWriter, StoredObjectsKeepTheirOwnTypeTree)
{
    OldValueLayout old;
    // Built under the name of the live class, so the stored tree differs from the live one in its
    // fields and not in its root type.
    const TypeTree tree = BuildTypeTree(old, "LoadTestValue");
    const Bytes bytes = WriteValue(old);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddStoredObject(LoadingTestClassID::LoadTestValue, 1, tree, data));
    {
        LogCapture log;
        // The refused second add leaves the first object in place, as the read below shows.
        EXPECT_FALSE(writer.AddStoredObject(LoadingTestClassID::LoadTestValue, 1, tree, data));
        EXPECT_TRUE(log.Contains("duplicate local identifier 1"));
    }
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(writer.WriteToMemory(file));

    SerializedFile* opened = NORVA_NEW(SerializedFile, kMemSerialization)();
    TestBlockSource* source = new TestBlockSource(Bytes(file.begin(), file.end()), 256);
    ASSERT_EQ(opened->CreateFromReader(source, 0, 0, -1), 0);
    LoadTestValue* value = ProduceTestObject<LoadTestValue>();
    bool converted = false;
    // The stored tree has m_Value alone, so the read has to convert. 4321 reaches the live object
    // through the field's name.
    opened->ReadObject(1, 0, false, nullptr, &converted, *value);
    EXPECT_TRUE(converted);
    EXPECT_EQ(value->m_Value, 4321);
    DestroyObject(value);
    opened->Release();
}

TEST(SerializedFileWriter, ManyObjectsAreWrittenInLinearTime)
{
    // Metadata grown a few bytes at a time, or a duplicate check against every
    // earlier object, made this take minutes.
    std::vector<LoadTestValue*> objects;
    for (int i = 0; i < 20000; ++i)
        objects.push_back(ProduceTestObject<LoadTestValue>());
    // Started after the objects exist, so their production is not part of the measured time.
    const auto start = std::chrono::steady_clock::now();
    SerializedFileWriter writer;
    // IDs start at 1 and come in ascending order.
    for (size_t i = 0; i < objects.size(); ++i)
        ASSERT_TRUE(writer.AddObject(*objects[i], int64_t(i) + 1));
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(writer.WriteToMemory(file));
    // A wide limit, meant to catch quadratic growth and not small slowdowns on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    for (LoadTestValue* object : objects)
        DestroyObject(object);
}
