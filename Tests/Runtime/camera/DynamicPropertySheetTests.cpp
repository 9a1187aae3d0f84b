/*
 * Appends vector values to property sheets and checks how they wait in a pending list, each with
 * an offset into the shared value bytes, until a commit turns them into ordinary properties that
 * can be looked up.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/camera/DynamicPropertySheet.h"
#include "Runtime/shaders/FastPropertyName.h"

TEST(DynamicPropertySheet, AppendsLandAfterTheValueBytesAndMergeIntoVectors)
{
    const int32_t id = MakeFastPropertyName("_DynamicTestValue").index;
    DynamicPropertySheet sheet;
    EXPECT_FALSE(sheet.HasDynamicProperties());
    for (int i = 0; i < 3; ++i)
        sheet.AppendVector(id, Vector4f(float(i), 0, 0, 1));
    EXPECT_TRUE(sheet.HasDynamicProperties());
    ASSERT_EQ(sheet.GetPending().size(), 3u);
    // A vector takes 16 bytes, so three appends start at 0, 16 and 32 and fill 48. Repeating the
    // name does not merge the entries before the commit.
    EXPECT_EQ(sheet.GetPending()[0].valueOffset, 0u);
    EXPECT_EQ(sheet.GetPending()[1].valueOffset, 16u);
    EXPECT_EQ(sheet.GetPending()[2].valueOffset, 32u);
    EXPECT_EQ(sheet.GetValueBytes().size(), 48u);

    CommitPendingProperties(sheet);
    EXPECT_FALSE(sheet.HasDynamicProperties());
    EXPECT_GE(sheet.GetKindCount(kShaderPropVector), 1);
    const int32_t found = sheet.FindPropertyIndex(id, kShaderPropVector);
    ASSERT_GE(found, 0);

    // Ordinary values first: the dynamic one follows their bytes.
    DynamicPropertySheet mixed;
    mixed.SetVector(MakeFastPropertyName("_A"), Vector4f(1, 2, 3, 4));
    mixed.SetVector(MakeFastPropertyName("_B"), Vector4f(1, 2, 3, 4));
    const size_t before = mixed.GetValueBytes().size();
    mixed.AppendVector(id, Vector4f(5, 6, 7, 8));
    EXPECT_EQ(mixed.GetPending()[0].valueOffset, before);
}
