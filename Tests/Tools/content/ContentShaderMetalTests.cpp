// The shader step's reading of Metal texts: constant buffers at Metal's
// offsets, textures with their samplers, vertex attributes by semantic, and
// the program blob the device takes apart again.
#include <gtest/gtest.h>

#include <cstring>

#include "Tools/content/ContentShaderMetal.h"

namespace
{
const char* const kSource =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct VGlobals_Type { float4x4 glstate_matrix_mvp; float _Scale; float4 _Color; half2 _Small; };\n"
    "struct In { float4 POSITION0 [[ attribute(0) ]]; float4 COLOR0 [[ attribute(3) ]]; float2 TEXCOORD1 [[ attribute(1) ]]; };\n"
    "struct Out { float4 p [[ position ]]; };\n"
    "vertex Out vertexMain(constant VGlobals_Type& VGlobals [[ buffer(2) ]], In input [[ stage_in ]]) { Out o; return o; }\n"
    "fragment half4 fragmentMain(Out input [[ stage_in ]], texture2d<half> _MainTex [[ texture(1) ]], sampler sampler_MainTex [[ sampler(4) ]])\n"
    "{ return half4(1); }\n";

TEST(ContentShaderMetal, ReflectsBuffersTexturesAndAttributes)
{
    SubProgramRecordDesc vertex, fragment;
    std::string error;
    ASSERT_TRUE(BuildMetalProgramRecords(kSource, {"PIXELSNAP_ON"}, vertex, fragment, error)) << error;
    EXPECT_EQ(vertex.gpuProgramType, kMetalVertexProgramType);
    EXPECT_EQ(fragment.gpuProgramType, kMetalFragmentProgramType);

    ASSERT_EQ(vertex.groups.size(), 2u); // the loose values, then VGlobals
    const SubProgramRecordGroup& cb = vertex.groups[1];
    EXPECT_EQ(cb.name, "VGlobals");
    ASSERT_EQ(cb.parameters.size(), 4u);
    const uint32_t offsets[] = {0, 64, 80, 96};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(cb.parameters[i].index, offsets[i]) << cb.parameters[i].name;
    EXPECT_EQ(cb.parameters[0].isMatrix, 1u);
    EXPECT_EQ(cb.parameters[3].baseType, 3u); // half
    EXPECT_EQ(cb.size, 112u);
    ASSERT_EQ(vertex.bindings.size(), 1u);
    EXPECT_EQ(vertex.bindings[0].kind, 1u);
    EXPECT_EQ(vertex.bindings[0].index, 2u);

    // Channels: position 0 -> attribute 0, colour 2 -> 3, uv1 4 -> 1 (targets from 12).
    const std::vector<std::pair<uint32_t, uint32_t>> channels = {{0, 12}, {2, 15}, {4, 13}};
    EXPECT_EQ(vertex.channels, channels);

    ASSERT_EQ(fragment.bindings.size(), 1u);
    EXPECT_EQ(fragment.bindings[0].name, "_MainTex");
    EXPECT_EQ(fragment.bindings[0].index, 1u);
    EXPECT_EQ(fragment.bindings[0].extra, (4u << 8) | 2u);

    // {offset, entry, source}: the source starts after the NUL-terminated entry name.
    uint32_t offset;
    std::memcpy(&offset, vertex.program.data(), 4);
    EXPECT_EQ(std::string(vertex.program.data() + 4), "vertexMain");
    EXPECT_EQ(vertex.program.compare(offset, 21, "#define PIXELSNAP_ON "), 0);
}

TEST(ContentShaderMetal, RefusesTextsItCannotRead)
{
    SubProgramRecordDesc vertex, fragment;
    std::string error;
    EXPECT_FALSE(BuildMetalProgramRecords("vertex float4 v() {}\n", {}, vertex, fragment, error));
    EXPECT_FALSE(BuildMetalProgramRecords("#include <metal_stdlib>\nvertex float4 v() { return 0; }\n", {}, vertex, fragment, error));
    EXPECT_NE(error.find("fragment"), std::string::npos);
    const std::string unknownType = std::string(kSource).replace(std::string(kSource).find("float _Scale"), 12, "float2x2 _Sc");
    EXPECT_FALSE(BuildMetalProgramRecords(unknownType, {}, vertex, fragment, error));
    EXPECT_NE(error.find("float2x2"), std::string::npos);
    const std::string badSemantic = std::string(kSource).replace(std::string(kSource).find("TEXCOORD1"), 9, "BLENDWGHT");
    EXPECT_FALSE(BuildMetalProgramRecords(badSemantic, {}, vertex, fragment, error));
    EXPECT_NE(error.find("BLENDWGHT"), std::string::npos);
}

// A buffer's structure is the one declared under its whole name: a longer
// name that starts with it, or the name without "struct" before it, is not it.
TEST(ContentShaderMetal, FindsABufferStructureByItsWholeName)
{
    const std::string source = kSource;
    const size_t at = source.find("struct VGlobals_Type");
    const std::string decoys = "struct VGlobals_TypeB { int4 wrong; };\nVGlobals_Type { half wrong; };\nstruct\tVGlobals_Type\n{ float wide; float4x4 glstate_matrix_mvp; };\n";
    SubProgramRecordDesc vertex, fragment;
    std::string error;
    ASSERT_TRUE(BuildMetalProgramRecords(std::string(source).insert(at, decoys), {}, vertex, fragment, error)) << error;
    ASSERT_EQ(vertex.groups.size(), 2u);
    ASSERT_EQ(vertex.groups[1].parameters.size(), 2u);
    EXPECT_EQ(vertex.groups[1].parameters[0].name, "wide");
    EXPECT_EQ(vertex.groups[1].parameters[1].index, 16u);

    const std::string undeclared = std::string(source).replace(at, 20, "struct VGlobals_Tipe");
    EXPECT_FALSE(BuildMetalProgramRecords(undeclared, {}, vertex, fragment, error));
    EXPECT_NE(error.find("names the constant buffer type VGlobals_Type, which it does not declare"), std::string::npos) << error;
}
} // namespace

