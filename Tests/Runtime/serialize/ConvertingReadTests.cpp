// Reading data of an older layout through its stored type tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/core/math/Color.h"
#include "Runtime/core/object/TypeRegistry.h"
#include "Tests/Runtime/serialize/HostileLayouts.h"
#include "Tests/Runtime/serialize/SerializeTestUtility.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Writes a value in one layout, builds the type tree of that layout and reads the bytes back into
// a struct whose fields differ. The Stored structs supply bytes and tree, the Code structs the
// fields asked for, and the names passed in Transfer connect the two. Reading structs mostly start
// with values that are not in the data, so a field that was not filled can be told from one that
// was. Later tests alter the bytes or the tree by hand and expect a single corruption report, in
// bounded time, instead of a long walk over made-up elements.
struct StoredABC
{
    int32_t a = 1;
    // Lies between two integers and has no fixed size, so a reader that wants c must first step
    // over the string's stored length and characters.
    std::string b = "skip me";
    int32_t c = 3;
    static const char* GetTypeString() { return "Fields"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
    }
};

// Leaves out b, which has to be skipped, and adds d, which has no stored counterpart and must keep
// its -1.
struct CodeACD
{
    int32_t a = -1;
    int32_t c = -1;
    int32_t d = -1;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
    }
};

// Asks for c before a, the reverse of the stored order, so the search has to find a field that
// lies before the one just read.
struct CodeCA
{
    int32_t c = -1;
    int32_t a = -1;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(c, "c");
        transfer.Transfer(a, "a");
    }
};

// The stored name is the string passed to Transfer, not the member's name: m_Solver is written as
// m_SolverIterationCount.
struct StoredOldNames
{
    int32_t m_Solver = 12;
    int64_t m_Wide = 99;
    int32_t m_Count = 7;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Solver, "m_SolverIterationCount");
        transfer.Transfer(m_Wide, "m_Wide");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// One case per field: a renamed one, one whose stored type has no conversion, and an integer read
// as float. The defaults differ from the stored 12, 99 and 7.
struct CodeNewNames
{
    int32_t m_Solver = 0;
    int32_t m_Wide = -5;
    float m_Count = 0;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Solver, "m_DefaultSolverIterations");
        transfer.Transfer(m_Wide, "m_Wide");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// The label makes the size differ from element to element, so the place of element n follows only
// from stepping over those before it.
struct Element
{
    std::string label;
    int32_t value = 0;
    static const char* GetTypeString() { return "Element"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(value, "value");
    }
};

struct StoredList
{
    dynamic_array<Element> items{kMemTempAlloc};
    dynamic_array<int32_t> numbers{kMemTempAlloc};
    int32_t after = 0;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(items, "items");
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(after, "after");
    }
};

struct StoredClassIDs
{
    // All bits set, the 16-bit form of -1. The tests expect it to turn into a null type record, or
    // into class ID -1 in a StoredTypeID.
    uint16_t id = 0xFFFF;
    int32_t gameObject = ClassID::GameObject;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(gameObject, "gameObject");
    }
};

// The same fields held as stored types: four bytes each, class ID inside.
struct StoredTypeIDs
{
    // Neither test expects 7 in either field, so a field that was never read shows up.
    StoredTypeID id{7};
    StoredTypeID gameObject{7};
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(gameObject, "gameObject");
    }
};

// Wants nothing but the field named after, which makes the reader step over the data stored before
// it.
struct AfterOnly
{
    int32_t after = -1;
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(after, "after"); }
};

struct Colored
{
    int32_t number = 0;
    ColorRGBA32 color;
    uint16_t small = 0;
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(color, "color");
        transfer.Transfer(small, "small");
    }
};
}

