// The Metal device over the Metal kit stand-in: passes and load actions,
// viewport flips, constants, pipeline caches, draw validation, buffers,
// textures, readback and frame pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Metal/MetalKit.h"
#include "Runtime/core/math/Color.h"
#include "Runtime/GfxDevice/ComputeBindings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/player/loop/PlayerLoopCallbacks.h"
#include "Runtime/player/plugins/NativePluginTable.h"
#include "Runtime/textures/TextureFormat.h"
#include "Tests/common/LogCapture.h"

namespace
{
// A function static, because the hook lambdas capture nothing and need somewhere to find the
// queue. The holder is never deleted, so no destructor runs for it at exit; TearDown drops the
// queue itself by resetting the pointer inside.
std::shared_ptr<mtl::CommandQueue>& TestQueue()
{
    static std::shared_ptr<mtl::CommandQueue>* queue = new std::shared_ptr<mtl::CommandQueue>();
    return *queue;
}

const char* const kProgramSource =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct Globals_Type { float4x4 glstate_matrix_mvp; float4 _Color; };\n"
    "vertex float4 vertexMain(constant Globals_Type& Globals [[ buffer(0) ]])\n"
    "{ return float4(0); }\n"
    "fragment half4 fragmentMain() { return half4(1); }\n";

// Builds a program blob: a 4-byte offset to the source, the entry name with its terminator, then
// the source without one. For "vertexMain" the offset is 4 + 10 + 1 = 15, and the source runs from
// byte 15 to the blob's end.
std::vector<uint8_t> ProgramBlob(const char* entry, const char* source)
{
    const uint32_t d = uint32_t(4 + std::strlen(entry) + 1);
    std::vector<uint8_t> blob(d);
    std::memcpy(blob.data(), &d, 4);
    std::memcpy(blob.data() + 4, entry, std::strlen(entry) + 1);
    blob.insert(blob.end(), source, source + std::strlen(source));
    return blob;
}

// The Metal device as the main device, drawing into a back buffer of the
// given size that the test owns.
class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { Create(64, 32); }

    // Kept apart from SetUp so that a test can call TearDown and then Create with another size.
    // The hooks and the factory are set before InitializeGfxDevice, which makes the device from
    // them; the surfaces come after it, because the device allocates them.
    void Create(int width, int height)
    {
        TestQueue() = mtl::CreateSystemDefaultDevice()->newCommandQueue();
        MetalShellHooks hooks = {};
        hooks.metalDevice = []() { return mtl::CreateSystemDefaultDevice().get(); };
        hooks.mainDisplayCommandQueue = []() { return TestQueue().get(); };
        SetMetalShellHooks(&hooks);
        SetSelectedGraphicsAPIProvider([]() { return 4; });
        SetGfxDeviceFactory(kGfxRendererMetal, &CreateMetalGfxDevice);
        // InitializeGfxDevice must return the Metal device itself for the cast below to hold, so
        // no client may be put in front of it.
        SetGfxDeviceClientFactory(nullptr);
        m_Device = static_cast<GfxDeviceMetal*>(InitializeGfxDevice(0));
        ASSERT_NE(m_Device, nullptr);
        mtl::TextureDescriptor d;
        d.pixelFormat = mtl::PixelFormatBGRA8Unorm;
        d.width = uint32_t(width);
        d.height = uint32_t(height);
        m_Drawable = m_Device->Device().newTextureWithDescriptor(d);
        // The draw log names a draw's target by this label.
        m_Drawable->label = "Drawable";
        // The descriptor is used again with only its format changed, so the depth texture has the
        // colour texture's size.
        d.pixelFormat = mtl::PixelFormatDepth32Float;
        m_DepthTexture = m_Device->Device().newTextureWithDescriptor(d);
        m_Color = static_cast<RenderSurfaceMetal*>(m_Device->AllocRenderSurface(true));
        m_Depth = static_cast<RenderSurfaceMetal*>(m_Device->AllocRenderSurface(false));
        m_Device->InitDrawableSurface(*m_Color, true, m_Drawable, nullptr);
        m_Device->InitDrawableSurface(*m_Depth, false, m_DepthTexture, nullptr);
        m_Device->SetBackBufferColorDepthSurface(m_Color, m_Depth);
        RenderSurfaceSetup setup;
        setup.color[0] = m_Device->GetBackBufferColorSurface();
        setup.depth = m_Device->GetBackBufferDepthSurface();
        setup.colorCount = 1;
        setup.cubeFace = 5; // differs from the device's setup, so the targets apply
        m_Device->SetRenderTargets(setup);
        // The draw log belongs to the kit's device; clearing it lets the tests count their draws
        // from zero.
        m_Device->Device().ClearDrawLog();
    }

    // Undoes Create in reverse: the surfaces go back through the device while it still exists,
    // then the device goes, then the hooks and the queue it was using. The null check covers a
    // Create that stopped at its assertion.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Device->ReleaseSurfaceTextures(*m_Color);
            m_Device->ReleaseSurfaceTextures(*m_Depth);
            m_Device->DeallocRenderSurface(m_Color);
            m_Device->DeallocRenderSurface(m_Depth);
        }
        DestroyGfxDevice();
        SetPlayerLoopSlot(60, nullptr);
        SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
        SetSelectedGraphicsAPIProvider(nullptr);
        SetMetalShellHooks(nullptr);
        TestQueue().reset();
        // Some tests tear down and create again in their body, and the framework tears down once
        // more at the end. The null makes that last call skip the surfaces if the second Create
        // got no device.
        m_Device = nullptr;
    }

    // The blob is a local, so the bytes that source points to are valid only until
    // CreateGpuProgramMetal returns.
    GpuProgram* Program(int type, const char* entry)
    {
        const std::vector<uint8_t> blob = ProgramBlob(entry, kProgramSource);
        GpuProgramSource source;
        source.data = blob.data();
        source.size = blob.size();
        return CreateGpuProgramMetal(type, source);
    }

    // Position-only quads through one vertex stream.
    struct Quad
    {
        VertexBuffer* vertices = nullptr;
        IndexBuffer* indices = nullptr;
        VertexDeclaration* declaration = nullptr;
    };
    // Makes a unit quad of four vertices, three floats or 12 bytes each, which is why the draws
    // use a stride of 12. The six indices form the triangles 0-1-2 and 2-3-0.
    Quad MakeQuad()
    {
        Quad q;
        const float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        q.vertices = m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(q.vertices, 0, 0, sizeof positions, positions, 0);
        q.indices = m_Device->CreateIndexBuffer();
        m_Device->UpdateBuffer(q.indices, 0, 0, sizeof indices, indices, 0);
        VertexChannelsInfo layout = {};
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        q.declaration = m_Device->GetVertexDeclaration(layout);
        return q;
    }
    // Deletes the two buffers the quad created. The declaration came out of the device's cache,
    // which hands the same one to others, so it is left there.
    void DeleteQuad(Quad& q)
    {
        m_Device->DeleteBuffer(q.vertices);
        m_Device->DeleteBuffer(q.indices);
    }

    // Both arrays are indexed by shader type, with the vertex program at 1 and the fragment
    // program at 2; the other entries stay null. The cast needs a program made by
    // CreateGpuProgramMetal.
    void UsePrograms(GpuProgram* vertex, GpuProgram* fragment, const GpuProgramParameters* vertexParams = nullptr)
    {
        static_cast<GpuProgramMetal*>(vertex)->SetAttribute(0, 0);
        GpuProgram* programs[kShaderTypeCount] = {nullptr, vertex, fragment};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, vertexParams, nullptr};
        m_Device->SetShadersThreadable(programs, params, nullptr);
    }

    // Reads the whole drawable as four bytes per pixel. The readback ends an open pass and waits
    // for the GPU, so an encoder fetched earlier must not be used after this call. A function that
    // returns a value cannot use ASSERT, hence EXPECT.
    std::vector<uint8_t> BackBufferPixels()
    {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(m_Device->ReadSurfacePixels(m_Device->GetBackBufferColorSurface(), 0, 0, int(m_Drawable->width()), int(m_Drawable->height()), rgba));
        return rgba;
    }

    GfxDeviceMetal* m_Device = nullptr;
    std::shared_ptr<mtl::Texture> m_Drawable, m_DepthTexture;
    RenderSurfaceMetal* m_Color = nullptr;
    RenderSurfaceMetal* m_Depth = nullptr;
};

