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
