/*
 * Tests a helper that packs several arrays into one allocation. Add computes an offset for each
 * entry and keeps a running total, while Commit allocates the block once and writes the final
 * addresses to the places given to Add. An entry may name an earlier one as parent, and its
 * pointer then lies inside that parent's array. One FreeMemory call releases the whole group.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/core/memory/BaseAllocator.h"
#include "Runtime/core/memory/GroupAllocator.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Tests/Runtime/core/memory/MemoryTestSupport.h"

namespace
{
struct Node
{
    int id;
    float* weights;
};
}

TEST(GroupAllocator, LaysOutEntriesAndWritesTheirPointers)
{
    int* counts = nullptr;
    double* values = nullptr;
    Node* nodes = nullptr;

    GroupAllocator group;
    // An empty group starts with alignment 4; later entries can raise it.
    EXPECT_EQ(group.GetAlignment(), 4u);
    // With 16-byte nodes: 3 ints end at 12, padding to 16 aligns the doubles, which end at 32. Two
    // nodes reach 64, and 5 floats add 20 to give 84.
    const struct { int parent; size_t count; size_t elementSize; size_t alignment; uint64_t offset; uint64_t total; } expected[] = {
        {-1, 3, sizeof(int), 4, 0, 12},
        {-1, 2, sizeof(double), 16, 16, 32},
        {-1, 2, sizeof(Node), 8, 32, 64},
        {2, 5, sizeof(float), 4, 64, 84},
    };
    // Entries without a parent give the address of a pointer variable. The child gives a byte
    // offset within its parent's array, 16 + 8 = 24 here, because that array has no address before
    // Commit.
    uintptr_t locations[] = {
        reinterpret_cast<uintptr_t>(&counts),
        reinterpret_cast<uintptr_t>(&values),
        reinterpret_cast<uintptr_t>(&nodes),
        sizeof(Node) + offsetof(Node, weights), // second node's weights, inside the nodes block
    };
    for (int i = 0; i < 4; ++i)
    {
        const auto& e = expected[i];
        // Add answers with the entry's index, which later entries use as parent; 2 in the table
        // refers to the nodes.
        EXPECT_EQ(group.Add(locations[i], e.parent, e.count, e.elementSize, e.alignment), i);
        EXPECT_EQ(group.GetTotalSize(), e.total) << i;
    }
    EXPECT_EQ(group.GetAlignment(), 16u);

    char* block = static_cast<char*>(group.Commit(kMemDefault));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsAligned(block, 16));
    // The size is the plain total, without padding at the end.
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemDefault)->GetPtrSize(block), 84u);
    EXPECT_EQ(reinterpret_cast<char*>(counts), block + 0);
    EXPECT_EQ(reinterpret_cast<char*>(values), block + 16);
    EXPECT_EQ(reinterpret_cast<char*>(nodes), block + 32);
    EXPECT_EQ(reinterpret_cast<char*>(nodes[1].weights), block + 64);
    FreeMemory(block, kMemDefault);
}

TEST(GroupAllocator, RefusesInvalidEntries)
{
    GroupAllocator group;
    void* location = nullptr;
    EXPECT_EQ(group.Add(reinterpret_cast<uintptr_t>(&location), 0, 1, 4, 4), -1); // parent not added yet
    // The product of count and element size overflows size_t.
    EXPECT_EQ(group.Add(reinterpret_cast<uintptr_t>(&location), -1, SIZE_MAX / 2, 4, 4), -1);
    // 24 is not a power of two.
    EXPECT_EQ(group.Add(reinterpret_cast<uintptr_t>(&location), -1, 1, 4, 24), -1);
    // A refused entry must leave no trace, or the offsets of later entries would shift.
    EXPECT_EQ(group.GetEntryCount(), 0u);
    EXPECT_EQ(group.GetTotalSize(), 0u);
}