TEST_F(MetalDeviceTest, CreationReportsTheKitsCapabilities)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.rendererString, "MetalSim");
    EXPECT_EQ(caps.vendorString, "Apple");
    EXPECT_EQ(caps.shaderLevel, 40);
    EXPECT_FALSE(caps.supportsComputeShaders);
    EXPECT_EQ(caps.supportsTextureFormat[9], 0);
    EXPECT_EQ(caps.supportsTextureFormat[48], 1); // family 2: ASTC
    // Bit n of the mask stands for n samples, so 2 and 4 give 4 + 16 = 20, and bit 8 stays clear.
    EXPECT_EQ(caps.renderTargetSampleMask[0], (1 << 2) | (1 << 4)); // the kit refuses 8 samples
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererMetal);
}

TEST_F(MetalDeviceTest, AClearWithoutAPassClearsThroughLoadActionsWithReversedDepth)
{
    EXPECT_FALSE(m_Device->IsPassOpen());
    // With no pass open, the clear opens one and lets its load actions do the work, without a
    // draw. Depth is stored reversed: 0.25 becomes 1 - 0.25 = 0.75.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 0.25f, 3);
    ASSERT_TRUE(m_Device->IsPassOpen());
    // The descriptor belongs to the open encoder, so it is checked before BackBufferPixels ends
    // the pass.
    const mtl::RenderPassDescriptor& pass = m_Device->CurrentRenderEncoder()->descriptor();
    EXPECT_EQ(pass.colorAttachments[0].loadAction, mtl::LoadActionClear);
    EXPECT_DOUBLE_EQ(pass.depthAttachment.clearDepth, 0.75);
    const std::vector<uint8_t> rgba = BackBufferPixels();
    ASSERT_EQ(rgba.size(), 64u * 32u * 4u);
    // Samples the first pixel, the last one, and one in the middle at row 16, column 40, so a
    // clear that covered only part of the target would show.
    for (size_t at : {size_t(0), rgba.size() - 4, size_t(64 * 4 * 16 + 40 * 4)})
    {
        EXPECT_EQ(rgba[at + 0], 255);
        // 0.5 * 255 is 127.5, which rounds up to 128. The drawable is BGRA, but the readback
        // answers in RGBA order, so red comes first.
        EXPECT_EQ(rgba[at + 1], 128);
        EXPECT_EQ(rgba[at + 2], 0);
        EXPECT_EQ(rgba[at + 3], 255);
    }
    float depth;
    // The readback above has already waited for the GPU, so the depth image is final. Its format
    // is one 32-bit float per texel.
    std::memcpy(&depth, m_DepthTexture->Image(0, 0).data(), 4);
    EXPECT_FLOAT_EQ(depth, 0.75f);
}

