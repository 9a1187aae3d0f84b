/*
 * Checks turning 16-bit triangle strips into triangle lists with 32-bit or 16-bit indices. The
 * triangle count is taken first because it sizes the buffer that the converter fills.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/core/math/TriangleStrip.h"
#include "Runtime/core/utility/DynamicArray.h"

TEST(TriangleStrip, ConvertsKeepingWindingAndDroppingDegenerates)
{
    const struct
    {
        std::vector<uint16_t> strip;
        std::vector<uint32_t> triangles;
    } kCases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
        {{}, {}},
        {{5, 5, 5, 6}, {}},
        {{3, 4, 3}, {}},  // a == c is degenerate too
    };
    // Odd positions in the strip swap their first two indices to keep the winding: 1, 2, 3 becomes
    // 2, 1, 3. Dropped triangles still count towards the position, so in 0, 1, 2, 2, 3, 4 the last
    // one is at position 3 and becomes 3, 2, 4.
    for (const auto& c : kCases)
    {
        const size_t count = CountStripTriangles(c.strip.data(), c.strip.size());
        ASSERT_EQ(count * 3, c.triangles.size());
        std::vector<uint32_t> out(count * 3);
        ConvertStripToTriangleList(c.strip.data(), c.strip.size(), out.data());
        EXPECT_EQ(out, c.triangles);
        // Index buffers of 16 bits get the same triangles.
        std::vector<uint16_t> narrow(count * 3);
        ConvertStripToTriangleList(c.strip.data(), c.strip.size(), narrow.data());
        EXPECT_EQ(std::vector<uint32_t>(narrow.begin(), narrow.end()), c.triangles);
    }
}

TEST(TriangleStrip, AppendKeepsExistingContent)
{
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    triangles.push_back(7);
    const uint16_t strip[] = {0, 1, 2, 3};
    ASSERT_TRUE(AppendStripAsTriangleList(strip, 4, triangles));
    const std::vector<uint32_t> expected = {7, 0, 1, 2, 2, 1, 3};
    EXPECT_EQ(std::vector<uint32_t>(triangles.begin(), triangles.end()), expected);

    // Two indices form no triangle, which is a success that appends nothing.
    ASSERT_TRUE(AppendStripAsTriangleList(strip, 2, triangles));
    EXPECT_EQ(triangles.size(), 7u);
}