namespace
{
std::string Replaced(const std::string& from, const std::string& what, const std::string& with)
{
    std::string text = from;
    return text.replace(text.find(what), what.size(), with);
}

std::string ManyMembers(int count)
{
    std::string members;
    for (int i = 0; i < count; ++i)
        members += "bool b" + std::to_string(i) + "; ";
    return members;
}

// Numbers a device could not bind, or that would not fit the record, are a
// reason and not a thrown conversion; so are an array too large for a
// buffer, an index bound twice, and more constants than the player reads.
TEST(ContentShaderMetal, RefusesIndicesAndArraysOutOfRange)
{
    const struct
    {
        std::string source;
        const char* reason;
    } cases[] = {
        {Replaced(kSource, "buffer(2)", "buffer(99999999999999999999999)"), "above buffer(30)"},
        {Replaced(kSource, "buffer(2)", "buffer(31)"), "above buffer(30)"},
        {Replaced(kSource, "texture(1)", "texture(128)"), "above texture(127)"},
        {Replaced(kSource, "sampler(4)", "sampler(18446744073709551616)"), "above sampler(15)"},
        {Replaced(kSource, "attribute(3)", "attribute(4294967296)"), "above attribute(30)"},
        {Replaced(kSource, "float _Scale;", "float _Scale[4294967297];"), "larger than 65536 bytes"},
        {Replaced(kSource, "float _Scale;", "float4x4 _Scale[1024];"), "larger than 65536 bytes"},
        {Replaced(kSource, "float _Scale;", "float4 _Scale[4091];"), "larger than 65536 bytes"},
        {Replaced(kSource, "In input [[", "constant VGlobals_Type& Again [[ buffer(2) ]], In input [["), "vertex function binds buffer(2) twice"},
        {Replaced(kSource, "[[ texture(1) ]]", "[[ texture(1) ]], texture2d<half> _Other [[ texture(1) ]]"), "fragment function binds texture(1) twice"},
        {Replaced(kSource, "sampler(4) ]]", "sampler(4) ]], sampler sampler_Other [[ sampler(4) ]]"), "binds sampler(4) twice"},
        {Replaced(kSource, "attribute(3)", "attribute(0)"), "reads attribute(0) twice"},
        {Replaced(kSource, "float _Scale;", ManyMembers(4095)), "has more than 4096 constants and buffers together"},
    };
    for (const auto& c : cases)
    {
        SubProgramRecordDesc vertex, fragment;
        std::string error;
        EXPECT_FALSE(BuildMetalProgramRecords(c.source, {}, vertex, fragment, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    SubProgramRecordDesc vertex, fragment;
    std::string error;
    const std::string largest = Replaced(Replaced(kSource, "float _Scale;", "float4 _Scale[4090];"), "buffer(2)", "buffer(30)");
    ASSERT_TRUE(BuildMetalProgramRecords(largest, {}, vertex, fragment, error)) << error;
    EXPECT_EQ(vertex.groups[1].size, 65536u);
    EXPECT_EQ(vertex.groups[1].parameters[1].arraySize, 4090u);
    EXPECT_EQ(vertex.bindings[0].index, 30u);
}

// Long runs of spaces, newlines and half-declarations read in one pass: a
// backtracking matcher took the square of such a text's length, or ran out
// of stack on it.
TEST(ContentShaderMetal, ReadsLongRunsInOnePass)
{
    const size_t n = 1 << 20;
    const std::string runs[] = {
        Replaced(kSource, "vertex Out", "vertex" + std::string(n, ' ') + "Out"),
        Replaced(kSource, "using namespace metal;\n", std::string(n, '\n')),
        Replaced(kSource, "In input", "In" + std::string(n, '\t') + "input"),
        std::string(kSource) + std::string(n, ' ') + "vertex",
    };
    for (const std::string& source : runs)
    {
        SubProgramRecordDesc vertex, fragment;
        std::string error;
        EXPECT_TRUE(BuildMetalProgramRecords(source, {}, vertex, fragment, error)) << error;
        EXPECT_EQ(vertex.bindings.size(), 1u);
        EXPECT_EQ(vertex.channels.size(), 3u);
    }
    std::string halves = "#include <metal_stdlib>\n";
    for (size_t i = 0; i < n / 16; ++i)
        halves += "\nvertex vertex\n";
    SubProgramRecordDesc vertex, fragment;
    std::string error;
    ASSERT_TRUE(BuildMetalProgramRecords(halves + std::string(kSource).substr(24), {}, vertex, fragment, error)) << error;
    EXPECT_EQ(std::string(vertex.program.data() + 4), "vertexMain");
    std::string members = "struct Many {";
    for (size_t i = 0; i < n / 16; ++i)
        members += " float a b c d";
    EXPECT_TRUE(BuildMetalProgramRecords(Replaced(kSource, "struct VGlobals_Type", members + "};\nstruct VGlobals_Type"), {}, vertex, fragment, error)) << error;
}

// A declaration read from a line's second "vertex" after a first that was
// none: the search goes on from the next place, not from where reading stopped.
TEST(ContentShaderMetal, FindsAFunctionAfterOneThatWasNone)
{
    SubProgramRecordDesc vertex, fragment;
    std::string error;
    ASSERT_TRUE(BuildMetalProgramRecords(Replaced(kSource, "vertex Out vertexMain", "vertex\nvertex Out vertexMain"), {}, vertex, fragment, error)) << error;
    EXPECT_EQ(std::string(vertex.program.data() + 4), "vertexMain");
    EXPECT_FALSE(BuildMetalProgramRecords(Replaced(kSource, "vertex Out vertexMain", "  x vertex Out vertexMain"), {}, vertex, fragment, error));
}
} // namespace