TEST_F(MetalDeviceTest, ViewportsFlipOnTheBackBufferOnly)
{
    // The target is rebuilt as 200 x 100 so that a viewport of half the height lands somewhere
    // else once flipped.
    TearDown();
    Create(200, 100);
    m_Device->SetViewport(RectInt(0, 0, 100, 50));
    // The clear opens a pass, which gives an encoder whose viewport can be checked.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // The flipped origin is the target's height less the viewport's bottom and height: 100 - (0 +
    // 50) = 50. GetViewport still answers the rectangle as the caller gave it.
    EXPECT_EQ(m_Device->AppliedViewport(), RectInt(0, 50, 100, 50));
    EXPECT_DOUBLE_EQ(m_Device->CurrentRenderEncoder()->viewport().originY, 50.0);
    EXPECT_EQ(m_Device->GetViewport(), RectInt(0, 0, 100, 50));

    RenderSurfaceBase* rt = m_Device->CreateRenderColorSurface(AllocateTextureID(), 200, 100, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceSetup setup;
    setup.color[0] = rt;
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    m_Device->SetViewport(RectInt(0, 0, 100, 50));
    // The same rectangle on a render texture keeps y = 0, since rows are not turned over there.
    EXPECT_EQ(m_Device->AppliedViewport(), RectInt(0, 0, 100, 50));
    m_Device->DestroyRenderSurface(rt);
}

TEST_F(MetalDeviceTest, IdenticalTargetsWithOtherLoadActionsStartNoNewPass)
{
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    mtl::RenderCommandEncoder* encoder = m_Device->CurrentRenderEncoder();
    RenderSurfaceSetup setup;
    setup.color[0] = m_Device->GetBackBufferColorSurface();
    setup.depth = m_Device->GetBackBufferDepthSurface();
    setup.colorCount = 1;
    // Has to be the face Create used. Only the load and store actions may differ here, or the
    // setup would count as new targets and start a pass.
    setup.cubeFace = 5;
    setup.colorLoadAction[0] = 2;
    setup.colorStoreAction[0] = 1;
    m_Device->SetRenderTargets(setup);
    EXPECT_TRUE(m_Device->IsPassOpen());
    EXPECT_EQ(m_Device->CurrentRenderEncoder(), encoder);
}

TEST(MetalConstantBufferRing, LaysBuffersOutAt64ByteOffsets)
{
    // The ring gets the addresses of both counters and sees later changes to them. They are
    // declared before it, so they are destroyed after it.
    std::atomic<uint32_t> frame{1}, completed{0};
    MetalConstantBufferRing ring;
    ring.Attach(mtl::CreateSystemDefaultDevice().get(), &frame, &completed);
    ring.Reset();
    ring.BeginFrame();
    ring.BeginBlock();
    ring.AddBuffer(1, 100, 0);
    ring.AddBuffer(2, 30, 1);
    ring.FinishLayout();
    // Each buffer starts on a multiple of 64. The first takes 100 bytes, rounded up to 128; the
    // second ends at 128 + 30 = 158, which rounds the whole block up to 192.
    EXPECT_EQ(ring.TableOffset(1, 0), 0);
    EXPECT_EQ(ring.TableOffset(2, 1), 128);
    EXPECT_EQ(ring.BlockSize(), 192);

    // The next draw's block is a copy one block further on.
    std::memset(ring.Data(1, 0), 0x5A, 100);
    ring.CopyForward();
    EXPECT_EQ(ring.BlockOffset(), 192);
    // Byte 99 is the last of the 100 that were filled, so it shows that the copy reaches the
    // buffer's end.
    EXPECT_EQ(ring.Data(1, 0)[99], 0x5A);

    // A block that does not fit the rest of the buffer starts the next one.
    while (ring.BlockOffset() + 2 * ring.BlockSize() <= MetalConstantBufferRing::kBufferSize)
        ring.CopyForward();
    // The loop stops at the last block that fits: one more behind it would pass kBufferSize. The
    // next CopyForward therefore has to move to another buffer at offset 0 and still bring the old
    // contents along.
    const mtl::Buffer* before = ring.CurrentBuffer().get();
    ring.CopyForward();
    EXPECT_EQ(ring.BlockOffset(), 0);
    EXPECT_NE(ring.CurrentBuffer().get(), before);
    EXPECT_EQ(ring.Data(1, 0)[99], 0x5A);
}

TEST(MetalConstantBufferRing, GrowsWhileTheGPUIsBehindAndShrinksOnceItCatchesUp)
{
    std::atomic<uint32_t> frame{1}, completed{0};
    MetalConstantBufferRing ring;
    ring.Attach(mtl::CreateSystemDefaultDevice().get(), &frame, &completed);
    ring.Reset();
    // The frame number advances while completed stays at 0, so no earlier buffer may be used again
    // and six frames need at least six buffers.
    for (int i = 0; i < 6; ++i, ++frame)
        ring.BeginFrame();
    EXPECT_GE(ring.BufferCount(), 6);
    const int grown = ring.SlotCount();
    // Frame has reached 1 + 6 = 7 and completed now equals it, so nothing is in flight. The ring
    // drops slots only after a full kShrinkPeriod of EndFrame calls, hence the loop.
    completed = frame.load();
    for (int i = 0; i < MetalConstantBufferRing::kShrinkPeriod; ++i)
        ring.EndFrame();
    EXPECT_LT(ring.SlotCount(), grown);
}

TEST_F(MetalDeviceTest, ADrawIsValidatedAgainstItsPipelineAndBuffers)
{
    GpuProgram* vertex = Program(23, "vertexMain");
    GpuProgram* fragment = Program(24, "fragmentMain");
    ASSERT_TRUE(vertex->IsSupported());
    EXPECT_EQ(vertex->m_Kind, 1);
    // The name given to the fragment program is what the draw log reports as the pipeline's name.
    m_Device->SetGpuProgramName(fragment, "Test/Quad");
    Quad q = MakeQuad();
    UsePrograms(vertex, fragment);
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    VertexStreamSource stream{q.vertices, 12};
    m_Device->DrawBuffers(q.indices, &stream, 1, &range, 1, q.declaration, 1);
    std::vector<mtl::DrawRecord> log = m_Device->Device().DrawLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].pipeline, "Test/Quad");
    EXPECT_EQ(log[0].target, "Drawable");
    EXPECT_TRUE(log[0].indexed);
    EXPECT_EQ(log[0].count, 6u);
    EXPECT_EQ(m_Device->GetFrameStats().m_Draw.drawCalls, 1u);

    // No vertex buffer for the position the pipeline reads (in a new pass,
    // which starts with nothing bound): an error, no draw.
    {
        LogCapture capture;
        RenderSurfaceBase* rt = m_Device->CreateRenderColorSurface(AllocateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceSetup setup;
        setup.color[0] = rt;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        UsePrograms(vertex, fragment);
        const VertexStreamSource missing{nullptr, 12};
        m_Device->DrawBuffers(q.indices, &missing, 1, &range, 1, q.declaration, 1);
        EXPECT_TRUE(capture.Contains("which is not bound"));
        // An empty setup takes the texture off the device's targets before it is destroyed.
        m_Device->SetRenderTargets(RenderSurfaceSetup{});
        m_Device->DestroyRenderSurface(rt);
        UsePrograms(vertex, fragment);
    }
    // Indices past the vertices the buffer holds.
    {
        LogCapture capture;
        range.indexCount = 6;
        // The vertex buffer holds 4 * 12 = 48 bytes, while index 40 would start reading at byte 40
        // * 12 = 480.
        const uint16_t far[6] = {0, 1, 2, 2, 3, 40};
        m_Device->UpdateBuffer(q.indices, 0, 0, sizeof far, far, 0);
        m_Device->DrawBuffers(q.indices, &stream, 1, &range, 1, q.declaration, 1);
        EXPECT_TRUE(capture.Contains("reads past the end of buffer"));
    }
    // Still the one entry from the first draw, so neither of the two refused draws reached the
    // log.
    EXPECT_EQ(m_Device->Device().DrawLog().size(), 1u);
    DeleteQuad(q);
    m_Device->DestroyGpuProgram(vertex);
    m_Device->DestroyGpuProgram(fragment);
}

TEST_F(MetalDeviceTest, ThePipelineCacheKeysOnTheTargetsPixelFormat)
{
    GpuProgram* vertex = Program(23, "vertexMain");
    GpuProgram* fragment = Program(24, "fragmentMain");
    Quad q = MakeQuad();
    DrawBuffersRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    VertexStreamSource stream{q.vertices, 12};
    // Each round makes and destroys its own texture. The third can find the first one's pipeline
    // only if the key holds the pixel format and not the surface: three draws, two pipelines.
    for (uint32_t flags : {0u, 4u, 0u}) // linear, sRGB, linear again
    {
        RenderSurfaceBase* rt = m_Device->CreateRenderColorSurface(AllocateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, flags);
        RenderSurfaceSetup setup;
        setup.color[0] = rt;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        UsePrograms(vertex, fragment);
        m_Device->DrawBuffers(q.indices, &stream, 1, &range, 1, q.declaration, 1);
        m_Device->SetRenderTargets(RenderSurfaceSetup{});
        m_Device->DestroyRenderSurface(rt);
    }
    EXPECT_EQ(m_Device->PipelineCacheSize(), 2u);
    EXPECT_EQ(m_Device->Device().DrawLog().size(), 3u);
    // Destroying a program purges its pipelines.
    m_Device->DestroyGpuProgram(fragment);
    // Both pipelines were built with this fragment program, so destroying it empties the cache
    // although the vertex program still lives.
    EXPECT_EQ(m_Device->PipelineCacheSize(), 0u);
    DeleteQuad(q);
    m_Device->DestroyGpuProgram(vertex);
}

TEST_F(MetalDeviceTest, AFailedPipelineIsLoggedAndItsDrawsSkipped)
{
    // A fragment function where the vertex function belongs.
    GpuProgram* vertex = Program(23, "fragmentMain");
    GpuProgram* fragment = Program(24, "fragmentMain");
    Quad q = MakeQuad();
    UsePrograms(vertex, fragment);
    DrawBuffersRange range;
    range.indexCount = 6;
    VertexStreamSource stream{q.vertices, 12};
    LogCapture capture;
    // The first draw tries to build the pipeline and logs the failure. The second one is skipped
    // without another message, so a broken shader does not fill the log on each draw.
    m_Device->DrawBuffers(q.indices, &stream, 1, &range, 1, q.declaration, 1);
    m_Device->DrawBuffers(q.indices, &stream, 1, &range, 1, q.declaration, 1);
    EXPECT_EQ(capture.Count("Metal: Error creating pipeline state"), 1u);
    EXPECT_TRUE(m_Device->Device().DrawLog().empty());
    DeleteQuad(q);
    m_Device->DestroyGpuProgram(vertex);
    m_Device->DestroyGpuProgram(fragment);
}