TEST(ConvertingRead, FieldsAreFoundByNameInAnyOrder)
{
    StoredABC stored;
    const Bytes bytes = WriteValue(stored);
    TypeTree tree = BuildTypeTree(stored, "Fields");

    CodeACD acd;
    ConvertValue(bytes, tree, acd, "Fields");
    EXPECT_EQ(acd.a, 1);
    EXPECT_EQ(acd.c, 3);
    // The tree has no d, so the default survives and no error is expected.
    EXPECT_EQ(acd.d, -1);

    CodeCA ca;
    ConvertValue(bytes, tree, ca, "Fields");
    EXPECT_EQ(ca.c, 3);
    EXPECT_EQ(ca.a, 1);
}

TEST(ConvertingRead, RenamedFieldsAndChangedTypes)
{
    StoredOldNames stored;
    const Bytes bytes = WriteValue(stored);
    TypeTree tree = BuildTypeTree(stored, "PhysicsManager");

    CodeNewNames code;
    // The type name given here takes part in the lookup: under PhysicsManager,
    // m_DefaultSolverIterations is also found as m_SolverIterationCount.
    ConvertValue(bytes, tree, code, "PhysicsManager");
    EXPECT_EQ(code.m_Solver, 12);
    EXPECT_EQ(code.m_Wide, -5);  // no conversion from SInt64 to int
    EXPECT_FLOAT_EQ(code.m_Count, 7.0f);

    // The rename belongs to its type only.
    CodeNewNames other;
    // Same bytes and same tree; only the type name differs, so the old field name is not tried and
    // m_Solver stays 0.
    ConvertValue(bytes, tree, other, "SomethingElse");
    EXPECT_EQ(other.m_Solver, 0);
}

TEST(ConvertingRead, ArraysOfVariableElementsAreSteppedInOrder)
{
    StoredList stored;
    for (int i = 0; i < 3; ++i)
    {
        Element element;
        // Gives "a", "bbbb" and "ccccccc", lengths 1, 4 and 7, so stepping by the size of the
        // first element would go wrong at the second.
        element.label = std::string(size_t(i * 3 + 1), char('a' + i));
        element.value = 100 + i;
        stored.items.push_back(element);
    }
    stored.numbers.push_back(5);
    stored.numbers.push_back(6);
    stored.after = 77;
    const Bytes bytes = WriteValue(stored);
    TypeTree tree = BuildTypeTree(stored, "List");

    StoredList back;
    ConvertValue(bytes, tree, back, "List");
    ASSERT_EQ(back.items.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(back.items[i].label, stored.items[i].label);
        EXPECT_EQ(back.items[i].value, 100 + i);
    }
    ASSERT_EQ(back.numbers.size(), 2u);
    EXPECT_EQ(back.numbers[1], 6);
    // Comes out as 77 only if both arrays before it were stepped over by exactly their stored
    // size.
    EXPECT_EQ(back.after, 77);
}

