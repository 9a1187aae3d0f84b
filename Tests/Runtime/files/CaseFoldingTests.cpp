/*
 * Checks lowering of ASCII letters and a path prefix test that ignores case but matches whole
 * components only.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/files/CaseFolding.h"

TEST(CaseFolding, BeginsWithPathCaseInsensitive)
{
    struct Case
    {
        const char* text;
        const char* prefix;
        bool expected;
    };
    // A prefix has to end at a slash or at the end of the text, so "Assets1" does not begin with
    // "Assets".
    const Case cases[] = {
        {"assets/scene.norva", "Assets/", true},
        {"Assets1", "Assets", false},
        {"ASSETS/x", "Assets", true},
        {"Assets", "Assets", true},
        {"anything", "", true},
        {"As", "Assets", false},
        {"Assetsx/y", "assets", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BeginsWithPathCaseInsensitive(c.text, c.prefix), c.expected) << c.text << " / " << c.prefix;
}

TEST(CaseFolding, ToLowerChangesOnlyAsciiLetters)
{
    // C3 84 is one UTF-8 letter, whose bytes must pass through unchanged.
    const std::string text = "AbC-09_\xC3\x84Z!";
    EXPECT_EQ(ToLower(text), "abc-09_\xC3\x84z!");
    EXPECT_EQ(std::string(ToLower(EngineString("XY")).c_str()), "xy");
}