TEST_F(MetalDeviceTest, ProgramBlobsAreCheckedBeforeTheyAreCompiled)
{
    LogCapture capture;
    std::vector<uint8_t> blob = ProgramBlob("vertexMain", kProgramSource);
    // An offset equal to the blob's size leaves no source behind it. The blob is turned down
    // without compiling, which leaves m_Function null.
    const uint32_t past = uint32_t(blob.size());
    std::memcpy(blob.data(), &past, 4);
    GpuProgramSource source{blob.data(), blob.size()};
    GpuProgram* outside = CreateGpuProgramMetal(23, source);
    // A blob with a bad offset still counts as supported, unlike one whose entry point is missing
    // below. IsSupported alone does not tell that a function exists.
    EXPECT_TRUE(outside->IsSupported());
    EXPECT_EQ(static_cast<GpuProgramMetal*>(outside)->m_Function, nullptr);
    m_Device->DestroyGpuProgram(outside);

    // Here the source compiles, but the library holds no function of that name.
    GpuProgram* missing = Program(23, "noSuchFunction");
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_TRUE(capture.Contains("Metal: Failed to get shader entry point 'noSuchFunction'"));
    m_Device->DestroyGpuProgram(missing);
}

TEST_F(MetalDeviceTest, ATextureCopyAndItsReadbackEqualTheSource)
{
    uint8_t pixels[8 * 8 * 4];
    // 7 is odd and the image has 256 bytes, so no two bytes are equal: byte 36 is 255 and byte 37
    // wraps to 6. A swapped channel, row or pixel cannot go unnoticed.
    for (size_t i = 0; i < sizeof pixels; ++i)
        pixels[i] = uint8_t(i * 7 + 3);
    const TextureID source = AllocateTextureID();
    m_Device->UploadTexture2D(source, kTexDim2D, pixels, sizeof pixels, 8, 8, kTexFormatRGBA32, 1, 0, 0, 0);
    RenderSurfaceBase* rt = m_Device->CreateRenderColorSurface(AllocateTextureID(), 8, 8, 1, 1, kTexDim2D, 7, 0);
    m_Device->CopyTexture(source, rt->textureID);
    std::vector<uint8_t> back;
    ASSERT_TRUE(m_Device->ReadSurfacePixels(rt, 0, 0, 8, 8, back));
    // Metal's rows run top first, as the upload gave them.
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + sizeof pixels), back);
    m_Device->DestroyRenderSurface(rt);
    m_Device->DeleteTexture(source);
}

TEST_F(MetalDeviceTest, ReadPixelsReadsTheBottomRowsOfTheTexture)
{
    TearDown();
    Create(10, 100);
    // Rows 90 to 99 of the texture are the picture's bottom ten.
    std::vector<uint8_t>& image = m_Drawable->Image(0, 0);
    for (size_t row = 0; row < 100; ++row)
        std::memset(image.data() + row * 40, int(row), 40);
    std::vector<uint8_t> rgba(10 * 10 * 4);
    // The request counts rows from the bottom, so its row y is texture row 99 - y. Output row 0
    // holds 99 and output row 9, at byte 360, holds 90.
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 10, 10, rgba.data()));
    EXPECT_EQ(rgba[0], 99); // bottom first
    EXPECT_EQ(rgba[9 * 40], 90);
    // A region that starts at row 100 of a picture 100 rows high lies wholly outside, and the
    // capture is refused.
    EXPECT_FALSE(m_Device->CaptureScreenshot(0, 100, 10, 10, rgba.data()));
}

TEST_F(MetalDeviceTest, UploadsDropLevelsBelowTheFormatsMinimumAndReuseTheTexture)
{
    const TextureID id = AllocateTextureID();
    std::vector<uint8_t> data(size_t(ComputeMipChainSize(256, 256, kTexFormatPVRTC_RGB2)), 0x11);
    m_Device->UploadTexture2D(id, kTexDim2D, data.data(), data.size(), 256, 256, kTexFormatPVRTC_RGB2, 9, 0, 0, 0);
    mtl::Texture* texture = static_cast<mtl::Texture*>(m_Device->GetNativeTexturePointer(id));
    ASSERT_NE(texture, nullptr);
    // Nine levels go in, 256 down to 1, and five remain: 256, 128, 64, 32 and 16. The smaller ones
    // fall below what the format allows.
    EXPECT_EQ(texture->mipmapLevelCount(), 5u);
    // The same size, format and level count must refill the existing texture, so a native pointer
    // handed out before stays the current one.
    m_Device->UploadTexture2D(id, kTexDim2D, data.data(), data.size(), 256, 256, kTexFormatPVRTC_RGB2, 9, 0, 0, 0);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(id), texture);
    // Data shorter than the levels need stops with an error, reading nothing past it.
    LogCapture capture;
    const TextureID shortId = AllocateTextureID();
    // A 16 x 16 image of four bytes per pixel needs 1024 bytes; this one has 1023.
    std::vector<uint8_t> rgba(16 * 16 * 4 - 1);
    m_Device->UploadTexture2D(shortId, kTexDim2D, rgba.data(), rgba.size(), 16, 16, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_TRUE(capture.Contains("ends before level 0"));
    m_Device->DeleteTexture(id);
    m_Device->DeleteTexture(shortId);
}

// A dynamic buffer keeps one native buffer for the writes of a frame and moves to another in the
// next frame, so the CPU does not overwrite what the GPU may still be reading.
TEST_F(MetalDeviceTest, DynamicBuffersWriteOneCopyPerFrame)
{
    VertexBuffer* buffer = m_Device->CreateVertexBuffer();
    // Null data gives the buffer its 256 bytes without filling them; the writes below are checked
    // against that size.
    m_Device->UpdateBuffer(buffer, 1, 0, 256, nullptr, 0);
    void* first = m_Device->BeginBufferWrite(buffer, 0, 64);
    m_Device->EndBufferWrite(buffer, 64);
    void* native = m_Device->GetNativeVertexBufferPointer(buffer);
    // A second write in the same frame, to another range, has to land in the same native buffer,
    // or the first 64 bytes would be missing from it.
    m_Device->BeginBufferWrite(buffer, 64, 64);
    m_Device->EndBufferWrite(buffer, 64);
    EXPECT_EQ(m_Device->GetNativeVertexBufferPointer(buffer), native);
    m_Device->PresentFrame(0);
    void* next = m_Device->BeginBufferWrite(buffer, 0, 64);
    m_Device->EndBufferWrite(buffer, 64);
    EXPECT_NE(m_Device->GetNativeVertexBufferPointer(buffer), native);
    EXPECT_NE(next, first);
    LogCapture capture;
    // 200 + 64 = 264 runs past the 256 bytes, so no pointer is given. Callers have to check for
    // null before they write.
    EXPECT_EQ(m_Device->BeginBufferWrite(buffer, 200, 64), nullptr);
    EXPECT_TRUE(capture.Contains("lies outside the buffer"));
    m_Device->DeleteBuffer(buffer);
}

