/*
 * Checks the tables that turn built-in shader parameter names into indices and back, and the text
 * and cache helpers for GLSL sources. Lookups by name run after InitBuiltinShaderParamNames, which
 * the fixture calls before each of its tests and which the binding and cache tests call
 * themselves. Names by index are read without that call. The indices expected here are positions
 * in the built-in tables, so inserting an entry in the middle of a table shifts them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
class BuiltinShaderParams : public ::testing::Test
{
protected:
    // This runs once per test, so repeated calls in one process must leave the same indices
    // behind.
    void SetUp() override { InitBuiltinShaderParamNames(); }
};

enum Table { kPerDraw, kVector, kMatrix, kTexture };

// Sends a lookup to the function for its table, so that one list of cases can cover the four of
// them. The final return is reached only by a value outside the enum.
bool Find(Table table, const char* name, int* index)
{
    switch (table)
    {
        case kPerDraw: return FindBuiltinPerDrawMatrixParam(name, index);
        case kVector: return FindBuiltinVectorParam(name, index);
        case kMatrix: return FindBuiltinMatrixParam(name, index);
        case kTexture: return FindBuiltinTextureParam(name, index);
    }
    return false;
}
} // namespace

TEST_F(BuiltinShaderParams, LookupsFindNamesAliasesAndArrayEntries)
{
    // Several names may share an index: norva_LightColor and norva_LightColor0 both give 0, and
    // _World2Shadow, norva_WorldToShadow and norva_WorldToShadow0 all give 6. An array can thus be
    // found by its bare name or by its first entry.
    struct Case { Table table; const char* name; int index; };
    const Case cases[] = {
        {kPerDraw, "_Object2World", 2}, {kPerDraw, "_World2Object", 3}, {kPerDraw, "glstate_matrix_mvp", 0},
        {kVector, "norva_LightColor", 0}, {kVector, "norva_LightColor0", 0}, {kVector, "glstate_light3_spotDirection", 19},
        {kVector, "_ProjectionParams", 38}, {kVector, "norva_StereoEyeIndex", 109}, {kVector, "norva_CameraWorldClipPlanes", 85},
        {kMatrix, "_World2Shadow", 6}, {kMatrix, "norva_WorldToShadow0", 6}, {kMatrix, "norva_WorldToShadow", 6},
        {kMatrix, "_LightMatrix0", 15}, {kMatrix, "norva_ProbeVolumeWorldToObject", 18},
        {kTexture, "white", 0}, {kTexture, "norva_ProbeVolumeSH", 21},
    };
    for (const Case& c : cases)
    {
        // -7 is no index of a table, so a lookup that reports success without writing its result
        // is caught.
        int index = -7;
        EXPECT_TRUE(Find(c.table, c.name, &index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
    }
}

TEST_F(BuiltinShaderParams, LookupIsByteExact)
{
    // The misses differ from real names by case or by a trailing space, so a lookup that folds
    // case, trims or matches a prefix would fail here.
    const char* misses[] = {"_object2World", "Norva_LightColor0", "_projectionParams", "WHITE", "norva_LightColor0 ", ""};
    for (const char* name : misses)
    {
        int index = -7;
        EXPECT_FALSE(FindBuiltinVectorParam(name, &index)) << name;
        EXPECT_FALSE(FindBuiltinPerDrawMatrixParam(name, &index)) << name;
        EXPECT_FALSE(FindBuiltinTextureParam(name, &index)) << name;
        // The three lookups above share this variable, so a miss in one of them must leave the
        // output as it was.
        EXPECT_EQ(-7, index);
    }
    // A null name is a plain miss, and the null output must not be written.
    EXPECT_FALSE(FindBuiltinVectorParam(nullptr, nullptr));
}

TEST_F(BuiltinShaderParams, ArraySizesSitAtTheFirstIndexOfArrays)
{
    // The size stands only at the start of an array: index 0 answers 8, while index 1, inside the
    // same array, answers 1. The matrix array at 6 and its second entry at 7 behave alike.
    EXPECT_EQ(8, GetBuiltinVectorArraySize(0));
    EXPECT_EQ(1, GetBuiltinVectorArraySize(1));
    EXPECT_EQ(4, GetBuiltinVectorArraySize(45));
    EXPECT_EQ(6, GetBuiltinVectorArraySize(85));
    EXPECT_EQ(4, GetBuiltinMatrixArraySize(6));
    EXPECT_EQ(1, GetBuiltinMatrixArraySize(7));
}

TEST(BuiltinShaderParamNames, NamesByIndexAnswerNoninitOutsideTheTables)
{
    // Index 109 is the last vector entry, which makes 110 the first one outside; a negative index
    // gets the same placeholder instead of a read before the table.
    EXPECT_STREQ("norva_StereoEyeIndex", GetBuiltinVectorName(109));
    EXPECT_STREQ("<noninit>", GetBuiltinVectorName(110));
    EXPECT_STREQ("<noninit>", GetBuiltinVectorName(-1));
    EXPECT_STREQ("glstate_matrix_invtrans_modelview0", GetBuiltinPerDrawMatrixName(5));
    EXPECT_STREQ("<noninit>", GetBuiltinPerDrawMatrixName(6));
    EXPECT_STREQ("norva_ProbeVolumeWorldToObject", GetBuiltinMatrixName(18));
    EXPECT_STREQ("<noninit>", GetBuiltinTextureName(22));
}

TEST(BuiltinShaderParamNames, TryBindWritesTheBindingEntry)
{
    InitBuiltinShaderParamNames();
    BuiltinMatrixBindings bindings;
    // _Object2World has per-draw index 2, so its values land in params[2]: parameter index 12, 4
    // rows, the buffer key and the flags.
    EXPECT_TRUE(TryBindBuiltinPerDrawMatrix(bindings, "_Object2World", 12, 4, 4, 0x20005, 2));
    EXPECT_EQ(12, bindings.params[2].paramIndex);
    EXPECT_EQ(4, bindings.params[2].rows);
    EXPECT_EQ(0x20005, bindings.params[2].cbKey);
    EXPECT_EQ(2, bindings.params[2].flags);
    EXPECT_FALSE(TryBindBuiltinPerDrawMatrix(bindings, "myMatrix", 1, 4, 4, 0, 0));
    // A name that is not built in binds nothing, and entry 0 still holds its initial -1, which
    // marks it as unbound.
    EXPECT_EQ(-1, bindings.params[0].paramIndex);
}

TEST(GlslSourceHelpers, IsArrayUniformName)
{
    // A trailing [0] makes an array name, but only with something in front of it, so "[0]" alone
    // fails. Without the suffix the size decides: "abc" with size 2 is an array, and "abc[1]" with
    // size 1 is not.
    struct Case { const char* name; int arraySize; bool result; bool zero; };
    const Case cases[] = {{"a[0]", 1, true, true}, {"[0]", 1, false, false}, {"abc", 2, true, false}, {"abc[1]", 1, false, false}};
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected flag, so the function has to write it in each
        // case, including those where it returns false.
        bool zero = !c.zero;
        EXPECT_EQ(c.result, IsArrayUniformName(c.name, static_cast<int>(std::strlen(c.name)), c.arraySize, &zero)) << c.name;
        EXPECT_EQ(c.zero, zero) << c.name;
    }
}

TEST(GlslSourceHelpers, ExtractIfdefBlocksKeepsNestedBlocksAndSplitsTheRest)
{
    // The nested #if checks that its #endif does not close the VERTEX block, and VERTEXLIKE that
    // the tag must match as a whole word.
    const std::string source =
        "common;\n"
        "#ifdef VERTEX\nvs1;\n#if FOO\nnested;\n#endif\nvs2;\n#endif\n"
        "between;\n"
        "#ifdef VERTEXLIKE\nnot a block;\n#endif\n"
        "#ifdef FRAGMENT\nfs;\n#endif\n"
        "#ifdef VERTEX\nvs3;\n#endif\n"
        "tail;\n";
    std::string remainder;
    const std::string vertex = ExtractIfdefBlocks("VERTEX", source, &remainder);
    // A block's text starts right after the tag, so its leading newline stays; that is why the two
    // blocks join as "vs2;\n" and "\nvs3;\n". The remainder loses the line end after #endif as
    // well, which puts "between;" directly below "common;".
    EXPECT_EQ("\nvs1;\n#if FOO\nnested;\n#endif\nvs2;\n\nvs3;\n", vertex);
    EXPECT_EQ("common;\nbetween;\n#ifdef VERTEXLIKE\nnot a block;\n#endif\n#ifdef FRAGMENT\nfs;\n#endif\ntail;\n", remainder);
    // The remainder is optional and may be null.
    EXPECT_EQ("\nfs;\n", ExtractIfdefBlocks("FRAGMENT", source, nullptr));
}

TEST(GlslSourceHelpers, ExtractIfdefBlocksWithoutClosingEndifTakesNothing)
{
    // The only #endif closes #if X, so the VERTEX block stays open. Nothing is extracted and the
    // remainder becomes the whole source, replacing its stale text.
    const std::string source = "a;\n#ifdef VERTEX\nvs;\n#if X\n#endif\n";
    std::string remainder = "stale";
    EXPECT_EQ("", ExtractIfdefBlocks("VERTEX", source, &remainder));
    EXPECT_EQ(source, remainder);
}

TEST(GlslSourceHelpers, ToUpperASCIIChangesOnlyLetters)
{
    // The bytes C3 A9 are one UTF-8 letter outside ASCII and must pass through unchanged.
    EXPECT_EQ("ABC_1\xC3\xA9Z", ToUpperASCII("abC_1\xC3\xA9z"));
}

TEST(GlslSourceHelpers, UniformValueCacheOffsetsAndNaNs)
{
    InitBuiltinShaderParamNames();
    GpuProgramParameters params;
    // Offsets count floats. The scalar takes 1, the array of three 4-component vectors 3 * 4 = 12,
    // and the 4 x 4 matrix 16, which gives the offsets 0, 1 and 13 and a total of 29. The matrix
    // sits in a constant buffer and follows the loose parameters.
    params.AddVectorParam("f", 0, 0, 0, 1, -1, nullptr);
    params.AddVectorParam("v", 1, 3, 0, 4, -1, nullptr);
    const int cb = params.AddConstantBuffer("cb", 64, 0, 0);
    params.AddMatrixParam("m", 0, 0, 0, 4, 4, cb, 1, nullptr);
    UniformValueCache cache;
    BuildUniformValueCache(cache, params);
    ASSERT_EQ(3u, cache.offsets.size());
    EXPECT_EQ(0u, cache.offsets[0]);
    EXPECT_EQ(1u, cache.offsets[1]);
    EXPECT_EQ(13u, cache.offsets[2]);
    ASSERT_EQ(29u, cache.values.size());
    // NaN compares unequal to every value, itself included, so no value can equal an entry that
    // has not been set yet.
    for (float v : cache.values)
        EXPECT_TRUE(std::isnan(v));
}
