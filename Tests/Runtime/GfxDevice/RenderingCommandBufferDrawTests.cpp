/*
 * Runs recorded draw commands through the buffer's own draw path, with fake services in place of
 * the material, shader and mesh systems and a recording device at the end. DrawScope installs the
 * fakes and points gDraw at its DrawWorld, which the fakes read from and write to. Its Run fills
 * the nodes with Prepare, executes with a keyword set as the context, and then releases resources.
 * The tests compare the passes and sub-meshes noted in the world, and the calls, instance counts
 * and sheet copies kept by the device, with what was recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/RenderNodeBatching.h"
#include "Runtime/GfxDevice/RenderingCommandBuffer.h"
#include "Runtime/core/math/Vector4.h"
#include "Runtime/core/memory/MemoryManager.h"
#include "Runtime/shaders/ShaderKeywordSet.h"
#include "Runtime/shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/GfxDevice/MockGfxDevice.h"
#include "Tests/common/LogCapture.h"

namespace
{
// The recording device, also keeping each draw's instance count and a copy
// of every sheet handed over by reference.
class CommandBufferTestDevice : public MockGfxDevice
{
public:
    // One entry per range, not per DrawBuffers call, so a call with two ranges adds two.
    std::vector<uint32_t> instanceCounts;
    std::vector<ShaderPropertySheet*> shared;
    ~CommandBufferTestDevice() override
    {
        for (ShaderPropertySheet* s : shared)
            s->Release(kMemShader);
    }
    void DrawBuffers(GfxBuffer* ib, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channelMask) override
    {
        for (int i = 0; i < rangeCount; ++i)
            instanceCounts.push_back(ranges[i].instanceCount);
        MockGfxDevice::DrawBuffers(ib, streams, streamCount, ranges, rangeCount, declaration, channelMask);
    }
    void ApplySharedShaderProperties(const ShaderPropertySheet& sheet) override
    {
        // A copy keeps the values as they were at this call, so a test can still read them once
        // the sheet has been refilled or freed. The destructor releases it under the same label.
        shared.push_back(NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, sheet));
        MockGfxDevice::ApplySharedShaderProperties(sheet);
    }
    std::vector<std::string> DrawLog() const
    {
        // Keeps the matrix, sheet and draw lines in call order, so tests can compare whole
        // sequences. rfind with position 0 is a starts-with test.
        std::vector<std::string> log;
        for (const std::string& line : CallLog())
            if (line.rfind("SetWorldMatrixAndType", 0) == 0 || line.rfind("ApplySharedShaderProperties", 0) == 0
                || line.rfind("DrawBuffers", 0) == 0 || line.rfind("DrawNullGeometry", 0) == 0)
                log.push_back(line);
        return log;
    }
};

// Materials, shaders and meshes as the shader and mesh systems would hand
// them over: every reference resolves, a shader is its pass count, the
// material enables keyword 5 and holds one vector.
struct PassCall
{
    int pass;
    // Both flags are read inside applyPass, because the keywords a draw adds are gone from the
    // context after Execute.
    bool materialKeyword;
    bool instancingKeyword;
};
struct DrawWorld
{
    int shaderPasses = 2;
    int materialData = 1;
    // Passes count from 0, so -1 makes none fail.
    int failingPass = -1;
    // Given out by applyPass; appears as 129 in the DrawBuffers lines.
    uint32_t channels = 0x81;
    ShaderKeywordSet materialKeywords;
    ShaderPropertySheet* materialSheet = nullptr;
    // Borrowed from the test. With null, the pass reports no parameters for its first stage.
    const GpuProgramParameters* stage = nullptr;
    std::vector<PassCall> passes;
    // A buffer run here may record at most four node draws, as fillRenderNode indexes these slots
    // directly.
    std::vector<BatchRenderNode> nodes = std::vector<BatchRenderNode>(4);
    BatchSubMeshInfo subMeshes[6];
    // Points at subMeshes above, so the world has to stay where DrawScope built it.
    BatchNodeMeshData mesh;
    VertexStreamSource stream;
    std::vector<uint32_t> callbackSubMeshes;
};
// The services are function pointers made from lambdas without captures, so they reach the world
// through this global. It is set for the life of a DrawScope, which allows one scope at a time.
DrawWorld* gDraw = nullptr;

void RecordNodeDraw(const BatchRenderNode*, uint32_t, uint32_t channels, uint32_t subMesh)
{
    // The mask from applyPass has to arrive at the node's callback unchanged.
    EXPECT_EQ(channels, gDraw->channels);
    gDraw->callbackSubMeshes.push_back(subMesh);
}

struct DrawScope
{
    DrawWorld world;
    DrawScope()
    {
        ClearLogOnceSet(); // once-only warnings come again in every test
        gDraw = &world;
        world.materialKeywords.Enable(5);
        world.materialSheet = NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        for (BatchSubMeshInfo& s : world.subMeshes)
        {
            s.indexCount = 3;
            s.vertexCount = 3;
        }
        world.mesh.subMeshes = world.subMeshes;
        world.mesh.subMeshCount = 6;
        // Supplies one vertex stream and leaves the index buffer alone, which is why the expected
        // DrawBuffers line begins with null, ptr, 1.
        SetPrepareBatchDraw([](const BatchNodeMeshData&, uint32_t, uint32_t, BatchPreparedBuffers& buffers) {
            buffers.streams = &gDraw->stream;
            buffers.streamCount = 1;
            return true;
        });

        CommandBufferServices s = {};
        // Any id resolves, so the ids 10, 11 and 20 in the tests are arbitrary.
        s.resolveObject = [](InstanceID) -> void* { return gDraw; };
        s.acquireMaterial = [](void*, void** shader, void** data) {
            *shader = &gDraw->shaderPasses;
            *data = &gDraw->materialData;
            return true;
        };
        s.passCount = [](void* shader) { return *static_cast<int*>(shader); };
        // queue is the world that Run passes to Prepare. Only renderer nodes get the callback;
        // mesh draws show up as DrawBuffers on the device. The node's sub-mesh range and
        // transformFlags stay as the test set them.
        s.fillRenderNode = [](int32_t type, void*, void* queue, int32_t index) {
            BatchRenderNode& node = static_cast<DrawWorld*>(queue)->nodes[index];
            node.meshData = &gDraw->mesh;
            if (type == kRenderCommandDrawRenderer)
                node.drawCallback = RecordNodeDraw;
            return index;
        };
        s.releaseSheet = [](ShaderPropertySheet* sheet) { sheet->Release(kMemShader); };
        s.applyPass = [](void*, void* data, int pass, void* context, uint32_t* channels, const GpuProgramParameters** stages) {
            EXPECT_EQ(data, &gDraw->materialData);
            const ShaderKeywordSet& keywords = *static_cast<ShaderKeywordSet*>(context);
            // Recorded before the result is decided, so a pass that fails is still listed.
            gDraw->passes.push_back({pass, keywords.IsEnabled(5), keywords.IsEnabled(kShaderKeywordInstancingOn)});
            *channels = gDraw->channels;
            if (stages != nullptr)
                stages[0] = gDraw->stage;
            return pass != gDraw->failingPass;
        };
        // The context is itself the keyword set, so what a draw enables can be seen in applyPass
        // and compared in Run.
        s.shaderKeywords = [](void* context) { return static_cast<ShaderKeywordSet*>(context); };
        s.materialKeywords = [](void*) -> const ShaderKeywordSet* { return &gDraw->materialKeywords; };
        s.materialProperties = [](void*) -> const ShaderPropertySheet* { return gDraw->materialSheet; };
        SetCommandBufferServices(s);
    }
    ~DrawScope()
    {
        // The services go first: their lambdas read gDraw, which is cleared last.
        SetCommandBufferServices(CommandBufferServices{});
        SetPrepareBatchDraw(nullptr);
        world.materialSheet->Release(kMemShader);
        gDraw = nullptr;
    }
    // Prepares and executes with a context whose own keyword set holds keyword 3.
    void Run(RenderingCommandBuffer& buffer, GfxDevice& device)
    {
        ShaderKeywordSet context;
        // Keyword 3 differs from the material's 5, so both a leftover 5 and a lost 3 would break
        // the comparison with before.
        context.Enable(3);
        const ShaderKeywordSet before = context;
        // The queue starts empty, so the first node draw lands in nodes[0], where the renderer
        // test has put its sub-mesh range.
        int32_t queueSize = 0;
        buffer.Prepare(&world, queueSize);
        buffer.Execute(device, &context, nullptr, world.nodes.data());
        EXPECT_TRUE(context == before) << "the draw's keywords outlived it";
        // The recorded commands and their sheets must remain usable after this: the instanced test
        // runs one buffer twice.
        buffer.ReleaseResources();
    }
};

ShaderPropertySheet* NewSheet() { return NORVA_NEW(ShaderPropertySheet, kMemShader)(kMemShader); }
} // namespace

TEST(RenderingCommandBufferDraws, DrawMeshAppliesEachPassThenItsSheetAndDrawsTheMesh)
{
    DrawScope scope;
    // The shader has two passes, so pass 0 succeeds and pass 1 fails within one command.
    scope.world.failingPass = 1;
    CommandBufferTestDevice device;
    RenderingCommandBuffer buffer(kMemRenderer, "mesh");
    RenderCommandDrawMesh draw = {};
    draw.matrix.SetIdentity();
    draw.mesh = 10;
    draw.material = 11;
    draw.pass = -1;
    draw.sheetIndex = buffer.AddPropertySheet(NewSheet());
    buffer.AddCommand(kRenderCommandDrawMesh, &draw, sizeof(draw));
    // AddCommand stores the record's bytes, so the same struct can be altered and added again. The
    // first record's -1 meant all passes; 9 is beyond the two there are.
    draw.pass = 9;
    buffer.AddCommand(kRenderCommandDrawMesh, &draw, sizeof(draw));

    ClearLogOnceSet();  // what an earlier run logged once would stay quiet
    LogCapture log;
    scope.Run(buffer, device);
    // Both passes of the first command were tried, while pass 9 does not reach applyPass.
    ASSERT_EQ(scope.world.passes.size(), 2u);
    for (int p = 0; p < 2; ++p)
    {
        EXPECT_EQ(scope.world.passes[p].pass, p);
        EXPECT_TRUE(scope.world.passes[p].materialKeyword);
        EXPECT_FALSE(scope.world.passes[p].instancingKeyword);
    }
    // Pass 1 could not be applied, so only pass 0 draws; pass 9 is refused.
    const std::vector<std::string> expected = {"SetWorldMatrixAndType({}, 0)", "ApplySharedShaderProperties({})",
                                               "DrawBuffers(null, ptr, 1, ptr, 1, null, 129)", "SetWorldMatrixAndType({}, 0)"};
    // The sheet comes after the matrix and before the draw, and the last matrix line has no draw
    // after it.
    EXPECT_EQ(device.DrawLog(), expected);
    EXPECT_TRUE(log.Contains("RenderingCommandBuffer: invalid pass index 9 in DrawMesh"));
}

TEST(RenderingCommandBufferDraws, DrawRendererDrawsTheNodeWithItsSubMesh)
{
    // requested counts from the node's first sub-mesh, expected is an index into the mesh. A
    // request of 5 gives 2 + 5 = 7, past the node's last index 2 + 3 - 1 = 4, so 4 is drawn.
    struct Case { int16_t requested; uint32_t expected; };
    // The node covers sub-meshes 2 to 4 of its mesh; requests past them draw the last.
    const Case cases[] = {{0, 2}, {1, 3}, {2, 4}, {5, 4}};
    for (const Case& c : cases)
    {
        DrawScope scope;
        CommandBufferTestDevice device;
        RenderingCommandBuffer buffer(kMemRenderer, "renderer");
        RenderCommandDrawRenderer draw = {};
        draw.renderer = 20;
        draw.material = 11;
        // The low 16 bits hold the sub-mesh and the high 16 the pass. 0xFFFF there reads as -1,
        // all passes; sub-mesh 2 packs to 0xFFFF0002.
        draw.subMeshAndPass = static_cast<int32_t>((0xFFFFu << 16) | static_cast<uint16_t>(c.requested));
        buffer.AddCommand(kRenderCommandDrawRenderer, &draw, sizeof(draw));
        scope.world.nodes[0].firstSubMesh = 2;
        scope.world.nodes[0].subMeshCount = 3;
        scope.world.nodes[0].transformFlags = 4;

        scope.Run(buffer, device);
        // The callback runs once for each of the two passes, hence the value twice, but the matrix
        // is set once for both.
        EXPECT_EQ(scope.world.callbackSubMeshes, (std::vector<uint32_t>{c.expected, c.expected})) << c.requested;
        EXPECT_EQ(device.CountCalls("SetWorldMatrixAndType"), 1u);
        // The 4 is the node's transformFlags.
        EXPECT_EQ(device.DrawLog()[0], "SetWorldMatrixAndType({}, 4)");
    }
}

TEST(RenderingCommandBufferDraws, InstancedBatchEnablesInstancingAndTakesMaterialDefaults)
{
    DrawScope scope;
    scope.world.shaderPasses = 1;
    GpuProgramParameters stage;
    // Both parameters below are arrays of 250 in this one constant buffer, which limits a single
    // draw to 250 instances.
    const int cb = stage.AddConstantBuffer("NorvaInstancing", 0, 0, 1);
    stage.AddMatrixParam("norva_ObjectToWorldArray", 0, 250, 0, 4, 4, cb, 1, nullptr);
    stage.AddVectorParam("_CmdInstColor", 0, 250, 0, 4, cb, nullptr);
    scope.world.stage = &stage;
    const int32_t color = GetShaderPropertyID("_CmdInstColor");
    scope.world.materialSheet->SetVector(color, Vector4f(7, 7, 7, 7));

    CommandBufferTestDevice device;
    RenderingCommandBuffer buffer(kMemRenderer, "instanced");
    ShaderPropertySheet* block = NewSheet();
    // AddArray returns the array's storage for the test to fill. 300 matrices mean 300 instances,
    // more than one draw can take.
    Matrix4x4f* worlds = static_cast<Matrix4x4f*>(block->AddArray(GetShaderPropertyID("norva_ObjectToWorldArray"), kShaderPropMatrix, 300));
    for (int i = 0; i < 300; ++i)
        worlds[i].SetIdentity();
    RenderCommandDrawMeshInstanced draw = {};
    draw.mesh = 10;
    draw.material = 11;
    draw.pass = -1;
    draw.sheetIndex = buffer.AddPropertySheet(block);
    buffer.AddCommand(kRenderCommandDrawMeshInstancedBatch, &draw, sizeof(draw));

    scope.Run(buffer, device);
    ASSERT_EQ(scope.world.passes.size(), 1u);
    EXPECT_TRUE(scope.world.passes[0].materialKeyword);
    EXPECT_TRUE(scope.world.passes[0].instancingKeyword);
    // 300 instances split into a full draw of 250 and a rest of 50.
    EXPECT_EQ(device.instanceCounts, (std::vector<uint32_t>{250, 50}));
    // The block lacks the per-instance colour: the first sheet holds the
    // material's value for every instance.
    ASSERT_FALSE(device.shared.empty());
    const int32_t i = device.shared[0]->FindPropertyIndex(color, kShaderPropVector);
    ASSERT_GE(i, 0);
    // Index 249 is the last instance of the first draw, so the default must fill the array to its
    // end.
    EXPECT_EQ(static_cast<const Vector4f*>(device.shared[0]->GetValue(i))[249].x, 7.0f);

    // A pass without instancing arrays draws the mesh once per instance,
    // each with its own matrix.
    GpuProgramParameters plain;
    // The same name, but with array size 0 and no constant buffer (-1), so this pass has nothing
    // to index by instance.
    plain.AddVectorParam("_CmdInstColor", 0, 0, 0, 4, -1, nullptr);
    scope.world.stage = &plain;
    // Only instanceCounts is cleared; the call log keeps growing, so the matrix calls are counted
    // as a difference.
    device.instanceCounts.clear();
    const size_t matricesBefore = device.CountCalls("SetWorldMatrixAndType");
    scope.Run(buffer, device);
    EXPECT_EQ(device.instanceCounts.size(), 300u);
    EXPECT_EQ(device.CountCalls("SetWorldMatrixAndType") - matricesBefore, 300u);
}

TEST(RenderingCommandBufferDraws, DrawProceduralAppliesThePassAndSheetThenDrawsNullGeometry)
{
    DrawScope scope;
    scope.world.shaderPasses = 1;
    CommandBufferTestDevice device;
    RenderingCommandBuffer buffer(kMemRenderer, "procedural");
    RenderCommandDrawProcedural draw = {};
    draw.matrix.SetIdentity();
    draw.material = 11;
    draw.pass = 0;
    draw.topology = kPrimitiveTriangles;
    // For this command the field is a plain vertex count and the next one the instance count. They
    // come out as the 6 and 1 of the DrawNullGeometry line, after the topology.
    draw.vertexCountOrBuffer = 6;
    draw.instanceCountOrOffset = 1;
    draw.sheetIndex = buffer.AddPropertySheet(NewSheet());
    buffer.AddCommand(kRenderCommandDrawProcedural, &draw, sizeof(draw));

    scope.Run(buffer, device);
    const std::vector<std::string> expected = {"SetWorldMatrixAndType({}, 1)", "ApplySharedShaderProperties({})",
                                               "DrawNullGeometry(0, 6, 1)"};
    EXPECT_EQ(device.DrawLog(), expected);
}