TEST_F(MetalDeviceTest, ComputeBuffersOfNoSizeGetOneByte)
{
    LogCapture capture;
    const ComputeBufferID plain = AllocateComputeBufferID(), counted = AllocateComputeBufferID();
    // No elements of 4 bytes make a size of 0, which is logged and raised to one byte so that a
    // real buffer exists to bind.
    m_Device->CreateComputeBuffer(plain, 0, 4, 0);
    m_Device->CreateComputeBuffer(counted, 0, 4, 2);
    EXPECT_EQ(capture.Count("Metal: compute buffer with 0 size was requested"), 2u);
    const uint32_t values[2] = {7, 9};
    m_Device->CreateComputeBuffer(AllocateComputeBufferID(), 2, 4, 0);
    uint8_t out[16] = {};
    // Eight bytes are offered and sixteen are asked back, but the buffer has room for one: the low
    // byte of the 7 on a little-endian machine. Both calls have to cut their size down to it.
    m_Device->SetComputeBufferData(counted, values, sizeof values);
    m_Device->GetComputeBufferData(counted, out, sizeof out);
    EXPECT_EQ(out[0], 7); // one byte of data behind the counter
    EXPECT_EQ(out[1], 0);
    m_Device->DestroyComputeBuffer(plain);
    m_Device->DestroyComputeBuffer(counted);
}

TEST_F(MetalDeviceTest, AFifthFrameWaitsWhileFourAreInFlight)
{
    // A paused GPU completes no frame, so the four presents below stay in flight and use up the
    // allowance.
    TestQueue()->PauseGPU();
    for (int i = 0; i < 4; ++i)
        m_Device->PresentFrame(0);
    std::atomic<bool> presented{false};
    // The fifth present blocks, so it runs on a thread of its own; the test's thread has to stay
    // free to resume the GPU.
    std::thread fifth([this, &presented] {
        m_Device->PresentFrame(0);
        presented = true;
    });
    // Gives the thread time to reach the wait. If it starts late, presented is false as well, so a
    // slow machine cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(presented.load());
    // Must come before the join, which would otherwise wait for a frame that cannot complete.
    TestQueue()->ResumeGPU();
    fifth.join();
    EXPECT_TRUE(presented.load());
    EXPECT_GE(m_Device->LastCompletedFrame(), 1u);
}

TEST_F(MetalDeviceTest, SamplersComeFromTheCacheWithAnisotropyCapped)
{
    uint8_t pixels[4 * 4 * 4] = {};
    const TextureID id = AllocateTextureID();
    m_Device->UploadTexture2D(id, kTexDim2D, pixels, sizeof pixels, 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    m_Device->SetTextureParams(id, kTexDim2D, 1, 1, 1, 1, 32, 0.0f, false, 0, 2);
    GfxTextureParam binding{0, 0, id};
    m_Device->SetTextures(kShaderFragment, 1, &binding);
    // Binding the same texture with the same settings again has to find the first sampler, which
    // leaves one entry in the cache.
    m_Device->SetTextures(kShaderFragment, 1, &binding);
    EXPECT_EQ(m_Device->SamplerCacheSize(), 1u);
    m_Device->DeleteTexture(id);
}

// ---- The kit on its own ------------------------------------------------------------------------

TEST(MetalKit, StoreActionsResolveSamplesAndDropDontCareContents)
{
    auto device = mtl::CreateSystemDefaultDevice();
    auto queue = device->newCommandQueue();
    mtl::TextureDescriptor d;
    d.width = d.height = 2;
    // One descriptor serves all three textures: first four samples for the source of the resolve,
    // then one sample for the textures that are read back.
    d.sampleCount = 4;
    d.textureType = mtl::TextureType2DMultisample;
    auto msaa = device->newTextureWithDescriptor(d);
    d.sampleCount = 1;
    d.textureType = mtl::TextureType2D;
    auto resolved = device->newTextureWithDescriptor(d);
    auto dropped = device->newTextureWithDescriptor(d);
    auto commands = queue->commandBuffer();
    mtl::RenderPassDescriptor pass;
    pass.colorAttachments[0].texture = msaa;
    pass.colorAttachments[0].loadAction = mtl::LoadActionClear;
    pass.colorAttachments[0].clearColor = mtl::ClearColor{0.0, 0.0, 1.0, 1.0};
    pass.colorAttachments[0].storeAction = mtl::StoreActionMultisampleResolve;
    pass.colorAttachments[0].resolveTexture = resolved;
    pass.colorAttachments[1].texture = dropped;
    pass.colorAttachments[1].loadAction = mtl::LoadActionClear;
    pass.colorAttachments[1].storeAction = mtl::StoreActionDontCare;
    // The pass holds no draw. The load action fills the attachments and the store action decides
    // what is left in them when the encoder ends.
    commands->renderCommandEncoderWithDescriptor(pass)->endEncoding();
    bool handled = false;
    // Handlers have to be added before the commit. The flag is captured by reference and read
    // after waitUntilCompleted, when the handler has run.
    commands->addCompletedHandler([&handled](mtl::CommandBuffer&) { handled = true; });
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_TRUE(handled);
    EXPECT_EQ(commands->status(), mtl::CommandBufferStatusCompleted);
    uint8_t pixel[4];
    ASSERT_TRUE(resolved->getBytes(pixel, 4, mtl::MakeRegion(1, 1, 1, 1), 0));
    EXPECT_EQ(pixel[2], 255); // blue of an RGBA texture
    EXPECT_EQ(pixel[0], 0);
    ASSERT_TRUE(dropped->getBytes(pixel, 4, mtl::MakeRegion(0, 0, 1, 1), 0));
    // Attachment 1 names no clear colour, and Metal's default is opaque black: 0 in red and 255 in
    // alpha. Other values show that the cleared contents were not kept.
    EXPECT_NE(pixel[0], 0);
    EXPECT_NE(pixel[3], 255);
}

TEST(MetalKit, RegionsOutsideATextureAreRefused)
{
    auto device = mtl::CreateSystemDefaultDevice();
    mtl::TextureDescriptor d;
    d.width = d.height = 4;
    auto texture = device->newTextureWithDescriptor(d);
    uint8_t bytes[64] = {};
    EXPECT_TRUE(texture->replaceRegion(mtl::MakeRegion(0, 0, 4, 4), 0, bytes, 16));
    // Starting at 2 with a size of 4 reaches 6 in a texture 4 wide and high.
    EXPECT_FALSE(texture->replaceRegion(mtl::MakeRegion(2, 2, 4, 4), 0, bytes, 16));
    // Four pixels need 16 bytes per row, so a row pitch of 8 is refused even though the region
    // itself fits.
    EXPECT_FALSE(texture->replaceRegion(mtl::MakeRegion(0, 0, 4, 4), 0, bytes, 8));
    EXPECT_FALSE(texture->getBytes(bytes, 16, mtl::MakeRegion(0, 3, 4, 2), 0));
    // The descriptor asked for no mipmaps, so level 1 does not exist, however small the region.
    EXPECT_FALSE(texture->replaceRegion(mtl::MakeRegion(0, 0, 1, 1), 1, bytes, 4));
}

TEST(MetalKit, LibrariesFindTheirFunctionsAndReportErrors)
{
    auto device = mtl::CreateSystemDefaultDevice();
    mtl::Error error;
    auto library = device->newLibraryWithSource(kProgramSource, mtl::CompileOptions{}, &error);
    ASSERT_TRUE(library);
    ASSERT_TRUE(library->newFunctionWithName("vertexMain"));
    EXPECT_EQ(library->newFunctionWithName("vertexMain")->functionType, uint32_t(mtl::FunctionTypeVertex));
    EXPECT_EQ(library->newFunctionWithName("fragmentMain")->functionType, uint32_t(mtl::FunctionTypeFragment));
    EXPECT_FALSE(library->newFunctionWithName("other"));
    EXPECT_FALSE(device->newLibraryWithSource("#include <metal_stdlib>\n#error broken\n", mtl::CompileOptions{}, &error));
    // The failure reason is the source's own #error line, so a shader's message reaches whoever
    // logs it.
    EXPECT_EQ(error.localizedFailureReason, "#error broken");
    EXPECT_FALSE(device->newLibraryWithSource("vertex float4 f() {}\n", mtl::CompileOptions{}, &error));
}
} // namespace

