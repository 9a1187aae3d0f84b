/*
 * Checks that appending enlarges an aligned buffer and that a copy keeps its bytes, capacity and
 * user word.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/core/utility/GrowableBuffer.h"

TEST(GrowableBuffer, AppendGrowsAndCopiesKeepCapacity)
{
    GrowableBuffer buffer(kMemUtility);
    const char bytes[] = "0123456789";
    ASSERT_TRUE(buffer.Append(bytes, 10));
    ASSERT_TRUE(buffer.Append(bytes, 4));
    EXPECT_EQ(buffer.GetSize(), 14u);
    // Capacity is 20 for 14 bytes, so growth leaves spare room, and the copy below must keep that
    // room too.
    EXPECT_EQ(buffer.GetCapacity(), 20u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 64, 0u);
    buffer.SetUserWord(99);

    const GrowableBuffer copy(buffer);
    EXPECT_EQ(copy.GetCapacity(), 20u);
    EXPECT_EQ(copy.GetSize(), 14u);
    EXPECT_EQ(copy.GetUserWord(), 99u);
    // The second append starts at offset 10.
    EXPECT_EQ(memcmp(copy.GetData() + 10, "0123", 4), 0);
}
