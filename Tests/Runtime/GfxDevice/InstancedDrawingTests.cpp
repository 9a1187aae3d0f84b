#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/InstancedDrawing.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

namespace
{
// A vertex stage with two instancing buffers (500 and 250 elements) and one
// ordinary buffer reading "_InstColor" again as a plain value.
void BuildStage(GpuProgramParameters& params)
{
    const int big = params.AddConstantBuffer("NorvaInstancingA", 0, 0, 1);
    const int small = params.AddConstantBuffer("NorvaInstancingB", 0, 1, 1);
    const int plain = params.AddConstantBuffer("PlainCB", 0, 2, 0);
    params.AddMatrixParam("norva_ObjectToWorldArray", 0, 500, 0, 4, 4, big, 1, nullptr);
    params.AddVectorParam("_InstColor", 0, 250, 0, 4, small, nullptr);
    params.AddVectorParam("_InstScale", 16, 250, 0, 1, small, nullptr);
    params.AddVectorParam("norva_LODFadeArray", 32, 250, 0, 1, small, nullptr);
    params.AddVectorParam("_InstColor", 0, 0, 0, 4, plain, nullptr);
    params.AddVectorParam("_PlainTint", 16, 0, 0, 4, plain, nullptr);
}
} // namespace

TEST(InstancedPropertyLayout, BuildTakesSmallestArrayAndClassifiesNames)
{
    GpuProgramParameters vs;
    BuildStage(vs);
    const GpuProgramParameters* stages[6] = {&vs, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancedPropertyLayout layout;
    layout.Build(stages);
    EXPECT_EQ(layout.maxInstances, 250u);
    EXPECT_TRUE(layout.hasObjectToWorld);
    EXPECT_FALSE(layout.hasWorldToObject);
    EXPECT_TRUE(layout.hasLODFade);
    EXPECT_EQ(layout.propertyCount, 4u);                 // two entries + two flags
    EXPECT_EQ(layout.bytesPerInstance, 16u + 4u + 64u + 4u);
    EXPECT_EQ(layout.FindKind(GetShaderPropertyID("_InstColor")), kInstancedVector);
    EXPECT_EQ(layout.FindKind(GetShaderPropertyID("_InstScale")), kInstancedFloat);
    EXPECT_EQ(layout.FindKind(GetShaderPropertyID("_PlainTint")), kInstancedPlainUniform);

    GpuProgramParameters none;
    none.AddVectorParam("_Color", 0, 0, 0, 4, -1, nullptr);
    const GpuProgramParameters* plainStages[6] = {&none, nullptr, nullptr, nullptr, nullptr, nullptr};
    layout.Build(plainStages);
    EXPECT_EQ(layout.maxInstances, 0u);
    EXPECT_TRUE(layout.entries.empty());
}

TEST(InstancedPropertyLayout, SheetCompatibility)
{
    GpuProgramParameters vs;
    BuildStage(vs);
    const GpuProgramParameters* stages[6] = {&vs, nullptr, nullptr, nullptr, nullptr, nullptr};
    InstancedPropertyLayout layout;
    layout.Build(stages);

    const int32_t color = GetShaderPropertyID("_InstColor");
    const int32_t tint = GetShaderPropertyID("_PlainTint");
    const int32_t other = GetShaderPropertyID("_NotInThePass");
    struct Case { std::vector<int32_t> names; std::vector<uint32_t> arrays; int floats, vectors, textures; bool expected; };
    const Case cases[] = {
        {{color, other}, {0, 0}, 0, 2, 0, true},
        {{color}, {0}, 1, 0, 0, false},        // a float where the pass wants a vector
        {{tint}, {0}, 0, 1, 0, false},         // read only as a plain uniform
        {{color}, {4}, 0, 1, 0, false},        // array values never instance
        {{color, other}, {0, 0}, 0, 1, 1, false}, // holds a texture
    };
    for (const Case& c : cases)
    {
        InstancingSheetView view;
        view.names = c.names.data();
        view.arraySizes = c.arrays.data();
        view.floatCount = c.floats;
        view.vectorCount = c.vectors;
        view.textureCount = c.textures;
        EXPECT_EQ(IsSheetCompatible(layout, view), c.expected);
    }
}

TEST(InstancedDrawing, LODFadeEncoding)
{
    EXPECT_FLOAT_EQ(EncodeInstancedLODFade(0.53f), 0.5f);
    EXPECT_FLOAT_EQ(EncodeInstancedLODFade(1.0f), 0.9375f);
    EXPECT_FLOAT_EQ(EncodeInstancedLODFade(-0.25f), 0.25f);
}

TEST(InstancedDrawing, RunsSplitAtSheetCapacityAndShareSheetsAcrossDrawKeys)
{
    dynamic_array<InstancedSheetRun> sheets(kMemTempAlloc);
    dynamic_array<InstancedDrawRun> draws(kMemTempAlloc);
    auto never = [](uint32_t) { return false; };
    ASSERT_TRUE(SplitInstancedRuns(600, 250, never, never, sheets, draws));
    ASSERT_EQ(draws.size(), 3u);
    const uint32_t counts[] = {250, 250, 100};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(draws[i].count, counts[i]);
        EXPECT_EQ(draws[i].base, 0u); // each opens a new instance-data sheet
    }

    // A sub-mesh change at entry 3: same sheet, second draw based at 3.
    auto subMeshChange = [](uint32_t i) { return i == 3; };
    ASSERT_TRUE(SplitInstancedRuns(5, 250, never, subMeshChange, sheets, draws));
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].first, 3u);
    EXPECT_EQ(draws[1].base, 3u);
    EXPECT_TRUE(draws[1].stateChanged);

    EXPECT_FALSE(SplitInstancedRuns(5, 0, never, never, sheets, draws));
}