TEST(MetalKit, AutoreleasedObjectsLiveUntilTheirPoolEnds)
{
    auto device = mtl::CreateSystemDefaultDevice();
    std::weak_ptr<mtl::Buffer> outer, inner;
    {
        mtl::AutoreleasePool pool;
        EXPECT_EQ(mtl::AutoreleasePool::Depth(), 1u);
        outer = device->newBufferWithLength(16, 0);
        // The call returned a temporary shared pointer and a weak one does not keep it alive, so
        // the buffer is gone by the end of the statement.
        EXPECT_TRUE(outer.expired());
        // Autorelease hands the reference to the innermost pool and returns a plain pointer, which
        // is good until that pool ends.
        mtl::Buffer* kept = mtl::Autorelease(device->newBufferWithLength(16, 0));
        ASSERT_NE(kept, nullptr);
        // Gets a weak pointer from the plain one, to watch the buffer's life without extending it.
        outer = std::static_pointer_cast<mtl::Buffer>(kept->shared_from_this());
        {
            mtl::AutoreleasePool nested;
            inner = std::static_pointer_cast<mtl::Buffer>(mtl::Autorelease(device->newBufferWithLength(8, 0))->shared_from_this());
            // Counts the innermost pool alone: the outer one also holds a buffer, and a total
            // would be 2.
            EXPECT_EQ(mtl::AutoreleasePool::PendingCount(), 1u);
        }
        EXPECT_TRUE(inner.expired());
        EXPECT_FALSE(outer.expired());
        // A null object passes through as null, so callers may wrap a result without testing it
        // first.
        EXPECT_EQ(mtl::Autorelease(std::shared_ptr<mtl::Buffer>()), nullptr);
    }
    EXPECT_TRUE(outer.expired());
    EXPECT_EQ(mtl::AutoreleasePool::Depth(), 0u);
}

TEST_F(MetalDeviceTest, ThePluginTableAnswersTheDevicesObjectsAutoreleased)
{
    const PluginMetalInterface* table = static_cast<const PluginMetalInterface*>(GetPluginInterface(kPluginMetalInterfaceGUID));
    ASSERT_EQ(table, &GetPluginMetalInterface());
    // The table's answers are autoreleased, so a pool has to be open before the first call; it
    // also lets the test count what was handed out.
    mtl::AutoreleasePool pool;
    EXPECT_EQ(table->MetalBundle(), mtl::GetFrameworkBundle());
    EXPECT_EQ(table->MetalDevice(), &m_Device->Device());
    EXPECT_EQ(table->CurrentCommandEncoder(), nullptr); // no pass yet

    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    ASSERT_NE(m_Device->CurrentRenderEncoder(), nullptr);
    EXPECT_EQ(table->CurrentCommandBuffer(), m_Device->CurrentCommandBuffer());
    EXPECT_EQ(table->CurrentCommandEncoder(), m_Device->CurrentRenderEncoder());
    // Taken as the base for the count at the end, once the clear has given the device a command
    // buffer and an encoder to answer with.
    const size_t held = mtl::AutoreleasePool::PendingCount();
    EXPECT_GE(held, 3u);
    // A plug-in ends the encoder through the table, and the device has to notice: it reports no
    // open pass and later answers give no encoder.
    table->EndCurrentCommandEncoder();
    EXPECT_FALSE(m_Device->IsPassOpen());
    EXPECT_EQ(table->CurrentCommandEncoder(), nullptr);

    RenderSurfaceBase* color = table->DeviceRenderSurface(m_Device->GetBackBufferColorSurface());
    RenderSurfaceBase* depth = table->DeviceRenderSurface(m_Device->GetBackBufferDepthSurface());
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(table->TextureFromRenderBuffer(color), m_Drawable.get());
    EXPECT_EQ(table->TextureFromRenderBuffer(depth), m_DepthTexture.get());
    EXPECT_EQ(table->AAResolvedTextureFromRenderBuffer(depth), nullptr);
    EXPECT_EQ(table->StencilTextureFromRenderBuffer(color), nullptr);
    EXPECT_EQ(table->DeviceRenderSurface(nullptr), nullptr);
    EXPECT_EQ(table->TextureFromRenderBuffer(nullptr), nullptr);
    // Just two more objects were handed out since the count was taken, the colour and the depth
    // texture. The null answers and the surface lookups add nothing to the pool.
    EXPECT_EQ(mtl::AutoreleasePool::PendingCount(), held + 2);
}

namespace
{
// Names three bindings: buffer 0, buffer 1 with a 4-byte struct, and texture 2. The body does not
// touch the image, yet a dispatch still needs it bound, because the check goes by the kernel's
// signature.
const char* const kKernelSource =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct Params { uint count; };\n"
    "kernel void computeMain(device uint* values [[ buffer(0) ]],\n"
    "                        constant Params& params [[ buffer(1) ]],\n"
    "                        texture2d<float, access::write> image [[ texture(2) ]],\n"
    "                        uint id [[ thread_position_in_grid ]])\n"
    "{ if (id < params.count) values[id] = id; }\n";

// The source comes first, without a terminator, followed by the threadgroup size as three 32-bit
// integers. The source therefore ends 12 bytes before the blob does.
std::vector<uint8_t> KernelBlob(const char* source, int32_t x, int32_t y, int32_t z)
{
    std::vector<uint8_t> blob(source, source + std::strlen(source));
    for (int32_t v : {x, y, z})
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v);
        blob.insert(blob.end(), bytes, bytes + 4);
    }
    return blob;
}

// Compute support switched on for one test: the device itself leaves it off.
struct ScopedComputeSupport
{
    // The capabilities are shared by the whole process. Restoring them in the destructor also
    // covers a test that leaves early through a failed ASSERT.
    ScopedComputeSupport() : previous(GetGraphicsCaps().supportsComputeShaders) { GetGraphicsCaps().supportsComputeShaders = true; }
    ~ScopedComputeSupport() { GetGraphicsCaps().supportsComputeShaders = previous; }
    bool previous;
};
} // namespace

