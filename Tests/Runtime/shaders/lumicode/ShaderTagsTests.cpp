/*
 * Checks the registry that gives shader tag texts integer ids, the parser for render queue names,
 * and the small map from tag ids to values. The registry is shared by the whole process and grows
 * with each new text, so tests that predict ids run on the FreshTagRegistry fixture. The parser
 * and map tests work on local values and need no fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/shaders/lumicode/ShaderTags.h"

using namespace Lumicode;

namespace
{
// A registry as start-up leaves it, for tests that count new ids.
class FreshTagRegistry : public testing::Test
{
protected:
    // Ids handed out by earlier tests would shift the ones expected here, so the registry is
    // rebuilt before each test.
    void SetUp() override
    {
        DestroyShaderTagRegistry();
        CreateShaderTagRegistry();
    }
    // Rebuilding again keeps the texts added by these tests from reaching later ones.
    void TearDown() override
    {
        DestroyShaderTagRegistry();
        CreateShaderTagRegistry();
    }
};
} // namespace

TEST_F(FreshTagRegistry, StartUpFixesTheThirteenTagsAndTheNextTextGets13)
{
    EXPECT_EQ(GetShaderTagID("LightMode"), kTagLightMode);
    EXPECT_EQ(GetShaderTagID("lightmode"), 0);
    EXPECT_EQ(GetShaderTagID("Queue"), 7);
    EXPECT_EQ(GetShaderTagID("TRUE"), 6);
    EXPECT_EQ(GetShaderTagID("vertexlmrgbm"), kTagVertexLMRGBM);
    EXPECT_EQ(GetShaderTagName(kTagPassFlags), "PASSFLAGS");
    // Asking for the name of an unused id does not claim it, so the next new text can still
    // receive 13.
    EXPECT_EQ(GetShaderTagName(13), "<unknown tag>");
    EXPECT_EQ(GetShaderTagID("RenderType"), 13);
    // Case is ignored when a text is looked up, but the name returned is the spelling that was
    // registered first.
    EXPECT_EQ(GetShaderTagID("rendertype"), 13);
    EXPECT_EQ(GetShaderTagName(13), "RenderType");
    EXPECT_EQ(GetShaderTagID(nullptr), -1);
}

TEST_F(FreshTagRegistry, ThreadsInterningTheSameTextsAgreeOnTheirIds)
{
    const int kTexts = 64;
    // Each thread writes only its own row, and the rows are sized beforehand, so the results need
    // no lock.
    std::vector<std::vector<int32_t>> seen(4, std::vector<int32_t>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTexts; ++i)
                seen[t][i] = GetShaderTagID(("Tag" + std::to_string(i)).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kTexts; ++i)
    {
        EXPECT_EQ(seen[1][i], seen[0][i]);
        EXPECT_EQ(seen[3][i], seen[2][i]);
        EXPECT_EQ(seen[2][i], seen[0][i]);
    }
    // Four threads asked for 64 texts each, but only 64 ids may be used up. The next one is 13 +
    // 64 = 77; a higher number would mean that racing threads had registered a text twice.
    EXPECT_EQ(GetShaderTagID("AnotherNewTag"), kFixedShaderTagCount + kTexts);
}

TEST(ParseRenderQueue, NamesWithOptionalOffsets)
{
    struct Case
    {
        const char* text;
        bool valid;
        int32_t value;
    };
    // An offset may follow a sign, a space or nothing, and text after its digits is ignored, so
    // "Geometry1x" gives 2001. A sign without digits, or other text right after the name, makes
    // the whole entry invalid.
    const Case cases[] = {
        {"Background", true, 1000},   {"geometry", true, 2000},    {"AlphaTest", true, 2450},
        {"Transparent+1", true, 3001}, {"AlphaTest-50", true, 2400}, {"Transparent-1", true, 2999},
        {"Overlay+10", true, 4010},   {"overlay", true, 4000},     {"Geometry 5", true, 2005},
        {"Geometry1x", true, 2001},   {"Geometry+", false, 0},     {"Foreground", false, 0},
        {"Geometryabc", false, 0},    {"Overlays", false, 0},      {"", false, 0},
        // An offset no queue can take is held at the edge of the range.
        {"Overlay+99999999999999999999", true, 4000 + 1000000000},
    };
    for (const Case& c : cases)
    {
        // The output is compared only for valid texts; nothing is required of it after a failure.
        int32_t value = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, value), c.valid) << c.text;
        if (c.valid)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ShaderTagMap, FindsByNameAndReplacesValues)
{
    ShaderTagMap tags;
    tags.Set(kTagQueue, 20);
    tags.Set(kTagLightMode, 21);
    tags.Set(kTagQueue, 22);
    EXPECT_EQ(tags.Size(), 2u);
    EXPECT_EQ(tags.Find(kTagQueue), 22);
    EXPECT_EQ(tags.Find(kTagLightMode), 21);
    EXPECT_EQ(tags.Find(kTagPassFlags), kTagNone);
    // Iteration goes by tag id and not by insertion: the queue tag was set first, yet the light
    // mode tag comes first.
    EXPECT_EQ(tags.begin()->first, kTagLightMode);
}
