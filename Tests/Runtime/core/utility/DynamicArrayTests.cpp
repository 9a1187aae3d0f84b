/*
 * Pins down how the array grows, when it owns its memory and what it does when a size cannot be
 * represented. An array may start on memory supplied by the caller; the tests follow when it moves
 * to a block of its own and check that the caller's memory is left alone afterwards. Capacities
 * are compared exactly, so a change of growth policy shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/core/utility/DynamicArray.h"
#include "Tests/common/LogCapture.h"

TEST(DynamicArray, PushBackDoublesCapacityFromOne)
{
    dynamic_array<int> array(kMemDynamicArray);
    // Storage grows only when full: the third element takes the capacity from 2 to 4, and the
    // fourth still fits.
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8};
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE(array.push_back(i));
        EXPECT_EQ(array.capacity(), expected[i]) << "after " << i + 1 << " elements";
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(array[i], i);
}

TEST(DynamicArray, ReserveOverNotOwnedMemoryCopiesAndOwns)
{
    static int external[3] = {10, 20, 30};
    dynamic_array<int> array(kMemDynamicArray);
    array.assign_external(external, 3);
    EXPECT_FALSE(array.owns_data());
    EXPECT_EQ(array.capacity(), 3u);

    // Eight is more than the three borrowed slots, so the elements are copied to an owned block
    // and later writes no longer reach the source.
    ASSERT_TRUE(array.reserve(8));
    EXPECT_TRUE(array.owns_data());
    EXPECT_EQ(array.capacity(), 8u);
    EXPECT_NE(array.data(), external);
    ASSERT_EQ(array.size(), 3u);
    array[0] = 99;
    EXPECT_EQ(array[1], 20);
    EXPECT_EQ(array[2], 30);
    EXPECT_EQ(external[0], 10) << "memory the array does not own is never written";
}

TEST(DynamicArray, PushBackOverNotOwnedMemoryLeavesItAlone)
{
    static const int external[2] = {1, 2};
    dynamic_array<int> array(kMemDynamicArray);
    // The cast is acceptable only because the array never writes through it; writing to a const
    // object is undefined behaviour.
    array.assign_external(const_cast<int*>(external), 2);
    ASSERT_TRUE(array.push_back(3));
    EXPECT_TRUE(array.owns_data());
    // The two borrowed elements count as a full array, so the push doubles 2 to 4.
    EXPECT_EQ(array.capacity(), 4u);
    EXPECT_EQ(array[0] + array[1] + array[2], 6);
}

TEST(DynamicArray, ExternalStorageIsFilledInPlaceUntilFull)
{
    int storage[2] = {0, 0};
    dynamic_array<int> array(kMemDynamicArray);
    // Here 2 is the room available, not the number of elements, so the array starts empty. With
    // assign_external the memory already holds the elements.
    array.assign_external_storage(storage, 2);
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.capacity(), 2u);
    ASSERT_TRUE(array.push_back(5));
    ASSERT_TRUE(array.push_back(6));
    EXPECT_FALSE(array.owns_data());
    EXPECT_EQ(array.data(), storage);
    EXPECT_EQ(storage[1], 6);
    // Past the room given, the elements move to storage of the array's own.
    ASSERT_TRUE(array.push_back(7));
    EXPECT_TRUE(array.owns_data());
    EXPECT_NE(array.data(), storage);
    EXPECT_EQ(array[0] + array[1] + array[2], 18);
    array[0] = 1;
    EXPECT_EQ(storage[0], 5);
}

TEST(DynamicArray, CopyTakesLabelAndExactCapacity)
{
    dynamic_array<std::string> source(kMemString);
    for (const char* text : {"a", "b", "c"})
        source.push_back(text);
    // Three pushes leave one spare slot, so the copy's capacity of 3 shows that it follows the
    // size and not the source's capacity.
    ASSERT_EQ(source.capacity(), 4u);

    dynamic_array<std::string> copy(source);
    EXPECT_EQ(copy.get_memory_label(), kMemString);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(copy[2], "c");

    // Starts with a different label to show that assignment takes over the source's label too.
    dynamic_array<std::string> assigned(kMemDynamicArray);
    assigned = source;
    EXPECT_EQ(assigned.get_memory_label(), kMemString);
    EXPECT_EQ(assigned.size(), 3u);
}

TEST(DynamicArray, ResizeFilledShrinkToFitAndClearAndFree)
{
    dynamic_array<int> array(kMemDynamicArray);
    ASSERT_TRUE(array.resize_filled(5, 7));
    EXPECT_EQ(array.size(), 5u);
    EXPECT_EQ(array[4], 7);
    // The resize took exactly 5, so this push finds the array full and doubles it to 10. Shrinking
    // then cuts it to the 6 elements in use.
    array.push_back(8);
    EXPECT_EQ(array.capacity(), 10u);
    array.shrink_to_fit();
    EXPECT_EQ(array.capacity(), 6u);
    EXPECT_EQ(array[5], 8);
    array.resize_filled(2, 0);
    EXPECT_EQ(array.size(), 2u);
    array.clear_and_free();
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_EQ(array.data(), nullptr);
}

TEST(DynamicArray, GrowingByResizeOneAtATimeDoublesTheCapacity)
{
    dynamic_array<int> array(kMemDynamicArray);
    ASSERT_TRUE(array.resize_filled(100, 1));
    EXPECT_EQ(array.capacity(), 100u); // a first resize takes what it asks for
    int reallocations = 0;
    for (size_t size = 101; size <= 10000; ++size)
    {
        const size_t before = array.capacity();
        ASSERT_TRUE(array.resize_filled(size, 2));
        reallocations += array.capacity() != before;
    }
    // Doubling from 100 passes 10000 at the seventh step, 12800. Taking just the requested size
    // each time would reallocate 9900 times.
    EXPECT_LE(reallocations, 7);
    EXPECT_EQ(array[9999], 2);
}

TEST(DynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    dynamic_array<std::string> array(kMemDynamicArray);
    // Forty characters exceed the inline buffer of common std::string implementations, so the text
    // lives on the heap and reading a moved or destroyed element would show.
    array.push_back(std::string(40, 'x'));
    // Capacity 1 is full: the next push_back moves the storage while reading element 0.
    array.push_back(array[0]);
    EXPECT_EQ(array[1], std::string(40, 'x'));
}

TEST(DynamicArray, OverflowingGrowthIsRefusedAndLeavesTheArray)
{
    struct Big
    {
        char bytes[64];
    };
    dynamic_array<Big> array(kMemDynamicArray);
    array.push_back(Big{});
    LogCapture capture;
    // count x 64 would wrap around the address space.
    EXPECT_FALSE(array.reserve(SIZE_MAX / 32));
    // With a 64-bit size_t this is 2^60 - 1 elements of 64 bytes, nearly 2^66 bytes. The request
    // is refused before anything changes, with one message for each of the two calls.
    EXPECT_FALSE(array.resize_filled(SIZE_MAX / 16, Big{}));
    EXPECT_EQ(array.size(), 1u);
    EXPECT_EQ(array.capacity(), 1u);
    EXPECT_EQ(capture.Count("exceed the addressable size"), 2u);
}

TEST(DynamicArray, ResizeUninitializedKeepsElementsAndOwnsWhatItChanges)
{
    static const int external[4] = {1, 2, 3, 4};
    dynamic_array<int> array(kMemDynamicArray);
    array.assign_external(const_cast<int*>(external), 4);
    // Even shrinking moves the elements to an owned block, although two would fit where they are.
    ASSERT_TRUE(array.resize_uninitialized(2));
    EXPECT_TRUE(array.owns_data());
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0] + array[1], 3);

    // The new elements have no defined value, so only the first two are read until 999 has been
    // written.
    ASSERT_TRUE(array.resize_uninitialized(1000));
    EXPECT_EQ(array.size(), 1000u);
    EXPECT_EQ(array.capacity(), 1000u);
    EXPECT_EQ(array[0] + array[1], 3);
    array[999] = 5;
    EXPECT_EQ(external[3], 4);

    LogCapture capture;
    EXPECT_FALSE(array.resize_uninitialized(SIZE_MAX / 2));
    EXPECT_EQ(array.size(), 1000u);
    EXPECT_EQ(capture.Count("exceed the addressable size"), 1u);
}