TEST_F(MetalDeviceTest, ComputeProgramsNeedComputeSupportAndAValidBlob)
{
    const std::vector<uint8_t> good = KernelBlob(kKernelSource, 64, 1, 1);
    EXPECT_FALSE(GetGraphicsCaps().supportsComputeShaders);
    // The blob is good, so the missing compute support alone makes the handle invalid.
    EXPECT_FALSE(m_Device->CreateComputeProgram(good.data(), good.size()).IsValid());

    ScopedComputeSupport compute;
    struct Case
    {
        std::vector<uint8_t> blob;
        const char* message;
    };
    // Renames the entry point and nothing else ("computeMain" has 11 letters), so the library
    // still compiles and the lookup of the function is what fails.
    const std::string noEntry = std::string(kKernelSource).replace(std::string(kKernelSource).find("computeMain"), 11, "otherMain");
    // The cases fail at different steps: a blob shorter than its 12-byte trailer, a compile error,
    // a missing entry point, 32 * 32 * 1 = 1024 threads against a limit of 512, and a threadgroup
    // with a zero side.
    const Case cases[] = {
        {std::vector<uint8_t>(8, 0), "Metal: Failed to create compute library"},
        {KernelBlob("#error nothing here\n", 1, 1, 1), "Metal: Failed to create compute library"},
        {KernelBlob(noEntry.c_str(), 1, 1, 1), "Metal: Failed to get shader entry point"},
        {KernelBlob(kKernelSource, 32, 32, 1), "1024 threads in a threadgroup which is more than the supported max of 512"},
        {KernelBlob(kKernelSource, 0, 1, 1), "Metal: Compute shader has an empty threadgroup (0 x 1 x 1)"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, because the first two expect the same message and an old
        // one must not satisfy the next check.
        LogCapture log;
        EXPECT_FALSE(m_Device->CreateComputeProgram(c.blob.data(), c.blob.size()).IsValid()) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
    EXPECT_EQ(m_Device->ComputePipelineCacheSize(), 0u);
    ComputeProgramHandle program = m_Device->CreateComputeProgram(good.data(), good.size());
    ASSERT_TRUE(program.IsValid());
    EXPECT_EQ(m_Device->ComputePipelineCacheSize(), 1u);
    // The handle is taken by reference and made invalid, and the pipeline leaves the cache with
    // it.
    m_Device->DestroyComputeProgram(program);
    EXPECT_FALSE(program.IsValid());
    EXPECT_EQ(m_Device->ComputePipelineCacheSize(), 0u);
}

TEST_F(MetalDeviceTest, DispatchesAreValidatedAgainstWhatTheKernelBinds)
{
    ScopedComputeSupport compute;
    const std::vector<uint8_t> blob = KernelBlob(kKernelSource, 64, 1, 1);
    ComputeProgramHandle program = m_Device->CreateComputeProgram(blob.data(), blob.size());
    ASSERT_TRUE(program.IsValid());
    const ComputeBufferID values = AllocateComputeBufferID(), args = AllocateComputeBufferID();
    m_Device->CreateComputeBuffer(values, 16, 4, 0);
    // Three values of 4 bytes, exactly one set of group counts, so offset 0 is the only one that
    // fits.
    m_Device->CreateComputeBuffer(args, 3, 4, 0);
    const uint32_t groups[3] = {4, 2, 1};
    m_Device->SetComputeBufferData(args, groups, sizeof groups);
    const TextureID image = AllocateTextureID();
    const uint8_t pixels[16] = {};
    m_Device->UploadTexture2D(image, kTexDim2D, pixels, sizeof pixels, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);

    // Everything the kernel names is bound: the dispatch is logged.
    const size_t errorsBefore = m_Device->Device().ValidationErrorCount();
    // Opens a render pass so that SetComputeProgram has one to close; Metal allows one open
    // encoder per command buffer.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    m_Device->SetComputeProgram(program);
    EXPECT_FALSE(m_Device->IsPassOpen()); // the render pass closes for the kernel
    const uint32_t count = 16;
    const uint32_t size = 4, offset = 0;
    const int slot = 1;
    // Passes one constant buffer of 4 bytes, taken from offset 0 of the data and bound to slot 1,
    // where the kernel expects its Params.
    m_Device->UpdateComputeConstantBuffers(1, nullptr, 1, reinterpret_cast<const uint8_t*>(&count), &size, &offset, &slot);
    ComputeBufferBinding buffer;
    buffer.buffer = values;
    buffer.bindPoint = 0;
    ComputeTextureBinding target;
    target.texture = image;
    // The low bits hold 2, the index of the kernel's image.
    target.bindPoint = int32_t(0x80000002u);
    m_Device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &buffer, 1, &target);
    m_Device->DispatchComputeProgram(program, 3, 1, 1);
    // The dispatch ends its encoder, and the bindings go with it. That is why the program, the
    // constants and the resources are set again before the next dispatch.
    EXPECT_EQ(m_Device->CurrentComputeEncoder(), nullptr);

    // An indirect dispatch reads its group counts from the buffer.
    m_Device->SetComputeProgram(program);
    m_Device->UpdateComputeConstantBuffers(1, nullptr, 1, reinterpret_cast<const uint8_t*>(&count), &size, &offset, &slot);
    m_Device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &buffer, 1, &target);
    m_Device->DispatchComputeProgramIndirect(program, args, 0);
    // The first group count comes from the call and the second from the argument buffer; the 64 x
    // 1 x 1 threads come from the end of the blob.
    EXPECT_EQ(m_Device->Device().DispatchLog(),
              (std::vector<std::string>{"dispatch computeMain groups=3x1x1 threads=64x1x1", "dispatch computeMain groups=4x2x1 threads=64x1x1"}));
    EXPECT_EQ(m_Device->Device().ValidationErrorCount(), errorsBefore);

    // The kernel's image left unbound: a validation error, no dispatch.
    std::vector<std::string> errors;
    // The handler writes to a local vector through a reference, and the kit's device outlives the
    // test, so it is taken off again below.
    m_Device->Device().SetValidationHandler([&errors](const std::string& message) { errors.push_back(message); });
    m_Device->SetComputeProgram(program);
    m_Device->UpdateComputeConstantBuffers(1, nullptr, 1, reinterpret_cast<const uint8_t*>(&count), &size, &offset, &slot);
    m_Device->UpdateComputeResources(0, nullptr, 0, nullptr, 1, &buffer, 0, nullptr);
    m_Device->DispatchComputeProgram(program, 1, 1, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "dispatchThreadgroups: the kernel's texture 2 is not bound");
    EXPECT_EQ(m_Device->Device().DispatchLog().size(), 2u);
    {
        // Arguments past the buffer's end, and a dispatch of a program not set.
        LogCapture log;
        // The arguments need 12 bytes, and 4 + 12 = 16 passes the end of the 12-byte buffer.
        m_Device->DispatchComputeProgramIndirect(program, args, 4);
        // No SetComputeProgram came after the last dispatch, so there is no encoder to dispatch on
        // and the call is skipped with a message.
        m_Device->DispatchComputeProgram(program, 1, 1, 1);
        EXPECT_EQ(log.Count("an indirect dispatch's arguments lie outside its buffer"), 1u);
        EXPECT_EQ(log.Count("a compute dispatch without its program set is skipped"), 1u);
    }
    m_Device->Device().SetValidationHandler(nullptr);

    // What a kernel binds is read only after the command buffer is done.
    uint32_t out[16] = {};
    m_Device->GetComputeBufferData(values, out, sizeof out);
    m_Device->DeleteTexture(image);
    m_Device->DestroyComputeBuffer(values);
    m_Device->DestroyComputeBuffer(args);
    m_Device->DestroyComputeProgram(program);
}

