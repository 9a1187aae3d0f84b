/*
 * Pins down how shader keywords get their indexes, how those indexes become bits in a
 * ShaderKeywordSet, and how the global shader state carries such a set together with a property
 * sheet. The registry is shared by the whole process and the tests expect exact indexes, so the
 * fixture rebuilds it around each of its tests. The remaining tests work on local objects, except
 * the last, which creates and destroys the global state itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/core/logging/LogAssert.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Tests/common/LogCapture.h"

namespace
{
// Each test starts from the registry as start-up leaves it, and leaves it so.
class Keywords : public testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Cleanup has to come first, so that names added by another test lose their indexes and the
    // built-in ones start at 0 again. The log-once set is cleared as well, because a message
    // remembered from an earlier test would not be logged again and the counts below would be off.
    static void Reset()
    {
        ShaderKeywordRegistry::Cleanup();
        ShaderKeywordRegistry::RegisterBuiltins();
        ClearLogOnceSet();
    }
};
} // namespace

TEST_F(Keywords, BuiltinsComeFirstInTheirFixedOrder)
{
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("SPOT"), 0);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("SHADOWS_DEPTH"), kShaderKeywordShadowsDepth);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("SHADOWS_SINGLE_CASCADE"), kShaderKeywordShadowsSingleCascade);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("INSTANCING_ON"), kShaderKeywordInstancingOn);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("STEREO_INSTANCING_ON"), 27);
    // Built-in keywords take 0 to 27, so the first new name gets 28. Asking again finds the same
    // entry, and the count stays at 29.
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("MY_KEYWORD"), 28);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("MY_KEYWORD"), 28);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 29);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("my_keyword"), 29); // case matters
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(27), "STEREO_INSTANCING_ON");
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(28), "MY_KEYWORD");
    // Index 200 is within the limit but not handed out yet, while 300 and -1 lie outside it. All
    // three give an empty string, never null.
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(200), "");
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(300), "");
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(-1), "");
}

TEST_F(Keywords, TheLimitLogsOnceAndSharesTheLastBit)
{
    // Fills the free indexes 28 to 255 with K1028 to K1255. Adding 1000 keeps every number at four
    // digits, so byte order and numeric order agree.
    for (int i = ShaderKeywordRegistry::GetKeywordCount(); i < 256; ++i)
        EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate(("K" + std::to_string(1000 + i)).c_str()), i);
    ASSERT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 256);

    LogCapture log;
    // A refused name gets no entry of its own: it shares 255 with K1255, and the count stays at
    // 256. The second request gives the same index but adds no message.
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("ONE_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("ONE_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), 256);
    ASSERT_EQ(log.Messages().size(), 1u);
    const std::string& message = log.Messages()[0].message;
    EXPECT_EQ(log.Messages()[0].mode, kLogModeError);
    const std::string head = "Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
                             "You will have to delete some shaders or make them use less keywords.\n"
                             "Keywords used in project now:";
    ASSERT_EQ(message.compare(0, head.size(), head), 0) << message;
    // Every name, each after one space, in byte order ("K..." before "LIGHTMAP_ON", "_EMISSION" last).
    const std::string list = message.substr(head.size());
    // One space before each name makes 256 spaces, so the refused keyword is not part of the list.
    EXPECT_EQ(std::count(list.begin(), list.end(), ' '), 256);
    EXPECT_EQ(list.compare(0, 32, " DIRECTIONAL DIRECTIONAL_COOKIE "), 0);
    EXPECT_LT(list.find(" K1255 "), list.find(" LIGHTMAP_ON "));
    EXPECT_EQ(list.substr(list.size() - 10), " _EMISSION");

    // The message is held back per refused name, not per run, so another name logs again. Names
    // already registered are still found when the registry is full.
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("ANOTHER_ONE"), 255);
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("SPOT"), 0);
}

TEST_F(Keywords, ThreadsAddingTheSameNamesShareOneIndexEach)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 100;
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kNames; ++i)
            {
                // Each thread starts 13 names further on, thread 1 at 13 and thread 3 at 39, so
                // they add the names in different orders. The modulo still takes every thread
                // through all 100 names once.
                const int n = (i + t * 13) % kNames;
                // Needs no lock in the test: the vectors have their full size before the threads
                // start, and each thread writes only to its own row.
                ids[t][n] = ShaderKeywordRegistry::GetOrCreate(("THREADED_" + std::to_string(n)).c_str());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // A name added twice by racing threads would push the count above this sum.
    EXPECT_EQ(ShaderKeywordRegistry::GetKeywordCount(), kShaderKeywordBuiltinCount + kNames);
    for (int n = 0; n < kNames; ++n)
    {
        EXPECT_GE(ids[0][n], kShaderKeywordBuiltinCount);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[t][n], ids[0][n]);
        EXPECT_EQ(ShaderKeywordRegistry::GetName(ids[0][n]), "THREADED_" + std::to_string(n));
    }
}

TEST_F(Keywords, WithoutARegistryNothingIsAdded)
{
    // With the registry gone even a built-in name gives -1, which callers must not use as an
    // index. TearDown registers the built-in keywords again.
    ShaderKeywordRegistry::Cleanup();
    LogCapture log;
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("SPOT"), -1);
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(0), "");
    EXPECT_EQ(log.Count("Shader keyword 'SPOT' asked for before the keyword registry exists"), 1u);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate(nullptr), -1);
}

TEST(JoinKeywordNames, SeparatesWithSingleSpaces)
{
    const struct
    {
        std::vector<std::string> names;
        const char* joined;
    } kCases[] = {
        {{}, ""},
        {{"A"}, "A"},
        {{"A", "B"}, "A B"},
        {{"FOG_LINEAR", "SPOT", "_EMISSION"}, "FOG_LINEAR SPOT _EMISSION"},
    };
    for (const auto& c : kCases)
    {
        // Starting with text in the output shows that the function replaces it instead of
        // appending, which matters most for the empty list.
        std::string out = "stale";
        JoinKeywordNames(c.names, out);
        EXPECT_EQ(out, c.joined);
    }
}

TEST(ShaderKeywordSet, BitsFollowTheKeywordIndex)
{
    ShaderKeywordSet set;
    EXPECT_TRUE(set.IsEmpty());
    set.Enable(5);
    set.Enable(255);
    set.Enable(256); // past the set: ignored
    set.Enable(-1);
    // The word is the index divided by 64 and the bit is the remainder: 5 lands in word 0, while
    // 255 gives word 3, bit 63.
    EXPECT_EQ(set.bits[0], uint64_t(1) << 5);
    EXPECT_EQ(set.bits[3], uint64_t(1) << 63);
    EXPECT_TRUE(set.IsEnabled(255));
    set.Disable(5);
    EXPECT_FALSE(set.IsEnabled(5));
    ShaderKeywordSet other;
    // Index 64 is the first bit of the second word, so the merge has to reach beyond bits[0].
    other.Enable(64);
    set |= other;
    EXPECT_TRUE(set.IsEnabled(64));
    set.Reset();
    EXPECT_TRUE(set.IsEmpty());
}

TEST(GlobalShaderState, CreatedStateIsTheDeviceLayersGlobalSheet)
{
    // Create must start from no state, so a test that leaves one behind would stop this one here.
    ASSERT_EQ(GetGlobalShaderState(), nullptr);
    GlobalShaderState::Create();
    GlobalShaderState* state = GetGlobalShaderState();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->GetKeywords().IsEmpty());
    EXPECT_TRUE(state->GetProperties().IsEmpty());
    EXPECT_EQ(state->GetProperties().GetMemoryLabel(), kMemShader);
    EXPECT_TRUE(state->GetPassesSetStencil());
    EXPECT_FALSE(state->IsJobifiedRendering());
    ASSERT_NE(GetShaderPropertyHooks().globalSheet, nullptr);
    // The hook returns the address of the live sheet, not a copy, so the device layer sees later
    // changes to the global properties.
    EXPECT_EQ(GetShaderPropertyHooks().globalSheet(), &state->GetProperties());

    // Render code works on copies: they take every part along and stay apart.
    state->GetKeywords().Enable(kShaderKeywordShadowsDepth);
    state->GetProperties().SetFloat(MakeFastPropertyName("_GlobalValue"), 3.0f);
    state->SetJobifiedRendering(true);
    GlobalShaderState copy(*state);
    EXPECT_TRUE(copy.GetKeywords().IsEnabled(kShaderKeywordShadowsDepth));
    EXPECT_TRUE(copy.IsJobifiedRendering());
    // Writing 4 to the copy must leave 3 in the original, which fails if both share the same
    // property storage.
    copy.GetProperties().SetFloat(MakeFastPropertyName("_GlobalValue"), 4.0f);
    const int32_t index = state->GetProperties().FindPropertyIndex(MakeFastPropertyName("_GlobalValue"), kShaderPropFloat);
    EXPECT_EQ(state->GetProperties().GetFloat(index), 3.0f);
    GlobalShaderState assigned;
    assigned = copy;
    // The index was looked up in the original's sheet; it fits here because copying and assigning
    // keep the properties in their places.
    EXPECT_EQ(assigned.GetProperties().GetFloat(index), 4.0f);
    EXPECT_TRUE(assigned.GetKeywords().IsEnabled(kShaderKeywordShadowsDepth));

    // Destroy also clears the hook, which would otherwise lead to a sheet that no longer exists.
    GlobalShaderState::Destroy();
    EXPECT_EQ(GetGlobalShaderState(), nullptr);
    EXPECT_EQ(GetShaderPropertyHooks().globalSheet, nullptr);
}
