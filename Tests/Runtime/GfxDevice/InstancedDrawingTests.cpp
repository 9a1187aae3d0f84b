/*
 * Checks how draws are merged into instanced ones, from the layout read out of program parameters
 * to the buffer draws and property sheets that reach the device. The layout gives the instance
 * limit and the properties that vary per instance; runs are cut to that limit, their values are
 * gathered into array sheets, and a base ID tells a draw where in the sheet it starts. The later
 * tests fill the layout by hand through a fixture, which also installs the process-wide prepare
 * callback and removes it at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/InstancedDrawing.h"
#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/GfxDevice/DrawingTestDevice.h"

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

// The limit is the smaller of the arrays, 250 rather than 500, because one instance index has to
// fit both buffers. Empty stages are skipped. "_InstColor" is also read as a plain value, yet its
// instanced use decides its kind.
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
    // The sum is colour, scale, object-to-world matrix and fade: 88 bytes per instance.
    EXPECT_EQ(layout.bytesPerInstance, 16u + 4u + 64u + 4u);
    EXPECT_EQ(layout.FindKind(GetShaderPropertyID("_InstColor")), kInstancedVector);
    EXPECT_EQ(layout.FindKind(GetShaderPropertyID("_InstScale")), kInstancedFloat);
    EXPECT_EQ(layout.FindKind(GetShaderPropertyID("_PlainTint")), kInstancedPlainUniform);

    GpuProgramParameters none;
    none.AddVectorParam("_Color", 0, 0, 0, 4, -1, nullptr);
    const GpuProgramParameters* plainStages[6] = {&none, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Building again on the same layout has to drop the earlier result. Without instanced arrays
    // the limit is 0, which the run splitter refuses.
    layout.Build(plainStages);
    EXPECT_EQ(layout.maxInstances, 0u);
    EXPECT_TRUE(layout.entries.empty());
}

// A sheet can be merged when its plain values match the kinds that the pass instances. A name the
// pass doesn't read, such as "_NotInThePass", does no harm.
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
        // The view borrows the case's arrays. The counts tell the kinds of the names, so one float
        // with one name makes "_InstColor" a float.
        InstancingSheetView view;
        view.names = c.names.data();
        view.arraySizes = c.arrays.data();
        view.floatCount = c.floats;
        view.vectorCount = c.vectors;
        view.textureCount = c.textures;
        EXPECT_EQ(IsSheetCompatible(layout, view), c.expected);
    }
}

// The fade is stored in sixteenths: 0.53 becomes 8/16, 1.0 is held at 15/16, and -0.25 gives 4/16
// without its sign.
TEST(InstancedDrawing, LODFadeEncoding)
{
    EXPECT_FLOAT_EQ(EncodeInstancedLODFade(0.53f), 0.5f);
    EXPECT_FLOAT_EQ(EncodeInstancedLODFade(1.0f), 0.9375f);
    EXPECT_FLOAT_EQ(EncodeInstancedLODFade(-0.25f), 0.25f);
}

// Two limits cut the entries: a full sheet starts a new sheet and a new draw, while a change of
// draw state starts a new draw in the same sheet. A draw's base is its first entry counted from
// the start of its sheet.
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
    // The output arrays are reused and come back with just the new runs, so the call clears them
    // first.
    ASSERT_TRUE(SplitInstancedRuns(5, 250, never, subMeshChange, sheets, draws));
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].first, 3u);
    EXPECT_EQ(draws[1].base, 3u);
    EXPECT_TRUE(draws[1].stateChanged);

    // A capacity of 0 can't hold one instance, so the split reports failure.
    EXPECT_FALSE(SplitInstancedRuns(5, 0, never, never, sheets, draws));
}

namespace
{
// Keeps a copy of every sheet handed to the device.
class InstancingTestDevice : public DrawingTestDevice
{
public:
    std::vector<ShaderPropertySheet*> shared;
    std::vector<float> baseInstanceIDs;
    ~InstancingTestDevice() override
    {
        for (ShaderPropertySheet* s : shared)
            s->Release(kMemShader);
    }
    void ApplySharedShaderProperties(const ShaderPropertySheet& sheet) override
    {
        // The copy preserves the contents as they were at the call, whatever the caller does to
        // its sheet later. The destructor releases these copies.
        shared.push_back(NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, sheet));
    }
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override
    {
        // Sheets without the base ID are passed over, so the list holds one value per sheet that
        // carries it, not one per draw.
        const int32_t i = sheet.FindPropertyIndex(GetShaderPropertyID("norva_BaseInstanceID"), kShaderPropFloat);
        if (i >= 0)
            baseInstanceIDs.push_back(*static_cast<const float*>(sheet.GetValue(i)));
    }
};

VertexStreamSource gInstancingStream;
BatchSubMeshInfo gSubMeshes[2];
BatchNodeMeshData gInstancedMesh;
// Points the buffers at a global stream, which outlives the call and the draw. Returning true lets
// the draw go ahead.
bool PrepareInstanced(const BatchNodeMeshData&, uint32_t, uint32_t, BatchPreparedBuffers& buffers)
{
    buffers.streams = &gInstancingStream;
    buffers.streamCount = 1;
    return true;
}

// Describes a pass that instances two vectors and the object-to-world matrix, up to 250 at a time.
// A test that needs fades or inverse matrices sets that flag itself.
struct InstancingFixture
{
    InstancedPropertyLayout layout;
    int32_t color = GetShaderPropertyID("_InstColor");
    int32_t scale = GetShaderPropertyID("_InstScale");
    int32_t objectToWorld = GetShaderPropertyID("norva_ObjectToWorldArray");
    int32_t worldToObject = GetShaderPropertyID("norva_WorldToObjectArray");
    int32_t lodFade = GetShaderPropertyID("norva_LODFadeArray");
    InstancingFixture()
    {
        for (BatchSubMeshInfo& s : gSubMeshes)
        {
            s.indexCount = 3;
            s.vertexCount = 3;
        }
        gInstancedMesh.subMeshes = gSubMeshes;
        gInstancedMesh.subMeshCount = 2;
        SetPrepareBatchDraw(PrepareInstanced);
        layout.maxInstances = 250;
        layout.hasObjectToWorld = true;
        // Property IDs are handed out at run time, so min and max put the entries in ascending
        // order whichever name got the lower ID.
        layout.entries.push_back({std::min(color, scale), kInstancedVector});
        layout.entries.push_back({std::max(color, scale), kInstancedVector});
        layout.propertyCount = 3;
        layout.bytesPerInstance = 16 + 16 + 64;
    }
    ~InstancingFixture() { SetPrepareBatchDraw(nullptr); }
};

// Gives the values as plain floats, or null when the sheet lacks the property. Vector n starts at
// float n * 4 and matrix n at n * 16. The pointer belongs to the sheet and must not outlive it.
const float* ArrayOf(ShaderPropertySheet* sheet, ShaderPropertyKind kind, int32_t name)
{
    const int32_t i = sheet->FindPropertyIndex(name, kind);
    return i >= 0 ? static_cast<const float*>(sheet->GetValue(i)) : nullptr;
}
} // namespace

// Each node's x translation equals its index, so a matrix in a sheet reveals its node. The third
// run begins at node 500 and holds 100 matrices, the last from node 599. Translation x is float 12
// because matrices are stored by columns.
TEST(InstancedDrawing, RenderNodesDrawInRunsOfTheLayoutMaximum)
{
    InstancingFixture f;
    std::vector<BatchRenderNode> nodes(600);
    std::vector<BatchRequestItem> entries(600);
    for (uint32_t i = 0; i < 600; ++i)
    {
        nodes[i].worldMatrix.SetIdentity();
        nodes[i].worldMatrix.Get(0, 3) = static_cast<float>(i);
        nodes[i].meshData = &gInstancedMesh;
        entries[i] = {i, 0};
    }
    InstancingTestDevice device;
    DrawRenderNodesBatched(device, nodes.data(), entries.data(), 600, true, 1, &f.layout);

    ASSERT_EQ(device.bufferDraws.size(), 3u);
    const uint32_t expected[] = {250, 250, 100};
    for (int d = 0; d < 3; ++d)
    {
        EXPECT_EQ(device.bufferDraws[d].ranges[0].instanceCount, expected[d]);
        EXPECT_EQ(device.bufferDraws[d].ranges[0].baseInstance, 0u);
    }
    // Each run opened its own instance-data sheet.
    ASSERT_EQ(device.shared.size(), 3u);
    EXPECT_EQ(device.shared[2]->GetArraySize(device.shared[2]->FindPropertyIndex(f.objectToWorld, kShaderPropMatrix)), 100u);
    const float* worlds = ArrayOf(device.shared[2], kShaderPropMatrix, f.objectToWorld);
    ASSERT_NE(worlds, nullptr);
    EXPECT_EQ(worlds[12], 500.0f); // translation x of the run's first node
    EXPECT_EQ(worlds[99 * 16 + 12], 599.0f);
    // The base ID is the base instance plus one half; with a new sheet per run the base is 0 three
    // times.
    EXPECT_EQ(device.baseInstanceIDs, (std::vector<float>{0.5f, 0.5f, 0.5f}));
}

// The two nodes differ in sub-mesh, which forces two draws, but their values fit one sheet. The
// second draw reaches its values through base instance 1. Blocks supply the colour, and the scale
// they lack comes from the defaults sheet.
TEST(InstancedDrawing, NeighboursWithOtherSubMeshShareTheInstanceSheet)
{
    InstancingFixture f;
    f.layout.hasLODFade = true;
    ShaderPropertySheet* defaults = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    defaults->SetVector(f.scale, Vector4f(7, 7, 7, 7));
    f.layout.defaults = defaults;
    ShaderPropertySheet* blocks[2];
    BatchRenderNode nodes[2];
    const float fades[2] = {0.53f, -0.25f};
    for (int i = 0; i < 2; ++i)
    {
        blocks[i] = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        blocks[i]->SetVector(f.color, Vector4f(float(i), 0, 0, 1));
        nodes[i].worldMatrix.SetIdentity();
        nodes[i].customProperties = blocks[i];
        nodes[i].lodFade = fades[i];
        nodes[i].meshData = &gInstancedMesh;
    }
    const BatchRequestItem entries[] = {{0, 0}, {1, 1}};
    InstancingTestDevice device;
    DrawInstancedRenderNodes(device, f.layout, nodes, entries, 2, 1);

    ASSERT_EQ(device.shared.size(), 1u);
    ASSERT_EQ(device.bufferDraws.size(), 2u);
    EXPECT_EQ(device.bufferDraws[1].ranges[0].baseInstance, 1u);
    EXPECT_EQ(device.bufferDraws[1].ranges[0].instanceCount, 1u);
    EXPECT_EQ(device.baseInstanceIDs, (std::vector<float>{0.5f, 1.5f}));
    ShaderPropertySheet* data = device.shared[0];
    EXPECT_EQ(ArrayOf(data, kShaderPropVector, f.color)[4], 1.0f); // node 1's own block
    EXPECT_EQ(ArrayOf(data, kShaderPropVector, f.scale)[4], 7.0f); // from the defaults sheet
    EXPECT_EQ(ArrayOf(data, kShaderPropFloat, f.lodFade)[0], 0.5f);
    EXPECT_EQ(ArrayOf(data, kShaderPropFloat, f.lodFade)[1], 0.25f);
    for (ShaderPropertySheet* b : blocks)
        b->Release(kMemShader);
    // The defaults sheet is released last because the layout refers to it during the draw.
    defaults->Release(kMemShader);
}

// The number of instances comes from the block's object-to-world array, so 300 matrices make
// batches of 250 and 50. The first batch reads the block's arrays directly, and the second needs
// its values copied to the front of a new sheet.
TEST(InstancedDrawing, MeshBatchesUseTheBlockFirstThenBatchSheets)
{
    InstancingFixture f;
    f.layout.hasWorldToObject = true;
    ShaderPropertySheet* block = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    block->AddArray(f.objectToWorld, kShaderPropMatrix, 300);
    Vector4f* colors = static_cast<Vector4f*>(block->AddArray(f.color, kShaderPropVector, 260));
    // The matrices are looked up again after the colour array has been added, since adding a
    // property can move the sheet's storage.
    Matrix4x4f* worlds = static_cast<Matrix4x4f*>(block->GetValue(block->FindPropertyIndex(f.objectToWorld, kShaderPropMatrix)));
    for (int i = 0; i < 300; ++i)
    {
        worlds[i].SetIdentity();
        worlds[i].Get(0, 3) = float(i);
        if (i < 260)
            colors[i] = Vector4f(float(i), 0, 0, 0);
    }
    InstancingTestDevice device;
    BatchPreparedBuffers buffers;
    DrawBuffersRange range;
    range.vertexCount = 3;
    DrawMeshInstancedBatches(device, f.layout, *block, buffers, range, 1);

    ASSERT_EQ(device.bufferDraws.size(), 2u);
    EXPECT_EQ(device.bufferDraws[0].ranges[0].instanceCount, 250u);
    EXPECT_EQ(device.bufferDraws[1].ranges[0].instanceCount, 50u);
    // Here one base ID of 0 serves both draws, because each batch starts at the front of its
    // arrays.
    EXPECT_EQ(device.baseInstanceIDs, std::vector<float>{0.0f});
    // Defaults for the absent "_InstScale", the block itself, the inverses of
    // the first batch, then one sheet for the second batch.
    ASSERT_EQ(device.shared.size(), 4u);
    EXPECT_EQ(device.shared[0]->GetArraySize(device.shared[0]->FindPropertyIndex(f.scale, kShaderPropVector)), 250u);
    EXPECT_EQ(device.shared[2]->GetPropertyCount(), 1);
    EXPECT_EQ(ArrayOf(device.shared[2], kShaderPropMatrix, f.worldToObject)[16 + 12], -1.0f);
    ShaderPropertySheet* second = device.shared[3];
    EXPECT_EQ(ArrayOf(second, kShaderPropMatrix, f.objectToWorld)[12], 250.0f);
    // Slot 9 of the second batch is instance 259, the last one with a colour in the block's 260
    // entries.
    EXPECT_EQ(ArrayOf(second, kShaderPropVector, f.color)[9 * 4], 259.0f);
    EXPECT_EQ(ArrayOf(second, kShaderPropVector, f.color)[10 * 4], 0.0f); // past the block's array: default
    EXPECT_EQ(ArrayOf(second, kShaderPropMatrix, f.worldToObject)[12], -250.0f);

    // A block without object-to-world matrices draws nothing.
    ShaderPropertySheet* empty = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    DrawMeshInstancedBatches(device, f.layout, *empty, buffers, range, 1);
    EXPECT_EQ(device.bufferDraws.size(), 2u);
    empty->Release(kMemShader);
    block->Release(kMemShader);
}

// Clearing between the checks leaves one reason for refusal at a time: a float in place of a
// vector, then a texture, then an array. The unrelated float in the first check is ignored.
TEST(InstancedDrawing, RealSheetsWithTexturesOrArraysAreNotCompatible)
{
    InstancingFixture f;
    ShaderPropertySheet* sheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    sheet->SetVector(f.color, Vector4f(1, 1, 1, 1));
    sheet->SetFloat(GetShaderPropertyID("_Unrelated"), 1.0f);
    EXPECT_TRUE(IsSheetCompatible(f.layout, *sheet));
    sheet->SetFloat(f.color, 1.0f); // a float where the pass reads a vector
    EXPECT_FALSE(IsSheetCompatible(f.layout, *sheet));
    sheet->Clear();
    sheet->SetTextureId(GetShaderPropertyID("_MainTex"), TextureID(11), kTexDim2D);
    EXPECT_FALSE(IsSheetCompatible(f.layout, *sheet));
    sheet->Clear();
    sheet->AddArray(f.color, kShaderPropVector, 2);
    EXPECT_FALSE(IsSheetCompatible(f.layout, *sheet));
    sheet->Release(kMemShader);
}