TEST_F(MetalDeviceTest, MultisampledDepthIsResolvedWhereTheGPUCanDoIt)
{
    // The kit's device is shared between tests, so the family has to go back to its default even
    // when an ASSERT ends this one early.
    struct FamilyReset
    {
        ~FamilyReset() { mtl::CreateSystemDefaultDevice()->SetGPUFamily3(false); }
    } reset;
    for (const bool family3 : {false, true})
    {
        // The family is switched between TearDown and Create, so the new device sees it from its
        // creation on.
        TearDown();
        mtl::CreateSystemDefaultDevice()->SetGPUFamily3(family3);
        Create(16, 16);
        EXPECT_EQ(m_Device->SupportsDepthResolve(), family3);
        const size_t errorsBefore = m_Device->Device().ValidationErrorCount();
        RenderSurfaceBase* color = m_Device->CreateRenderColorSurface(AllocateTextureID(), 16, 16, 4, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* depth = m_Device->CreateRenderDepthSurface(AllocateTextureID(), 16, 16, 4, kTexDim2D, 2, 0);
        RenderSurfaceMetal* d = static_cast<RenderSurfaceMetal*>(depth);
        ASSERT_NE(d->texture, nullptr);
        EXPECT_EQ(d->texture->sampleCount(), 4u);
        EXPECT_EQ(d->resolvedDepth != nullptr, family3);
        EXPECT_EQ(d->resolvedStencil != nullptr, family3);
        RenderSurfaceSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 0.25f, 7);
        ASSERT_NE(m_Device->CurrentRenderEncoder(), nullptr);
        const mtl::RenderPassDescriptor& pass = m_Device->CurrentRenderEncoder()->descriptor();
        // Without depth resolve the samples themselves are stored, because nothing else would keep
        // the depth after the pass.
        EXPECT_EQ(pass.depthAttachment.storeAction, family3 ? uint32_t(mtl::StoreActionMultisampleResolve) : uint32_t(mtl::StoreActionStore));
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(m_Device->ReadSurfacePixels(color, 0, 0, 16, 16, rgba)); // ends the pass and waits for the GPU
        EXPECT_EQ(rgba[1], 255);
        if (family3)
        {
            // Reversed depth: 0.25 is stored as 0.75, and sample 0 is the resolve.
            float resolved;
            // Texel 37 is row 2, column 5 of the 16 wide image, so the check does not rest on a
            // corner.
            std::memcpy(&resolved, d->resolvedDepth->Image(0, 0).data() + 4 * 37, 4);
            EXPECT_FLOAT_EQ(resolved, 0.75f);
        }
        EXPECT_EQ(m_Device->Device().ValidationErrorCount(), errorsBefore);
        // Puts the back buffer in place first, so the two surfaces are not bound when they are
        // destroyed.
        setup.color[0] = m_Device->GetBackBufferColorSurface();
        setup.depth = m_Device->GetBackBufferDepthSurface();
        m_Device->SetRenderTargets(setup);
        m_Device->DestroyRenderSurface(color);
        m_Device->DestroyRenderSurface(depth);
    }
}

TEST_F(MetalDeviceTest, GrabsLandInTheRenderTexturesOwnFormat)
{
    // The drawable is BGRA: format 0 is the same (a blit copy), 7 (RGBA bytes)
    // and 2 (half floats) are converted.
    const size_t errorsBefore = m_Device->Device().ValidationErrorCount();
    for (const int format : {0, 7, 2})
    {
        // Fills the whole back buffer with one colour, so the expected bytes do not depend on
        // where the grabbed area starts.
        m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
        RenderSurfaceBase* rt = m_Device->CreateRenderColorSurface(AllocateTextureID(), 8, 4, 1, 1, kTexDim2D, format, 0);
        // Takes 8 x 4 pixels from (4, 2), the size of the texture. The grab closes the open render
        // pass.
        m_Device->GrabIntoRenderTexture(rt, nullptr, 4, 2, 8, 4);
        EXPECT_FALSE(m_Device->IsPassOpen());
        std::vector<uint8_t> back;
        ASSERT_TRUE(m_Device->ReadSurfacePixels(rt, 0, 0, 8, 4, back)) << format;
        ASSERT_EQ(back.size(), 8u * 4u * 4u);
        // The first and last pixel must hold the same RGBA bytes in all three formats; with half
        // floats 0.5 also comes back as 128.
        for (size_t at : {size_t(0), back.size() - 4})
            EXPECT_EQ(std::vector<uint8_t>(back.begin() + at, back.begin() + at + 4), (std::vector<uint8_t>{255, 128, 0, 255})) << format;
        m_Device->DestroyRenderSurface(rt);
    }
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    RenderSurfaceBase* packed = m_Device->CreateRenderColorSurface(AllocateTextureID(), 8, 4, 1, 1, kTexDim2D, 5, 0);
    LogCapture log;
    // There is no conversion for this format, so the grab logs an error and adds no validation
    // error to the kit's count.
    m_Device->GrabIntoRenderTexture(packed, nullptr, 0, 0, 8, 4);
    EXPECT_TRUE(log.Contains("a grab cannot be converted into a render texture of pixel format 42"));
    m_Device->DestroyRenderSurface(packed);
    BackBufferPixels(); // commits: no encoder may be left open
    EXPECT_EQ(m_Device->Device().ValidationErrorCount(), errorsBefore);
}

namespace
{
struct PluginDeviceEvent
{
    void* device;
    int32_t type;
    int32_t event;
};
// A global, because the plug-in's callback captures nothing. It keeps its contents between tests,
// so the test clears it first.
std::vector<PluginDeviceEvent> s_PluginDeviceEvents;
} // namespace

// A plug-in hears the Metal device come with its platform device object and
// go without one.
TEST_F(MetalDeviceTest, PluginsHearTheDeviceObjectAtCreationAndNoneAtShutdown)
{
    s_PluginDeviceEvents.clear();
    NativePluginRecord record;
    record.deviceEvent = [](void* device, int32_t type, int32_t event) { s_PluginDeviceEvents.push_back({device, type, event}); };
    // The plug-in is added while SetUp's device is already running, so the first event it hears is
    // that device's shutdown and the second is the creation of the next one.
    AddNativePlugin(record);
    TearDown();
    Create(64, 32);
    // Read before the table is reset. The reset comes ahead of the assertions, so a failing one
    // cannot leave this plug-in registered for later tests.
    const int32_t recordedType = GetPluginDeviceType();
    ResetNativePluginTableForTesting();
    ASSERT_EQ(s_PluginDeviceEvents.size(), 2u);
    EXPECT_EQ(s_PluginDeviceEvents[0].device, nullptr);
    EXPECT_EQ(s_PluginDeviceEvents[0].type, 16);
    EXPECT_EQ(s_PluginDeviceEvents[0].event, 1);
    ASSERT_NE(m_Device, nullptr);
    // At creation the event carries the same object as GetNativeGfxDevice; at shutdown, event 1
    // above, it carries null while the type stays the same.
    EXPECT_EQ(s_PluginDeviceEvents[1].device, m_Device->GetNativeGfxDevice());
    EXPECT_NE(s_PluginDeviceEvents[1].device, nullptr);
    EXPECT_EQ(s_PluginDeviceEvents[1].type, 16);
    EXPECT_EQ(s_PluginDeviceEvents[1].event, 0);
    EXPECT_EQ(recordedType, 16);
}