TEST(ConvertingRead, BigEndianValuesAreReversedButColourBytesKeepTheirOrder)
{
    // Supplies the tree alone; its values are never written.
    Colored layout;
    TypeTree tree = BuildTypeTree(layout, "Colored");
    // Ten bytes: four for number, four for color, two for small. Read as big endian they give
    // 0x01020304 and 0xABCD, while the colour stays 11 22 33 44 because it is four separate bytes,
    // not one integer.
    const Bytes bigEndian = {0x01, 0x02, 0x03, 0x04, 0x11, 0x22, 0x33, 0x44, 0xAB, 0xCD};

    Colored converted;
    ConvertValue(bigEndian, tree, converted, "Colored", kSwapEndianess);
    EXPECT_EQ(converted.number, 0x01020304);
    EXPECT_EQ(converted.color, ColorRGBA32(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(converted.small, 0xABCD);

    // The same bytes again without a type tree, since the plain swapping reader must treat colours
    // the same way.
    Colored swapped;
    ReadValueWith<SwappedBinaryReadTransfer>(bigEndian, swapped);
    EXPECT_EQ(swapped.number, 0x01020304);
    EXPECT_EQ(swapped.color, ColorRGBA32(0x11, 0x22, 0x33, 0x44));
}

TEST(ConvertingRead, MissingColourKeepsItsValue)
{
    CodeCA stored;
    stored.c = 1;
    stored.a = 2;
    const Bytes bytes = WriteValue(stored);
    TypeTree tree = BuildTypeTree(stored, "Colored");
    Colored code;
    // Four different channels, so that clearing the colour, or reversing it to (4, 3, 2, 1)
    // although nothing was read, would be noticed.
    code.color = ColorRGBA32(1, 2, 3, 4);
    ConvertValue(bytes, tree, code, "Colored", kSwapEndianess);
    EXPECT_EQ(code.color, ColorRGBA32(1, 2, 3, 4));
}

TEST(ConvertingRead, ClassIDConvertsToTypeRecord)
{
    StoredClassIDs stored;
    const Bytes bytes = WriteValue(stored);
    TypeTree tree = BuildTypeTree(stored, "Stored");
    TestBlockSource source(bytes, 256);
    source.SetLength(bytes.size());
    // Driven by hand, because the test needs the converter that BeginTransfer returns. Setup and
    // InitRead come before the first BeginTransfer, and each BeginTransfer is closed by its
    // EndTransfer before End is called.
    ConvertingReadTransfer transfer;
    transfer.Setup(tree.Root(), 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    ASSERT_EQ(transfer.BeginTransfer("Base", "Stored", nullptr, true), 1);
    // Each entry starts as the opposite of its expected result: a record where null must come out,
    // and null where a record must.
    const TypeRecord* types[2] = {TypeOf<Object>(), nullptr};
    const char* names[2] = {"id", "gameObject"};
    for (int i = 0; i < 2; ++i)
    {
        ConversionFunction* converter = nullptr;
        // The base node matches and returns 1. These fields are stored as integers but asked for
        // as "Type*", so the result is -1 and the converter is filled in.
        ASSERT_EQ(transfer.BeginTransfer(names[i], "Type*", &converter, false), -1);
        ASSERT_NE(converter, nullptr);
        // Reads the stored integer at the field's current position, so it has to run before
        // EndTransfer leaves the field.
        converter(&types[i], transfer);
        transfer.EndTransfer();
    }
    transfer.EndTransfer();
    transfer.GetCachedReader().End();
    EXPECT_EQ(types[0], nullptr);
    ASSERT_NE(types[1], nullptr);
    EXPECT_STREQ(types[1]->name, "GameObject");
}

// A stored "Type*" is read as its four bytes; other stored class IDs go
// through the converters and keep only the class ID of the record.
TEST(ConvertingRead, StoredTypeIDReadsItselfAndConvertedClassIDs)
{
    StoredClassIDs integers;
    StoredTypeIDs converted;
    ConvertValue(WriteValue(integers), BuildTypeTree(integers, "Stored"), converted, "Stored");
    EXPECT_EQ(converted.id.classID, -1);
    EXPECT_EQ(converted.gameObject.classID, ClassID::GameObject);

    StoredTypeIDs stored;
    // 123456 is 0x0001E240 and would read as 0x40E20100 with its bytes reversed, so it shows
    // whether the swap took place; -1 looks the same either way.
    stored.id.classID = 123456;
    stored.gameObject.classID = -1;
    const TypeTree tree = BuildTypeTree(stored, "Stored");
    ASSERT_STREQ(tree.Root().Children().Type(), "Type*");
    EXPECT_EQ(tree.Root().Children().GetNode().byteSize, 4);
    for (const uint32_t options : {0u, uint32_t(kSwapEndianess)})
    {
        Bytes bytes = WriteValue(stored);
        // Turns the data into the other byte order by reversing each group of four. That works
        // because the struct consists of two four-byte fields, as the size check above confirms
        // for the first.
        if (options != 0)
            for (size_t at = 0; at < bytes.size(); at += 4)
                std::reverse(bytes.begin() + at, bytes.begin() + at + 4);
        StoredTypeIDs back;
        ConvertValue(bytes, tree, back, "Stored", options);
        EXPECT_EQ(back.id.classID, 123456) << options;
        EXPECT_EQ(back.gameObject.classID, -1) << options;
    }
}

TEST(ConvertingRead, ForgedCountsEndInTheCorruptionReport)
{
    StoredList stored;
    stored.numbers.push_back(1);
    stored.after = 9;
    // The list items is empty and comes first, so the data opens with its four-byte count.
    Bytes bytes = WriteValue(stored);
    TypeTree tree = BuildTypeTree(stored, "List");
    // items count 0 -> huge: stepping over it must stop at the range end.
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    bytes[2] = 0xFF;
    // In little-endian order the four bytes make 0x7FFFFFFF, or 2147483647, the largest count that
    // is not negative as a signed 32-bit number.
    bytes[3] = 0x7F;

    LogCapture capture;
    AfterOnly code;
    ConvertValue(bytes, tree, code, "List");
    // One report for the whole walk, not one for each claimed element.
    EXPECT_EQ(capture.Count("is corrupted"), 1u);

    // Now the forged array itself is read instead of stepped over, and it must end up empty, not
    // sized to the claimed count.
    StoredList back;
    ConvertValue(bytes, tree, back, "List");
    EXPECT_TRUE(back.items.empty());
}

TEST(ConvertingRead, ElementsOfNoBytesCannotBeCounted)
{
    NestedEmpties shape;
    TypeTree tree = BuildTypeTree(shape, "Nested");
    // Elements without bytes never move the position forward, so the end of the data cannot stop
    // the walk. A reader that looped over the claimed counts would run into the time limit below.
    ClaimEmptiesTakeNoBytes(tree);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    AppendHostileCounts(data);
    const Bytes bytes(data.begin(), data.end());

    LogCapture capture;
    AfterOnly code;
    const auto start = std::chrono::steady_clock::now();
    ConvertValue(bytes, tree, code, "Nested");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(capture.Count("is corrupted"), 1u);
}

namespace
{
// Reads one field of a stored type that has thousands; -1 marks an element that was refused.
struct CodePair
{
    int32_t component = -1;
    static const char* GetTypeString() { return "ComponentPair"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(component, "component"); }
};

struct CodePairList
{
    dynamic_array<CodePair> m_Component{kMemTempAlloc};
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(m_Component, "m_Component"); }
};
}

// 32,000 elements whose stored type has 8,000 fields, the one read last.
// Elements of one size are read whole (each search is answered from the
// first); elements whose size varies cost the budget and are refused
// from there on, none read any further.
TEST(ConvertingRead, ElementsWithManyStoredSiblingsAreReadOrRefusedInLinearTime)
{
    // Searching the 8,000 siblings anew for each of 32,000 elements would take 256 million steps,
    // which is the cost both runs have to avoid.
    constexpr uint32_t kCount = 32000;
    for (const bool variable : {false, true})
    {
        SCOPED_TRACE(variable);
        PaddedPairList shape;
        TypeTree tree = BuildTypeTree(shape, "GameObject");
        ClaimPaddingTakesNoBytes(tree, variable);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        AppendPaddedPairs(data, kCount);
        const Bytes bytes(data.begin(), data.end());

        LogCapture capture;
        CodePairList code;
        ConvertValue(bytes, tree, code, "GameObject");
        // The array has its full length in both runs; refused elements are present but keep their
        // default.
        ASSERT_EQ(code.m_Component.size(), kCount);
        EXPECT_EQ(code.m_Component[0].component, 1);
        if (!variable)
        {
            // Element i holds i + 1, so the last one holds 32000.
            EXPECT_EQ(code.m_Component[kCount - 1].component, int32_t(kCount));
            EXPECT_FALSE(capture.Contains("is corrupted"));
        }
        else
        {
            // The budget is used up somewhere after the first element, which was still read, and
            // before this one.
            EXPECT_EQ(code.m_Component[kCount - 1].component, -1);
            EXPECT_EQ(capture.Count("is corrupted"), 1u);
        }
    }
}
