/*
 * Checks that memory labels map to their fixed display names and that the value 200 reads as
 * "Custom".
 */
#include <gtest/gtest.h>

#include "Runtime/core/memory/MemoryLabel.h"

TEST(MemoryLabel, NamesFollowTheTable)
{
    EXPECT_STREQ("TempAlloc", GetMemoryLabelName(kMemTempAlloc));
    EXPECT_STREQ("DynamicArray", GetMemoryLabelName(kMemDynamicArray));
    EXPECT_STREQ("AssetReference", GetMemoryLabelName(kMemAssetReference));
    EXPECT_STREQ("Custom", GetMemoryLabelName(static_cast<MemoryLabel>(200)));
}
